/*
 * Tests the register's sales session on a card-based data directory from the RegisterTest fixture:
 * each test writes card and category files, selects account 1, sells through one of four ways,
 * then checks the account's line keys, the card's stock, the fields and the expected entries in
 * op.log. Parameterized tables run the same test over every way, so the rows show side by side
 * where the goods button, code plus Enter, the add button and the direct sale dialog differ. These
 * cover the quantity source, the quantity question, stock checks, file reads and the decimal full
 * stop. Later tests cover refused input, the account total's range, line removal, the code field's
 * colour hint, the account callback and a failing account write.
 */
#include "core/register/sales_session.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <map>

#include "core/base/atomic_file.h"
#include "core/base/errors.h"
#include "core/base/profile_file.h"
#include "register_fixture.h"

namespace vendaro {
namespace {

using testing::Keys;
using testing::ReadAll;
using testing::RegisterTest;
using testing::WriteAll;
using testing::WriteCard;
using testing::WriteCategoryFile;

// The exact op.log entry expected when the quantity question is put; tables compare it whole, not
// as a prefix.
const std::string kQuestion = "prompt: Zadejte množství (včetně desetinné čásky):";

// The four roads to a sale that the tables choose between; DirectSale takes its name, price and
// quantity from a dialog and names no card.
enum class Way { GoodsButton, CodeEnter, AddButton, DirectSale };

// How a refusal reaches the operator: at the code field as a notice, which never takes the
// keyboard a scanner types into; elsewhere as a message box of its kind.
std::string Told(Way way, const std::string& kind) {
    // For example Told(Way::CodeEnter, "error") gives "notice: ", while Told(Way::AddButton,
    // "error") gives "error: ".
    return way == Way::CodeEnter ? "notice: " : kind + ": ";
}

// One row per Way, stating what that way does with the same card and fields, so each SaleWays test
// reads its expectation from the row instead of branching on the way.
struct WayCase {
    const char* name;
    Way way;
    const char* quantity;  // the line's Kusu: card 0,5, quantity field 2, dialog 3
    bool asksQuantity;     // when the card demands it
    // Whether a sale with Skladem 0 is refused; the StockCheck test reads it.
    bool checksStock;
    // Whether the card's stock drops by the line's quantity; false only for the direct sale, which
    // has no card to move.
    bool movesStock;
    const char* codeAfter;  // the code field after a sale
    // Whether the goods page's captions are rebuilt after the sale, so a card changed on disk
    // shows its new Jmeno.
    bool redrawsGoods;
};

// Fixture for the per-way tables: prepare() sets up card 111 and its page, and sell() starts the
// sale by the row's way.
class SaleWays : public RegisterTest, public ::testing::WithParamInterface<WayCase> {
  protected:
    // Card 111 sells at 2,5 with DefaultKusu 0,5; the category page holds only it, so goods button
    // 1 is card 111. Categories are rescanned before the first category button is selected so that
    // page exists. The code field gets 111 and the quantity field 2 for the code ways. Per the
    // table the goods button still sells 0,5 and the direct sale sells 3, because those ways do
    // not take these fields.
    void prepare(const std::string& skladem, bool askQuantity) {
        WriteCard(dir.path(), "111",
                  {{"Jmeno", "Rohlík"},
                   {"Cena", "2,5"},
                   {"DefaultKusu", "0,5"},
                   {"Skladem", skladem},
                   {"PozadovatMnozstvi", askQuantity ? "1" : "0"}});
        WriteCategoryFile(dir.path(), "Pečivo", {"111"});
        session.selectAccount(1);
        session.rescanCategories();
        session.selectCategoryButton(1);
        codeField = "111";
        quantityField = "2";
    }
    // Returns what the way reports; sellGoodsButton reports nothing, so its case returns true
    // whatever happened, and tests that need the outcome use sold() instead.
    bool sell() {
        switch (GetParam().way) {
            case Way::GoodsButton:
                session.sellGoodsButton(1);
                return true;
            case Way::CodeEnter:
                return enterCode();
            case Way::AddButton:
                return addCode();
            case Way::DirectSale:
                return session.addDirectSale({"Rohlík", "2,5", "3", 0});
        }
        return false;
    }
    // A sale is seen by account 1's file existing: no such file exists before the first line, and
    // a refused sale leaves none behind.
    bool sold() const { return std::filesystem::exists(account(1)); }
};

// With Skladem 10 the stock left is 10 minus the line's quantity when the way moves stock: goods
// button 10 − 0,5 = 9,5, code Enter and add button 10 − 2 = 8, direct sale 10 unchanged. Only the
// direct sale's line carries the EAN "DIRECT".
TEST_P(SaleWays, QuantitySource) {
    prepare("10", false);
    sell();
    EXPECT_EQ(lineKey(1, 1, "Kusu"), GetParam().quantity);
    EXPECT_EQ(lineKey(1, 1, "EAN"), GetParam().way == Way::DirectSale ? "DIRECT" : "111");
    const Money left =
        Money::fromUnits(10) - (GetParam().movesStock ? ParseAmountText(GetParam().quantity) : Money{});
    EXPECT_EQ(stock("111"), formatMoney(left));
    // Stock is enough and the card does not demand a quantity, so no way logs anything.
    EXPECT_TRUE(op.log.empty());
}

// With PozadovatMnozstvi on and the answer 4 queued, the goods button and code Enter ask once and
// sell 4. The add button and the direct sale sell their own 2 and 3 without asking, so the queued
// answer goes unused.
TEST_P(SaleWays, QuantityQuestion) {
    prepare("10", true);
    op.promptAnswers = {"4"};
    sell();
    if (GetParam().asksQuantity) {
        EXPECT_EQ(op.log, std::vector<std::string>{kQuestion});
        EXPECT_EQ(lineKey(1, 1, "Kusu"), "4");
    } else {
        EXPECT_TRUE(op.log.empty());
        EXPECT_EQ(lineKey(1, 1, "Kusu"), GetParam().quantity);
    }
}

// At Skladem 0 the goods button and code Enter refuse with kNotEnoughStock, as "error: " and
// "notice: " respectively. The add button and the direct sale sell without looking at the level.
TEST_P(SaleWays, StockCheck) {
    prepare("0", false);
    sell();
    if (GetParam().checksStock) {
        EXPECT_EQ(op.log, std::vector<std::string>{Told(GetParam().way, "error") + till::kNotEnoughStock});
        EXPECT_FALSE(sold());
        // A refusal leaves the card's level exactly as written, so no partial stock move happened.
        EXPECT_EQ(stock("111"), "0");
    } else {
        EXPECT_TRUE(op.log.empty());
        EXPECT_TRUE(sold());
    }
}

// The card is rewritten under a new name after prepare() has built the page. The ASSERT proves the
// page still shows the old caption, so only a redraw can bring in the new one.
TEST_P(SaleWays, CodeFieldAndGoodsPageAfterwards) {
    prepare("10", false);
    WriteCard(dir.path(), "111",
              {{"Jmeno", "Rohlík tukový"}, {"Cena", "2,5"}, {"DefaultKusu", "0,5"}, {"Skladem", "10"}});
    ASSERT_EQ(session.goodsPage().buttons[0].caption, "Rohlík");
    sell();
    // Code Enter empties the code field after selling; the other ways leave the 111 written by
    // prepare().
    EXPECT_EQ(codeField, GetParam().codeAfter);
    EXPECT_EQ(session.goodsPage().buttons[0].caption, GetParam().redrawsGoods ? "Rohlík tukový" : "Rohlík");
}

// Reads of the sale's own files, counted at the one reader of whole files.
std::map<std::string, int> gReads;
// Counts by file name only, so "111.dat" and "Ucet1.dat" are counted whatever directory they are
// read from.
void CountRead(const std::filesystem::path& file) {
    ++gReads[file.filename().string()];
}

// A sale reads its card and its account once and writes them through its record without reading
// them again. A question reads the card anew (its level may have changed while it was up), and the
// goods button redraws its page, which reads the card for its new stock.
TEST_P(SaleWays, ReadsItsCardAndAccountOnce) {
    struct Reads {
        int card;
        int account;
    };
    // Card and account reads per way without the question. The goods button reads the card twice,
    // once for the sale and once for its page redraw, and the direct sale never reads a card. With
    // the question asked one card read is added, e.g. 2 + 1 = 3 for the goods button.
    const std::map<Way, Reads> plain = {{Way::GoodsButton, {2, 1}},
                                        {Way::CodeEnter, {1, 1}},
                                        {Way::AddButton, {1, 1}},
                                        {Way::DirectSale, {0, 1}}};
    // Both passes run in one test; each re-prepares the files, and the account file is removed at
    // the end so the next pass again writes a first line into a new account.
    for (const bool ask : {false, true}) {
        SCOPED_TRACE(ask ? "with the quantity question" : "without a question");
        prepare("10", ask);
        op.promptAnswers = {"4"};
        gReads.clear();
        // The observer is installed only around sell(), so the reads done by prepare(), sold() and
        // the expectations are not counted. It is cleared before the assertions so no later read
        // reaches gReads.
        SetFileReadObserver(&CountRead);
        sell();
        SetFileReadObserver(nullptr);
        ASSERT_TRUE(sold());
        // A question is only put when the card demands it and the way is one that asks (goods
        // button or code Enter).
        const bool asked = ask && GetParam().asksQuantity;
        EXPECT_EQ(gReads["111.dat"], plain.at(GetParam().way).card + (asked ? 1 : 0));
        EXPECT_EQ(gReads["Ucet1.dat"], plain.at(GetParam().way).account);
        std::filesystem::remove(account(1));
    }
}

// The lambda names each instantiation after the row's name, so failures read as
// Table/SaleWays.StockCheck/CodeEnter and so on.
INSTANTIATE_TEST_SUITE_P(
    Table, SaleWays,
    ::testing::Values(WayCase{"GoodsButton", Way::GoodsButton, "0,5", true, true, true, "111", true},
                      WayCase{"CodeEnter", Way::CodeEnter, "2", true, true, true, "", false},
                      WayCase{"AddButton", Way::AddButton, "2", false, false, true, "111", false},
                      WayCase{"DirectSale", Way::DirectSale, "3", false, false, false, "111", false}),
    [](const auto& p) { return std::string(p.param.name); });

// A full stop typed with digits after it is the decimal comma, in every place a quantity or price
// is typed: the line gets 12,5 pieces, never 125.
struct FullStopCase {
    const char* name;
    Way way;
    bool asks;          // the card demands the quantity: the answer is typed
    const char* typed;  // into the quantity field, the answer or the dialog's quantity
    const char* kusu;   // the line's Kusu
    const char* cena;   // the line's Cena
};

class FullStop : public RegisterTest, public ::testing::WithParamInterface<FullStopCase> {};

// The card sells at 10 with Skladem 100. When the card asks, the quantity field holds "1" so the
// typed text reaches the sale only as the answer; otherwise the field holds the typed text. The
// answer is always queued but is consumed only when the question is put.
TEST_P(FullStop, IsTheDecimalComma) {
    const FullStopCase& c = GetParam();
    WriteCard(
        dir.path(), "111",
        {{"Jmeno", "Sýr"}, {"Cena", "10"}, {"Skladem", "100"}, {"PozadovatMnozstvi", c.asks ? "1" : "0"}});
    session.selectAccount(1);
    codeField = "111";
    quantityField = c.asks ? "1" : c.typed;
    op.promptAnswers = {c.typed};
    switch (c.way) {
        case Way::CodeEnter:
            ASSERT_TRUE(enterCode());
            break;
        case Way::AddButton:
            ASSERT_TRUE(addCode());
            break;
        default:
            // The dialog's price "10.5" carries a full stop as well, which the DirectSale row
            // expects as Cena 10,5.
            ASSERT_TRUE(session.addDirectSale({"Sýr", "10.5", c.typed, 0}));
    }
    EXPECT_EQ(lineKey(1, 1, "Kusu"), c.kusu);
    EXPECT_EQ(lineKey(1, 1, "Cena"), c.cena);
    // The direct sale moves no card stock; for the others, e.g. the QuantityField row leaves 100 −
    // 12,5 = 87,5.
    if (c.way != Way::DirectSale) {
        EXPECT_EQ(stock("111"), formatMoney(Money::fromUnits(100) - ParseAmountText(c.kusu)));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, FullStop,
    ::testing::Values(FullStopCase{"QuantityField", Way::CodeEnter, false, "12.5", "12,5", "10"},
                      FullStopCase{"QuantityQuestion", Way::CodeEnter, true, "2.5", "2,5", "10"},
                      FullStopCase{"AddButton", Way::AddButton, false, "0.25", "0,25", "10"},
                      FullStopCase{"DirectSale", Way::DirectSale, false, "1.5", "1,5", "10,5"}),
    [](const auto& p) { return std::string(p.param.name); });

// Fixture whose SetUp selects account 1 before every test. page() writes category "K" with the
// given codes, rescans and selects its first button. The using declaration keeps the base's
// one-argument card(code) visible, which the two-argument card() declared here would otherwise
// hide under C++ name lookup.
class SaleTest : public RegisterTest {
  protected:
    void SetUp() override { session.selectAccount(1); }
    void card(const std::string& code, const Keys& keys) { WriteCard(dir.path(), code, keys); }
    void page(const std::vector<std::string>& codes) {
        WriteCategoryFile(dir.path(), "K", codes);
        session.rescanCategories();
        session.selectCategoryButton(1);
    }
    using RegisterTest::card;
};

// The goods button sells DefaultKusu rather than one piece: 2 − 0,5 = 1,5.
TEST_F(SaleTest, GoodsButtonSellsTheCardsQuantity) {
    card("5", {{"DefaultKusu", "0,5"}, {"Skladem", "2"}});
    page({"5"});
    session.sellGoodsButton(1);
    EXPECT_EQ(lineKey(1, 1, "Kusu"), "0,5");
    EXPECT_EQ(stock("5"), "1,5");
}

// The add button checks no level: "1,00" sold from 0 leaves −1.
TEST_F(SaleTest, AddButtonSellsBelowZeroWithoutCheck) {
    card("5", {{"Skladem", "0"}});
    codeField = "5";
    quantityField = "1,00";
    EXPECT_TRUE(addCode());
    EXPECT_EQ(stock("5"), "-1");
}

// With ProdejMinus on, code Enter sells from a level already below zero; one piece is sold with
// the quantity field as the fixture leaves it, giving −1 − 1 = −2.
TEST_F(SaleTest, ProdejMinusAllowsSellingAtZero) {
    settings.ProdejMinus = true;
    card("5", {{"Skladem", "-1"}});
    codeField = "5";
    EXPECT_TRUE(enterCode());
    EXPECT_EQ(stock("5"), "-2");
}

// With selling into minus off the level must hold the quantity; a return (a quantity below
// zero) always passes. Selling into minus on sells whatever the level.
struct StockCase {
    const char* name;
    Way way;  // CodeEnter: the quantity field; GoodsButton: the answer to the quantity question
    const char* skladem;
    const char* quantity;
    bool minus;  // ProdejMinus
    // The card's Skladem expected after the attempt; it equals the starting level when refused.
    const char* after;
    const char* message;  // the start of the refusal; nullptr: sold
};

class StockAgainstQuantity : public SaleTest, public ::testing::WithParamInterface<StockCase> {};

// PozadovatMnozstvi is on only for goods-button rows, so their quantity comes from the answer;
// code Enter rows take it from the field. Both the field and the answer are filled, so either way
// finds the same quantity.
TEST_P(StockAgainstQuantity, SellsOrRefuses) {
    const StockCase& c = GetParam();
    settings.ProdejMinus = c.minus;
    card("5", {{"Jmeno", "Kofola 2 l"},
               {"Skladem", c.skladem},
               {"Jednotka", "ks"},
               {"PozadovatMnozstvi", c.way == Way::GoodsButton ? "1" : "0"}});
    page({"5"});
    codeField = "5";
    quantityField = c.quantity;
    op.promptAnswers = {c.quantity};
    // sellGoodsButton returns nothing, so the comma expression takes the account file's existence
    // as its success.
    const bool sold = c.way == Way::CodeEnter
                          ? enterCode()
                          : (session.sellGoodsButton(1), std::filesystem::exists(account(1)));
    EXPECT_EQ(stock("5"), c.after);
    EXPECT_EQ(sold, c.message == nullptr);
    if (c.message != nullptr) {
        ASSERT_FALSE(op.log.empty());
        // rfind(prefix, 0) == 0 tests that the last entry starts with the expected text, so rows
        // may give only the start of a message.
        EXPECT_EQ(op.log.back().rfind(Told(c.way, "error") + c.message, 0), 0u) << op.log.back();
        EXPECT_FALSE(std::filesystem::exists(account(1)));
    }
}

// The whole refusal for selling 80 against a level of 12, carrying the card's Jmeno and Jednotka
// from the card written in the test; the \r separates its two sentences in the message.
const char* const kEighty =
    "Nedostatek zboží na skladě: „Kofola 2 l“ je na skladě jen 12 ks, prodáváte 80 ks.\rNení povolen "
    "prodej do mínusu v Nastavení.";

// Worked rows: 12 − 12 = 0 sells. A level of 0,0001 sells itself down to 0 but refuses 1 and stays
// at 0,0001. At level 0 the shorter kNotEnoughStock message is expected instead of the detailed
// one. With ProdejMinus 12 − 80 = −68 and 0 − 3 = −3 sell.
INSTANTIATE_TEST_SUITE_P(
    Table, StockAgainstQuantity,
    ::testing::Values(StockCase{"ExactlyTheStock", Way::CodeEnter, "12", "12", false, "0", nullptr},
                      StockCase{"BeyondTheStock", Way::CodeEnter, "12", "80", false, "12", kEighty},
                      StockCase{"AnswerBeyondTheStock", Way::GoodsButton, "12", "80", false, "12", kEighty},
                      StockCase{"SmallestPositiveStockForItself", Way::CodeEnter, "0,0001", "0,0001", false,
                                "0", nullptr},
                      StockCase{"SmallestPositiveStockForOne", Way::CodeEnter, "0,0001", "1", false, "0,0001",
                                "Nedostatek zboží na skladě: „Kofola 2 l“ je na skladě jen 0,0001 ks"},
                      StockCase{"NothingLeft", Way::CodeEnter, "0", "1", false, "0", till::kNotEnoughStock},
                      StockCase{"MinusSellsBeyond", Way::CodeEnter, "12", "80", true, "-68", nullptr},
                      StockCase{"MinusSellsAtZero", Way::GoodsButton, "0", "3", true, "-3", nullptr}),
    [](const auto& p) { return std::string(p.param.name); });

// What the cashier types into the quantity field serves the next goods button (and the search,
// which sells the same way) instead of the card's quantity, without the quantity question; the
// field then returns to 1 when the setting says so.
struct TypedCase {
    const char* name;
    const char* field;
    bool asks;   // PozadovatMnozstvi
    bool reset;  // PoProdejiVracetMnozstvi
    // The line's expected Kusu: the typed text, the card's DefaultKusu 0,5 or the queued answer 4.
    const char* kusu;
    // The quantity field's text after the sale. With the reset on, a typed quantity that was used
    // turns it into "1,00"; an empty field is left empty.
    const char* fieldAfter;
};

class TypedQuantity : public SaleTest, public ::testing::WithParamInterface<TypedCase> {};

// The field is set through setQuantityField before the button is pressed, and the answer 4 is
// queued for the rows where the card asks. "1,00" and an empty field count as nothing typed, so
// the card's 0,5 is sold, or the question is asked when the card demands it.
TEST_P(TypedQuantity, ServesTheNextGoods) {
    const TypedCase& c = GetParam();
    settings.PoProdejiVracetMnozstvi = c.reset;
    card("5", {{"DefaultKusu", "0,5"}, {"Skladem", "20"}, {"PozadovatMnozstvi", c.asks ? "1" : "0"}});
    page({"5"});
    session.setQuantityField(c.field);
    op.promptAnswers = {"4"};
    session.sellGoodsButton(1);
    EXPECT_EQ(lineKey(1, 1, "Kusu"), c.kusu);
    EXPECT_EQ(session.quantityField(), c.fieldAfter);
    // The question is asked only when nothing was typed.
    EXPECT_EQ(op.log.size(), c.asks && std::string(c.kusu) == "4" ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Table, TypedQuantity,
                         ::testing::Values(TypedCase{"Typed", "3", false, true, "3", "1,00"},
                                           TypedCase{"TypedWithAComma", "2,5", false, true, "2,5", "1,00"},
                                           TypedCase{"TypedStaysWithoutReset", "3", false, false, "3", "3"},
                                           TypedCase{"TypedOverTheQuestion", "3", true, true, "3", "1,00"},
                                           TypedCase{"OneIsTheCardsQuantity", "1,00", false, true, "0,5",
                                                     "1,00"},
                                           TypedCase{"EmptyIsTheCardsQuantity", "", false, true, "0,5", ""},
                                           TypedCase{"NothingTypedAsks", "1,00", true, true, "4", "1,00"}),
                         [](const auto& p) { return std::string(p.param.name); });

// A typed quantity the goods cannot take stays in the field for the cashier to see.
TEST_F(SaleTest, TypedQuantityRefusedStaysInTheField) {
    card("5", {{"Skladem", "12"}});
    page({"5"});
    session.setQuantityField("80");
    session.sellGoodsButton(1);
    EXPECT_FALSE(std::filesystem::exists(account(1)));
    EXPECT_EQ(session.quantityField(), "80");
    EXPECT_EQ(stock("5"), "12");
}

// With no answer queued the prompt hands back the proposed DefaultKusu, so 0,25 is sold and 1 −
// 0,25 = 0,75 is left.
TEST_F(SaleTest, CancelledQuestionSellsTheProposal) {
    card("5", {{"DefaultKusu", "0,25"}, {"Skladem", "1"}, {"PozadovatMnozstvi", "1"}});
    page({"5"});
    session.sellGoodsButton(1);  // no answer queued: the prompt returns the proposed text
    EXPECT_EQ(lineKey(1, 1, "Kusu"), "0,25");
    EXPECT_EQ(stock("5"), "0,75");
}

struct ResetCase {
    bool reset;
    const char* quantityAfter;
};

class QuantityFieldReset : public SaleTest, public ::testing::WithParamInterface<ResetCase> {};

// Two sales in a row from a level of 9: code Enter clears the code field, the add button keeps it.
// With the reset on the field becomes "1,00" after each sale, so the second sale takes 1. With it
// off the field stays "3" for both.
TEST_P(QuantityFieldReset, AfterCodeAndEnter) {
    settings.PoProdejiVracetMnozstvi = GetParam().reset;
    card("5", {{"Skladem", "9"}});
    codeField = "5";
    quantityField = "3";
    ASSERT_TRUE(enterCode());
    EXPECT_EQ(quantityField, GetParam().quantityAfter);
    EXPECT_EQ(codeField, "");
    codeField = "5";
    ASSERT_TRUE(addCode());
    EXPECT_EQ(quantityField, GetParam().quantityAfter);
    EXPECT_EQ(codeField, "5");
}

INSTANTIATE_TEST_SUITE_P(Table, QuantityFieldReset,
                         ::testing::Values(ResetCase{true, "1,00"}, ResetCase{false, "3"}));

// The answer "2,50" is written back into the quantity field in the same normalised form the line
// gets, "2,5"; with the reset off it stays there to be seen.
TEST_F(SaleTest, AnswerIsWrittenIntoTheQuantityField) {
    settings.PoProdejiVracetMnozstvi = false;
    card("5", {{"Skladem", "9"}, {"PozadovatMnozstvi", "1"}});
    codeField = "5";
    op.promptAnswers = {"2,50"};
    ASSERT_TRUE(enterCode());
    EXPECT_EQ(quantityField, "2,5");
    EXPECT_EQ(lineKey(1, 1, "Kusu"), "2,5");
}

struct NotFoundCase {
    const char* name;
    Way way;
};

class MissingCard : public SaleTest, public ::testing::WithParamInterface<NotFoundCase> {};

// A code without a card: the message, and no file appears.
TEST_P(MissingCard, ShowsNotFound) {
    // The page lists code 404, but no card file exists for it. The table has no direct-sale row,
    // since that way names no card.
    page({"404"});
    codeField = "404";
    switch (GetParam().way) {
        case Way::GoodsButton:
            session.sellGoodsButton(1);
            break;
        case Way::CodeEnter:
            EXPECT_FALSE(enterCode());
            break;
        case Way::AddButton:
            EXPECT_FALSE(addCode());
            break;
        case Way::DirectSale:
            break;
    }
    // Not-found is reported as "info: " by the goods button and the add button, and as "notice: "
    // at the code field.
    EXPECT_EQ(op.log,
              std::vector<std::string>{Told(GetParam().way, "info") + till::GoodsNotFoundMessage("404")});
    EXPECT_EQ(codeField, "404");
    EXPECT_FALSE(std::filesystem::exists(account(1)));
    // Looking up a code without a card creates no SkladoveKarty folder in the data directory.
    EXPECT_FALSE(std::filesystem::exists(dir / "SkladoveKarty"));
}

INSTANTIATE_TEST_SUITE_P(Table, MissingCard,
                         ::testing::Values(NotFoundCase{"GoodsButton", Way::GoodsButton},
                                           NotFoundCase{"CodeEnter", Way::CodeEnter},
                                           NotFoundCase{"AddButton", Way::AddButton}),
                         [](const auto& p) { return std::string(p.param.name); });

// One refused input, for the way given. Fields the way does not read are filled anyway so that
// every row has the same shape.
struct RefusedInputCase {
    const char* name;
    Way way;
    bool askQuantity;
    const char* code;
    const char* quantityField;
    const char* answer;  // to the quantity question
    // The dialog used only by DirectSale rows: name, price text, quantity text and rate index.
    till::DirectSaleFields dialog;
    // The expected start of the refusal, after Told()'s prefix.
    const char* message;
    // The card's Cena; the amount rows raise it to 1000000 so that quantity × price exceeds the
    // money range.
    const char* cardPrice = "1";
    int limit = 9999;  // NejvyssiMnozstvi
};

// The top of the NejvyssiMnozstvi range; amount rows use it as the limit so that 999999999 pieces
// pass the quantity limit and reach the amount check.
constexpr int kLargestLimit = ranges::NejvyssiMnozstvi.max;

class RefusedInput : public SaleTest, public ::testing::WithParamInterface<RefusedInputCase> {};

// Input that cannot be converted, or a code that cannot name a file, changes nothing.
TEST_P(RefusedInput, NothingChanges) {
    // The limit is set before anything is sold, so every way sees it.
    const RefusedInputCase& c = GetParam();
    settings.NejvyssiMnozstvi = c.limit;
    // Stock enough for every quantity: the input is what is refused.
    card(
        "5",
        {{"Cena", c.cardPrice}, {"Skladem", "1000000000"}, {"PozadovatMnozstvi", c.askQuantity ? "1" : "0"}});
    // The card's bytes are snapshotted and compared at the end, proving that no stock was moved by
    // a refused sale.
    const std::string cardBefore = ReadAll(card("5"));
    // Even a code that cannot name a file is put on the page, so the goods button is made to try
    // it.
    page({c.code});
    codeField = c.code;
    quantityField = c.quantityField;
    op.promptAnswers = {c.answer};
    // Starts true, so a way that never ran would fail the EXPECT_FALSE below.
    bool added = true;
    switch (c.way) {
        case Way::GoodsButton:
            session.setQuantityField(quantityField);
            session.sellGoodsButton(1);
            added = std::filesystem::exists(account(1));
            break;
        case Way::CodeEnter:
            added = enterCode();
            break;
        case Way::AddButton:
            added = addCode();
            break;
        case Way::DirectSale:
            added = session.addDirectSale(c.dialog);
            break;
    }
    EXPECT_FALSE(added);
    EXPECT_FALSE(std::filesystem::exists(account(1)));
    EXPECT_EQ(ReadAll(card("5")), cardBefore);
    ASSERT_FALSE(op.log.empty());
    EXPECT_EQ(op.log.back().rfind(Told(c.way, "error") + c.message, 0), 0u) << op.log.back();
    // A refused sale keeps the code field as typed, so it can be corrected instead of retyped.
    EXPECT_EQ(codeField, c.code);
}

// Worked numbers: "1,5," has a second comma and is refused. "../5", "..\\5" and "C:5" contain a
// separator or colon, so they cannot name a card file. The amount rows sell 999999999 at 1000000
// each, or 1000 at 999999999999 in the dialog. "385940010210" is refused by the default limit of
// 9999 before any amount check.
INSTANTIATE_TEST_SUITE_P(
    Table, RefusedInput,
    ::testing::Values(
        RefusedInputCase{
            "EnterEmptyQuantity", Way::CodeEnter, false, "5", "", "", {}, "Zadané množství „“ neobsahuje"},
        RefusedInputCase{
            "EnterLettersQuantity", Way::CodeEnter, false, "5", "ks", "", {}, "Zadané množství „ks“"},
        RefusedInputCase{"EnterAnswerWithoutDigits",
                         Way::CodeEnter,
                         true,
                         "5",
                         "1",
                         "hodně",
                         {},
                         "Zadané množství „hodně“ neobsahuje"},
        RefusedInputCase{"ButtonAnswerWithoutDigits",
                         Way::GoodsButton,
                         true,
                         "5",
                         "1",
                         "",
                         {},
                         "Zadané množství „“ neobsahuje"},
        RefusedInputCase{
            "AddTwoCommas", Way::AddButton, false, "5", "1,5,", "", {}, "Zadané množství „1,5,“ není"},
        RefusedInputCase{"DirectPriceWithoutDigits",
                         Way::DirectSale,
                         false,
                         "5",
                         "1",
                         "",
                         {"Taška", "", "1", 0},
                         "Zadaná cena „“ neobsahuje"},
        RefusedInputCase{"DirectWithoutName",
                         Way::DirectSale,
                         false,
                         "5",
                         "1",
                         "",
                         {"", "5", "1", 0},
                         "Zadejte název položky."},
        RefusedInputCase{"DirectNameOfBlanks",
                         Way::DirectSale,
                         false,
                         "5",
                         "1",
                         "",
                         {"  ", "5", "1", 0},
                         "Zadejte název položky."},
        RefusedInputCase{"DirectQuantityWithoutDigits",
                         Way::DirectSale,
                         false,
                         "5",
                         "1",
                         "",
                         {"Taška", "5", "x", 0},
                         "Zadané množství „x“ neobsahuje"},
        RefusedInputCase{"EnterCodeLeavingTheFolder",
                         Way::CodeEnter,
                         false,
                         "../5",
                         "1",
                         "",
                         {},
                         "Kód zboží „../5“ nelze"},
        RefusedInputCase{
            "AddCodeWithBackslash", Way::AddButton, false, "..\\5", "1", "", {}, "Kód zboží „..\\5“ nelze"},
        RefusedInputCase{
            "ButtonCodeWithColon", Way::GoodsButton, false, "C:5", "1", "", {}, "Kód zboží „C:5“ nelze"},
        RefusedInputCase{"EnterEmptyCode", Way::CodeEnter, false, "", "1", "", {}, "Není zadán kód zboží."},
        // The quantity question has the quantity field's limit of twelve digits before the comma.
        RefusedInputCase{"EnterAnswerBeyondTheField",
                         Way::CodeEnter,
                         true,
                         "5",
                         "1",
                         "1000000000000",
                         {},
                         "Zadané množství „1000000000000“ je příliš velké."},
        RefusedInputCase{"ButtonAnswerBeyondTheField",
                         Way::GoodsButton,
                         true,
                         "5",
                         "1",
                         "12345678901234,5",
                         {},
                         "Zadané množství „12345678901234,5“ je příliš velké."},
        RefusedInputCase{"DirectPriceBeyondTheField",
                         Way::DirectSale,
                         false,
                         "5",
                         "1",
                         "",
                         {"Zlato", "1000000000000", "1", 0},
                         "Zadaná cena „1000000000000“ je příliš velká."},
        // An amount (quantity x price) beyond the money range would be left out of the total.
        RefusedInputCase{"EnterAmountBeyondTheMoneyRange",
                         Way::CodeEnter,
                         false,
                         "5",
                         "999999999",
                         "",
                         {},
                         "Částka položky (množství × cena) je příliš velká",
                         "1000000",
                         kLargestLimit},
        RefusedInputCase{"AnswerAmountBeyondTheMoneyRange",
                         Way::CodeEnter,
                         true,
                         "5",
                         "1",
                         "999999999",
                         {},
                         "Částka položky (množství × cena) je příliš velká",
                         "1000000",
                         kLargestLimit},
        RefusedInputCase{"ButtonAmountBeyondTheMoneyRange",
                         Way::GoodsButton,
                         true,
                         "5",
                         "1",
                         "999999999",
                         {},
                         "Částka položky (množství × cena) je příliš velká",
                         "1000000",
                         kLargestLimit},
        RefusedInputCase{"AddAmountBeyondTheMoneyRange",
                         Way::AddButton,
                         false,
                         "5",
                         "999999999",
                         "",
                         {},
                         "Částka položky (množství × cena) je příliš velká",
                         "1000000",
                         kLargestLimit},
        RefusedInputCase{"DirectAmountBeyondTheMoneyRange",
                         Way::DirectSale,
                         false,
                         "5",
                         "1",
                         "",
                         {"Zlato", "999999999999", "1000", 0},
                         "Částka položky (množství × cena) je příliš velká"},
        // A quantity above NejvyssiMnozstvi, on every road that takes a typed quantity: often a
        // code that landed in the quantity field.
        RefusedInputCase{"EnterQuantityAboveTheLimit",
                         Way::CodeEnter,
                         false,
                         "5",
                         "385940010210",
                         "",
                         {},
                         "Množství „385940010210“ je větší než nejvyšší povolené množství 9999."},
        RefusedInputCase{"AddQuantityAboveTheLimit",
                         Way::AddButton,
                         false,
                         "5",
                         "10000",
                         "",
                         {},
                         "Množství „10000“ je větší"},
        RefusedInputCase{"AnswerAboveTheLimit",
                         Way::GoodsButton,
                         true,
                         "5",
                         "1",
                         "9999,5",
                         {},
                         "Množství „9999,5“ je větší"},
        RefusedInputCase{"TypedForAButtonAboveTheLimit",
                         Way::GoodsButton,
                         false,
                         "5",
                         "12000",
                         "",
                         {},
                         "Množství „12000“ je větší než nejvyšší povolené množství 9999."},
        RefusedInputCase{"DirectQuantityAboveTheLimit",
                         Way::DirectSale,
                         false,
                         "5",
                         "1",
                         "",
                         {"Taška", "5", "20000", 0},
                         "Množství „20000“ je větší"},
        RefusedInputCase{"LowerLimitFromTheSettings",
                         Way::CodeEnter,
                         false,
                         "5",
                         "25",
                         "",
                         {},
                         "Množství „25“ je větší než nejvyšší povolené množství 24.",
                         "1",
                         24}),
    [](const auto& p) { return std::string(p.param.name); });

// Each line fits, but the account's total with the next one would not: the line is refused and
// the account keeps the total it shows.
TEST_F(SaleTest, ALineTheTotalCannotHoldIsRefused) {
    // 900000000000 × 1000 gives a line and an account total of 900000000000000.
    ASSERT_TRUE(session.addDirectSale({"Zlato", "900000000000", "1000", 0}));
    const std::string before = ReadAll(account(1));
    // A line of 30000000000 × 1000 = 30000000000000 fits on its own, but the sum 930000000000000
    // does not, so the line is refused and the file is left byte for byte as before.
    EXPECT_FALSE(session.addDirectSale({"Stříbro", "30000000000", "1000", 0}));
    ASSERT_EQ(op.log.size(), 1u);
    EXPECT_EQ(op.log[0].rfind("error: Částka položky (množství × cena) je příliš velká", 0), 0u) << op.log[0];
    EXPECT_EQ(ReadAll(account(1)), before);
    // The shown total stays the first line's; the later line of 1000000000 × 1000 brings it to
    // 901000000000000, which is still taken.
    EXPECT_EQ(session.account().CelkovaCena, "900000000000000Kč");
    // What still fits is taken.
    EXPECT_TRUE(session.addDirectSale({"Stříbro", "1000000000", "1000", 0}));
}

TEST_F(SaleTest, DirectSaleTakesTheDialogValues) {
    // The price text "4,90 Kč" carries a currency suffix and a trailing zero, and the name holds
    // angle brackets; the line stores 4,9, and 2 × 4,9 gives the total 9,8Kč.
    till::DirectSaleFields dialog{"Taška <velká>", "4,90 Kč", "2", -1};
    ASSERT_TRUE(session.addDirectSale(dialog));
    EXPECT_EQ(lineKey(1, 1, "EAN"), "DIRECT");
    EXPECT_EQ(lineKey(1, 1, "Jmeno"), "Taška <velká>");
    EXPECT_EQ(lineKey(1, 1, "Cena"), "4,9");
    EXPECT_EQ(lineKey(1, 1, "DPH"), "0");  // no rate selected
    EXPECT_EQ(session.account().CelkovaCena, "9,8Kč");
    EXPECT_FALSE(std::filesystem::exists(dir / "SkladoveKarty"));
}

TEST_F(SaleTest, RemovingALineReturnsItsQuantity) {
    card("5", {{"Cena", "10"}, {"Skladem", "3"}});
    codeField = "5";
    quantityField = "1,5";
    ASSERT_TRUE(addCode());
    ASSERT_TRUE(session.addDirectSale({"Taška", "3", "1", 0}));
    EXPECT_EQ(stock("5"), "1,5");
    session.removeLine(0);
    EXPECT_EQ(stock("5"), "3");
    EXPECT_EQ(lineKey(1, 1, "EAN"), "DIRECT");
    EXPECT_EQ(lineKey(1, 1, "DateTime"), std::to_string(testing::kSaleSeconds));
    EXPECT_TRUE(op.log.empty());
}

// A direct line has no card, so its removal reports "DIRECT" as not found but still removes it,
// leaving an account with Polozek=0.
TEST_F(SaleTest, RemovingADirectLineTellsAndRemoves) {
    ASSERT_TRUE(session.addDirectSale({"Taška", "3", "1", 0}));
    session.removeLine(0);
    EXPECT_EQ(op.log, std::vector<std::string>{"info: " + till::GoodsNotFoundMessage("DIRECT")});
    EXPECT_EQ(ReadAll(account(1)), "[Data]\r\nPolozek=0\r\n");
    EXPECT_TRUE(session.account().items.empty());
}

TEST_F(SaleTest, RemovingALineWithAPathCodeTouchesNoFileOutside) {
    // An account written by hand whose line's EAN points at another account file.
    WriteAll(account(1), "[Data]\r\nPolozek=1\r\n[Data1]\r\nKusu=1\r\nEAN=../Ucet2\r\n");
    WriteAll(dir / "Ucet2.dat", "[Data]\r\nPolozek=0\r\n");
    // The path-like EAN is treated as a code without a card: Ucet2.dat stays unchanged, the line
    // is still removed and the not-found message names the code as written.
    session.removeLine(0);
    EXPECT_EQ(op.log, std::vector<std::string>{"info: " + till::GoodsNotFoundMessage("../Ucet2")});
    EXPECT_EQ(ReadAll(dir / "Ucet2.dat"), "[Data]\r\nPolozek=0\r\n");
    EXPECT_EQ(ReadAll(account(1)), "[Data]\r\nPolozek=0\r\n");
}

TEST_F(SaleTest, RemovingWithoutSelectionChangesNothing) {
    ASSERT_TRUE(session.addDirectSale({"Taška", "3", "1", 0}));
    const std::string before = ReadAll(account(1));
    // −1 stands for no selected line; the refusal leaves the account file byte for byte as it was.
    session.removeLine(-1);
    EXPECT_EQ(op.log, std::vector<std::string>{std::string("error: ") + till::kNothingSelectedToRemove});
    EXPECT_EQ(ReadAll(account(1)), before);
}

// With ZobrazitStavSkladu on, captions carry the level in brackets. Code Enter sells one of 3
// without redrawing the page, and the removal returns it and rebuilds the page, which shows 3
// again.
TEST_F(SaleTest, RemovingRebuildsTheGoodsPage) {
    card("5", {{"Jmeno", "A"}, {"Skladem", "3"}});
    page({"5"});
    settings.ZobrazitStavSkladu = true;
    codeField = "5";
    ASSERT_TRUE(enterCode());
    session.removeLine(0);
    EXPECT_EQ(session.goodsPage().buttons[0].caption, "A [3]");
}

struct EanCase {
    bool check;
    const char* text;
    // The expected hint: true or false with EANCheck on, std::nullopt when the check is off and no
    // colour is given.
    std::optional<bool> white;
};

class CodeFieldColour : public SaleTest, public ::testing::WithParamInterface<EanCase> {};

// The table shows a 13-digit code and an empty field give true, "ABČ" gives false with the check
// on, and std::nullopt with it off.
TEST_P(CodeFieldColour, Hint) {
    settings.EANCheck = GetParam().check;
    codeField = GetParam().text;
    EXPECT_EQ(session.codeValidity(codeField), GetParam().white);
}

INSTANTIATE_TEST_SUITE_P(Table, CodeFieldColour,
                         ::testing::Values(EanCase{true, "8594001234567", true}, EanCase{true, "", true},
                                           EanCase{true, "ABČ", false}, EanCase{false, "ABČ", std::nullopt}));

// A red code still sells.
TEST_F(SaleTest, RedCodeStillSells) {
    card("Č1", {{"Skladem", "1"}});
    codeField = "Č1";
    // The code is judged invalid, which the next line shows does not stop code Enter from selling
    // it.
    EXPECT_EQ(session.codeValidity(codeField), false);
    EXPECT_TRUE(enterCode());
}

TEST_F(SaleTest, AccountShownCallbackMirrorsTheTotal) {
    std::vector<std::string> totals;
    // The callback is set after SetUp has already shown account 1, so only later showings are
    // recorded.
    session.accountShown = [&](const till::AccountView& v) { totals.push_back(v.CelkovaCena); };
    ASSERT_TRUE(session.addDirectSale({"Taška", "3", "2", 0}));
    session.selectAccount(2);
    // The sale shows 2 × 3 = 6Kč, and selecting the empty account 2 shows 0Kč.
    EXPECT_EQ(totals, (std::vector<std::string>{"6Kč", "0Kč"}));
}

// A folder or pipe under the account's name is refused with a message (see the damaged files
// test); a write that fails on the way is told, and the account is as before.
TEST_F(SaleTest, AnAccountThatCannotBeWrittenIsToldAndLeftAsItWas) {
    // Writing past RLIMIT_FSIZE raises SIGXFSZ, which would end the process by default; ignored,
    // the write fails with an error the session can report.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    ::getrlimit(RLIMIT_FSIZE, &old);
    rlimit limited = old;
    // Ten bytes lets the write start but cuts it short.
    limited.rlim_cur = 10;  // the account line is longer
    ::setrlimit(RLIMIT_FSIZE, &limited);
    const bool added = session.addDirectSale({"Taška", "3", "2", 0});
    ::setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_FALSE(added);
    EXPECT_EQ(op.log, std::vector<std::string>{
                          "error: Položku účtu se nepodařilo uložit: soubor " + account(1).string() +
                          " nelze zapsat (plný disk, nebo datová složka jen pro čtení).\r"
                          "Data zůstala beze změny. Uvolněte místo na disku nebo povolte "
                          "zápis do datové složky a zkuste to znovu."});
    // No account file is left behind, not even a partial one.
    EXPECT_FALSE(std::filesystem::exists(account(1)));
    // The session's view of the account holds no items either, so it matches the file.
    EXPECT_TRUE(session.account().items.empty());
}

}  // namespace
}  // namespace vendaro
