/*
 * Drives one EET sale through signing and sending. CheckInputs validates the settings, and
 * InitPoplatnik loads the PFX and trust store into the signer. PrepareTrzba builds the message and
 * its PKP and BKP, and SendPrepared posts the signed envelope and reads the answer. FResultData is
 * the shared result: each entry point resets or fills it, and a failure sets ErrorCode (-1 for
 * checks and sending, -9 for other exceptions, or the service's code) and a Czech ChybaPopis.
 * ComputeCodes does nothing until InitPoplatnik has activated the signer.
 */
#include "core/eet/eet_comp.h"

#include <openssl/crypto.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/eet/eet_codes.h"
#include "core/eet/eet_envelope.h"
#include "core/eet/eet_signer.h"

namespace vendaro {

namespace {

// One clock shared by every instance; FClock points at it.
const SystemClock& DefaultClock() {
    static const SystemClock clock;
    return clock;
}

bool FileExists(const std::string& path) {
    std::error_code ec;
    // An empty path never counts as an existing file, and a filesystem error counts as absent.
    return !path.empty() && std::filesystem::is_regular_file(path, ec);
}

std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw Error("Nelze otevřít soubor " + path + ".");
    }
    std::ostringstream ss;
    ss << in.rdbuf();
    if (in.bad()) {
        throw Error("Nelze přečíst soubor " + path + ".");
    }
    return ss.str();
}

// OPENSSL_cleanse overwrites the bytes before clearing, so the PFX contents do not stay in the
// string's buffer.
void Wipe(std::string& s) {
    if (!s.empty()) {
        OPENSSL_cleanse(s.data(), s.size());
    }
    s.clear();
}

// Byte-wise comparison through tolower, used to match the answer's UUID with the sent one
// regardless of letter case.
bool SameIgnoringCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

}  // namespace

// With no transport given, a CurlEetTransport is used.
TEET_Comp::TEET_Comp(std::unique_ptr<EetTransport> transport)
    : FTransport(transport ? std::move(transport) : std::make_unique<CurlEetTransport>()),
      FSigner(std::make_unique<TEETSigner>()),
      FClock(&DefaultClock()) {}

TEET_Comp::~TEET_Comp() = default;

bool TEET_Comp::CheckInputs() {
    // Every check runs; the last failing one gives the message.
    std::string message;
    const TEET_Poplatnik& p = Poplatnik;
    // Example: with both Id_Pokladny and URL empty, the URL message is the one reported, as it is
    // checked later.
    if (p.Id_Pokladny.empty())
        message = "Nedefinovaná hodnota Id_Pokladny.";
    if (p.Id_Provoz == 0)
        message = "Nedefinovaná hodnota Id_Provoz.";
    if (p.DIC_Popl.empty())
        message = "Nedefinovaná hodnota DIC_Popl.";
    if (p.UserCertPassword.empty())
        message = "Nedefinované heslo k UserCertFile.";
    if (!FileExists(p.UserCertFile))
        message = "Nenalezen soubor UserCertFile: " + p.UserCertFile + ".";
    // An empty UserCertFile also fails the existence check above; this later check overrides it,
    // so it is reported as undefined rather than not found.
    if (p.UserCertFile.empty())
        message = "Nedefinovaný UserCertFile.";
    // The trust store only verifies the service's answers; a missing file of it is told by
    // MissingTrustFile() and leaves the codes computable.
    if (TrustedCertFile.empty())
        message = "Nedefinovaný TrustedCertFile.";
    if (RootCertFile.empty())
        message = "Nedefinovaný RootCertFile.";
    if (URL.empty())
        message = "Nedefinovaná URL adresa.";
    if (message.empty()) {
        return true;
    }
    // -1 marks a failed input check.
    FResultData.ErrorCode = -1;
    FResultData.ChybaPopis = message;
    return false;
}

std::string TEET_Comp::MissingTrustFile() const {
    // RootCertFile is checked first, so when both files are missing the root file is the one
    // named.
    for (const std::string* file : {&RootCertFile, &TrustedCertFile}) {
        if (!FileExists(*file)) {
            return *file;
        }
    }
    return {};
}

bool TEET_Comp::InitPoplatnik() {
    if (!CheckInputs()) {
        return false;
    }
    // Cleared before loading, so a failed load leaves the component uninitialised and
    // ActivateSigner does not return early on the next try.
    FIsInitialized = false;
    FSigner->SetActive(false);
    FSigner->ClearVerifyCert();
    // Without the whole trust store no answer is trusted: the signer then only signs.
    FTrustMissing = MissingTrustFile();
    // The trust files are read only when both exist; the empty strings otherwise make
    // ActivateSigner add no trusted certificates.
    std::string trusted = FTrustMissing.empty() ? ReadWholeFile(TrustedCertFile) : std::string();
    std::string root = FTrustMissing.empty() ? ReadWholeFile(RootCertFile) : std::string();
    // ReadWholeFile throws Error for an unreadable file, and the exception leaves InitPoplatnik to
    // its caller.
    std::string pfx = ReadWholeFile(Poplatnik.UserCertFile);
    ActivateSigner(pfx, trusted, root);
    // The validity dates are read from the signer's loaded key only after activation.
    FUserCertValidFrom = FSigner->PrivKeyInfo().notValidBefore;
    FUserCertValidTo = FSigner->PrivKeyInfo().notValidAfter;
    return true;
}

void TEET_Comp::ActivateSigner(std::string& pfx, std::string& trusted, std::string& root) {
    if (FIsInitialized) {
        return;
    }
    if (URL.empty()) {
        throw Error("URL není vyplněna!");
    }
    // Only an inactive signer is loaded; InitPoplatnik deactivates it first, so a new PFX replaces
    // the old one.
    if (!FSigner->Active()) {
        try {
            if (!pfx.empty()) {
                FSigner->LoadPFXCertFromStream(pfx, Poplatnik.UserCertPassword);
            }
            // Both trusted and root are added when either is non-empty.
            if (!trusted.empty() || !root.empty()) {
                FSigner->AddTrustedCertFromStream(trusted);
                FSigner->AddTrustedCertFromStream(root);
            }
            FSigner->SetActive(true);
        } catch (...) {
            // The PFX bytes are wiped on the failing path as on the succeeding one.
            Wipe(pfx);
            throw;
        }
        Wipe(pfx);
    }
    FIsInitialized = true;
}

Trzba TEET_Comp::BuildTrzba() const {
    Trzba m;
    // Each built message gets a fresh UUID, which TakeAnswer later matches against the answer's
    // header.
    m.Hlavicka.uuid_zpravy = NewUuidV4();
    m.Hlavicka.dat_odesl = FClock->now();
    m.Hlavicka.prvni_zaslani = true;
    m.Hlavicka.overeni = false;
    return m;
}

// Copies the taxpayer and sale fields into the message and formats each amount with
// FormatEetAmount. rezim is "1" only for Rezim 1; any other value sends "0".
void TEET_Comp::FillTrzba(Trzba& m, bool overeni) const {
    const TEET_Poplatnik& p = Poplatnik;
    const TEET_TrzbaData& t = TrzbaData;
    TrzbaDataPart& d = m.Data;
    m.Hlavicka.overeni = overeni;
    d.dic_popl = p.DIC_Popl;
    d.dic_poverujiciho = p.DIC_Poverujiciho;
    d.id_provoz = p.Id_Provoz;
    d.id_pokl = p.Id_Pokladny;
    m.Hlavicka.prvni_zaslani = t.Prvni_zaslani;
    d.porad_cis = t.Porad_cislo;
    d.dat_trzby = t.Datum_trzby;
    d.celk_trzba = FormatEetAmount(t.Celk_trzba);
    d.zakl_nepodl_dph = FormatEetAmount(t.Zakl_nepodl_dph);
    d.zakl_dan1 = FormatEetAmount(t.Zakl_dan1);
    d.dan1 = FormatEetAmount(t.Dan1);
    d.zakl_dan2 = FormatEetAmount(t.Zakl_dan2);
    d.dan2 = FormatEetAmount(t.Dan2);
    d.zakl_dan3 = FormatEetAmount(t.Zakl_dan3);
    d.dan3 = FormatEetAmount(t.Dan3);
    d.cest_sluz = FormatEetAmount(t.Cest_sluz);
    d.pouzit_zboz1 = FormatEetAmount(t.Pouzit_zboz1);
    d.pouzit_zboz2 = FormatEetAmount(t.Pouzit_zboz2);
    d.pouzit_zboz3 = FormatEetAmount(t.Pouzit_zboz3);
    d.urceno_cerp_zuct = FormatEetAmount(t.Urceno_cerp_zuct);
    d.cerp_zuct = FormatEetAmount(t.Cerp_zuct);
    d.rezim = t.Rezim == 1 ? "1" : "0";
}

bool TEET_Comp::ComputeCodes(Trzba& m) {
    if (!FIsInitialized) {
        return false;
    }
    m.NormaliseDates();
    // Codes are cleared first, so a throwing signer leaves none of the earlier message's codes in
    // m.
    m.KontrolniKody = {};
    const SecurityCodes codes = CodesFromSignature(FSigner->SignString(ControlString(m)));
    m.KontrolniKody.pkp = codes.pkp;
    m.KontrolniKody.bkp = codes.bkp;
    FResultData.PKP = codes.pkp;
    FResultData.BKP = codes.bkp;
    return !codes.pkp.empty();
}

bool TEET_Comp::SendTrzba(bool Overeni, bool Offline) {
    Trzba message;
    if (!PrepareTrzba(message, Overeni)) {
        return false;
    }
    // Offline only makes the codes; it succeeds when a PKP was computed, which needs an
    // initialised signer.
    if (Offline) {
        return !message.KontrolniKody.pkp.empty();
    }
    return SendPrepared(message);
}

bool TEET_Comp::PrepareTrzba(Trzba& message, bool Overeni) {
    // A failed check must not leave the previous sale's FIK and codes for this receipt.
    FResultData.ResetValues();
    if (!CheckInputs()) {
        return false;
    }
    try {
        message = BuildTrzba();
        FillTrzba(message, Overeni);
        ComputeCodes(message);
        return true;
    } catch (const std::exception& e) {
        // -9 marks an exception while building or signing, as against the -1 of a failed check.
        FResultData.ErrorCode = -9;
        FResultData.ChybaPopis = e.what();
        return false;
    }
}

bool TEET_Comp::SendPrepared(Trzba& message) {
    try {
        return CallAndTakeAnswer(message);
    } catch (const std::exception& e) {
        FResultData.ErrorCode = -9;
        FResultData.ChybaPopis = e.what();
        return false;
    }
}

Trzba TEET_Comp::BuildRepeat(const TrzbaDataPart& data, const std::string& datTrzbyText,
                             const TrzbaKontrolniKody& codes) const {
    // A repeat keeps the first sending's data, codes and sale-date text, but gets a new UUID and
    // sending time and has prvni_zaslani false.
    Trzba m = BuildTrzba();
    m.Hlavicka.prvni_zaslani = false;
    m.Data = data;
    m.KontrolniKody = codes;
    m.datOdeslText = FormatEetDateTime(m.Hlavicka.dat_odesl);
    m.datTrzbyText = datTrzbyText;
    return m;
}

bool TEET_Comp::SendRepeat(Trzba& message) {
    FResultData.ResetValues();
    // The codes come from the stored message rather than from signing again, so FResultData
    // reports them even when the send fails.
    FResultData.PKP = message.KontrolniKody.pkp;
    FResultData.BKP = message.KontrolniKody.bkp;
    return SendPrepared(message);
}

bool TEET_Comp::CallAndTakeAnswer(Trzba& message) {
    const std::optional<Odpoved> answer = CallOdeslaniTrzby(message);
    // The answer is read only when the call raised no error; CallOdeslaniTrzby sets ErrorCode and
    // returns nothing on any failure.
    if (FResultData.ErrorCode == 0 && answer) {
        return TakeAnswer(*answer, message);
    }
    return false;
}

std::optional<Odpoved> TEET_Comp::CallOdeslaniTrzby(Trzba& m) {
    FValidResponse = true;
    FRequestXML.clear();
    FResponseXML.clear();
    try {
        const std::string request = BuildSignedEnvelope(TrzbaToXml(m), *FSigner);
        FRequestXML = request;
        if (OnBeforeSendRequest) {
            OnBeforeSendRequest(kEetOperation, request);
        }
        const EetHttpResponse response = Post(request);
        FResponseXML = response.body;
        if (OnAfterSendRequest) {
            OnAfterSendRequest(kEetOperation, FResponseXML);
        }
        const bool statusOk = response.status >= 200 && response.status < 300;
        const std::string statusMessage =
            "Server EET odpověděl chybou HTTP " + std::to_string(response.status) + ".";
        // A SOAP fault comes with status 500; any other failure status has nothing to read.
        if (!statusOk && response.status != 500) {
            throw EetTransportError(statusMessage);
        }
        // Set false before verifying, so an exception in VerifyAnswer leaves the answer untrusted.
        // With trust files missing, no verification runs and TakeAnswer names the missing file.
        FValidResponse = false;
        FValidResponse = FTrustMissing.empty() && VerifyAnswer(response.body, *FSigner);
        std::optional<Odpoved> answer;
        try {
            // A SOAP fault is passed on as it is. On a failing status, an unreadable body and a
            // readable non-fault body are both reported as the HTTP error. Example: 500 with a
            // fault gives the fault's text; 500 with an unparsable body gives the HTTP 500
            // message.
            answer = ParseOdpoved(response.body);
        } catch (const EetSoapFault&) {
            throw;
        } catch (const EetAnswerError&) {
            if (!statusOk) {
                throw EetTransportError(statusMessage);
            }
            throw;
        }
        if (!statusOk) {
            throw EetTransportError(statusMessage);
        }
        return answer;
    } catch (const std::exception& e) {
        FResultData.ErrorCode = -1;
        FResultData.ChybaPopis = e.what();
        return std::nullopt;
    }
}

// The timeouts, CA file and StopToken go to the transport unchanged.
EetHttpResponse TEET_Comp::Post(const std::string& request) {
    EetHttpRequest r;
    r.url = URL;
    r.soapAction = kEetSoapAction;
    r.body = request;
    r.caFile = ServerCAFile;
    r.connectTimeoutMs = ConnectTimeout;
    r.sendTimeoutMs = SendTimeout;
    r.receiveTimeoutMs = ReceiveTimeout;
    r.stop = StopToken;
    return FTransport->Post(r);
}

bool TEET_Comp::TakeAnswer(const Odpoved& a, const Trzba& m) {
    // A confirmation counts only with a verified signature and a header whose UUID matches the
    // sent message.
    if (a.hasPotvrzeni) {
        if (!FValidResponse) {
            FResultData.ErrorCode = -1;
            FResultData.ChybaPopis = FTrustMissing.empty()
                                         ? "Neplatný podpis odpovědi!"
                                         : "Odpověď nelze ověřit, chybí soubor " + FTrustMissing + ".";
            return false;
        }
        std::string lines;
        for (const OdpovedVarovani& v : a.varovani) {
            // Example: a warning with code 5 and text T adds the line "T - kód 5".
            lines += v.text + " - kód " + std::to_string(v.kod_varov) + "\n";
        }
        FResultData.Varovani = lines;
        // An answer to another message (or without a header) is not this sale's confirmation.
        if (a.hasHlavicka && SameIgnoringCase(a.uuid_zpravy, m.Hlavicka.uuid_zpravy)) {
            FResultData.FIK = a.fik;
            FResultData.Test = a.test;
            return true;
        }
        // A confirmation for another message fails without an error code; the warnings stay set.
        return false;
    }
    if (a.hasChyba) {
        // A non-zero kod is an error. Kod 0 is only information and counts as success without a
        // FIK.
        if (a.kod != 0) {
            FResultData.ErrorCode = a.kod;
            FResultData.ChybaPopis = "Chyba : " + std::to_string(a.kod) + " - " + a.chybaText;
            return false;
        }
        FResultData.ChybaPopis = "Informace: " + a.chybaText;
        return true;
    }
    // An answer with neither a confirmation nor an error is not a success.
    return false;
}

}  // namespace vendaro
