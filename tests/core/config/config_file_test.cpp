/*
 * Tests how the till's configuration in Kasomat.cfg is loaded into Settings and MailSettings,
 * saved back, and read or written one key at a time. The ConfigTest fixture ties a temporary data
 * folder, a fixed clock and a TraceLog to LoadConfig and SaveConfig. Loads trace each step, call
 * an optional ConfigLoadObserver at fixed points and enumerate printers only at the Later moment,
 * while saves write the keys of the ConfigKeys table in table order. Further cases cover clamping
 * of integers, the receipt-number sequence and its repair from stored receipts, file mode, links
 * and Windows-1250 input.
 */
#include "core/config/config_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <optional>
#include <sstream>

#include "core/base/errors.h"
#include "core/base/profile_file.h"
#include "core/config/config_keys.h"
#include "support/test_support.h"

namespace vendaro {
namespace {

using testing::ReadAll;
using testing::TempDir;
using testing::WriteAll;
namespace fs = std::filesystem;

// Members are initialised in declaration order, and trace uses dir and clock while settings uses
// dir, so this order must be kept. Each test gets its own temporary folder, so no file carries
// over between tests.
struct ConfigTest : ::testing::Test {
    TempDir dir;
    FixedClock clock{std::chrono::system_clock::from_time_t(1715925789)};
    TraceLog trace{dir / "Logs", clock};
    // Starting from DefaultSettings for this folder is why folder-based defaults, such as the
    // slide-show folder in the first test, lie inside dir.
    Settings settings = DefaultSettings(dir.path());
    // Default-constructed. The failed-save test relies on its default host of localhost, and a
    // load or a successful save overwrites it from settings.
    MailSettings mail;

    fs::path cfg() const { return dir / "Kasomat.cfg"; }
    // Replaces the whole file instead of adding lines, so keys written by an earlier case of a
    // loop never survive into the next.
    void writeConfig(const std::string& globalLines) { WriteAll(cfg(), "[Global]\r\n" + globalLines); }
    void load(LoadMoment moment = LoadMoment::Startup, ConfigLoadObserver* observer = nullptr) {
        LoadConfig(settings, mail, dir.path(), moment, trace, observer);
    }
    void save() { SaveConfig(settings, mail, dir.path()); }
    // The trace messages without their time stamps.
    std::vector<std::string> traced() const {
        std::vector<std::string> out;
        std::istringstream in(ReadAll(trace.file()));
        // Each line starts with a 24-byte stamp: ten bytes for the date, a space, twelve for the
        // time and a space. getline has already removed the LF, so size - 25 also leaves out the
        // trailing CR.
        for (std::string line; std::getline(in, line);) out.push_back(line.substr(24, line.size() - 25));
        return out;
    }
    std::vector<std::pair<std::string, std::string>> savedKeys() const {
        const ProfileFile f(cfg());
        std::vector<std::pair<std::string, std::string>> out;
        // Relies on keys listing the section in file order, which is what lets the tests compare
        // the save order. No expectation contains the ? fallback.
        for (const auto& key : f.keys("Global")) out.emplace_back(key, f.readString("Global", key, "?"));
        return out;
    }
    unsigned mode() const {
        struct stat st {};
        ::stat(cfg().c_str(), &st);
        // 07777 keeps the permission bits and drops the file type. The stat result is not checked,
        // so with no file the zero-initialised st gives mode 0.
        return st.st_mode & 07777;
    }
};

TEST_F(ConfigTest, AnEmptyFolderLoadsTheDefaultsAndTheSaveWritesThemInOrder) {
    // No file exists yet, so the load keeps the defaults and the save creates the file with every
    // table key.
    load();
    save();
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"PouzivatEET", "1"},
        {"EETCertUser", ""},
        {"EETCertUserPass", ""},
        {"EETDic", ""},
        {"EETDICPoverujiciho", ""},
        {"EETIDPokladny", "Kasa01"},
        {"EETBeznyRezim", "1"},
        {"ePor", "1"},
        {"ProdejMinus", "0"},
        {"Zaokrouhlovat", "0"},
        {"PoProdejiVracetMnozstvi", "1"},
        {"KopieUctenky", "0"},
        {"TiskUctenky", "0"},
        {"UcetHlavickaRadek1", "Firma, s.r.o."},
        {"UcetHlavickaRadek2", "Ulicovitá 123."},
        {"UcetHlavickaRadek3", "123 45 Městov"},
        {"UcetHlavickaRadek4", ""},
        {"UcetPatickaRadek1", "Děkujeme za Vaši návštěvu!"},
        {"UcetPatickaRadek2", ""},
        {"UcetPatickaRadek3", ""},
        {"UcetPatickaRadek4", ""},
        {"DPHSazba1", "15"},
        {"DPHSazba2", "21"},
        {"DPHSazba3", "0"},
        {"DPHSazba4", "0"},
        {"DPHSazba5", "0"},
        {"BezDPH", "1"},
        {"Mena", "Kč"},
        {"PouzitDPH", "1"},
        {"OddelujiciZnak", "-"},
        {"CharsPerLine", "45"},
        {"OddZnaku", "40"},
        {"EMail", ""},
        {"K1", "0"},
        {"K2", "0"},
        {"K3", "0"},
        {"K4", "0"},
        {"K5", "0"},
        {"UseD1", "1"},
        {"UseD2", "1"},
        {"UseD3", "0"},
        {"UseD4", "0"},
        {"UseD5", "0"},
        {"MatematickyOdpocet", "1"},
        {"Koef1", "0,1304"},
        {"Koef2", "0,1736"},
        {"Koef3", "0,0909"},
        {"Koef4", "0"},
        {"Koef5", "0"},
        {"EETIDProvozovny", "11"},
        {"Testovaci", "1"},
        {"Ostry", "0"},
        {"Tiskarna", "-1"},
        {"VychoziTiskarna", "-1"},
        {"TypTiskarny", "0"},
        {"EscPosKodovani", "0"},
        {"EscPosCisloStranky", "18"},
        {"EscPosOrez", "1"},
        {"EscPosZasuvka", "0"},
        {"EscPosLogo", ""},
        {"EscPosSirkaBodu", "576"},
        {"EscPosQRPlatba", "0"},
        {"QRUcet", ""},
        {"QRText", "Vendaro"},
        {"QROkamzitaPlatba", "0"},
        {"QRPlatba", "0"},
        {"QRVelikostKodu", "150"},
        {"PouzitZakaznickyDisplej", "0"},
        {"ZakaznickyDisplejVlevo", "1025"},
        {"ZakaznickyDisplejShora", "0"},
        {"ZakaznickyDisplejVyskaOkna", "768"},
        {"ZakaznickyDisplejSirkaOkna", "1024"},
        {"ZakaznickyDisplejObrazky", "0"},
        {"ZakaznickyDisplejSlozka", (dir / "SlideShow").string()},
        {"SMTPServer", "localhost"},
        {"SMTPUserName", ""},
        {"SMTPPassWord", ""},
        {"SMTPPort", "25"},
        {"EANCheck", "1"},
        {"PosilatUctenkyEmailem", "0"},
        {"AdresaEmailemUctenky", ""},
        {"ZobrazitStavSkladu", "0"},
        {"ZadavatPrijatouCastku", "0"},
        {"PocatecniHotovost", "0"},
        {"EETAdresaTestovaci", "https://pg.eet.cz:443/eet/services/EETServiceSOAP/v3"},
        {"EETAdresaOstry", "https://prod.eet.cz:443/eet/services/EETServiceSOAP/v3"},
        {"EETCertifikatServeru", ""},
        {"AdresaAktualizaci", ""},
        {"AdresaQRSluzby", ""},
        {"SMTPCertifikatCA", ""},
        {"VahoveKody", "0"},
        {"VahovyPrefixHmotnost", "28"},
        {"VahovyPrefixCena", "29"},
        {"VahovyPocetPLU", "5"},
        {"VahovyPocetHodnoty", "5"},
        {"VahovePLUBezNul", "1"},
        {"KlavesniceNaObrazovce", "0"},
        {"DPHDruh1", "2"},
        {"DPHDruh2", "1"},
        {"DPHDruh3", "0"},
        {"DPHDruh4", "0"},
        {"DPHDruh5", "0"},
        {"ObchodDBServer", ""},
        {"ObchodDBPort", "5432"},
        {"ObchodDBDatabaze", "vendaro"},
        {"ObchodDBUzivatel", "vendaro"},
        {"ObchodDBHeslo", ""},
        {"NazevPokladny", ""},
        {"NejvyssiMnozstvi", "9999"},
        {"PotvrzovatZruseni", "0"},
        {"PokladniZamknoutPo", "0"},
        {"PokladniNaUctence", "1"},
    };
    // Comparing the whole vector checks values, order and that no extra key is written.
    EXPECT_EQ(savedKeys(), expected);
}

// Every key with a value other than its default, in save order, as the save writes it.
std::string FullConfig(const fs::path& dir) {
    // Must equal the save's output byte for byte, so its key order, CRLF endings and decimal
    // commas are the save's own. OddelujiciZnak== stores a value that is itself an equals sign,
    // and VahovyPrefixHmotnost= stores an empty value. The data folder's path is spliced in
    // because one field holds a folder.
    return "[Global]\r\n"
           "PouzivatEET=0\r\nEETCertUser=/srv/cert/"
           "firma.p12\r\nEETCertUserPass=certHeslo\r\nEETDic=CZ1212121218\r\n"
           "EETDICPoverujiciho=CZ00000019\r\nEETIDPokladny=Kasa02\r\nEETBeznyRezim=0\r\nePor="
           "57\r\nProdejMinus=1\r\n"
           "Zaokrouhlovat=1\r\nPoProdejiVracetMnozstvi=0\r\nKopieUctenky=1\r\nTiskUctenky=1\r\n"
           "UcetHlavickaRadek1=Pekárna U Vášů\r\nUcetHlavickaRadek2=Náměstí 1\r\nUcetHlavickaRadek3=602 00 "
           "Brno\r\n"
           "UcetHlavickaRadek4=www.pekarna.cz\r\nUcetPatickaRadek1=Díky!\r\nUcetPatickaRadek2=Paticka 2\r\n"
           "UcetPatickaRadek3=Paticka 3\r\nUcetPatickaRadek4=Paticka 4\r\nDPHSazba1=12\r\nDPHSazba2=21\r\n"
           "DPHSazba3=10\r\nDPHSazba4=5\r\nDPHSazba5=1\r\nBezDPH=0\r\nMena=EUR\r\nPouzitDPH="
           "0\r\nOddelujiciZnak==\r\n"
           "CharsPerLine=32\r\nOddZnaku=32\r\nEMail=majitel@pekarna.cz\r\nK1=1\r\nK2=1\r\nK3=1\r\nK4=1\r\nK5="
           "1\r\n"
           "UseD1=0\r\nUseD2=0\r\nUseD3=1\r\nUseD4=1\r\nUseD5=1\r\nMatematickyOdpocet=0\r\nKoef1=0,"
           "1\r\nKoef2=0,2\r\n"
           "Koef3=0,3\r\nKoef4=0,4\r\nKoef5=0,5\r\nEETIDProvozovny=273\r\nTestovaci=0\r\nOstry=1\r\nTiskarna="
           "2\r\n"
           "VychoziTiskarna=0\r\nTypTiskarny=1\r\nEscPosKodovani=1\r\nEscPosCisloStranky=45\r\n"
           "EscPosOrez=2\r\nEscPosZasuvka=1\r\nEscPosLogo=Logo obchodu.png\r\nEscPosSirkaBodu=384\r\n"
           "EscPosQRPlatba=1\r\nQRUcet=CZ6508000000192000145399\r\nQRText=Pekárna\r\nQROkamzitaPlatba=1\r\n"
           "QRPlatba=1\r\nQRVelikostKodu=300\r\nPouzitZakaznickyDisplej=1\r\nZakaznickyDisplejVlevo=1920\r\n"
           "ZakaznickyDisplejShora=10\r\nZakaznickyDisplejVyskaOkna=600\r\nZakaznickyDisplejSirkaOkna=800\r\n"
           "ZakaznickyDisplejObrazky=1\r\nZakaznickyDisplejSlozka=" +
           (dir / "Obrázky").string() +
           "\r\nSMTPServer=smtp.pekarna.cz\r\nSMTPUserName=pokladna@pekarna.cz\r\nSMTPPassWord=smtpHeslo\r\n"
           "SMTPPort=587\r\nEANCheck=0\r\nPosilatUctenkyEmailem=1\r\nAdresaEmailemUctenky=uctenky@pekarna."
           "cz\r\n"
           "ZobrazitStavSkladu=1\r\nZadavatPrijatouCastku=1\r\nPocatecniHotovost=2500,5\r\n"
           "EETAdresaTestovaci=https://127.0.0.1:8443/eet\r\n"
           "EETAdresaOstry=https://127.0.0.1:9443/eet\r\nEETCertifikatServeru=/srv/cert/ca.pem\r\n"
           "AdresaAktualizaci=https://127.0.0.1:8444\r\nAdresaQRSluzby=http://127.0.0.1:8081/qr\r\n"
           "SMTPCertifikatCA=/srv/cert/relay.pem\r\nVahoveKody=1\r\nVahovyPrefixHmotnost=\r\n"
           "VahovyPrefixCena=24\r\nVahovyPocetPLU=4\r\nVahovyPocetHodnoty=6\r\nVahovePLUBezNul=0\r\n"
           "KlavesniceNaObrazovce=2\r\n"
           "DPHDruh1=0\r\nDPHDruh2=1\r\nDPHDruh3=3\r\nDPHDruh4=2\r\nDPHDruh5=0\r\n"
           "ObchodDBServer=127.0.0.1\r\nObchodDBPort=5433\r\nObchodDBDatabaze=pekarna\r\n"
           "ObchodDBUzivatel=kasa\r\nObchodDBHeslo=dbHeslo\r\nNazevPokladny=Pult 2\r\n"
           "NejvyssiMnozstvi=250\r\nPotvrzovatZruseni=1\r\nPokladniZamknoutPo=15\r\nPokladniNaUctence=0\r\n";
}

struct ThreePrinters : ConfigLoadObserver {
    // Three printers with index 1 as the system default, as the missing-keys row of the printer
    // test shows.
    PrinterChoice enumeratePrinters() override { return {{"Laser", "Pokladna", "PDF"}, 1}; }
};

TEST_F(ConfigTest, EveryKeyLoadsIntoItsFieldAndSavesBackUnchanged) {
    const std::string full = FullConfig(dir.path());
    WriteAll(cfg(), full);
    ThreePrinters printers;
    // The Later moment makes the load enumerate printers, which Tiskarna=2 needs in order to
    // select the third name. The final save must give back the file unchanged.
    load(LoadMoment::Later, &printers);

    struct Check {
        const char* field;
        std::function<bool(const Settings&)> holds;
    };
    // Each check carries a label for the failure message. Some go through accessors rather than
    // fields: vatRate counts from 1 to 5 and is empty at 6, vatKind gives the stored DPHDruh value
    // unchanged, and vatRateInUse follows the UseD keys.
    const Check checks[] = {
        {"PouzivatEET", [](const Settings& s) { return !s.PouzivatEET; }},
        {"EETCertUserPass", [](const Settings& s) { return s.EETCertUserPass == "certHeslo"; }},
        {"EETBeznyRezim", [](const Settings& s) { return !s.EETBeznyRezim; }},
        {"ePor", [](const Settings& s) { return s.ePor == 57; }},
        {"UcetHlavickaRadek1", [](const Settings& s) { return s.UcetHlavickaRadek1 == "Pekárna U Vášů"; }},
        {"rates",
         [](const Settings& s) {
             return s.vatRate(3) == "10" && s.vatRate(5) == "1" && s.vatRate(6).empty();
         }},
        {"coefficients",
         [](const Settings& s) { return s.vatCoefficient(4) == "0,4" && s.usesCoefficient(2); }},
        {"rates in use", [](const Settings& s) { return !s.vatRateInUse(1) && s.vatRateInUse(5); }},
        {"kinds of the rates, as stored",
         [](const Settings& s) { return s.vatKind(1) == 0 && s.vatKind(2) == 1 && s.vatKind(4) == 2; }},
        {"OddelujiciZnak", [](const Settings& s) { return s.OddelujiciZnak == "="; }},
        {"CharsPerLine", [](const Settings& s) { return s.CharsPerLine == 32; }},
        {"EETIDProvozovny", [](const Settings& s) { return s.EETIDProvozovny == 273; }},
        {"endpoint",
         [](const Settings& s) {
             // With only Ostry set, eetEndpoint returns the EETAdresaOstry value.
             return !s.Testovaci && s.Ostry && s.eetEndpoint() == "https://127.0.0.1:9443/eet";
         }},
        {"printers",
         [](const Settings& s) {
             // Tiskarna indexes the enumerated list from 0, so 2 names the third printer.
             return s.Tiskarna == 2 && s.VychoziTiskarna == 0 && s.receiptPrinterName() == "PDF";
         }},
        {"receipt printer language",
         [](const Settings& s) {
             return s.TypTiskarny == 1 && s.EscPosKodovani == 1 && s.EscPosCisloStranky == 45 &&
                    s.EscPosOrez == 2 && s.EscPosZasuvka && s.EscPosLogo == "Logo obchodu.png" &&
                    s.EscPosSirkaBodu == 384 && s.EscPosQRPlatba;
         }},
        {"SMTPPort", [](const Settings& s) { return s.SMTPPort == 587; }},
        {"payments",
         [](const Settings& s) { return s.ZadavatPrijatouCastku && s.PocatecniHotovost == "2500,5"; }},
        {"QRVelikostKodu", [](const Settings& s) { return s.QRVelikostKodu == 300; }},
        {"ZakaznickyDisplejVlevo", [](const Settings& s) { return s.ZakaznickyDisplejVlevo == 1920; }},
        {"EETCertifikatServeru",
         [](const Settings& s) { return s.EETCertifikatServeru == "/srv/cert/ca.pem"; }},
        {"service addresses",
         [](const Settings& s) {
             return s.AdresaAktualizaci == "https://127.0.0.1:8444" &&
                    s.AdresaQRSluzby == "http://127.0.0.1:8081/qr" &&
                    s.SMTPCertifikatCA == "/srv/cert/relay.pem";
         }},
        {"scale codes",
         [](const Settings& s) {
             return s.VahoveKody && s.VahovyPrefixHmotnost.empty() && s.VahovyPrefixCena == "24" &&
                    s.VahovyPocetPLU == 4 && s.VahovyPocetHodnoty == 6 && !s.VahovePLUBezNul;
         }},
        {"KlavesniceNaObrazovce", [](const Settings& s) { return s.KlavesniceNaObrazovce == 2; }},
        {"shop database",
         [](const Settings& s) {
             return s.ObchodDBServer == "127.0.0.1" && s.ObchodDBPort == 5433 &&
                    s.ObchodDBDatabaze == "pekarna" && s.ObchodDBUzivatel == "kasa" &&
                    s.ObchodDBHeslo == "dbHeslo" && s.NazevPokladny == "Pult 2" && s.tillName() == "Pult 2";
         }},
        {"quantity limit and cancel question",
         [](const Settings& s) { return s.NejvyssiMnozstvi == 250 && s.PotvrzovatZruseni; }},
        {"cashiers' lock and receipt name",
         [](const Settings& s) { return s.PokladniZamknoutPo == 15 && !s.PokladniNaUctence; }},
    };
    for (const Check& c : checks) EXPECT_TRUE(c.holds(settings)) << c.field;

    save();
    EXPECT_EQ(ReadAll(cfg()), full);
}

// Each row gives one key and shows a load rule. A number outside a key's range becomes the nearest
// bound, so CharsPerLine 5 gives 10 and 20000 gives 10000. Text that is not an integer keeps the
// key's default, such as CharsPerLine 45 or SMTPPort 25. Spaces around a number are allowed, and a
// $ prefix reads hexadecimal, so $10 is 16. A flag is true for any nonzero integer and false for
// 0, while a word keeps the default: ano keeps PouzivatEET's 1 and ne keeps ProdejMinus's 0.
TEST_F(ConfigTest, IntegersOutOfRangeOrNotNumbersLoadAsTheTableSays) {
    struct Case {
        const char* line;
        std::function<int(const Settings&)> field;
        int expected;
    };
    // ePor goes to 1 when it is not a number, is below 1 or is past int, because this folder keeps
    // no receipts to continue from.
    const Case cases[] = {
        {"CharsPerLine=5", [](const Settings& s) { return s.CharsPerLine; }, 10},
        {"KlavesniceNaObrazovce=7", [](const Settings& s) { return s.KlavesniceNaObrazovce; }, 2},
        {"KlavesniceNaObrazovce=-1", [](const Settings& s) { return s.KlavesniceNaObrazovce; }, 0},
        {"CharsPerLine=20000", [](const Settings& s) { return s.CharsPerLine; }, 10000},
        {"CharsPerLine=abc", [](const Settings& s) { return s.CharsPerLine; }, 45},
        {"CharsPerLine=", [](const Settings& s) { return s.CharsPerLine; }, 45},
        {"CharsPerLine=99999999999999999999999", [](const Settings& s) { return s.CharsPerLine; }, 45},
        {"OddZnaku=0", [](const Settings& s) { return s.OddZnaku; }, 1},
        {"OddZnaku=10000001", [](const Settings& s) { return s.OddZnaku; }, 10000000},
        {"EETIDProvozovny=0", [](const Settings& s) { return s.EETIDProvozovny; }, 1},
        {"EETIDProvozovny=-5", [](const Settings& s) { return s.EETIDProvozovny; }, 1},
        {"EETIDProvozovny=1001", [](const Settings& s) { return s.EETIDProvozovny; }, 1000},
        {"EETIDProvozovny=4294967297", [](const Settings& s) { return s.EETIDProvozovny; }, 1000},
        {"QRVelikostKodu=49", [](const Settings& s) { return s.QRVelikostKodu; }, 50},
        {"QRVelikostKodu=501", [](const Settings& s) { return s.QRVelikostKodu; }, 500},
        {"ZakaznickyDisplejVlevo=-1", [](const Settings& s) { return s.ZakaznickyDisplejVlevo; }, 0},
        {"ZakaznickyDisplejShora=1000001", [](const Settings& s) { return s.ZakaznickyDisplejShora; },
         1000000},
        {"ZakaznickyDisplejVyskaOkna=x", [](const Settings& s) { return s.ZakaznickyDisplejVyskaOkna; }, 768},
        {"ZakaznickyDisplejSirkaOkna= 640 ", [](const Settings& s) { return s.ZakaznickyDisplejSirkaOkna; },
         640},
        {"ePor=abc", [](const Settings& s) { return s.ePor; }, 1},
        {"ePor=$10", [](const Settings& s) { return s.ePor; }, 16},
        {"ePor=-3", [](const Settings& s) { return s.ePor; }, 1},
        {"ePor=0", [](const Settings& s) { return s.ePor; }, 1},
        {"ePor=2147483648", [](const Settings& s) { return s.ePor; }, 1},
        {"SMTPPort=x25", [](const Settings& s) { return s.SMTPPort; }, 25},
        {"PouzivatEET=2", [](const Settings& s) { return s.PouzivatEET ? 1 : 0; }, 1},
        {"PouzivatEET=0", [](const Settings& s) { return s.PouzivatEET ? 1 : 0; }, 0},
        {"PouzivatEET=ano", [](const Settings& s) { return s.PouzivatEET ? 1 : 0; }, 1},
        {"ProdejMinus=-1", [](const Settings& s) { return s.ProdejMinus ? 1 : 0; }, 1},
        {"ProdejMinus=ne", [](const Settings& s) { return s.ProdejMinus ? 1 : 0; }, 0},
    };
    for (const Case& c : cases) {
        writeConfig(std::string(c.line) + "\r\n");
        // Resetting to a bare Settings{} before each load means the expected value can only come
        // from this load, not from an earlier case.
        settings = Settings{};
        load();
        EXPECT_EQ(c.field(settings), c.expected) << c.line;
    }
}

// Testovaci and Ostry load as one choice. Missing keys mean the test endpoint, both set means
// Ostry wins, and neither set leaves eetEndpoint empty.
TEST_F(ConfigTest, TheTwoEndpointButtonsActAsOneRadioGroup) {
    struct Case {
        const char* lines;
        bool testovaci, ostry;
    };
    const Case cases[] = {
        {"", true, false},
        {"Testovaci=1\r\nOstry=0\r\n", true, false},
        {"Testovaci=0\r\nOstry=1\r\n", false, true},
        {"Testovaci=1\r\nOstry=1\r\n", false, true},
        {"Testovaci=0\r\nOstry=0\r\n", false, false},
    };
    for (const Case& c : cases) {
        writeConfig(c.lines);
        load();
        EXPECT_EQ(settings.Testovaci, c.testovaci) << c.lines;
        EXPECT_EQ(settings.Ostry, c.ostry) << c.lines;
        EXPECT_EQ(settings.eetEndpoint().empty(), !c.testovaci && !c.ostry);
    }
}

// Writes its hooks into the trace, so the trace shows where they run.
struct RecordingObserver : ConfigLoadObserver {
    // Held by reference, so the observer must not outlive the fixture's log.
    TraceLog& trace;
    // Rates 1 to 5 as ratesLoaded saw them, proving the rates are in place when that hook runs.
    std::vector<std::string> rates;
    explicit RecordingObserver(TraceLog& t) : trace(t) {}
    PrinterChoice enumeratePrinters() override {
        trace.write("[printers]");
        return {{"Laser", "Pokladna"}, 1};
    }
    void ratesLoaded(const Settings& s) override {
        trace.write("[rates]");
        for (int n = 1; n <= 5; ++n) rates.push_back(s.vatRate(n));
    }
    void coefficientRule(const Settings&) override { trace.write("[coefficients]"); }
    void qrRule(const Settings&) override { trace.write("[qr]"); }
    void customerDisplayRule(const Settings&) override { trace.write("[display]"); }
    void loaded(const Settings&) override { trace.write("[loaded]"); }
};

TEST_F(ConfigTest, TheLoadTracesItsStepsAndRunsTheScreenRulesInPlace) {
    // The observer writes into the same trace as the load, so the order of trace lines shows where
    // each hook runs among the load's own step lines.
    RecordingObserver observer(trace);
    load(LoadMoment::Startup, &observer);
    const std::vector<std::string> startup = {
        "Config: entered",
        "Config: before opening Kasomat.cfg",
        "Config: Kasomat.cfg opened",
        "Config: base options loaded",
        "Config: receipt headers loaded",
        "[rates]",
        "[coefficients]",
        "Config: tax and math options loaded",
        "Config: SMTP values loaded",
        "Config: behavior options loaded",
        "Config: before QR settings refresh",
        "[qr]",
        "Config: QR settings refreshed",
        "Config: before customer display settings",
        "[display]",
        "Config: customer display settings refreshed",
        "[loaded]",
    };
    EXPECT_EQ(traced(), startup);
    EXPECT_EQ(observer.rates, (std::vector<std::string>{"15", "21", "0", "0", "0"}));
    // A start-up load enumerates no printers, so the list stays empty and Tiskarna keeps -1,
    // meaning none selected.
    EXPECT_TRUE(settings.tiskarny.empty());
    EXPECT_EQ(settings.Tiskarna, -1);
    EXPECT_EQ(settings.ePor, 1);

    // The file is removed so that the next comparison sees only the second load. A Later load
    // differs just by the three printer lines after the first step.
    fs::remove(trace.file());
    load(LoadMoment::Later, &observer);
    std::vector<std::string> later = startup;
    later.insert(later.begin() + 1,
                 {"Config: enumerating printers", "[printers]", "Config: printers enumerated"});
    EXPECT_EQ(traced(), later);
}

// Stored indexes select within the enumerated list. A missing or non-numeric key takes the system
// default, 1 here, and an index past the end, such as 3 with three printers, selects nothing and
// becomes -1.
TEST_F(ConfigTest, PrinterIndexesSelectInTheSystemsList) {
    struct Case {
        const char* lines;
        int tiskarna, vychozi;
    };
    const Case cases[] = {
        {"", 1, 1},  // missing keys: the default printer
        {"Tiskarna=2\r\nVychoziTiskarna=0\r\n", 2, 0},
        {"Tiskarna=3\r\nVychoziTiskarna=-1\r\n", -1, -1},  // beyond the list: nothing selected
        {"Tiskarna=x\r\n", 1, 1},
    };
    ThreePrinters printers;
    for (const Case& c : cases) {
        writeConfig(c.lines);
        load(LoadMoment::Later, &printers);
        EXPECT_EQ(settings.tiskarny, (std::vector<std::string>{"Laser", "Pokladna", "PDF"}));
        EXPECT_EQ(settings.Tiskarna, c.tiskarna) << c.lines;
        EXPECT_EQ(settings.VychoziTiskarna, c.vychozi) << c.lines;
    }
    // A start-up load neither lists printers nor touches the selection.
    writeConfig("Tiskarna=0\r\n");
    load(LoadMoment::Startup);
    // The 1 and the three names come from the last Later load, because settings is not reset in
    // between, and the 0 in the file is not read.
    EXPECT_EQ(settings.Tiskarna, 1);
    EXPECT_EQ(settings.tiskarny.size(), 3u);
}

// LoadPrinterChoice reads only the printer keys and applies them to a given list, so the choice
// can follow a start-up load that skipped enumeration. receiptPrinterName gives the name at index
// Tiskarna.
TEST_F(ConfigTest, ThePrinterChoiceLoadsOnItsOwnAfterTheStartUpLoad) {
    writeConfig("Tiskarna=2\r\nVychoziTiskarna=0\r\n");
    load(LoadMoment::Startup);
    ASSERT_TRUE(settings.tiskarny.empty());
    LoadPrinterChoice(settings, dir.path(), {{"Laser", "Pokladna", "PDF"}, 1});
    EXPECT_EQ(settings.receiptPrinterName(), "PDF");
    EXPECT_EQ(settings.VychoziTiskarna, 0);

    // Without stored choices the default printer is chosen; with no printers at all, none.
    writeConfig("");
    LoadPrinterChoice(settings, dir.path(), {{"Laser", "Pokladna"}, 1});
    EXPECT_EQ(settings.receiptPrinterName(), "Pokladna");
    // An empty PrinterChoice has no names, so Tiskarna becomes -1 and the name is empty.
    LoadPrinterChoice(settings, dir.path(), {});
    EXPECT_EQ(settings.Tiskarna, -1);
    EXPECT_EQ(settings.receiptPrinterName(), "");
}

// ReceiptNumberToSave decides what the settings screen may store as the next receipt number. An
// untouched field keeps the stored number, and typed text, trimmed of spaces, must be an int no
// lower than the stored number. A value below 1, text that is not an integer, or a number past int
// is refused. Only the start of the message is compared, through rfind at position 0.
TEST_F(ConfigTest, ASaveFromTheScreenNeverWritesAnIssuedReceiptNumber) {
    struct Case {
        std::optional<std::string> typed;  // nullopt: the field was not changed
        int saved;                         // 0: refused
        const char* refusalStart;
    };
    const int stored = 42;  // the next number; 1 to 41 were issued
    const Case cases[] = {
        {std::nullopt, 42, ""},
        {"42", 42, ""},
        {" 100 ", 100, ""},
        {"41", 0, "Účtenka číslo 41 už byla vydána; další číslo je 42 nebo vyšší."},
        {"0", 0, "Pořadové číslo účtenky musí být větší než nula."},
        {"-5", 0, "Pořadové číslo účtenky musí být větší než nula."},
        {"", 0, "Pořadové číslo účtenky „“ není celé číslo."},
        {"12a", 0, "Pořadové číslo účtenky „12a“ není celé číslo."},
        {"99999999999", 0, "Pořadové číslo účtenky „99999999999“ není celé číslo."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.value_or("(unchanged)"));
        const Outcome<int> choice = ReceiptNumberToSave(c.typed, stored);
        EXPECT_EQ(choice.ok(), c.saved != 0);
        if (choice) {
            EXPECT_EQ(*choice, c.saved);
        } else {
            EXPECT_EQ(choice.message().rfind(c.refusalStart, 0), 0u) << choice.message();
        }
    }
}

// The load clamps CharsPerLine 5 to 10, so the first save writes 10. From then on a load and a
// save must change nothing, so the second file is byte-identical.
TEST_F(ConfigTest, SavingTwiceUnchangedGivesTheSameBytes) {
    writeConfig("Mena=EUR\r\nCharsPerLine=5\r\n");
    load();
    save();
    const std::string first = ReadAll(cfg());
    load();
    save();
    EXPECT_EQ(ReadAll(cfg()), first);
    EXPECT_NE(first.find("CharsPerLine=10\r\n"), std::string::npos);  // saved as the control holds it
}

// The save updates known keys where they stand and adds missing table keys after them. It leaves
// the leading comment, the unknown VlastniKlic and the [Jina] section in place.
TEST_F(ConfigTest, TheSaveKeepsForeignKeysSectionsAndPlaces) {
    WriteAll(
        cfg(),
        "; "
        "poznámka\r\n[Global]\r\nMena=EUR\r\nVlastniKlic=ano\r\nPouzivatEET=0\r\n[Jina]\r\nKlic=hodnota\r\n");
    load();
    save();
    const ProfileFile f(cfg());
    const auto keys = f.keys("Global");
    ASSERT_GE(keys.size(), 3u);
    EXPECT_EQ(keys[0], "Mena");
    EXPECT_EQ(keys[1], "VlastniKlic");
    EXPECT_EQ(keys[2], "PouzivatEET");
    EXPECT_EQ(f.readString("Global", "VlastniKlic", ""), "ano");
    EXPECT_EQ(f.readString("Jina", "Klic", ""), "hodnota");
    EXPECT_EQ(ReadAll(cfg()).rfind("; poznámka\r\n", 0), 0u);
}

// Each writer, the full save and the three single-key writers alike, must set mode 0600 even over
// a file made 0644 first. WriteTiskUctenky on a missing file must create it as 0600.
TEST_F(ConfigTest, TheFileIsReadableByItsOwnerOnly) {
    load();
    save();
    EXPECT_EQ(mode(), 0600u);

    const std::function<void()> writers[] = {
        [&] { save(); },
        [&] { WriteKopieUctenky(dir.path(), true); },
        [&] { WriteTiskUctenky(dir.path(), true); },
        [&] { AdvanceReceiptNumber(dir.path()); },
    };
    for (const auto& write : writers) {
        ::chmod(cfg().c_str(), 0644);
        write();
        EXPECT_EQ(mode(), 0600u);
    }
    fs::remove(cfg());
    WriteTiskUctenky(dir.path(), false);
    EXPECT_EQ(mode(), 0600u);
}

// A configuration linked to a file outside the data folder: the save replaces the link by the
// shop's own file and leaves the linked file, its bytes and its mode, as they were.
TEST_F(ConfigTest, ALinkedFileIsReplacedAndItsTargetLeftAlone) {
    TempDir elsewhere;
    const fs::path target = elsewhere / "Kasomat.cfg";
    WriteAll(target, "[Global]\r\nMena=EUR\r\n");
    ::chmod(target.c_str(), 0644);
    fs::create_symlink(target, cfg());
    // The load reads Mena through the link, and the save must still produce a regular file that
    // holds it, with mode 0600.
    load();
    save();
    EXPECT_FALSE(fs::is_symlink(cfg()));
    EXPECT_EQ(mode(), 0600u);
    EXPECT_EQ(ProfileFile(cfg()).readString("Global", "Mena", ""), "EUR");
    EXPECT_EQ(ReadAll(target), "[Global]\r\nMena=EUR\r\n");
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
}

// Covers a Later load, a save and a start-up load. The non-empty check keeps the test from passing
// on an empty trace, and neither password from FullConfig may appear in it.
TEST_F(ConfigTest, PasswordsNeverReachTheTrace) {
    WriteAll(cfg(), FullConfig(dir.path()));
    ThreePrinters printers;
    load(LoadMoment::Later, &printers);
    save();
    load(LoadMoment::Startup);
    const std::string text = ReadAll(trace.file());
    EXPECT_FALSE(text.empty());
    EXPECT_EQ(text.find("certHeslo"), std::string::npos);
    EXPECT_EQ(text.find("smtpHeslo"), std::string::npos);
}

// MailSettings are derived from Settings. The load fills them all, and a successful save refreshes
// host, port, password and CA file from the saved fields, but not proposedRecipient.
TEST_F(ConfigTest, MailSettingsFollowTheLoadAndTheSave) {
    WriteAll(cfg(), FullConfig(dir.path()));
    load();
    EXPECT_EQ(mail.host, "smtp.pekarna.cz");
    EXPECT_EQ(mail.userName, "pokladna@pekarna.cz");
    EXPECT_EQ(mail.password, "smtpHeslo");
    EXPECT_EQ(mail.port, 587);
    EXPECT_EQ(mail.proposedRecipient, "majitel@pekarna.cz");
    EXPECT_EQ(mail.agentName, "Talvora");
    EXPECT_EQ(mail.caFile, "/srv/cert/relay.pem");

    settings.SMTPServer = "mail.example.test";
    settings.SMTPPort = 2525;
    settings.SMTPPassWord = "noveHeslo";
    settings.EMail = "jinam@example.test";
    settings.SMTPCertifikatCA = "";
    save();
    EXPECT_EQ(mail.caFile, "");
    EXPECT_EQ(mail.host, "mail.example.test");
    EXPECT_EQ(mail.port, 2525);
    EXPECT_EQ(mail.password, "noveHeslo");
    EXPECT_EQ(mail.proposedRecipient, "majitel@pekarna.cz");  // EMail reaches the mail settings by the load
}

// The data folder does not exist, so SaveConfig throws WriteError. mail keeps its default host,
// and the folder is not created.
TEST_F(ConfigTest, AFailedSaveChangesNeitherFileNorMailSettings) {
    const fs::path missing = dir / "no-such-folder";
    settings.SMTPServer = "mail.example.test";
    EXPECT_THROW(SaveConfig(settings, mail, missing), WriteError);
    EXPECT_EQ(mail.host, "localhost");
    EXPECT_FALSE(fs::exists(missing));
}

// A CR LF inside a value could otherwise start a line that is read as its own key. After the round
// trip ePor still has its default 1, and the stored footer holds no line feed.
TEST_F(ConfigTest, ALineBreakInATextFieldCannotAddAKey) {
    settings.UcetPatickaRadek2 = "Díky\r\nePor=999";
    save();
    settings = Settings{};
    load();
    EXPECT_EQ(settings.ePor, 1);
    EXPECT_EQ(settings.UcetPatickaRadek2.find('\n'), std::string::npos);
}

TEST_F(ConfigTest, AFileFromAWindowsRegisterReadsItsCzechText) {
    // Windows-1250: "Kč", "Děkujeme"
    WriteAll(cfg(), "[Global]\r\nMena=K\xE8\r\nUcetPatickaRadek1=D\xECkujeme\r\n");
    // The file is not valid UTF-8, so it is read as Windows-1250 and the fields hold the letters
    // as UTF-8.
    load();
    EXPECT_EQ(settings.Mena, "Kč");
    EXPECT_EQ(settings.UcetPatickaRadek1, "Děkujeme");
}

// The sales-screen switches are read and written as single keys without a full load. Absent keys
// read as false, and each writer changes only its own key.
TEST_F(ConfigTest, TheSalesScreensSlidersAreReadAndWrittenDirectly) {
    EXPECT_FALSE(ReadPrintingSliders(dir.path()).KopieUctenky);
    EXPECT_FALSE(ReadPrintingSliders(dir.path()).TiskUctenky);
    WriteKopieUctenky(dir.path(), true);
    WriteTiskUctenky(dir.path(), false);
    const PrintingSliders sliders = ReadPrintingSliders(dir.path());
    EXPECT_TRUE(sliders.KopieUctenky);
    EXPECT_FALSE(sliders.TiskUctenky);
    // The copy is kept as stored even though printing is off.
    load();
    EXPECT_TRUE(settings.KopieUctenky);
    EXPECT_FALSE(settings.TiskUctenky);
}

// ReadReceiptNumber gives the number the next receipt gets, and AdvanceReceiptNumber issues it and
// stores it plus one. With no receipts kept, a missing, non-numeric, zero or negative value, and
// INT_MAX too, starts again at 1.
TEST_F(ConfigTest, TheReceiptNumberAdvancesByOne) {
    struct Case {
        const char* stored;  // nullptr: no key
        int issued, next;
    };
    const Case cases[] = {
        // Damaged numbers with no receipt kept anywhere: the first number is 1 (see below for
        // a data folder that keeps receipts).
        {nullptr, 1, 2}, {"57", 57, 58}, {"abc", 1, 2}, {"2147483647", 1, 2}, {"-1", 1, 2}, {"0", 1, 2},
    };
    for (const Case& c : cases) {
        // Removing the file makes nullptr mean a file without ePor at all.
        fs::remove(cfg());
        if (c.stored != nullptr)
            writeConfig(std::string("ePor=") + c.stored + "\r\n");
        EXPECT_EQ(ReadReceiptNumber(dir.path()), c.issued);
        const ReceiptNumberStep step = AdvanceReceiptNumber(dir.path());
        EXPECT_EQ(step.issued, c.issued) << (c.stored ? c.stored : "missing");
        EXPECT_EQ(step.next, c.next);
        EXPECT_EQ(ReadReceiptNumber(dir.path()), c.next);
    }
}

// A number that is there but damaged never starts the numbering again: the next one after the
// highest number of the receipts the data folder keeps is taken, traced and told, and stored.
TEST_F(ConfigTest, ADamagedReceiptNumberContinuesAfterTheHighestArchived) {
    // The damage line goes through the process-wide Trace, so the fixture's log is installed for
    // the loop and removed after it.
    SetAppTrace(&trace);
    // The number is taken from a Číslo účtenky line anywhere in a receipt, and receipts count both
    // in Archiv and in Nearchivovano. The .dat file's 99 is not counted, so the highest number is
    // 13 and the next is 14.
    WriteAll(dir / "Archiv/2024/03/14/100000.txt", "Účtenka\r\nČíslo účtenky: 11\r\nDatum\r\n");
    WriteAll(dir / "Archiv/2024/03/15/093000.txt", "Číslo účtenky: 12\r\n");
    WriteAll(dir / "Archiv/2024/03/15/093000.dat", "Číslo účtenky: 99\r\n");  // no receipt text
    WriteAll(dir / "Nearchivovano/20240315-100000.txt", "Číslo účtenky: 13\r\n");
    WriteAll(dir / "LastReceipt.txt", "Číslo účtenky: 9\r\n");
    for (const char* stored : {"abc", "99999999999", "2147483647", "0", "-5", ""}) {
        SCOPED_TRACE(stored);
        fs::remove(trace.file());
        writeConfig(std::string("ePor=") + stored + "\r\n");
        load();
        EXPECT_EQ(settings.ePor, 14);
        const ReceiptNumberStep step = AdvanceReceiptNumber(dir.path());
        EXPECT_EQ(step.issued, 14);
        EXPECT_EQ(step.next, 15);
        EXPECT_EQ(step.repair,
                  std::string("Pořadové číslo účtenky v konfiguraci („") + stored +
                      "“) je poškozené. Číslování pokračuje číslem 14, následujícím po nejvyšším "
                      "čísle v archivu účtenek.");
        EXPECT_EQ(ReadReceiptNumber(dir.path()), 15);
        // Once 15 is stored the value is sound again, so the next step reports no repair.
        EXPECT_EQ(AdvanceReceiptNumber(dir.path()).repair, "");
        const std::vector<std::string> lines = traced();
        EXPECT_NE(std::find(lines.begin(), lines.end(),
                            std::string("Config: ePor ") + stored +
                                " is damaged; the next receipt number is 14, after the highest one archived"),
                  lines.end())
            << ReadAll(trace.file());
    }
    SetAppTrace(nullptr);
    // When even the highest number archived has no successor, no number is issued.
    WriteAll(dir / "Archiv/2024/03/16/080000.txt", "Číslo účtenky: 2147483646\r\n");
    writeConfig("ePor=abc\r\n");
    // Issuing the next number, 2147483647, would leave nothing to store after it. The step
    // therefore throws ReceiptNumbersExhausted, and ePor keeps its damaged value.
    EXPECT_THROW(AdvanceReceiptNumber(dir.path()), ReceiptNumbersExhausted);
    EXPECT_EQ(ReadProfileString(cfg(), "Global", "ePor", ""), "abc");
}

// Receipt numbers start at 1: a stored 0 or negative number is damage. The load, the direct reader
// and the number step all start again at 1, and the trace says why.
TEST_F(ConfigTest, AReceiptNumberBelowOneIsDamagedAndTraced) {
    // With no receipts in this folder the fallback is 1, and the traced reason says that no
    // receipt is archived.
    SetAppTrace(&trace);
    for (const char* stored : {"0", "-42"}) {
        SCOPED_TRACE(stored);
        fs::remove(trace.file());
        writeConfig(std::string("ePor=") + stored + "\r\n");
        load();
        EXPECT_EQ(settings.ePor, 1);
        EXPECT_EQ(ReadReceiptNumber(dir.path()), 1);
        const ReceiptNumberStep step = AdvanceReceiptNumber(dir.path());
        EXPECT_EQ(step.issued, 1);
        EXPECT_EQ(step.next, 2);
        const std::string line = std::string("Config: ePor ") + stored +
                                 " is damaged; the next receipt number is 1, no receipt is archived";
        const std::vector<std::string> lines = traced();
        // Once by the load, once by the reader and once by the number step.
        EXPECT_EQ(std::count(lines.begin(), lines.end(), line), 3) << ReadAll(trace.file());
    }
    SetAppTrace(nullptr);
    // A good number leaves no such line.
    fs::remove(trace.file());
    writeConfig("ePor=7\r\n");
    load();
    // Every traced line is checked, so any mention of ePor after a valid number fails the test.
    for (const std::string& line : traced()) EXPECT_EQ(line.find("ePor"), std::string::npos) << line;
}

TEST_F(ConfigTest, StartUpSeesAMissingSmtpServerAsLocalhost) {
    // ReadSmtpServer reads the one key directly, and an absent key reads as localhost.
    // SmtpServerMissing treats that value as not set but treats a real host name as set.
    EXPECT_EQ(ReadSmtpServer(dir.path()), "localhost");
    EXPECT_TRUE(SmtpServerMissing(ReadSmtpServer(dir.path())));
    writeConfig("SMTPServer=smtp.pekarna.cz\r\n");
    EXPECT_EQ(ReadSmtpServer(dir.path()), "smtp.pekarna.cz");
    EXPECT_FALSE(SmtpServerMissing(ReadSmtpServer(dir.path())));
}

// One table drives the load and the save: each key and each field once, and the save writes
// exactly the table's keys in its order.
TEST_F(ConfigTest, TheKeyTableHoldsEachKeyAndFieldOnceAndIsWhatTheSaveWrites) {
    // FindConfigKey must return the very table entry, compared by address, and no two entries may
    // share a field, so each Settings member is loaded and saved through one key.
    const auto keys = ConfigKeys();
    for (std::size_t i = 0; i < keys.size(); ++i) {
        EXPECT_EQ(FindConfigKey(keys[i].name), &keys[i]) << keys[i].name;
        for (std::size_t j = i + 1; j < keys.size(); ++j)
            EXPECT_FALSE(keys[i].field == keys[j].field) << keys[i].name << " and " << keys[j].name;
    }
    // A save of fresh settings writes exactly the table's names, in table order.
    save();
    std::vector<std::string> written;
    for (const auto& [key, value] : savedKeys()) written.push_back(key);
    std::vector<std::string> table;
    for (const ConfigKey& key : keys) table.emplace_back(key.name);
    EXPECT_EQ(written, table);
    // Lookup ignores letter case and gives nullptr for a name outside the table.
    EXPECT_EQ(FindConfigKey("smtpport"), FindConfigKey("SMTPPort"));
    EXPECT_EQ(FindConfigKey("Neznamy"), nullptr);
}

// ParseIntegerField is the strict converter. It accepts optional spaces around the text with an
// optional sign and decimal digits, or $ and hex digits, all within int range. Anything else, such
// as an empty string, a decimal comma, a bare sign or $, or a 0x prefix, throws ConversionError
// with a fixed message that quotes the text.
TEST(Settings, IntegerFieldsConvertOrRaiseAConversionError) {
    struct Case {
        const char* text;
        bool ok;
        int value;
    };
    const Case cases[] = {
        {"57", true, 57},
        {" 25 ", true, 25},
        {"-3", true, -3},
        {"+4", true, 4},
        {"$1F", true, 31},
        {"2147483647", true, INT_MAX},
        {"-2147483648", true, INT_MIN},
        {"2147483648", false, 0},
        {"", false, 0},
        {"12a", false, 0},
        {"1,5", false, 0},
        {"-", false, 0},
        {"$", false, 0},
        {"0x10", false, 0},
    };
    for (const Case& c : cases) {
        if (c.ok) {
            EXPECT_EQ(ParseIntegerField(c.text), c.value) << c.text;
        } else {
            try {
                ParseIntegerField(c.text);
                // Reached only when nothing was thrown. An exception of another type escapes the
                // catch and fails the test as uncaught.
                ADD_FAILURE() << "accepted: " << c.text;
            } catch (const ConversionError& e) {
                EXPECT_EQ(std::string(e.what()),
                          std::string("'") + c.text + "' is not a valid integer value");
            }
        }
    }
}

}  // namespace
}  // namespace vendaro
