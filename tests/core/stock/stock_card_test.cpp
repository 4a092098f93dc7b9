/*
 * Tests the stock card functions: the readers that the editor, the goods buttons, a sale and the
 * reports use, the saving, loading, creating and deleting of cards, and MoveStock. Each reader's
 * struct is turned into a key-to-text map, so that one parameter table checks the defaults of all
 * readers at once. Outcome results go through Told, which logs a refusal to the ScriptedOperator
 * as the warehouse would, so a test checks both the result and op.log. Cards live in the TempDir
 * as SkladoveKarty/<code>.dat, category lists as Kategorie/<name>.dat with CRLF lines, and the
 * ScriptedOperator answers confirmations from confirmAnswers in order.
 */
#include "core/stock/stock_card.h"

#include <gtest/gtest.h>

#include <limits>
#include <map>

#include "core/base/decimal_text.h"
#include "core/base/errors.h"
#include "core/base/profile_file.h"
#include "core/stock/category_file.h"
#include "core/stock/file_names.h"
#include "core/stock/stock_test_files.h"
#include "support/test_support.h"

namespace vendaro {
namespace {

using testing::CardText;
using testing::Fixture;
using testing::Keys;
using testing::ReadAll;
using testing::ScriptedOperator;
using testing::TempDir;
using testing::WriteCard;

// The warehouse shows a refusal of the card functions as an error; these do the same, so that the
// operator's log holds what the cashier sees.
template <class T>
bool Told(const Outcome<T>& outcome, Operator& op) {
    // The operator logs it with an "error: " prefix, which is the form the expected op.log lines
    // below use.
    if (!outcome)
        op.error(outcome.message());
    return outcome.ok();
}

// On a refusal this gives a default-built CardLoad instead of dereferencing the failed Outcome.
CardLoad Loaded(const Outcome<CardLoad>& outcome, Operator& op) {
    return Told(outcome, op) ? *outcome : CardLoad{};
}

// False both for a refusal and for an Outcome that holds false, as when the operator declines the
// delete question.
bool Deleted(const Outcome<bool>& outcome, Operator& op) {
    return Told(outcome, op) && *outcome;
}

// What each reader makes of a card, as key -> text, so that one table covers every reader.
using Reading = std::map<std::string, std::string>;

// The editor holds the VAT rate as a zero-based list index, so adding 1 gives back the stored
// rate: a stored 2 reads as index 1 and shows as "2".
Reading EditorReading(const ProfileFile& card) {
    const CardEditorFields f = ReadCardForEditor(card);
    return {{"Jmeno", f.Jmeno},
            {"Cena", f.CenaPolozky},
            {"SazbaDPH", std::to_string(f.DPHSazbaPolozky + 1)},
            {"DefaultKusu", f.DefaultKusu},
            {"Skladem", f.Skladem},
            {"Jednotka", f.JednotkaProdej},
            {"PozadovatMnozstvi", f.PozadovatMnozstvi ? "1" : "0"},
            {"Barva", ColorToHex(f.BarvaTlacitka)},
            {"Pismo", ColorToHex(f.BarvaTextu)},
            {"KategorieVyber", f.KategorieVyber}};
}

// first picks the button's default colour: the table expects Barva 0000FF for the first button and
// FFFF00 for the others.
Reading ButtonReading(const ProfileFile& card, bool first) {
    const GoodsButtonCard c = ReadCardForButton(card, first);
    return {{"Jmeno", c.Jmeno},
            {"Cena", c.Cena},
            {"Skladem", formatNumber(c.Skladem)},
            {"Barva", ColorToHex(c.Barva)},
            {"Pismo", ColorToHex(c.Pismo)}};
}

// Money values go through formatMoney, so a zero price or level appears as "0" and 1,5 as "1,5".
Reading SaleReading(const ProfileFile& card) {
    const SaleCard c = ReadCardForSale(card);
    return {{"Jmeno", c.Jmeno},
            {"Cena", formatMoney(c.Cena)},
            {"SazbaDPH", std::to_string(c.SazbaDPH)},
            {"DefaultKusu", formatMoney(c.DefaultKusu)},
            {"Skladem", formatMoney(c.Skladem)},
            {"PozadovatMnozstvi", c.PozadovatMnozstvi ? "1" : "0"}};
}

// The report also carries the name as a category list reads it, because that reader has its own
// default, "nepojmenované zboží", against the report's "beze jména".
Reading ReportReading(const ProfileFile& card) {
    const ReportCard c = ReadCardForReports(card);
    return {{"Jmeno", c.Jmeno},
            {"Cena", formatMoney(c.Cena)},
            {"SazbaDPH", std::to_string(c.SazbaDPH)},
            {"Skladem", formatMoney(c.Skladem)},
            {"KategorieVyber", c.KategorieVyber},
            {"Jmeno in a category list", ReadCardNameForCategoryList(card)}};
}

enum class Reader { Editor, FirstButton, OtherButton, Sale, Reports };

// Each enumerator returns inside the switch; the final return is reached only by a value outside
// them.
Reading Read(Reader reader, const ProfileFile& card) {
    switch (reader) {
        case Reader::Editor:
            return EditorReading(card);
        case Reader::FirstButton:
            return ButtonReading(card, true);
        case Reader::OtherButton:
            return ButtonReading(card, false);
        case Reader::Sale:
            return SaleReading(card);
        case Reader::Reports:
            return ReportReading(card);
    }
    return {};
}

// expected is compared as a whole map, so a key the reader does not read, or one it leaves out,
// fails the case as surely as a wrong value.
struct DefaultCase {
    Reader reader;
    Reading expected;  // exactly the keys the reader reads
};

class ReaderDefaults : public ::testing::TestWithParam<DefaultCase> {
  protected:
    TempDir dir;
};

// A card without keys gives every reader its own defaults.
TEST_P(ReaderDefaults, EmptyCard) {
    // The 13-digit code has no bearing on the result; the empty key list is what makes each reader
    // fall back to its defaults.
    const auto file = WriteCard(dir.path(), "8594001234567", {});
    EXPECT_EQ(Read(GetParam().reader, ProfileFile(file)), GetParam().expected);
}

// Numbers in another locale's form, words and broken colours read as the same defaults.
TEST_P(ReaderDefaults, DamagedValuesReadAsDefaults) {
    // Each value is damaged in its own way: a full stop instead of the comma, a word, a trailing
    // letter, a doubled minus, "ano" for a flag, a non-hex colour and a five-digit colour. Unlike
    // the saver below, which takes a typed full stop as the comma, the readers give "12.5" their
    // default.
    const auto file = WriteCard(dir.path(), "8594001234567",
                                {{"Cena", "12.5"},
                                 {"DefaultKusu", "abc"},
                                 {"SazbaDPH", "1x"},
                                 {"Skladem", "--1"},
                                 {"PozadovatMnozstvi", "ano"},
                                 {"Barva", "GG0000"},
                                 {"Pismo", "12345"}});
    Reading expected = GetParam().expected;
    // The buttons keep the price as stored text without parsing it, so only they show "12.5";
    // every other key of theirs still reads as the default.
    if (GetParam().reader == Reader::FirstButton || GetParam().reader == Reader::OtherButton) {
        expected["Cena"] = "12.5";  // the buttons show the stored price text as it is
    }
    EXPECT_EQ(Read(GetParam().reader, ProfileFile(file)), expected);
}

// The readers' defaults differ: the editor shows Skladem 1 where sale and reports read 0, the
// editor's text colour is FFFFFF where the buttons use 000000, and a rate of "1" in the editor is
// list index 0.
INSTANTIATE_TEST_SUITE_P(
    Table, ReaderDefaults,
    ::testing::Values(
        DefaultCase{Reader::Editor,
                    {{"Jmeno", "nepojmenované zboží"},
                     {"Cena", "0"},
                     {"SazbaDPH", "1"},
                     {"DefaultKusu", "1"},
                     {"Skladem", "1"},
                     {"Jednotka", "ks"},
                     {"PozadovatMnozstvi", "0"},
                     {"Barva", "0000FF"},
                     {"Pismo", "FFFFFF"},
                     {"KategorieVyber", "-"}}},
        DefaultCase{
            Reader::FirstButton,
            {{"Jmeno", "?"}, {"Cena", "0"}, {"Skladem", "0"}, {"Barva", "0000FF"}, {"Pismo", "000000"}}},
        DefaultCase{
            Reader::OtherButton,
            {{"Jmeno", "?"}, {"Cena", "0"}, {"Skladem", "0"}, {"Barva", "FFFF00"}, {"Pismo", "000000"}}},
        DefaultCase{Reader::Sale,
                    {{"Jmeno", "beze jména"},
                     {"Cena", "0"},
                     {"SazbaDPH", "1"},
                     {"DefaultKusu", "1"},
                     {"Skladem", "0"},
                     {"PozadovatMnozstvi", "0"}}},
        DefaultCase{Reader::Reports,
                    {{"Jmeno", "beze jména"},
                     {"Cena", "0"},
                     {"SazbaDPH", "1"},
                     {"Skladem", "0"},
                     {"KategorieVyber", "-"},
                     {"Jmeno in a category list", "nepojmenované zboží"}}}));

// Every key is stored, so none of the defaults above may show through.
TEST(StockCardReaders, StoredValuesWin) {
    TempDir dir;
    const auto file = WriteCard(dir.path(), "4",
                                {{"Jmeno", "Rohlík"},
                                 {"Cena", "3,9"},
                                 {"DefaultKusu", "0,5"},
                                 {"SazbaDPH", "2"},
                                 {"Pismo", "ff0000"},
                                 {"Barva", "00FF00"},
                                 {"Skladem", "-2,25"},
                                 {"Jednotka", "kg"},
                                 {"PozadovatMnozstvi", "7"},
                                 {"KategorieVyber", "Pečivo"}});
    // Money keeps four decimal places in raw units: 3,9 is 39000, 0,5 is 5000 and -2,25 is -22500.
    const ProfileFile card(file);
    const SaleCard sale = ReadCardForSale(card);
    EXPECT_EQ(sale.Jmeno, "Rohlík");
    EXPECT_EQ(sale.Cena, Money::fromRaw(39000));
    EXPECT_EQ(sale.DefaultKusu, Money::fromRaw(5000));
    EXPECT_EQ(sale.SazbaDPH, 2);
    EXPECT_EQ(sale.Skladem, Money::fromRaw(-22500));
    EXPECT_TRUE(sale.PozadovatMnozstvi);  // any non-zero value is true
    const CardEditorFields f = ReadCardForEditor(card);
    // Index 1 is the stored rate 2, the list being zero-based.
    EXPECT_EQ(f.DPHSazbaPolozky, 1);
    // The stored "ff0000" comes back as 0x0000FF: the hex text and the number hold the colour
    // bytes in opposite order, and lower-case hex digits are read.
    EXPECT_EQ(f.BarvaTextu, 0x0000FF);  // red
    EXPECT_EQ(f.BarvaTlacitka, 0x00FF00);
    // The editor keeps the stock level as the card's text "-2,25"; the sale reader above parses
    // the same key into Money.
    EXPECT_EQ(f.Skladem, "-2,25");
    EXPECT_EQ(f.KategorieVyber, "Pečivo");
}

struct EditorNumberCase {
    const char* stored;
    const char* shown;
};

class EditorNumbers : public ::testing::TestWithParam<EditorNumberCase> {};

// The editor shows every digit a money value holds, so that saving it unchanged keeps the card's
// values; other numbers keep the number text.
TEST_P(EditorNumbers, ShownAndSavedUnchanged) {
    TempDir dir;
    const auto file =
        WriteCard(dir.path(), "k", {{"Cena", GetParam().stored}, {"Skladem", GetParam().stored}});
    const CardEditorFields f = ReadCardForEditor(ProfileFile(file));
    EXPECT_EQ(f.CenaPolozky, GetParam().shown);
    EXPECT_EQ(f.Skladem, GetParam().shown);
    ScriptedOperator op;
    ASSERT_TRUE(Told(SaveCard(dir.path(), "k", f), op));
    EXPECT_EQ(ReadCardForSale(ProfileFile(file)).Skladem, ParseCzechMoney(GetParam().stored));
}

// "123456789012,3457" has 16 significant digits and the next case is the smallest raw value;
// "1,5E3" is read as 1500; "1,23456" is shown unchanged while the save rounds it, so the read-back
// is compared with ParseCzechMoney of the stored text.
INSTANTIATE_TEST_SUITE_P(Table, EditorNumbers,
                         ::testing::Values(EditorNumberCase{"2,5", "2,5"},
                                           EditorNumberCase{"-0,0001", "-0,0001"},
                                           // beyond the 15 digits of the number text
                                           EditorNumberCase{"123456789012,3457", "123456789012,3457"},
                                           EditorNumberCase{"-922337203685477,5807", "-922337203685477,5807"},
                                           EditorNumberCase{"1,5E3", "1500"},
                                           // more decimals than money keeps: shown as stored, rounded on save
                                           EditorNumberCase{"1,23456", "1,23456"}));

// Stored rates 0, 6 and -1 all give index -1, which selects no entry in the editor's rate list.
TEST(StockCardReaders, RateOutsideTheListSelectsNothing) {
    TempDir dir;
    for (const char* rate : {"0", "6", "-1"}) {
        const auto file = WriteCard(dir.path(), "r", {{"SazbaDPH", rate}});
        EXPECT_EQ(ReadCardForEditor(ProfileFile(file)).DPHSazbaPolozky, -1) << rate;
    }
}

class CardSaverTest : public ::testing::Test {
  protected:
    TempDir dir;
    ScriptedOperator op;
    // The card's path as the saver writes it, used to read back the file's exact bytes.
    std::filesystem::path card(const std::string& code) const {
        return dir / ("SkladoveKarty/" + code + ".dat");
    }
};

// A card holding only its name opens with the loader's defaults and is saved with all ten keys.
TEST_F(CardSaverTest, CardWithOnlyAName) {
    // The fixture holds the expected bytes of a full card with all ten keys; the loader's default
    // KategorieVyber "-" means no category, so no Kategorie folder may appear.
    WriteCard(dir.path(), "8594001234567", {{"Jmeno", "Chléb kmínový"}});
    const CardLoad load = Loaded(LoadCard(dir.path(), "8594001234567", op), op);
    // kind is Loaded because the card existed; the Created and Nothing kinds are checked in
    // MissingCardOffersANewOne.
    ASSERT_EQ(load.kind, CardLoad::Kind::Loaded);
    ASSERT_TRUE(Told(SaveCard(dir.path(), "8594001234567", load.fields), op));
    EXPECT_EQ(ReadAll(card("8594001234567")), Fixture("stock/only_name_saved.dat"));
    EXPECT_FALSE(std::filesystem::exists(dir / "Kategorie"));  // "-" files nowhere
    EXPECT_TRUE(op.log.empty());
}

// Keys already on the card keep their places, the unknown key Poznamka survives, and the missing
// keys follow in a fixed order with the defaults of a default-built CardEditorFields.
TEST_F(CardSaverTest, SavingKeepsTheOrderOfExistingKeys) {
    WriteCard(dir.path(), "1", {{"Skladem", "5"}, {"Poznamka", "ponechat"}, {"Jmeno", "Mléko"}});
    CardEditorFields f;
    f.Jmeno = "Mléko 1l";
    f.Skladem = "4";
    ASSERT_TRUE(Told(SaveCard(dir.path(), "1", f), op));
    EXPECT_EQ(ReadAll(card("1")), CardText({{"Skladem", "4"},
                                            {"Poznamka", "ponechat"},
                                            {"Jmeno", "Mléko 1l"},
                                            {"Cena", "0"},
                                            {"DefaultKusu", "1"},
                                            {"SazbaDPH", "1"},
                                            {"Pismo", "FFFFFF"},
                                            {"Barva", "0000FF"},
                                            {"Jednotka", "ks"},
                                            {"PozadovatMnozstvi", "0"},
                                            {"KategorieVyber", "-"}}));
}

struct MoneyFieldCase {
    const char* name;
    const char* key;  // Cena, DefaultKusu or Skladem
    const char* typed;
    const char* stored;
};

// The fixture's folder and operator, with a MoneyFieldCase per instance.
class CardSaverMoney : public CardSaverTest, public ::testing::WithParamInterface<MoneyFieldCase> {};

TEST_P(CardSaverMoney, FieldIsStoredAs) {
    const MoneyFieldCase& c = GetParam();
    // The conditional yields a reference to the field that c.key names, and the typed text is
    // assigned through it.
    CardEditorFields f;
    f.Jmeno = "x";
    (std::string(c.key) == "Cena"          ? f.CenaPolozky
     : std::string(c.key) == "DefaultKusu" ? f.DefaultKusu
                                           : f.Skladem) = c.typed;
    // "missing" as the fallback makes an absent key fail the comparison instead of matching an
    // empty value.
    ASSERT_TRUE(Told(SaveCard(dir.path(), "k", f), op));
    EXPECT_EQ(ProfileFile(card("k")).readString("Global", c.key, "missing"), c.stored);
}

// Worked roundings: "12,34565" rounds half to even and keeps 12,3456 because 6 is even; "0,00015"
// goes up to 0,0002 because 1 is odd; "1,23456" is above the half and gives 1,2346. Prices lose
// the minus; the stock keeps it and drops trailing text such as " ks"; "1,00" is stored as "1".
INSTANTIATE_TEST_SUITE_P(Table, CardSaverMoney,
                         ::testing::Values(
                             // The stock keeps its sign, so a card below zero survives an edit of its name.
                             MoneyFieldCase{"NegativeStockKeepsSign", "Skladem", "-3", "-3"},
                             MoneyFieldCase{"NegativeStockWithBlanks", "Skladem", "  -3,5 ks", "-3,5"},
                             MoneyFieldCase{"UnicodeMinusStock", "Skladem",
                                            "\xE2\x88\x92"
                                            "2",
                                            "-2"},
                             MoneyFieldCase{"StockRoundedToFourPlaces", "Skladem", "1,23456", "1,2346"},
                             // Prices and quantities keep the money parse: digits and the comma only;
                             // a full stop before a digit is the comma of a keyboard without Czech keys.
                             MoneyFieldCase{"PriceDropsMinus", "Cena", "-12,5", "12,5"},
                             MoneyFieldCase{"PriceDropsCurrencyAndBlanks", "Cena", "1 234,50 Kč", "1234,5"},
                             MoneyFieldCase{"PriceFullStopIsTheComma", "Cena", "12.5", "12,5"},
                             MoneyFieldCase{"QuantityFullStopIsTheComma", "DefaultKusu", "0.25", "0,25"},
                             MoneyFieldCase{"StockFullStopIsTheComma", "Skladem", "-7.5", "-7,5"},
                             MoneyFieldCase{"PriceRoundedHalfEven", "Cena", "12,34565", "12,3456"},
                             MoneyFieldCase{"QuantityRounded", "DefaultKusu", "0,00015", "0,0002"},
                             MoneyFieldCase{"QuantityTwoDecimals", "DefaultKusu", "1,00", "1"},
                             // The ends that the 15-digit number text of an account line still reads back.
                             MoneyFieldCase{"LargestPrice", "Cena", "922337203685477", "922337203685477"},
                             MoneyFieldCase{"SmallestStock", "Skladem", "-922337203685477,4",
                                            "-922337203685477,4"}),
                         [](const auto& p) { return std::string(p.param.name); });

// messageStart is matched as the start of the logged message, so a case need give only the part
// that identifies the refusal.
struct RefusalCase {
    const char* name;
    const char* code;
    CardEditorFields fields;
    const char* messageStart;
};

// Captureless lambdas convert to this function pointer; the name is always set, so only the one
// change can make the save refuse.
CardEditorFields With(void (*change)(CardEditorFields&)) {
    CardEditorFields f;
    f.Jmeno = "Zboží";
    change(f);
    return f;
}

class CardSaverRefuses : public CardSaverTest, public ::testing::WithParamInterface<RefusalCase> {};

// Nothing is written: neither the card nor a category file.
TEST_P(CardSaverRefuses, WithMessageAndNoFile) {
    // Both the card and any category file must be absent: the folder stays empty, without even
    // SkladoveKarty or Kategorie being created.
    const RefusalCase& c = GetParam();
    EXPECT_FALSE(Told(SaveCard(dir.path(), c.code, c.fields), op));
    ASSERT_EQ(op.log.size(), 1u);
    // rfind at position 0 finds the text only at the start, so this is a prefix check of the
    // logged line.
    EXPECT_EQ(op.log[0].rfind(std::string("error: ") + c.messageStart, 0), 0u) << op.log[0];
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

// Codes that would leave SkladoveKarty or are not file names on Windows are refused, as are
// numbers out of range: "-922337203685477,5" is refused for the level, while the money table above
// stores "-922337203685477,4", and a price of "922337203685477,58" goes past the largest accepted
// 922337203685477.
INSTANTIATE_TEST_SUITE_P(
    Table, CardSaverRefuses,
    ::testing::Values(
        RefusalCase{"Slash", "../Kasomat", With([](CardEditorFields&) {}), "Kód zboží „../Kasomat“ nelze"},
        RefusalCase{"Backslash", "a\\b", With([](CardEditorFields&) {}), "Kód zboží „a\\b“ nelze"},
        RefusalCase{"Dot", ".", With([](CardEditorFields&) {}), "Kód zboží „.“ nelze"},
        RefusalCase{"DotDot", "..", With([](CardEditorFields&) {}), "Kód zboží „..“ nelze"},
        RefusalCase{"Colon", "C:x", With([](CardEditorFields&) {}), "Kód zboží „C:x“ nelze"},
        RefusalCase{"Asterisk", "12*", With([](CardEditorFields&) {}), "Kód zboží „12*“ nelze"},
        RefusalCase{"ControlCharacter", "123\n", With([](CardEditorFields&) {}), "Kód zboží „123\n“ nelze"},
        RefusalCase{"PriceWithoutDigits", "1", With([](CardEditorFields& f) { f.CenaPolozky = "Kč"; }),
                    "Zadaná cena „Kč“ neobsahuje žádnou číslici."},
        RefusalCase{"EmptyQuantity", "1", With([](CardEditorFields& f) { f.DefaultKusu = ""; }),
                    "Zadané množství „“ neobsahuje žádnou číslici."},
        RefusalCase{"StockTwoCommas", "1", With([](CardEditorFields& f) { f.Skladem = "1,2,3"; }),
                    "Zadaný stav skladu „1,2,3“ není platné číslo."},
        RefusalCase{"EmptyCategory", "1", With([](CardEditorFields& f) { f.KategorieVyber = ""; }),
                    "Zadané jméno kategorie je neplatné!"},
        RefusalCase{"CategoryPath", "1", With([](CardEditorFields& f) { f.KategorieVyber = "../../x"; }),
                    "Jméno kategorie „../../x“ nelze"},
        // "A " would be sold from card "A" once the code is read back from an account line
        RefusalCase{"CodeTrailingBlank", "A ", With([](CardEditorFields&) {}),
                    "Kód zboží „A “ začíná nebo končí mezerou."},
        RefusalCase{"CodeLeadingBlank", " 859", With([](CardEditorFields&) {}),
                    "Kód zboží „ 859“ začíná nebo končí mezerou."},
        // Beyond what an account line or a report writes back: it would read as 0 after a sale.
        RefusalCase{
            "PriceNearTheLimit", "1", With([](CardEditorFields& f) { f.CenaPolozky = "922337203685477,58"; }),
            "Zadaná cena „922337203685477,58“ je mimo rozsah, který skladová karta unese. Největší možná "
            "hodnota je 922337203685477."},
        RefusalCase{"QuantityNearTheLimit", "1",
                    With([](CardEditorFields& f) { f.DefaultKusu = "922337203685477,5"; }),
                    "Zadané prodejní množství „922337203685477,5“ je mimo rozsah"},
        RefusalCase{"StockNearTheLowerLimit", "1",
                    With([](CardEditorFields& f) { f.Skladem = "-922337203685477,5"; }),
                    "Zadaný stav skladu „-922337203685477,5“ je mimo rozsah"},
        RefusalCase{"CategoryTrailingBlank", "1",
                    With([](CardEditorFields& f) { f.KategorieVyber = "Pečivo "; }),
                    "Jméno kategorie „Pečivo “ začíná nebo končí mezerou."}),
    [](const auto& p) { return std::string(p.param.name); });

// A 252-character code is refused and writes nothing, while a 200-character one is saved: SaveCard
// does not apply the 20-character limit that CreateCard keeps for new codes.
TEST_F(CardSaverTest, TooLongCodeIsRefused) {
    const std::string code(252, '7');
    EXPECT_FALSE(Told(SaveCard(dir.path(), code, CardEditorFields{}), op));
    ASSERT_EQ(op.log.size(), 1u);
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
    EXPECT_TRUE(Told(SaveCard(dir.path(), std::string(200, '7'), CardEditorFields{}), op));
}

// The whole logged line is compared, not only its start.
TEST_F(CardSaverTest, EmptyCodeIsRefusedAndWritesNothing) {
    EXPECT_FALSE(Told(SaveCard(dir.path(), "", CardEditorFields{}), op));
    EXPECT_EQ(op.log, std::vector<std::string>{"error: Není zadán kód zboží."});
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

// The second save of B must not add it again, and "b" is a separate code that goes into the new
// Nová file with CRLF line ends.
TEST_F(CardSaverTest, FilesTheCodeInItsCategoryOnce) {
    testing::WriteCategoryFile(dir.path(), "Pečivo", {"A"});
    CardEditorFields f;
    f.KategorieVyber = "Pečivo";
    ASSERT_TRUE(Told(SaveCard(dir.path(), "B", f), op));
    ASSERT_TRUE(Told(SaveCard(dir.path(), "B", f), op));
    EXPECT_EQ(ReadAll(dir / "Kategorie/Pečivo.dat"), "A\r\nB\r\n");
    f.KategorieVyber = "Nová";  // a category that has no file yet is created
    ASSERT_TRUE(Told(SaveCard(dir.path(), "b", f), op));
    EXPECT_EQ(ReadAll(dir / "Kategorie/Nová.dat"), "b\r\n");
}

// The editor lists the category's codes when it is chosen; a goods entry added on the category
// tab afterwards must survive the save.
TEST_F(CardSaverTest, FilingReadsTheCategoryAtSaveTime) {
    testing::WriteCategoryFile(dir.path(), "Nápoje", {"1"});
    const auto shown = CategoryCodes(dir.path(), "Nápoje");
    EXPECT_EQ(shown, std::vector<std::string>{"1"});
    testing::WriteCategoryFile(dir.path(), "Nápoje", {"1", "2"});
    CardEditorFields f;
    f.KategorieVyber = "Nápoje";
    ASSERT_TRUE(Told(SaveCard(dir.path(), "3", f), op));
    EXPECT_EQ(ReadAll(dir / "Kategorie/Nápoje.dat"), "1\r\n2\r\n3\r\n");
}

// A plain file named SkladoveKarty stands where the folder must be; SaveCard throws WriteError
// naming the card's path instead of returning a refused Outcome, so Told never returns.
TEST_F(CardSaverTest, UnwritableFolderRaisesWriteError) {
    testing::WriteAll(dir / "SkladoveKarty", "not a folder");
    try {
        Told(SaveCard(dir.path(), "1", CardEditorFields{}), op);
        FAIL() << "no WriteError";
    } catch (const WriteError& e) {
        EXPECT_EQ(std::string(e.what()), "Unable to write to " + card("1").string());
    }
}

// The two answers are used in order: false leaves no card and gives Nothing, true writes a card
// whose only key is its code as the name and gives Created. The third load finds the card and asks
// nothing, and the empty code gives Nothing without a question or an error, so the log stays at
// two lines.
TEST_F(CardSaverTest, MissingCardOffersANewOne) {
    op.confirmAnswers = {false, true};
    EXPECT_EQ(Loaded(LoadCard(dir.path(), "859", op), op).kind, CardLoad::Kind::Nothing);
    EXPECT_FALSE(std::filesystem::exists(card("859")));
    EXPECT_EQ(Loaded(LoadCard(dir.path(), "859", op), op).kind, CardLoad::Kind::Created);
    EXPECT_EQ(ReadAll(card("859")), "[Global]\r\nJmeno=859\r\n");
    EXPECT_EQ(op.log, (std::vector<std::string>{
                          "confirm: Zboží nebylo nalezeno!\rPřejete si založit novou skladovou kartu?",
                          "confirm: Zboží nebylo nalezeno!\rPřejete si založit novou skladovou kartu?"}));
    const CardLoad load = Loaded(LoadCard(dir.path(), "859", op), op);
    EXPECT_EQ(load.kind, CardLoad::Kind::Loaded);
    EXPECT_EQ(load.fields.Jmeno, "859");
    // A created card has no SazbaDPH key, so the editor selects the first rate, index 0.
    EXPECT_EQ(load.fields.DPHSazbaPolozky, 0);
    EXPECT_EQ(Loaded(LoadCard(dir.path(), "", op), op).kind, CardLoad::Kind::Nothing);
    EXPECT_EQ(op.log.size(), 2u);
}

// CreateCard takes no operator, so Told logs its refusal; DeleteCard asks the operator and returns
// false when the answer is no, leaving the file.
TEST_F(CardSaverTest, CreateAndDelete) {
    EXPECT_TRUE(Told(CreateCard(dir.path(), "abc"), op));
    EXPECT_FALSE(Told(CreateCard(dir.path(), "abc"), op));
    EXPECT_EQ(op.log.back(), "error: Skladová karta již existuje!");
    // Codes that differ in letter case are different cards here.
    EXPECT_TRUE(Told(CreateCard(dir.path(), "ABC"), op));
    EXPECT_EQ(ReadAll(card("ABC")), "[Global]\r\nJmeno=ABC\r\n");

    op.confirmAnswers = {false, true};
    EXPECT_FALSE(Deleted(DeleteCard(dir.path(), "abc", op), op));
    EXPECT_TRUE(std::filesystem::exists(card("abc")));
    EXPECT_TRUE(Deleted(DeleteCard(dir.path(), "abc", op), op));
    EXPECT_FALSE(std::filesystem::exists(card("abc")));
    EXPECT_TRUE(std::filesystem::exists(card("ABC")));
    EXPECT_EQ(op.log.back(), "confirm: Opravdu chcete smazat vybranou skladovou kartu?");
}

// A new card takes only a code a barcode scanner sends: refused before the question whether to
// make one, and nothing is written; a card that exists under a longer code still opens.
TEST_F(CardSaverTest, NewCodesAreThoseAScannerSends) {
    // Each code is first given to CreateCard, which must write the card only when accepted; a
    // refused code is then given to LoadCard with a yes answer ready, which must log the same
    // message as an error and never ask the question.
    struct Case {
        const char* code;
        const char* refusal;  // a part of the message; nullptr: accepted
    };
    const Case cases[] = {
        {"8594001021017", nullptr},
        {"Ab-1.5+x_$%", nullptr},
        {"12345678901234567890", nullptr},
        {"123456789012345678901", "je delší než 20 znaků"},
        // Two scans run together in one field.
        {"85940010859400317001120103", "je delší než 20 znaků"},
        // A scanner typing through the Czech layout: "+ěščř" for "12345".
        {"+ěščř", "obsahuje znak „ě“, který čtečka čárových kódů neposílá"},
        {"A B", "obsahuje mezeru"},
        {"12#4", "obsahuje znak „#“"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // The log is cleared for each case so that the comparison below sees only this case's
        // lines.
        op.log.clear();
        const Outcome<> created = CreateCard(dir.path(), c.code);
        EXPECT_EQ(created.ok(), c.refusal == nullptr);
        EXPECT_EQ(std::filesystem::exists(card(c.code)), c.refusal == nullptr);
        if (c.refusal == nullptr)
            continue;
        EXPECT_NE(created.message().find(c.refusal), std::string::npos) << created.message();
        op.confirmAnswers = {true};
        EXPECT_EQ(Loaded(LoadCard(dir.path(), c.code, op), op).kind, CardLoad::Kind::Nothing);
        EXPECT_EQ(op.log, std::vector<std::string>{"error: " + created.message()});
        EXPECT_FALSE(std::filesystem::exists(card(c.code)));
    }
    // A card written under a 21-character code, too long for CreateCard, must still open through
    // LoadCard.
    WriteCard(dir.path(), "123456789012345678901", {{"Jmeno", "Z importu"}});
    EXPECT_EQ(Loaded(LoadCard(dir.path(), "123456789012345678901", op), op).fields.Jmeno, "Z importu");
}

// A deleted card's code would stay in its categories as goods without a card: the deletion
// offers to take it out of every category that lists it, and only of those.
TEST_F(CardSaverTest, DeletingACardOffersToTakeItOutOfItsCategories) {
    // Each case writes the card and the three category files afresh. The first answer confirms the
    // deletion, the second the removal from categories. "yes" removes every occurrence, both
    // copies of 1 in Nápoje included; "no" leaves the files byte for byte, while the card is
    // deleted in both cases.
    struct Case {
        const char* name;
        std::vector<bool> answers;
        const char* napoje;  // Nápoje.dat afterwards
        const char* akce;    // Akce.dat afterwards
        std::size_t questions;
    };
    const Case cases[] = {
        {"yes", {true, true}, "2\r\n", "3\r\n", 2},
        {"no", {true, false}, "1\r\n2\r\n1\r\n", "3\r\n1\r\n", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        op.log.clear();
        WriteCard(dir.path(), "1", {{"Jmeno", "Kofola"}});
        testing::WriteCategoryFile(dir.path(), "Nápoje", {"1", "2", "1"});
        testing::WriteCategoryFile(dir.path(), "Akce", {"3", "1"});
        testing::WriteCategoryFile(dir.path(), "Pečivo", {"4"});
        op.confirmAnswers.assign(c.answers.begin(), c.answers.end());
        EXPECT_TRUE(Deleted(DeleteCard(dir.path(), "1", op), op));
        EXPECT_FALSE(std::filesystem::exists(card("1")));
        EXPECT_EQ(ReadAll(dir / "Kategorie/Nápoje.dat"), c.napoje);
        EXPECT_EQ(ReadAll(dir / "Kategorie/Akce.dat"), c.akce);
        EXPECT_EQ(ReadAll(dir / "Kategorie/Pečivo.dat"), "4\r\n");
        ASSERT_EQ(op.log.size(), c.questions);
        // The second logged question names the categories in „ “ quotes; Pečivo does not list the
        // code and must not appear.
        EXPECT_NE(op.log[1].find("je zařazeno v kategoriích"), std::string::npos) << op.log[1];
        EXPECT_NE(op.log[1].find("„Nápoje“"), std::string::npos) << op.log[1];
        EXPECT_EQ(op.log[1].find("Pečivo"), std::string::npos) << op.log[1];
    }
    // A card in no category: the one question only.
    op.log.clear();
    // Card 5 is listed in no category file, so DeleteCard asks only whether to delete it.
    WriteCard(dir.path(), "5", {});
    op.confirmAnswers = {true};
    EXPECT_TRUE(Deleted(DeleteCard(dir.path(), "5", op), op));
    EXPECT_EQ(op.log.size(), 1u);
}

// Texts that reading a profile value would change (outer blanks, enclosing quotes) come back from
// a saved card exactly as they were typed.
TEST_F(CardSaverTest, TextsReadBackAsTyped) {
    // The empty Pečivo file exists before the save, so filing the code adds to it rather than
    // creating it.
    testing::WriteCategoryFile(dir.path(), "Pečivo", {});
    CardEditorFields f;
    f.Jmeno = " Rohlík \"tukový\" ";
    f.JednotkaProdej = "'ks'";
    f.KategorieVyber = "Pečivo";
    ASSERT_TRUE(Told(SaveCard(dir.path(), "1", f), op));
    // The second save must neither change the texts nor file the code in Pečivo a second time;
    // ListDatStems shows that no other category file was made from KategorieVyber.
    ASSERT_TRUE(Told(SaveCard(dir.path(), "1", f), op));  // a second save changes nothing
    const CardLoad load = Loaded(LoadCard(dir.path(), "1", op), op);
    ASSERT_EQ(load.kind, CardLoad::Kind::Loaded);
    EXPECT_EQ(load.fields.Jmeno, f.Jmeno);
    EXPECT_EQ(load.fields.JednotkaProdej, "'ks'");
    EXPECT_EQ(load.fields.KategorieVyber, "Pečivo");
    EXPECT_EQ(ReadAll(dir / "Kategorie/Pečivo.dat"), "1\r\n");
    EXPECT_EQ(ListDatStems(dir / "Kategorie"), std::vector<std::string>{"Pečivo"});
    EXPECT_TRUE(op.log.empty());
}

TEST_F(CardSaverTest, CodeWithOuterBlankIsNeitherCreatedNorOpened) {
    // CreateCard's refusal is logged through Told and LoadCard's by LoadCard itself; both must
    // give the same message, and LoadCard must not open card "A" in its place.
    EXPECT_FALSE(Told(CreateCard(dir.path(), "A "), op));
    WriteCard(dir.path(), "A", {{"Jmeno", "Áčko"}});
    EXPECT_EQ(Loaded(LoadCard(dir.path(), "A ", op), op).kind, CardLoad::Kind::Nothing);
    ASSERT_EQ(op.log.size(), 2u);
    for (const auto& line : op.log) {
        EXPECT_EQ(
            line,
            "error: Kód zboží „A “ začíná nebo končí mezerou.\rOdstraňte mezery na začátku a na konci kódu.");
    }
    // Only the card written under "A" exists; the refused code "A " left no file.
    EXPECT_EQ(ListStockCards(dir.path()), std::vector<std::string>{"A"});
}

// A card file left from before such codes were refused is listed and can still be deleted.
TEST_F(CardSaverTest, OldCardWithOuterBlankCanBeDeleted) {
    // Listing and deleting accept a code that CreateCard and LoadCard refuse, so such a card can
    // be found and removed.
    WriteCard(dir.path(), "A ", {{"Jmeno", "staré"}});
    EXPECT_EQ(ListStockCards(dir.path()), std::vector<std::string>{"A "});
    op.confirmAnswers = {true};
    EXPECT_TRUE(Deleted(DeleteCard(dir.path(), "A ", op), op));
    EXPECT_FALSE(std::filesystem::exists(card("A ")));
}

// before is the stored level text, delta the raw Money change, after the expected stored text and
// move the expected result.
struct MoveCase {
    const char* name;
    const char* before;  // nullptr: no Skladem key
    std::int64_t delta;
    const char* after;
    StockMove move;
};

// With four decimal places, the int64 ends print as 922337203685477,5807 and
// -922337203685477,5808.
constexpr std::int64_t kMaxRaw = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMinRaw = std::numeric_limits<std::int64_t>::min();

class StockMovementTable : public ::testing::TestWithParam<MoveCase> {};

// The level never wraps: past an end of the money range it stops at that end, and says so.
TEST_P(StockMovementTable, MovesOrStopsAtTheEnd) {
    const MoveCase& c = GetParam();
    TempDir dir;
    Keys keys = {{"Jmeno", "Mouka"}};
    if (c.before != nullptr) {
        keys.emplace_back("Skladem", c.before);
    }
    ProfileFile card(WriteCard(dir.path(), "859", keys));
    ScriptedOperator op;
    EXPECT_EQ(MoveStock(card, Money::fromRaw(c.delta), op), c.move);
    EXPECT_EQ(card.readString("Global", "Skladem", ""), c.after);
    if (c.move == StockMove::Moved) {
        EXPECT_TRUE(op.log.empty());
    } else {
        // The direction of the overflow is taken from the sign of the stored result, which picks
        // the wording of the expected error.
        const bool up = std::string(c.after).front() != '-';
        EXPECT_EQ(op.log, std::vector<std::string>{std::string("error: Stav skladu zboží „859“ by ") +
                                                   (up ? "překročil největší" : "klesl pod nejmenší") +
                                                   " možnou hodnotu; uložen je stav " + c.after + "."});
    }
}

// Worked rows: 2 - 0,5 = 1,5; 1 - 4 = -3; -5 plus the largest raw value gives
// 922337203685472,5807, which fits; -5 plus kMinRaw + 1 goes past the smallest and is stored as
// it. Reaching the largest value exactly reports Clamped, while a move of 0 at that value reports
// Moved.
INSTANTIATE_TEST_SUITE_P(
    Table, StockMovementTable,
    ::testing::Values(
        MoveCase{"Sale", "2", -5000, "1,5", StockMove::Moved},
        MoveCase{"SaleBelowZero", "1", -40000, "-3", StockMove::Moved},
        MoveCase{"Return", "-3", 40000, "1", StockMove::Moved},
        MoveCase{"MissingLevelCountsAsZero", nullptr, 10001, "1,0001", StockMove::Moved},
        MoveCase{"ToTheLargestExactly", "922337203685477,5806", 1, "922337203685477,5807",
                 StockMove::Clamped},
        MoveCase{"ReturnPastTheLargest", "5", kMaxRaw, "922337203685477,5807", StockMove::Clamped},
        MoveCase{"HugeReturnOnANegativeLevelFits", "-5", kMaxRaw, "922337203685472,5807", StockMove::Moved},
        MoveCase{"SaleBelowTheSmallest", "-5", kMinRaw + 1, "-922337203685477,5808", StockMove::Clamped},
        MoveCase{"SaleFromTheSmallest", "-922337203685477,5808", -1, "-922337203685477,5808",
                 StockMove::Clamped},
        MoveCase{"AwayFromTheEnd", "922337203685477,5807", -1, "922337203685477,5806", StockMove::Moved},
        MoveCase{"NoMovementAtTheEnd", "922337203685477,5807", 0, "922337203685477,5807", StockMove::Moved}),
    [](const auto& p) { return std::string(p.param.name); });

// A storno returns each line's quantity twice over: a damaged line with a quantity near the end
// of the range sums past it. The sum and the level stop at the end; the level never turns negative.
TEST(StockMovement, ReturningAHugeQuantityTwiceStopsAtTheLargestLevel) {
    // Kusu 922337203685477 is raw 9223372036854770000, and twice that does not fit an int64.
    TempDir dir;
    testing::WriteAll(dir / "Ucet1.dat", "[Data1]\r\nKusu=922337203685477\r\n");
    const Money kusu = ReadMoney(ProfileFile(dir / "Ucet1.dat"), "Data1", "Kusu", Money{});
    Money quantity;
    for (int i = 0; i < 2; ++i) {
        quantity += kusu;
    }
    ProfileFile card(WriteCard(dir.path(), "1", {{"Skladem", "10"}}));
    ScriptedOperator op;
    // The level 10 plus the quantity goes past the largest value, so MoveStock clamps and logs
    // once.
    EXPECT_EQ(MoveStock(card, quantity, op), StockMove::Clamped);
    // The level is checked from a fresh ProfileFile of the same path, after save, so it is the
    // written text that must read as kMaxRaw and not a negative value.
    card.save();
    EXPECT_EQ(ReadCardForSale(ProfileFile(card.path())).Skladem.raw(), kMaxRaw);
    EXPECT_EQ(op.log.size(), 1u);
}

TEST(StockMovement, AddsMoneyValues) {
    // MoveStock is called here without an operator.
    TempDir dir;
    const auto file = WriteCard(dir.path(), "1", {{"Skladem", "2"}});
    ProfileFile card(file);
    // 2 - 0,5 gives 1,5, then 1,5 - 4 gives -2,5; a ProfileFile for a file that does not exist
    // starts from level 0.
    MoveStock(card, -Money::fromRaw(5000));
    EXPECT_EQ(card.readString("Global", "Skladem", ""), "1,5");
    MoveStock(card, -Money::fromUnits(4));
    EXPECT_EQ(card.readString("Global", "Skladem", ""), "-2,5");
    ProfileFile missing(dir / "none.dat");
    MoveStock(missing, Money::fromRaw(10001));  // a missing level counts as 0
    EXPECT_EQ(missing.readString("Global", "Skladem", ""), "1,0001");
}

}  // namespace
}  // namespace vendaro
