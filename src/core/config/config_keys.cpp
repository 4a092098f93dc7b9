/*
 * Holds the table of every configuration key. Each entry gives its name in the file, the Settings
 * member it maps to, the load step that reads it, an optional integer range, and a flag for keys
 * whose load has a rule of its own. The table order is the save order of SaveConfig and, within
 * each step, the load order of LoadStepKeys. ConfigKeys hands out the table, FindConfigKey looks a
 * name up without regard to letter case, and TakeChangedKeys copies across each field that differs
 * between two Settings. Appending a key at the end leaves the saved position of every earlier key
 * as it was.
 */
#include "core/config/config_keys.h"

#include <array>
#include <cctype>
#include <variant>

namespace vendaro {

namespace {

using S = Settings;
using enum LoadStep;

// Marks the keys that LoadStepKeys skips because their load has its own rule: ePor, Testovaci,
// Ostry, Tiskarna, VychoziTiskarna and DPHDruh1 to DPHDruh5. Testovaci and Ostry, for instance,
// are read together in LoadConfig so that Ostry wins.
constexpr bool kOwnRule = true;

// Entries are built positionally: name, member pointer and load step, then optionally a range and
// the own-rule flag; std::array deduces the count from the list. The step does not follow the
// table position. ePor sits among Base keys yet loads with Coefficients, and the Rates key
// PouzitDPH comes after the Layout key Mena, so save order and load order differ. Every integer
// range named here is applied both when reading and when saving, so a stored value outside it
// comes back clamped.
const std::array kKeys{
    ConfigKey{"PouzivatEET", &S::PouzivatEET, Base},
    ConfigKey{"EETCertUser", &S::EETCertUser, Base},
    ConfigKey{"EETCertUserPass", &S::EETCertUserPass, Base},
    ConfigKey{"EETDic", &S::EETDic, Base},
    ConfigKey{"EETDICPoverujiciho", &S::EETDICPoverujiciho, Base},
    ConfigKey{"EETIDPokladny", &S::EETIDPokladny, Base},
    ConfigKey{"EETBeznyRezim", &S::EETBeznyRezim, Base},
    ConfigKey{"ePor", &S::ePor, Coefficients, std::nullopt, kOwnRule},
    ConfigKey{"ProdejMinus", &S::ProdejMinus, Base},
    ConfigKey{"Zaokrouhlovat", &S::Zaokrouhlovat, Base},
    ConfigKey{"PoProdejiVracetMnozstvi", &S::PoProdejiVracetMnozstvi, Base},
    ConfigKey{"KopieUctenky", &S::KopieUctenky, Base},
    ConfigKey{"TiskUctenky", &S::TiskUctenky, Base},
    ConfigKey{"UcetHlavickaRadek1", &S::UcetHlavickaRadek1, ReceiptTexts},
    ConfigKey{"UcetHlavickaRadek2", &S::UcetHlavickaRadek2, ReceiptTexts},
    ConfigKey{"UcetHlavickaRadek3", &S::UcetHlavickaRadek3, ReceiptTexts},
    ConfigKey{"UcetHlavickaRadek4", &S::UcetHlavickaRadek4, ReceiptTexts},
    ConfigKey{"UcetPatickaRadek1", &S::UcetPatickaRadek1, ReceiptTexts},
    ConfigKey{"UcetPatickaRadek2", &S::UcetPatickaRadek2, ReceiptTexts},
    ConfigKey{"UcetPatickaRadek3", &S::UcetPatickaRadek3, ReceiptTexts},
    ConfigKey{"UcetPatickaRadek4", &S::UcetPatickaRadek4, ReceiptTexts},
    ConfigKey{"DPHSazba1", &S::DPHSazba1, Rates},
    ConfigKey{"DPHSazba2", &S::DPHSazba2, Rates},
    ConfigKey{"DPHSazba3", &S::DPHSazba3, Rates},
    ConfigKey{"DPHSazba4", &S::DPHSazba4, Rates},
    ConfigKey{"DPHSazba5", &S::DPHSazba5, Rates},
    ConfigKey{"BezDPH", &S::BezDPH, Rates},
    ConfigKey{"Mena", &S::Mena, Layout},
    ConfigKey{"PouzitDPH", &S::PouzitDPH, Rates},
    ConfigKey{"OddelujiciZnak", &S::OddelujiciZnak, Layout},
    ConfigKey{"CharsPerLine", &S::CharsPerLine, Layout, ranges::CharsPerLine},
    ConfigKey{"OddZnaku", &S::OddZnaku, Layout, ranges::OddZnaku},
    ConfigKey{"EMail", &S::EMail, Rates},
    ConfigKey{"K1", &S::K1, Layout},
    ConfigKey{"K2", &S::K2, Layout},
    ConfigKey{"K3", &S::K3, Layout},
    ConfigKey{"K4", &S::K4, Layout},
    ConfigKey{"K5", &S::K5, Layout},
    ConfigKey{"UseD1", &S::UseD1, Layout},
    ConfigKey{"UseD2", &S::UseD2, Layout},
    ConfigKey{"UseD3", &S::UseD3, Layout},
    ConfigKey{"UseD4", &S::UseD4, Layout},
    ConfigKey{"UseD5", &S::UseD5, Layout},
    ConfigKey{"MatematickyOdpocet", &S::MatematickyOdpocet, Layout},
    ConfigKey{"Koef1", &S::Koef1, Coefficients},
    ConfigKey{"Koef2", &S::Koef2, Coefficients},
    ConfigKey{"Koef3", &S::Koef3, Coefficients},
    ConfigKey{"Koef4", &S::Koef4, Coefficients},
    ConfigKey{"Koef5", &S::Koef5, Coefficients},
    ConfigKey{"EETIDProvozovny", &S::EETIDProvozovny, Premises, ranges::EETIDProvozovny},
    ConfigKey{"Testovaci", &S::Testovaci, Premises, std::nullopt, kOwnRule},
    ConfigKey{"Ostry", &S::Ostry, Premises, std::nullopt, kOwnRule},
    ConfigKey{"Tiskarna", &S::Tiskarna, Premises, std::nullopt, kOwnRule},
    ConfigKey{"VychoziTiskarna", &S::VychoziTiskarna, Premises, std::nullopt, kOwnRule},
    ConfigKey{"TypTiskarny", &S::TypTiskarny, Premises, ranges::TypTiskarny},
    ConfigKey{"EscPosKodovani", &S::EscPosKodovani, Premises, ranges::EscPosKodovani},
    ConfigKey{"EscPosCisloStranky", &S::EscPosCisloStranky, Premises, ranges::EscPosCisloStranky},
    ConfigKey{"EscPosOrez", &S::EscPosOrez, Premises, ranges::EscPosOrez},
    ConfigKey{"EscPosZasuvka", &S::EscPosZasuvka, Premises},
    ConfigKey{"EscPosLogo", &S::EscPosLogo, Premises},
    ConfigKey{"EscPosSirkaBodu", &S::EscPosSirkaBodu, Premises, ranges::EscPosSirkaBodu},
    ConfigKey{"EscPosQRPlatba", &S::EscPosQRPlatba, Premises},
    ConfigKey{"QRUcet", &S::QRUcet, Qr},
    ConfigKey{"QRText", &S::QRText, Qr},
    ConfigKey{"QROkamzitaPlatba", &S::QROkamzitaPlatba, Qr},
    ConfigKey{"QRPlatba", &S::QRPlatba, Qr},
    ConfigKey{"QRVelikostKodu", &S::QRVelikostKodu, Qr, ranges::QRVelikostKodu},
    ConfigKey{"PouzitZakaznickyDisplej", &S::PouzitZakaznickyDisplej, CustomerDisplay},
    ConfigKey{"ZakaznickyDisplejVlevo", &S::ZakaznickyDisplejVlevo, CustomerDisplay,
              ranges::ZakaznickyDisplej},
    ConfigKey{"ZakaznickyDisplejShora", &S::ZakaznickyDisplejShora, CustomerDisplay,
              ranges::ZakaznickyDisplej},
    ConfigKey{"ZakaznickyDisplejVyskaOkna", &S::ZakaznickyDisplejVyskaOkna, CustomerDisplay,
              ranges::ZakaznickyDisplej},
    ConfigKey{"ZakaznickyDisplejSirkaOkna", &S::ZakaznickyDisplejSirkaOkna, CustomerDisplay,
              ranges::ZakaznickyDisplej},
    ConfigKey{"ZakaznickyDisplejObrazky", &S::ZakaznickyDisplejObrazky, CustomerDisplay},
    ConfigKey{"ZakaznickyDisplejSlozka", &S::ZakaznickyDisplejSlozka, CustomerDisplay},
    ConfigKey{"SMTPServer", &S::SMTPServer, Premises},
    ConfigKey{"SMTPUserName", &S::SMTPUserName, Premises},
    ConfigKey{"SMTPPassWord", &S::SMTPPassWord, Premises},
    ConfigKey{"SMTPPort", &S::SMTPPort, Premises},
    ConfigKey{"EANCheck", &S::EANCheck, Behaviour},
    ConfigKey{"PosilatUctenkyEmailem", &S::PosilatUctenkyEmailem, Behaviour},
    ConfigKey{"AdresaEmailemUctenky", &S::AdresaEmailemUctenky, Behaviour},
    ConfigKey{"ZobrazitStavSkladu", &S::ZobrazitStavSkladu, Behaviour},
    ConfigKey{"ZadavatPrijatouCastku", &S::ZadavatPrijatouCastku, Behaviour},
    ConfigKey{"PocatecniHotovost", &S::PocatecniHotovost, Behaviour},
    ConfigKey{"EETAdresaTestovaci", &S::EETAdresaTestovaci, Endpoints},
    ConfigKey{"EETAdresaOstry", &S::EETAdresaOstry, Endpoints},
    ConfigKey{"EETCertifikatServeru", &S::EETCertifikatServeru, Endpoints},
    ConfigKey{"AdresaAktualizaci", &S::AdresaAktualizaci, Endpoints},
    ConfigKey{"AdresaQRSluzby", &S::AdresaQRSluzby, Endpoints},
    ConfigKey{"SMTPCertifikatCA", &S::SMTPCertifikatCA, Endpoints},
    // Added later: at the end, so that older files keep their order when saved.
    ConfigKey{"VahoveKody", &S::VahoveKody, Behaviour},
    ConfigKey{"VahovyPrefixHmotnost", &S::VahovyPrefixHmotnost, Behaviour},
    ConfigKey{"VahovyPrefixCena", &S::VahovyPrefixCena, Behaviour},
    ConfigKey{"VahovyPocetPLU", &S::VahovyPocetPLU, Behaviour, ranges::VahoveCislice},
    ConfigKey{"VahovyPocetHodnoty", &S::VahovyPocetHodnoty, Behaviour, ranges::VahoveCislice},
    ConfigKey{"VahovePLUBezNul", &S::VahovePLUBezNul, Behaviour},
    ConfigKey{"KlavesniceNaObrazovce", &S::KlavesniceNaObrazovce, Behaviour, ranges::KlavesniceNaObrazovce},
    // Read with the rates; a file without any of them takes the kinds from the rates.
    ConfigKey{"DPHDruh1", &S::DPHDruh1, Rates, ranges::DPHDruh, kOwnRule},
    ConfigKey{"DPHDruh2", &S::DPHDruh2, Rates, ranges::DPHDruh, kOwnRule},
    ConfigKey{"DPHDruh3", &S::DPHDruh3, Rates, ranges::DPHDruh, kOwnRule},
    ConfigKey{"DPHDruh4", &S::DPHDruh4, Rates, ranges::DPHDruh, kOwnRule},
    ConfigKey{"DPHDruh5", &S::DPHDruh5, Rates, ranges::DPHDruh, kOwnRule},
    ConfigKey{"ObchodDBServer", &S::ObchodDBServer, Endpoints},
    ConfigKey{"ObchodDBPort", &S::ObchodDBPort, Endpoints, ranges::ObchodDBPort},
    ConfigKey{"ObchodDBDatabaze", &S::ObchodDBDatabaze, Endpoints},
    ConfigKey{"ObchodDBUzivatel", &S::ObchodDBUzivatel, Endpoints},
    ConfigKey{"ObchodDBHeslo", &S::ObchodDBHeslo, Endpoints},
    ConfigKey{"NazevPokladny", &S::NazevPokladny, Endpoints},
    ConfigKey{"NejvyssiMnozstvi", &S::NejvyssiMnozstvi, Behaviour, ranges::NejvyssiMnozstvi},
    ConfigKey{"PotvrzovatZruseni", &S::PotvrzovatZruseni, Behaviour},
    ConfigKey{"PokladniZamknoutPo", &S::PokladniZamknoutPo, Behaviour, ranges::PokladniZamknoutPo},
    ConfigKey{"PokladniNaUctence", &S::PokladniNaUctence, Behaviour},
};

// Compares byte by byte through std::tolower, so "ostry" matches "Ostry"; names of different
// length never match, and case folding follows the current C locale for each byte.
bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

}  // namespace

// A view over the static table, valid for the whole run of the program.
std::span<const ConfigKey> ConfigKeys() {
    return kKeys;
}

// Linear search in table order; returns the first match, or nullptr for a name not in the table.
const ConfigKey* FindConfigKey(std::string_view name) {
    for (const ConfigKey& key : kKeys)
        if (SameName(key.name, name))
            return &key;
    return nullptr;
}

// Copies, field by field, only what changed between before and after, so into keeps its own values
// for every untouched key. If only CharsPerLine differs, into.CharsPerLine takes the value from
// after and nothing else in into changes. Keys with their own load rule are covered too, since the
// loop goes over the whole table.
void TakeChangedKeys(const Settings& before, const Settings& after, Settings& into) {
    for (const ConfigKey& key : ConfigKeys()) {
        std::visit(
            [&](auto field) {
                // Uses each field's operator==, so a field set again to an equal value counts as
                // unchanged and into's value stays.
                if (before.*field != after.*field)
                    into.*field = after.*field;
            },
            key.field);
    }
}

}  // namespace vendaro
