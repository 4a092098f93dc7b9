#pragma once
// The EET component: registers one sale at a time with the EET service. The register keeps one
// for the whole run, fills Poplatnik and TrzbaData, calls InitPoplatnik and SendTrzba, and reads
// the outcome (FIK, BKP, PKP, the error) from ResultData.
//
//   comp.URL = ...; comp.RootCertFile = ...; comp.TrustedCertFile = ...; comp.ServerCAFile = ...;
//   comp.Poplatnik.ResetValues(); comp.Poplatnik.UserCertFile = ...; ...
//   if (comp.InitPoplatnik()) { ... }          // throws the signer's errors (wrong password ...)
//   comp.TrzbaData.ResetValues(); comp.TrzbaData.Porad_cislo = "57"; ...
//   bool ok = comp.SendTrzba(overeni, offline);  // never throws; see ResultData()
//
// Everything runs on the caller's thread; SendTrzba blocks for at most the three time-outs.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>

#include "core/base/clock.h"
#include "core/base/common_routines.h"
#include "core/eet/eet_message.h"
#include "core/eet/eet_transport.h"
#include "core/eet/eet_types.h"

namespace vendaro {

class TEETSigner;

// Called with the operation name ("OdeslaniTrzby") and the final signed request just before it
// is posted, or with the raw answer just after it arrived. An exception thrown here ends the call
// like a transport failure.
using EetMessageHook = std::function<void(const std::string& operation, const std::string& xml)>;

class TEET_Comp {
  public:
    // The libcurl transport unless another is given.
    explicit TEET_Comp(std::unique_ptr<EetTransport> transport = nullptr);
    ~TEET_Comp();
    TEET_Comp(const TEET_Comp&) = delete;
    TEET_Comp& operator=(const TEET_Comp&) = delete;

    // Settable properties.
    std::string URL;           // endpoint address (https only)
    std::string RootCertFile;  // trust anchors of the answers' signatures
    std::string TrustedCertFile;
    std::string ServerCAFile;  // CA file for the endpoint's TLS certificate; empty = system store
    TEET_Poplatnik Poplatnik;
    TEET_TrzbaData TrzbaData;
    int ConnectTimeout = 2000;  // milliseconds
    int SendTimeout = 3000;
    int ReceiveTimeout = 3000;
    EetMessageHook OnBeforeSendRequest;
    EetMessageHook OnAfterSendRequest;
    // A stop request ends a call under way at once, as a transport failure (a worker thread that
    // sends must not hold up the end of the register).
    std::stop_token StopToken;

    // Read-only.
    const std::string& RequestXML() const { return FRequestXML; }
    const std::string& ResponseXML() const { return FResponseXML; }
    DateTime UserCertValidFrom() const { return FUserCertValidFrom; }  // UTC, from the certificate
    DateTime UserCertValidTo() const { return FUserCertValidTo; }
    const TEET_ResultData& ResultData() const { return FResultData; }
    TEETSigner& Signer() { return *FSigner; }
    bool IsInitialized() const { return FIsInitialized; }

    // Validates taxpayer, certificate files and endpoint. On failure ErrorCode -1 and the message
    // of the last failing check, false; on success nothing changes. The trust store's files are
    // not required (see MissingTrustFile).
    bool CheckInputs();
    // The first of RootCertFile and TrustedCertFile that is not a file; empty when both are.
    // Without them the codes are computed and the sale sent, but no answer can be verified, so
    // none is taken as a confirmation (no FIK).
    std::string MissingTrustFile() const;
    // Loads the certificate files and activates the signer. False (with the CheckInputs message)
    // for invalid inputs; the signer's and the file errors are thrown.
    bool InitPoplatnik();
    // Registers the sale. True: online, FIK received or an information of code 0; offline, the
    // codes were computed. Never throws; the outcome is in ResultData().
    bool SendTrzba(bool Overeni, bool Offline);

    // SendTrzba in two steps, so that the exact message can be kept before it goes out:
    // PrepareTrzba validates, builds and fills the message and computes its codes (also into
    // ResultData); false, with ErrorCode and ChybaPopis, when the inputs are invalid (-1) or the
    // codes cannot be computed (-9). SendPrepared posts it and takes the answer as SendTrzba does.
    // Neither throws.
    bool PrepareTrzba(Trzba& message, bool Overeni);
    bool SendPrepared(Trzba& message);

    // The repeated sending of a sale whose first sending got no FIK: its data and codes exactly
    // as they went out (dat_trzby as its text), a new uuid_zpravy and dat_odesl, prvni_zaslani
    // false. Nothing is computed again, so a renewed certificate cannot change the codes.
    Trzba BuildRepeat(const TrzbaDataPart& data, const std::string& datTrzbyText,
                      const TrzbaKontrolniKody& codes) const;
    // Sends a repeat (the component must be initialised); the outcome as SendTrzba's, with the
    // message's own PKP and BKP in ResultData. Never throws.
    bool SendRepeat(Trzba& message);

    // The steps of SendTrzba, open for tests.
    // A new message: fresh uuid_zpravy, dat_odesl now, first sending, no verification, every
    // amount present, empty codes.
    Trzba BuildTrzba() const;
    // Values from Poplatnik, TrzbaData and the verification flag.
    void FillTrzba(Trzba& message, bool overeni) const;
    // Fixes both dates as text and computes PKP and BKP into the message and ResultData. False
    // (nothing done) while not initialised. Throws the signer's errors.
    bool ComputeCodes(Trzba& message);

    // The clock of dat_odesl (the system clock unless set; must outlive the component).
    void SetClock(const Clock& clock) { FClock = &clock; }

  private:
    void ActivateSigner(std::string& pfx, std::string& trusted, std::string& root);
    std::optional<Odpoved> CallOdeslaniTrzby(Trzba& message);
    bool CallAndTakeAnswer(Trzba& message);
    EetHttpResponse Post(const std::string& request);
    bool TakeAnswer(const Odpoved& answer, const Trzba& message);

    std::unique_ptr<EetTransport> FTransport;
    std::unique_ptr<TEETSigner> FSigner;
    const Clock* FClock;
    TEET_ResultData FResultData;
    std::string FRequestXML;
    std::string FResponseXML;
    DateTime FUserCertValidFrom = 0;
    DateTime FUserCertValidTo = 0;
    bool FIsInitialized = false;
    bool FValidResponse = false;
    std::string FTrustMissing;  // the trust file missing at the initialisation
};

}  // namespace vendaro
