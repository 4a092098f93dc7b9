/*
 * Drives the register session and the account-file functions against account files written by hand
 * or from fixtures. Each test checks the exact bytes an operation leaves, the HTML lines and total
 * the view builds, and the stock on the cards. Every test starts from AccountTest, whose SetUp
 * selects account 1, so sales made through the code and quantity fields land in account(1).
 * Removal is checked two ways: session.removeLine takes a zero-based line and returns the goods to
 * the card, while till::RemoveAccountLine takes the one-based section number on a ProfileFile.
 * Parameterised tables cover the view's handling of damaged counts, values and markup, and the
 * colours of the three account buttons.
 */
#include "core/account/account_file.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "core/base/profile_file.h"
#include "register_fixture.h"

namespace vendaro {
namespace {

using testing::Fixture;
using testing::kSaleSeconds;
using testing::ReadAll;
using testing::RegisterTest;
using testing::WriteAll;
using testing::WriteCard;
using testing::WriteCategoryFile;
using namespace std::chrono_literals;

// Builds the expected view line for one stored item. q is the quantity, shown twice; price is Cena
// as stored; product is the line amount; rate is the label in square brackets, empty when the view
// shows none. All arguments go in verbatim in the view's comma form, for example Item("1,5",
// "Eidam 30%", "12,9", "19,35", "15%").
std::string Item(const std::string& q, const std::string& name, const std::string& price,
                 const std::string& product, const std::string& rate) {
    return R"(<Font face="Courier"><b>)" + q + R"(x</b> <font color="#3300CC">)" + name + "</font> (" + q +
           "x " + price + "Kč)= <b>" + product + "Kč</b> <i>[" + rate + "]</i></font>";
}

// A damaged line: its name and what cannot be read, in red; it adds nothing to the total.
std::string Damaged(const std::string& name, const std::string& damage) {
    // The damage text is the reason the view gives, placed in brackets after the name; the fixed
    // prefix and red colour are the same for every damaged line.
    return R"(<Font face="Courier"><font color="#CC0000"><b>POŠKOZENÁ POLOŽKA</b> )" + name + " (" + damage +
           ")</font></font>";
}

// Tests that write account(1) after this selection call showSelectedAccount, or switch away and
// back, so that the view reads the new bytes.
class AccountTest : public RegisterTest {
  protected:
    void SetUp() override { session.selectAccount(1); }
};

// 1,5 of an item priced 12,90 added to an empty account.
TEST_F(AccountTest, FirstLineOfAnEmptyAccount) {
    // The card names no SazbaDPH, yet the line is written with DPH=1 and shown at 15%, so 1 is the
    // rate used when a card gives none.
    WriteCard(dir.path(), "8594001111111", {{"Jmeno", "Eidam 30%"}, {"Cena", "12,9"}, {"Skladem", "10"}});
    codeField = "8594001111111";
    quantityField = "1,5";
    ASSERT_TRUE(enterCode());
    // The file holds exactly one line under Polozek=1. Kusu and Cena keep the comma form as typed
    // or as stored on the card, and DateTime is the fixture clock's sale time in seconds.
    EXPECT_EQ(ReadAll(account(1)),
              "[Data]\r\nPolozek=1\r\n[Data1]\r\nKusu=1,5\r\nEAN=8594001111111\r\n"
              "Jmeno=Eidam 30%\r\nCena=12,9\r\nDPH=1\r\nDateTime=" +
                  std::to_string(kSaleSeconds) + "\r\n");
    ASSERT_EQ(session.account().items.size(), 1u);
    EXPECT_EQ(session.account().items[0], Item("1,5", "Eidam 30%", "12,9", "19,35", "15%"));
    EXPECT_EQ(session.account().CelkovaCena, "19,35Kč");
    // 1,5 × 12,9 = 19,35; the raw Money value 193500 is 19,35 × 10000, four decimal places.
    EXPECT_EQ(session.account().total, Money::fromRaw(193500));
    // The last-item banner shows only the quantity and the name, not the amount.
    EXPECT_EQ(session.lastItemText(),
              R"(<P align="center"><B><FONT face="Arial Black"  color="#008000">1,5 x</FONT></B> )"
              R"(<B><FONT face="Arial Black">Eidam 30%</FONT></B></P>)");
}

// Sales by code, goods button, direct sale and "Přidat do účtu", and one removal, give exactly
// the expected account file; the stock follows every movement.
TEST_F(AccountTest, SalesAndRemovalGolden) {
    // The card path is kept so that the whole card text can be compared at the end; only Skladem
    // may change.
    const auto eidam =
        WriteCard(dir.path(), "8594001111111",
                  {{"Jmeno", "Eidam 30%"}, {"Cena", "12,9"}, {"SazbaDPH", "1"}, {"Skladem", "10"}});
    WriteCard(dir.path(), "8594002222222",
              {{"Jmeno", "Šunka"},
               {"Cena", "189,9"},
               {"DefaultKusu", "0,25"},
               {"SazbaDPH", "1"},
               {"Skladem", "5"}});
    // PozadovatMnozstvi makes the code field ask for a quantity instead of taking quantityField,
    // which still holds "2". That is why op.promptAnswers is set before code 12 is entered, and
    // why 1,5 is sold.
    WriteCard(dir.path(), "12",
              {{"Jmeno", "Banány"}, {"Cena", "34,9"}, {"Skladem", "20"}, {"PozadovatMnozstvi", "1"}});
    // The category holds only Šunka, so goods button 1 sells it at its DefaultKusu of 0,25.
    WriteCategoryFile(dir.path(), "Uzeniny", {"8594002222222"});
    session.rescanCategories();
    session.selectCategoryButton(1);

    codeField = "8594001111111";
    quantityField = "2";
    ASSERT_TRUE(enterCode());
    // Each step advances the clock a minute, so every line gets its own DateTime in the golden
    // file.
    clock.advance(60s);
    session.sellGoodsButton(1);
    clock.advance(60s);
    till::DirectSaleFields direct{"Taška", "3", "1,00", 1};
    ASSERT_TRUE(session.addDirectSale(direct));
    clock.advance(60s);
    op.promptAnswers = {"1,5"};
    codeField = "12";
    ASSERT_TRUE(enterCode());
    clock.advance(60s);
    // removeLine is zero-based: index 1 is the second line, Šunka, whose 0,25 goes back to its
    // card, so its stock ends at 5 again.
    session.removeLine(1);
    clock.advance(60s);
    codeField = "8594001111111";
    quantityField = "1";
    ASSERT_TRUE(addCode());

    EXPECT_EQ(ReadAll(account(1)), Fixture("register/after_sales_and_removal.dat"));
    // Eidam stock: 10 − 2 − 1 = 7, and every other key of the card is unchanged.
    EXPECT_EQ(
        ReadAll(eidam),
        testing::CardText({{"Jmeno", "Eidam 30%"}, {"Cena", "12,9"}, {"SazbaDPH", "1"}, {"Skladem", "7"}}));
    EXPECT_EQ(stock("8594002222222"), "5");
    // 20 − 1,5 from the prompted quantity gives 18,5.
    EXPECT_EQ(stock("12"), "18,5");
    EXPECT_EQ(session.account().items.size(), 4u);
    // 25,8 + 3 + 52,35 + 12,9 = 94,05; the removed Šunka line no longer counts.
    EXPECT_EQ(session.account().CelkovaCena, "94,05Kč");
    // The quantity prompt is the only thing the operator was shown.
    EXPECT_EQ(op.log, std::vector<std::string>{"prompt: Zadejte množství (včetně desetinné čásky):"});
}

// Removing line 2 of 3 keeps line 1 and moves line 3, code and time included, to Data2; no Temp
// section remains and the removed goods go back to stock.
TEST_F(AccountTest, RemoveLineTwoOfThree) {
    WriteAll(account(1), Fixture("register/three_lines.dat"));
    // The card holds only Skladem, which is enough for the removal to restock it.
    WriteCard(dir.path(), "8594002222222", {{"Skladem", "5"}});
    session.showSelectedAccount();
    session.removeLine(1);
    EXPECT_EQ(ReadAll(account(1)), Fixture("register/three_lines_without_2.dat"));
    // 5 plus the removed line's 1,5 gives 6,5.
    EXPECT_EQ(stock("8594002222222"), "6,5");
    EXPECT_EQ(session.account().items.size(), 2u);
    // A removal shows the operator no message.
    EXPECT_TRUE(op.log.empty());
}

TEST_F(AccountTest, RemovalOutsideTheLinesRewritesUnchanged) {
    WriteAll(account(1), Fixture("register/three_lines.dat"));
    ProfileFile file(account(1));
    // 4 lies past the three lines and numbering starts at 1, so both are refused, and the
    // serialized text is still the fixture byte for byte.
    EXPECT_FALSE(till::RemoveAccountLine(file, 4));
    EXPECT_FALSE(till::RemoveAccountLine(file, 0));
    EXPECT_EQ(file.serialize(), Fixture("register/three_lines.dat"));
}

TEST_F(AccountTest, OtherSectionsSurviveARemoval) {
    WriteAll(account(1),
             "; poznámka\r\n[Data]\r\nPolozek=2\r\n[Data1]\r\nKusu=1\r\nEAN=A\r\nJmeno=a\r\nCena=1\r\n"
             "DPH=1\r\n[Jine]\r\nX=1\r\n[Data2]\r\nKusu=2\r\nEAN=B\r\nJmeno=b\r\nCena=2\r\nDPH=2\r\n");
    ProfileFile file(account(1));
    // Removing Data1 returns what it held. The comment line and [Jine] keep their place, the count
    // drops to 1, and the former Data2 is written last as Data1.
    const auto removed = till::RemoveAccountLine(file, 1);
    ASSERT_TRUE(removed);
    EXPECT_EQ(removed->EAN, "A");
    EXPECT_EQ(removed->Kusu, Money::fromUnits(1));
    // Lines without a time stay without one.
    EXPECT_EQ(file.serialize(),
              "; poznámka\r\n[Data]\r\nPolozek=1\r\n[Jine]\r\nX=1\r\n[Data1]\r\nKusu=2\r\nEAN=B\r\n"
              "Jmeno=b\r\nCena=2\r\nDPH=2\r\n");
}

// Section names compare without case: a line section written in other letters is the same line.
TEST_F(AccountTest, RemovalMatchesSectionsWithoutCase) {
    WriteAll(account(1),
             "[DATA]\r\nPolozek=2\r\n[data1]\r\nKusu=1\r\nEAN=A\r\nJmeno=a\r\nCena=1\r\nDPH=1\r\n"
             "[DaTa2]\r\nKusu=2\r\nEAN=B\r\nJmeno=b\r\nCena=2\r\nDPH=1\r\n[Data02]\r\nX=1\r\n");
    ProfileFile file(account(1));
    ASSERT_TRUE(till::RemoveAccountLine(file, 1));
    EXPECT_EQ(file.serialize(),
              "[DATA]\r\nPolozek=1\r\n[Data02]\r\nX=1\r\n[Data1]\r\nKusu=2\r\nEAN=B\r\nJmeno=b\r\n"
              "Cena=2\r\nDPH=1\r\n");
}

// The removal reads a line with its own defaults and writes them back.
TEST_F(AccountTest, RemovalRewritesWithRemovalDefaults) {
    WriteAll(account(1), "[Data]\r\nPolozek=2\r\n[Data1]\r\nKusu=x\r\n[Data2]\r\nKusu=1\r\n");
    ProfileFile file(account(1));
    const auto removed = till::RemoveAccountLine(file, 2);
    ASSERT_TRUE(removed);
    EXPECT_EQ(removed->EAN, "Bez EANu");
    EXPECT_EQ(file.serialize(),
              "[Data]\r\nPolozek=1\r\n[Data1]\r\nKusu=0\r\nEAN=Bez EANu\r\nJmeno=?\r\nCena=0\r\nDPH=0\r\n");
}

// Quantities keep every digit through a removal: the lines that move and the one taken out.
TEST_F(AccountTest, RemovalKeepsEveryDigitOfTheQuantities) {
    WriteAll(account(1),
             "[Data]\r\nPolozek=2\r\n[Data1]\r\nKusu=123456789012,3457\r\nEAN=A\r\nJmeno=a\r\nCena=1\r\n"
             "DPH=1\r\n[Data2]\r\nKusu=987654321098,7654\r\nEAN=B\r\nJmeno=b\r\nCena=2\r\nDPH=1\r\n");
    ProfileFile file(account(1));
    const auto removed = till::RemoveAccountLine(file, 1);
    ASSERT_TRUE(removed);
    // The raw value is the quantity × 10000: 123456789012,3457 becomes 1234567890123457, with
    // every digit kept.
    EXPECT_EQ(removed->Kusu, Money::fromRaw(1234567890123457));
    EXPECT_EQ(file.serialize(),
              "[Data]\r\nPolozek=1\r\n[Data1]\r\nKusu=987654321098,7654\r\nEAN=B\r\nJmeno=b\r\nCena=2\r\n"
              "DPH=1\r\n");
    // Reading the rewritten text again gives the moved quantity exactly.
    EXPECT_EQ(till::ReadRestockLines(file).at(0).Kusu, Money::fromRaw(9876543210987654));
}

// A temporary section left in the file lends nothing to the line copied through it.
TEST_F(AccountTest, ALeftoverTemporarySectionLendsNoTime) {
    // Temp1 carries a DateTime. After the removal Temp1 is gone, and the moved line, which had no
    // DateTime, still has none.
    WriteAll(account(1),
             "[Temp1]\r\nDateTime=1700000000\r\n[Data]\r\nPolozek=2\r\n[Data1]\r\nKusu=1\r\nEAN=A\r\n"
             "Jmeno=a\r\nCena=1\r\nDPH=1\r\n[Data2]\r\nKusu=2\r\nEAN=B\r\nJmeno=b\r\nCena=2\r\nDPH=1\r\n");
    ProfileFile file(account(1));
    ASSERT_TRUE(till::RemoveAccountLine(file, 1));
    EXPECT_EQ(file.serialize(),
              "[Data]\r\nPolozek=1\r\n[Data1]\r\nKusu=2\r\nEAN=B\r\nJmeno=b\r\nCena=2\r\nDPH=1\r\n");
}

// name becomes the test name, file is the whole account text, items are the expected HTML lines in
// order, and total is the expected CelkovaCena string.
struct ViewCase {
    const char* name;
    std::string file;
    std::vector<std::string> items;
    const char* total;
};

// Derives from AccountTest so that each case starts with account 1 selected.
class AccountView : public AccountTest, public ::testing::WithParamInterface<ViewCase> {};

TEST_P(AccountView, Shows) {
    WriteAll(account(1), GetParam().file);
    session.showSelectedAccount();
    EXPECT_EQ(session.account().items, GetParam().items);
    EXPECT_EQ(session.account().CelkovaCena, GetParam().total);
    EXPECT_TRUE(op.log.empty());
}

// Rate 7 shows the label of the line above it, and an empty label on the first line. Only the 2
// counted lines of 4 sections are shown. A huge count yields the one section plus one default
// line, and a negative count shows nothing. 900000000000000 × 900000000000000 exceeds what the
// register can sum, so that line is shown damaged with its reason instead of a wrong amount.
// Markup in names is escaped, and an empty file shows 0Kč.
INSTANTIATE_TEST_SUITE_P(
    Table, AccountView,
    ::testing::Values(
        ViewCase{
            "RateSevenKeepsTheLabelAbove",
            "[Data]\r\nPolozek=3\r\n[Data1]\r\nKusu=1\r\nJmeno=a\r\nCena=1\r\nDPH=7\r\n[Data2]\r\nKusu=1\r\n"
            "Jmeno=b\r\nCena=1\r\nDPH=2\r\n[Data3]\r\nKusu=1\r\nJmeno=c\r\nCena=1\r\nDPH=7\r\n",
            {Item("1", "a", "1", "1", ""), Item("1", "b", "1", "1", "21%"), Item("1", "c", "1", "1", "21%")},
            "3Kč"},
        ViewCase{"CountBelowTheSections",
                 "[Data]\r\nPolozek=2\r\n[Data1]\r\nJmeno=a\r\nCena=1\r\n[Data2]\r\nJmeno=b\r\nCena=2\r\n"
                 "[Data3]\r\nJmeno=c\r\nCena=3\r\n[Data4]\r\nJmeno=d\r\nCena=4\r\n",
                 {Item("1", "a", "1", "1", "15%"), Item("1", "b", "2", "2", "15%")},
                 "3Kč"},
        ViewCase{"ListDefaults",
                 "[Data]\r\nPolozek=1\r\n",
                 {Item("1", "Neoznačené zboží", "0", "0", "15%")},
                 "0Kč"},
        // A price that is not a Czech number (a full stop, a minus) is shown as damaged and adds
        // nothing: neither 1,5 nor 15 would be sure to be what was meant.
        ViewCase{"PriceThatIsNoCzechNumberIsDamaged",
                 "[Data]\r\nPolozek=3\r\n[Data1]\r\nKusu=2\r\nJmeno=a\r\nCena=-1,5\r\n"
                 "[Data2]\r\nKusu=1\r\nJmeno=b\r\nCena=1.5\r\n[Data3]\r\nKusu=2\r\nJmeno=c\r\nCena=1,5\r\n",
                 {Damaged("a", "cenu „-1,5“ nelze přečíst"), Damaged("b", "cenu „1.5“ nelze přečíst"),
                  Item("2", "c", "1,5", "3", "15%")},
                 "3Kč"},
        // Damaged values: shown with what cannot be read; the other lines are still shown.
        ViewCase{
            "DamagedValues",
            "[Data]\r\nPolozek=2\r\n[Data1]\r\nKusu=abc\r\nJmeno=a\r\nCena=zdarma\r\n[Data2]\r\nKusu=3\r\n"
            "Jmeno=b\r\nCena=1,2,3\r\n",
            {Damaged("a", "množství „abc“ nelze přečíst"), Damaged("b", "cenu „1,2,3“ nelze přečíst")},
            "0Kč"},
        ViewCase{"HugeCountIsBoundedBySections",
                 "[Data]\r\nPolozek=999999999999\r\n[Data1]\r\nJmeno=a\r\nCena=1\r\n",
                 {Item("1", "a", "1", "1", "15%"), Item("1", "Neoznačené zboží", "0", "0", "15%")},
                 "1Kč"},
        ViewCase{"NegativeCountIsEmpty", "[Data]\r\nPolozek=-4\r\n[Data1]\r\nJmeno=a\r\n", {}, "0Kč"},
        ViewCase{"NumbersBeyondMoneyRange",
                 "[Data]\r\nPolozek=2\r\n[Data1]\r\nKusu=1E300\r\nJmeno=a\r\nCena=2\r\n[Data2]\r\nKusu="
                 "900000000000000\r\n"
                 "Jmeno=b\r\nCena=900000000000000\r\n",
                 {Damaged("a", "množství „1E300“ nelze přečíst"),
                  Damaged("b", "částka (množství × cena) je mimo rozsah, který pokladna sečte")},
                 "0Kč"},
        ViewCase{"MarkupCharactersInNamesShowAsText",
                 "[Data]\r\nPolozek=1\r\n[Data1]\r\nJmeno=<b>A&B</b>\r\nCena=1\r\n",
                 {Item("1", "&lt;b&gt;A&amp;B&lt;/b&gt;", "1", "1", "15%")},
                 "1Kč"},
        ViewCase{"EmptyFile", "", {}, "0Kč"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(AccountTest, MissingFileShowsZero) {
    // Selecting 2 first makes the later selectAccount(1) a switch that reads the file just
    // written, as the total of 12 confirms.
    session.selectAccount(2);
    WriteAll(account(1), "[Data]\r\nPolozek=1\r\n[Data1]\r\nKusu=1\r\nCena=12\r\nDPH=1\r\n");
    session.selectAccount(1);
    ASSERT_EQ(session.account().total, Money::fromUnits(12));
    // The file is deleted behind the view.
    std::filesystem::remove(account(1));
    session.showSelectedAccount();
    EXPECT_TRUE(session.account().items.empty());
    EXPECT_EQ(session.account().CelkovaCena, "0Kč");
    EXPECT_EQ(session.account().total, Money{});
    // Showing an account whose file is missing shows zero and does not create the file.
    EXPECT_FALSE(std::filesystem::exists(account(1)));
}

// Each line's amount is whole hellers, halves away from zero, and the total is their sum.
TEST_F(AccountTest, LineAmountsAreWholeHellers) {
    WriteAll(
        account(1),
        "[Data]\r\nPolozek=3\r\n[Data1]\r\nKusu=0,333\r\nJmeno=a\r\nCena=0,0015\r\n"
        "[Data2]\r\nKusu=0,335\r\nJmeno=b\r\nCena=59,9\r\n[Data3]\r\nKusu=2,5\r\nJmeno=c\r\nCena=10,05\r\n");
    session.showSelectedAccount();
    // 0,0004995 -> 0; 20,0665 -> 20,07; 25,125 -> 25,13
    EXPECT_EQ(session.account().items[0], Item("0,333", "a", "0,0015", "0", "15%"));
    EXPECT_EQ(session.account().items[1], Item("0,335", "b", "59,9", "20,07", "15%"));
    EXPECT_EQ(session.account().items[2], Item("2,5", "c", "10,05", "25,13", "15%"));
    // 0 + 20,07 + 25,13 = 45,20, shown without the trailing zero; the raw value is 452000.
    EXPECT_EQ(session.account().CelkovaCena, "45,2Kč");
    EXPECT_EQ(session.account().total, Money::fromRaw(452000));

    // Weighed goods show their unit and the price per unit.
    WriteAll(account(1),
             "[Data]\r\nPolozek=1\r\n[Data1]\r\nKusu=0,335\r\nJmeno=b\r\nCena=59,9\r\nJednotka=kg\r\n");
    // With Jednotka set, the quantity carries the unit and the unit price is shown with two
    // decimals (59,90), while the amount stays 20,07.
    session.showSelectedAccount();
    EXPECT_EQ(
        session.account().items[0],
        R"(<Font face="Courier"><b>0,335 kg</b> <font color="#3300CC">b</font> (0,335 kg × 59,90 Kč/kg)= )"
        R"(<b>20,07Kč</b> <i>[15%]</i></font>)");
}

TEST_F(AccountTest, NegativeCountAppendsTheFirstLine) {
    WriteAll(account(1), "[Data]\r\nPolozek=-4\r\n");
    // With Polozek=-4 the count is taken as zero, so the goods become Data1 and the view holds one
    // line.
    session.addGoods("A", "a", Money::fromUnits(1), Money::fromUnits(1), 1);
    EXPECT_EQ(lineKey(1, 1, "EAN"), "A");
    EXPECT_EQ(session.account().items.size(), 1u);
}

// A count above the sections because of a gap in the numbering: the lines after the gap are
// lines. The view shows them (the missing ones with the list's defaults), a sale is appended after
// them and a removal keeps them.
TEST_F(AccountTest, LinesAfterAGapInTheNumberingAreKept) {
    const std::string gap =
        "[Data]\r\nPolozek=5\r\n[Data4]\r\nKusu=1\r\nEAN=A\r\nJmeno=a\r\nCena=4\r\nDPH=1\r\n"
        "[Data5]\r\nKusu=1\r\nEAN=B\r\nJmeno=b\r\nCena=5\r\nDPH=1\r\n";
    // Missing lines take the list's defaults: quantity 1, Neoznačené zboží, price 0, 15%.
    const std::string missing = Item("1", "Neoznačené zboží", "0", "0", "15%");
    WriteAll(account(1), gap);
    session.showSelectedAccount();
    EXPECT_EQ(session.account().items,
              (std::vector<std::string>{missing, missing, missing, Item("1", "a", "4", "4", "15%"),
                                        Item("1", "b", "5", "5", "15%")}));
    // 4 + 5 = 9; the three missing lines add 0.
    EXPECT_EQ(session.account().CelkovaCena, "9Kč");

    // The new goods go after Data5 as Data6, Polozek rises from 5 to 6, and the total becomes 9 +
    // 6 = 15.
    session.addGoods("C", "c", Money::fromUnits(6), Money::fromUnits(1), 1);
    EXPECT_EQ(ProfileFile(account(1)).readInteger("Data", "Polozek", 0), 6);
    for (const auto& [line, code] : {std::pair{4, "A"}, std::pair{5, "B"}, std::pair{6, "C"}}) {
        EXPECT_EQ(lineKey(1, line, "EAN"), code) << line;
    }
    EXPECT_EQ(session.account().CelkovaCena, "15Kč");

    // Removing the first (missing) line renumbers: every stored line is still there.
    WriteAll(account(1), gap);
    ProfileFile file(account(1));
    ASSERT_TRUE(till::RemoveAccountLine(file, 1));
    EXPECT_EQ(file.readInteger("Data", "Polozek", 0), 4);
    EXPECT_EQ(file.readString("Data3", "EAN", ""), "A");
    EXPECT_EQ(file.readString("Data4", "EAN", ""), "B");

    // A line claimed far beyond a huge gap is not walked to.
    WriteAll(account(1), "[Data]\r\nPolozek=999999999\r\n[Data999999999]\r\nJmeno=z\r\n");
    // The count is 2, the same as for the one-section file in HugeCountIsBoundedBySections, not
    // the claimed 999999999.
    EXPECT_EQ(till::AccountLineCount(ProfileFile(account(1))), 2);
}

TEST_F(AccountTest, EmptyingAndRestockLines) {
    WriteAll(account(1), Fixture("register/three_lines.dat"));
    ProfileFile file(account(1));
    // One restock line is read per counted line; lines[1] has Kusu 1,5, raw 15000.
    const auto lines = till::ReadRestockLines(file);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1].EAN, "8594002222222");
    EXPECT_EQ(lines[1].Kusu, Money::fromRaw(15000));
    // Emptying leaves only the count section, set to zero.
    till::EmptyAccount(file);
    EXPECT_EQ(file.serialize(), "[Data]\r\nPolozek=0\r\n");
    WriteAll(account(2), "[Data]\r\nPolozek=1\r\n[Data1]\r\nJmeno=x\r\n");
    // Restock reading has its own defaults: a missing EAN gives Bez EANu and a missing Kusu gives
    // zero, where the view shows 1.
    EXPECT_EQ(till::ReadRestockLines(ProfileFile(account(2)))[0].EAN, "Bez EANu");
    EXPECT_EQ(till::ReadRestockLines(ProfileFile(account(2)))[0].Kusu, Money{});
}

// The result code of ::stat is not checked; on failure the zero-initialised struct is returned.
struct stat StatOf(const std::filesystem::path& p) {
    struct stat st {};
    ::stat(p.c_str(), &st);
    return st;
}

// Switching from account 2 to 3 and back shows account 2 unchanged, and no other file is touched.
TEST_F(AccountTest, SwitchingAccountsTouchesNoFile) {
    WriteAll(account(1), Fixture("register/three_lines.dat"));
    WriteAll(account(2),
             "[Data]\r\nPolozek=1\r\n[Data1]\r\nKusu=1\r\nEAN=A\r\nJmeno=Chléb\r\nCena=30\r\nDPH=1\r\n");
    WriteCard(dir.path(), "A", {{"Jmeno", "Chléb"}, {"Cena", "30"}, {"Skladem", "3"}});
    // Inode and modification time are taken before any switching.
    const auto before1 = StatOf(account(1));
    const auto before2 = StatOf(account(2));
    session.selectAccount(2);
    const auto shown = session.account().items;
    session.selectAccount(3);
    EXPECT_TRUE(session.account().items.empty());
    codeField = "A";
    // This sale goes into account 3 and must not write account 1 or 2.
    ASSERT_TRUE(enterCode());  // a sale into account 3
    session.selectAccount(2);
    EXPECT_EQ(session.account().items, shown);
    EXPECT_EQ(session.account().CelkovaCena, "30Kč");
    EXPECT_EQ(session.selectedAccount(), "2");
    // The same inode and the same modification time to the nanosecond show that neither file was
    // replaced or rewritten, not even with identical bytes.
    for (const auto& [file, before] : {std::pair{account(1), before1}, std::pair{account(2), before2}}) {
        const auto after = StatOf(file);
        EXPECT_EQ(after.st_ino, before.st_ino) << file;
        EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec) << file;
        EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec) << file;
    }
    EXPECT_EQ(ReadAll(account(1)), Fixture("register/three_lines.dat"));
    EXPECT_EQ(lineKey(3, 1, "EAN"), "A");
}

struct ButtonsCase {
    const char* vybranyucet;
    std::array<till::ButtonColours, 3> colours;
};

// A plain parameterised test: AccountButtonColours is a free function and needs no register
// fixture.
class AccountButtons : public ::testing::TestWithParam<ButtonsCase> {};

TEST_P(AccountButtons, Colours) {
    EXPECT_EQ(till::AccountButtonColours(GetParam().vybranyucet), GetParam().colours);
}

// Each constant is a pair of colour values; the test only compares whole arrays of them.
constexpr till::ButtonColours kOn{0x00FFFF, 0};
constexpr till::ButtonColours kOff{0xFF0000, 0xFFFFFF};

// Only "1" to "3" turn on the button at that position; an empty string or "4" leaves all three
// off.
INSTANTIATE_TEST_SUITE_P(Table, AccountButtons,
                         ::testing::Values(ButtonsCase{"1", {kOn, kOff, kOff}},
                                           ButtonsCase{"2", {kOff, kOn, kOff}},
                                           ButtonsCase{"3", {kOff, kOff, kOn}},
                                           ButtonsCase{"", {kOff, kOff, kOff}},
                                           ButtonsCase{"4", {kOff, kOff, kOff}}));

}  // namespace
}  // namespace vendaro
