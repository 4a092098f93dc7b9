#pragma once
// The register's EET step, behind the settings screen's two EET handlers:
//   initialiseTaxpayer  configures the EET component from the live settings and initialises it
//                       (certificate files, trust anchors, taxpayer); warns when the taxpayer's
//                       certificate ends within 30 days (InitPoplatnikaClick).
//   sendReceipt         the sending of one receipt: takes the next receipt number from
//                       Kasomat.cfg (it advances whatever the outcome), fills the sale from the
//                       receipt sums and registers it; FIK, BKP and PKP are left for the receipt
//                       (OdeslatPrimoClick).
// registerSale, the receipt composition's entry, runs both in that order, so the initialisation
// and its warning happen twice per receipt.
//
// The step works on one TEET_Comp that lives for the whole run (the register owns both). The
// register tells the screens after each change of the result text, the diagnostics or the codes
// (progress()).
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/base/common_routines.h"
#include "core/eet/eet_types.h"
#include "core/receipt/eet_step.h"

namespace vendaro {

class Clock;
class EetResender;
class Operator;
class TEET_Comp;
class WaitingWindow;
struct Settings;

inline constexpr const char* kEetWaitingTitle = "Čekáme na EET...";
inline constexpr const char* kCertExpiryWarning = "Blíží se konec platnosti certifikátu";
inline constexpr const char* kCertExpired = "Platnost certifikátu skončila ";
inline constexpr const char* kCertNotYetValid = "Platnost certifikátu začíná ";
// Told after an expired or not yet valid certificate's line.
inline constexpr const char* kCertReplaceAdvice =
    "EET tržby podepsané tímto certifikátem nepřijme. Nahrajte platný certifikát v Nastavení na stránce EET.";
// The trust anchors of the service's answers, below the data folder.
inline constexpr const char* kEetRootCertFile = "Cert/trusted_CA_prod_ROOT.der";
inline constexpr const char* kEetTrustedCertFile = "Cert/trusted_CA_prod.der";

// The warning of a sale registered while a file of the trust store is missing: the codes are
// computed and printed, but the answer cannot be verified, so the sale is not confirmed.
std::string TrustFileMissingMessage(const std::string& file);

// A date as the Czech short date: dd.mm.yyyy.
std::string ShortDate(DateTime date);

// The warning of a certificate that ends within a month: "Blíží se konec platnosti certifikátu
// (zbývá 12 dní). Platnost do: 30.09.2019".
std::string CertificateEndingText(int daysLeft, DateTime validTo);

class RegisterEetStep final : public EetStep {
  public:
    // All references must outlive the step. dataDir holds Kasomat.cfg and the folder Cert.
    RegisterEetStep(TEET_Comp& eet, std::filesystem::path dataDir, Operator& op, WaitingWindow& waiting,
                    const Clock& clock);

    // Switches that nothing in the program changes (not stored): a verification message, and
    // computing the codes without sending.
    bool Overeni = false;
    bool OFFLine = false;

    // Progress of the latest registration: "sending...", "sending...1", "sending...2", then "OK"
    // or "NOT ok" (the settings screen's result label shows it).
    std::string resultText;
    // What the latest initialisation and sending reported, line by line: the component's state,
    // the certificate's validity, a missing trust file, the codes (the settings screen's memo).
    std::vector<std::string> diagnostics;
    // The codes of the latest sending; a failed registration leaves FIK empty.
    std::string FIK;
    std::string BKP;
    std::string PKP;

    // The queue of sales without a FIK: with it, every sale's message is kept in the queue before
    // it is sent, removed on a FIK, and left for the sender otherwise. Null: nothing is kept.
    EetResender* resender = nullptr;

    // Called whenever the result text, the diagnostics or the codes changed (the screens repaint).
    std::function<void()> progress;

    // What makes the certificate of the latest initialisation unusable now, as a line for the
    // sales screen ("Platnost certifikátu skončila 30.09.2019"); empty when it is valid or none
    // was read.
    std::string certificateProblem;

    // Configures and initialises the component; true when InitPoplatnik succeeded (diagnostics also
    // names a missing file of the trust store). Invalid settings give false with the reason in
    // diagnostics. A wrong certificate password or an unreadable certificate file throws the signer's
    // error. A certificate that has ended or not yet begun, or ends within 30 days, is told once per
    // run (each of its notices; every time when tellAlways).
    bool initialiseTaxpayer(const Settings& settings, bool tellAlways = false);

    // Registers the receipt whose sums are given (VAT parts already negated for a storno) under
    // the next receipt number, which settings.ePor shows afterwards. For a shop that is not a VAT
    // payer the VAT parts of rates 1 to 3 are set to zero in sums. Unsuccessful registrations are
    // not errors: see resultText, diagnostics and the codes. A failed initialisation (invalid settings, a
    // missing certificate, a wrong password) throws Error with the component's message before
    // the receipt number is taken; the waiting window is closed in every case. A missing file of
    // the trust store is no failure: the codes are computed and the sale sent, no answer counts
    // as confirmed, and the operator is warned with the file's name after the waiting window.
    // moment is the sale's dat_trzby (now when not given).
    void sendReceipt(Settings& settings, ReceiptSums& sums, bool storno,
                     std::optional<EetTime> moment = std::nullopt);

    // The codes as the receipt prints them.
    EetCodes codes() const { return {FIK, BKP, PKP, OFFLine}; }

    EetCodes registerSale(Settings& settings, ReceiptSums& sums, bool storno) override;

  private:
    // The sending itself, behind the waiting window; returns the notice of a repaired receipt
    // number (empty when the stored one was sound).
    std::string send(Settings& settings, ReceiptSums& sums, bool storno, EetTime moment);
    void setResult(const char* text);
    // SendTrzba with the message kept in the queue from before it goes out until a FIK comes.
    bool sendKept(bool overeni, bool offline);

    // Sets certificateProblem and tells the certificate's notice (see initialiseTaxpayer).
    void checkValidity(bool tellAlways);

    TEET_Comp& eet_;
    std::vector<std::string> toldNotices_;  // the certificate notices told in this run
    std::filesystem::path dataDir_;
    Operator& op_;
    WaitingWindow& waiting_;
    const Clock& clock_;
};

}  // namespace vendaro
