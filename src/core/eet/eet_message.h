#pragma once
// The EET data message: the request element Trzba with the text form of every value, and the
// answer Odpoved read back from the service's SOAP envelope.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/base/errors.h"
#include "core/eet/eet_types.h"

namespace vendaro {

inline constexpr const char* kEetNamespace = "http://fs.mfcr.cz/eet/schema/v3";
inline constexpr const char* kSoap11Namespace = "http://schemas.xmlsoap.org/soap/envelope/";
inline constexpr const char* kEetSoapAction = "http://fs.mfcr.cz/eet/OdeslaniTrzby";
inline constexpr const char* kEetOperation = "OdeslaniTrzby";

// An answer that is XML but cannot be read as the service's answer (a SOAP fault, a malformed
// code). Ends the call like a transport failure.
class EetAnswerError : public Error {
  public:
    using Error::Error;
    const char* className() const noexcept override { return "ERemotableException"; }
};

// The answer is a SOAP fault; the message is its faultstring.
class EetSoapFault : public EetAnswerError {
  public:
    using EetAnswerError::EetAnswerError;
};

// Amount text "0.00": optional minus, a point, exactly two decimals, rounded half away from zero
// on the double's exact value (0.125 -> "0.13", 2.675 which is stored as 2.67499.. -> "2.67").
// A value that rounds to zero is "0.00" without a sign. RangeError for NaN or infinity.
std::string FormatEetAmount(double value);

// yyyy-mm-ddThh:mm:ss plus the local offset in effect at that instant, e.g. +01:00 in a Prague
// winter and +02:00 in its summer. A zero offset is written "+00:00".
std::string FormatEetDateTime(EetTime when);

// A new random version-4 UUID, lower case, 8-4-4-4-12, from the cryptographic random source.
std::string NewUuidV4();

struct TrzbaHlavicka {
    std::string uuid_zpravy;
    EetTime dat_odesl{};
    bool prvni_zaslani = true;
    bool overeni = false;
};

struct TrzbaDataPart {
    std::string dic_popl;
    std::string dic_poverujiciho;  // written only when not empty
    std::int32_t id_provoz = 0;
    std::string id_pokl;
    std::string porad_cis;
    std::optional<EetTime> dat_trzby;
    // Amount texts; all of them are written.
    std::string celk_trzba = "0.00";
    std::string zakl_nepodl_dph = "0.00";
    std::string zakl_dan1 = "0.00", dan1 = "0.00";
    std::string zakl_dan2 = "0.00", dan2 = "0.00";
    std::string zakl_dan3 = "0.00", dan3 = "0.00";
    std::string cest_sluz = "0.00";
    std::string pouzit_zboz1 = "0.00", pouzit_zboz2 = "0.00", pouzit_zboz3 = "0.00";
    std::string urceno_cerp_zuct = "0.00";
    std::string cerp_zuct = "0.00";
    std::string rezim = "0";
};

struct TrzbaKontrolniKody {
    std::string pkp;
    std::string bkp;
};

struct Trzba {
    TrzbaHlavicka Hlavicka;
    TrzbaDataPart Data;
    TrzbaKontrolniKody KontrolniKody;
    // The date texts as the codes were computed over them; once set, the message carries exactly
    // these strings.
    std::string datOdeslText;
    std::string datTrzbyText;

    // Fixes the date texts from the two instants (empty dat_trzby when it is unset).
    void NormaliseDates();
    const std::string& DatOdeslText() const { return datOdeslText; }
    const std::string& DatTrzbyText() const { return datTrzbyText; }
};

// The string the PKP signs: dic_popl|id_provoz|id_pokl|porad_cis|dat_trzby|celk_trzba.
std::string ControlString(const Trzba& message);

// The Trzba element alone, declaring the EET namespace as its default namespace; no XML
// declaration. Values are escaped by the XML writer, never pasted into markup.
std::string TrzbaToXml(const Trzba& message);

struct OdpovedVarovani {
    std::int32_t kod_varov = 0;
    std::string text;
};

struct Odpoved {
    bool hasHlavicka = false;
    std::string uuid_zpravy;
    bool hasPotvrzeni = false;
    std::string fik;
    bool test = false;
    bool hasChyba = false;
    std::int32_t kod = 0;
    std::string chybaText;
    std::vector<OdpovedVarovani> varovani;
};

// Reads the Odpoved from a SOAP 1.1 envelope. Nothing when the body holds no Odpoved.
// EetAnswerError for a SOAP fault (its faultstring), a body that is not a SOAP envelope, an
// envelope with more than one SOAP body anywhere, or a code that is not an integer; vendaro::Error "Přijmutá
// odpoveď není XML" for text that is not XML.
std::optional<Odpoved> ParseOdpoved(const std::string& soapXml);

}  // namespace vendaro
