#pragma once
// The live settings of the register: one field per key of section Global of Kasomat.cfg, named
// as the key, holding the value a missing key gives. The register owns the running program's one
// Settings and changes it only by its own calls; the settings screen edits a copy and hands it
// over when saved, and every other part reads the register's.
// Loading and saving the file: core/config/config_file.h.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/config/maker_defaults.h"

namespace vendaro {

// Range of an integer setting: a loaded value outside it is brought to the nearest bound.
struct IntRange {
    int min;
    int max;
    int clamp(long long v) const { return v < min ? min : v > max ? max : static_cast<int>(v); }
};

namespace ranges {
inline constexpr IntRange CharsPerLine{10, 10000};
inline constexpr IntRange OddZnaku{1, 10000000};
inline constexpr IntRange EETIDProvozovny{1, 1000};
inline constexpr IntRange QRVelikostKodu{50, 500};
inline constexpr IntRange ZakaznickyDisplej{0, 1000000};  // position and size of the customer display
inline constexpr IntRange TypTiskarny{0, 1};
inline constexpr IntRange EscPosKodovani{0, 2};
inline constexpr IntRange EscPosCisloStranky{0, 255};
inline constexpr IntRange EscPosOrez{0, 2};
inline constexpr IntRange EscPosSirkaBodu{64, 4096};
inline constexpr IntRange VahoveCislice{1, 10};  // digits of a scale code's PLU and value
inline constexpr IntRange KlavesniceNaObrazovce{0, 2};
inline constexpr IntRange DPHDruh{0, 3};  // kind of a VAT rate
inline constexpr IntRange ObchodDBPort{1, 65535};
inline constexpr IntRange NejvyssiMnozstvi{1, 999999999};
inline constexpr IntRange PokladniZamknoutPo{0, 600};  // minutes
}  // namespace ranges

struct Settings {
    // EET
    bool PouzivatEET = true;
    std::string EETCertUser;                                  // path of the PKCS#12 file
    std::string EETCertUserPass = kMakerCertificatePassword;  // never logged or shown in clear
    std::string EETDic;
    std::string EETDICPoverujiciho;
    std::string EETIDPokladny = "Kasa01";
    bool EETBeznyRezim = true;

    // Selling
    bool ProdejMinus = false;
    bool Zaokrouhlovat = false;
    bool PoProdejiVracetMnozstvi = true;
    bool KopieUctenky = false;  // slider of the sales screen
    bool TiskUctenky = false;   // slider of the sales screen

    // Receipt header and footer
    std::string UcetHlavickaRadek1 = "Firma, s.r.o.";
    std::string UcetHlavickaRadek2 = "Ulicovitá 123.";
    std::string UcetHlavickaRadek3 = "123 45 Městov";
    std::string UcetHlavickaRadek4 = kMakerWebAddress;
    std::string UcetPatickaRadek1 = "Děkujeme za Vaši návštěvu!";
    std::string UcetPatickaRadek2;
    std::string UcetPatickaRadek3;
    std::string UcetPatickaRadek4;

    // VAT (rates in per cent, coefficients as Czech decimal text)
    std::string DPHSazba1 = "15";
    std::string DPHSazba2 = "21";
    std::string DPHSazba3 = "0";
    std::string DPHSazba4 = "0";
    std::string DPHSazba5 = "0";
    // The kind of each rate (vat_kinds.h), which names its fields in the EET message: 0 none,
    // 1 basic, 2 first reduced, 3 second reduced. A file without them takes them from the rates.
    int DPHDruh1 = 2, DPHDruh2 = 1, DPHDruh3 = 0, DPHDruh4 = 0, DPHDruh5 = 0;  // ranges::DPHDruh
    bool PouzitDPH = true;
    bool BezDPH = true;
    std::string EMail = kMakerNoReplyAddress;
    std::string Mena = "Kč";
    std::string OddelujiciZnak = "-";
    int CharsPerLine = 45;  // ranges::CharsPerLine
    int OddZnaku = 40;      // ranges::OddZnaku
    bool K1 = false, K2 = false, K3 = false, K4 = false, K5 = false;
    bool UseD1 = true, UseD2 = true, UseD3 = false, UseD4 = false, UseD5 = false;
    bool MatematickyOdpocet = true;
    std::string Koef1 = "0,1304";
    std::string Koef2 = "0,1736";
    std::string Koef3 = "0,0909";
    std::string Koef4 = "0";
    std::string Koef5 = "0";
    int ePor = 1;  // number of the next receipt

    // EET premises and endpoint (radio buttons: at most one of Testovaci and Ostry is on)
    int EETIDProvozovny = 11;  // ranges::EETIDProvozovny
    bool Testovaci = true;
    bool Ostry = false;

    // Printers: indexes into tiskarny, -1 when nothing is selected. A load outside start-up fills
    // tiskarny with the system's printers and selects the stored indexes (the default printer when
    // the key is missing, nothing when the index is out of the list).
    int Tiskarna = -1;
    int VychoziTiskarna = -1;
    std::vector<std::string> tiskarny;  // not a key: the printer names the indexes refer to
    // The receipt printer's language (it prints the small report of the closing too): 0 plain
    // text through CUPS, 1 ESC/POS through a raw queue; the other keys act only for ESC/POS.
    int TypTiskarny = 0;          // ranges::TypTiskarny
    int EscPosKodovani = 0;       // CodePage: 0 CP852, 1 Windows-1250, 2 UTF-8
    int EscPosCisloStranky = 18;  // the number ESC t selects that page with in this printer
    int EscPosOrez = 1;           // PaperCut: 0 none, 1 full, 2 partial
    bool EscPosZasuvka = false;   // a cash drawer hangs on the printer
    std::string EscPosLogo;       // a PNG of the data folder printed at the top; empty: none
    int EscPosSirkaBodu = 576;    // the printer's width in dots, the logo's largest width
    bool EscPosQRPlatba = false;  // the QR payment printed as a QR code on its receipt

    // SMTP (also copied into MailSettings by load and save)
    std::string SMTPServer = kMakerSmtpHost;
    std::string SMTPUserName = kMakerNoReplyAddress;
    std::string SMTPPassWord = kMakerSmtpPassword;  // never logged or shown in clear
    int SMTPPort = kMakerSmtpPort;

    // Behaviour
    bool EANCheck = true;
    bool PosilatUctenkyEmailem = false;
    std::string AdresaEmailemUctenky = kMakerNoReplyAddress;
    bool ZobrazitStavSkladu = false;
    // ZAPLACENO asks how the customer pays (cash with the amount received, card, QR) and the
    // closing counts the cash; off, every receipt is paid in cash exactly as shown.
    bool ZadavatPrijatouCastku = false;
    std::string PocatecniHotovost = "0";  // cash in the drawer at the start, a Czech decimal

    // Codes of a shop scale (EAN-13 with a prefix, PLU and weight or price). Off unless switched
    // on: with it on, an ordinary EAN-13 that begins with a prefix is read as a scale code when
    // no card has its whole code.
    bool VahoveKody = false;
    std::string VahovyPrefixHmotnost = "28";  // weight in grams; empty: none
    std::string VahovyPrefixCena = "29";      // price in hellers; empty: none
    int VahovyPocetPLU = 5;                   // ranges::VahoveCislice
    int VahovyPocetHodnoty = 5;               // ranges::VahoveCislice
    bool VahovePLUBezNul = true;              // PLU 01234 names the card "1234"

    // The on-screen keyboard of the fields people type into (ranges::KlavesniceNaObrazovce):
    // 0 automaticky (opens when a field is tapped), 1 vždy (also when a field gets the keyboard
    // focus), 2 nikdy (a hardware keyboard or a scanner only).
    int KlavesniceNaObrazovce = 0;
    // The shop database that several tills share (ObchodDBServer empty: none, the till alone).
    std::string ObchodDBServer;
    int ObchodDBPort = 5432;  // ranges::ObchodDBPort
    std::string ObchodDBDatabaze = "vendaro";
    std::string ObchodDBUzivatel = "vendaro";
    std::string ObchodDBHeslo;  // never logged or shown in clear
    std::string NazevPokladny;  // the till's name in the shop; empty: EETIDPokladny
    // The largest quantity of one line, typed or answered: a scanned code that lands in the
    // quantity field is far beyond it (ranges::NejvyssiMnozstvi).
    int NejvyssiMnozstvi = 9999;
    // "Zrušit" of an account with lines asks first (the set-up proposes it on).
    bool PotvrzovatZruseni = false;
    // With cashiers (Pokladni.dat): the register locks after this many minutes without a touch or
    // a key (0: never; ranges::PokladniZamknoutPo), and the receipt names who issued it.
    int PokladniZamknoutPo = 0;
    bool PokladniNaUctence = true;

    // QR payment
    std::string QRUcet = kMakerQrAccount;
    std::string QRText = "Vendaro";
    bool QROkamzitaPlatba = false;
    bool QRPlatba = false;
    int QRVelikostKodu = 150;  // ranges::QRVelikostKodu

    // Customer display (ranges::ZakaznickyDisplej)
    bool PouzitZakaznickyDisplej = false;
    int ZakaznickyDisplejVlevo = 1025;
    int ZakaznickyDisplejShora = 0;
    int ZakaznickyDisplejVyskaOkna = 768;
    int ZakaznickyDisplejSirkaOkna = 1024;
    bool ZakaznickyDisplejObrazky = false;
    std::string ZakaznickyDisplejSlozka;  // default: data folder + "/SlideShow" (DefaultSettings)

    // EET service endpoints and the CA file that verifies the server (empty: system CA store)
    std::string EETAdresaTestovaci = "https://pg.eet.cz:443/eet/services/EETServiceSOAP/v3";
    std::string EETAdresaOstry = "https://prod.eet.cz:443/eet/services/EETServiceSOAP/v3";
    std::string EETCertifikatServeru;

    // Web services of the maker, none built in: empty means the feature works without them.
    std::string AdresaAktualizaci;  // update server (HTTPS); empty: no update check
    std::string AdresaQRSluzby;     // QR picture service; empty: the QR code is made here
    // CA file that verifies the SMTP relay's certificate (empty: the system's trust store)
    std::string SMTPCertifikatCA;

    // Rate n (1..5) by number; n outside 1..5 gives "" / false.
    const std::string& vatRate(int n) const;         // DPHSazba<n>
    const std::string& vatCoefficient(int n) const;  // Koef<n>
    bool usesCoefficient(int n) const;               // K<n>
    bool vatRateInUse(int n) const;                  // UseD<n>
    int vatKind(int n) const;                        // DPHDruh<n>, 0 outside 1..5
    int* vatKindField(int n);                        // DPHDruh<n>, null outside 1..5
    // The EET endpoint the radio buttons select; empty when neither is on.
    std::string eetEndpoint() const;
    // The receipt printer's name; empty when nothing valid is selected.
    std::string receiptPrinterName() const;
    // The till's name in the shop database: NazevPokladny, else EETIDPokladny.
    std::string tillName() const;
};

// The values of a missing Kasomat.cfg for the given data folder.
Settings DefaultSettings(const std::filesystem::path& dataDir);

// The text of a numeric field converted the way the save converts it: optional sign and decimal
// digits (or "$" and hex digits) fitting a 32-bit integer, surrounding blanks ignored. Throws
// ConversionError "'<text>' is not a valid integer value" otherwise.
int ParseIntegerField(std::string_view text);

}  // namespace vendaro
