// The minimum stock of a card (MinimalniStav, an added key): goods at or below it run short.
#include <gtest/gtest.h>

#include "core/base/profile_file.h"
#include "core/config/settings.h"
#include "core/register/goods_pages.h"
#include "core/stock/category_tab.h"
#include "core/stock/stock_card.h"
#include "stock_test_files.h"
#include "support/test_support.h"

namespace vendaro {
namespace {

using testing::CardText;
using testing::Keys;
using testing::ReadAll;
using testing::ScriptedOperator;
using testing::TempDir;
using testing::WriteCard;
using testing::WriteCategoryFile;

// Every case writes card "1" again in the same folder, replacing the previous case's keys; the
// card must read the same to IsLowStock and to the goods button reader.
TEST(LowStock, AtOrBelowTheMinimumAndOnlyWithAMinimum) {
    // nullptr leaves the key off the card altogether, which differs from an empty value: compare
    // the rows {"3", nullptr} and {"3", ""}.
    struct Case {
        const char* skladem;  // nullptr: no key
        const char* minimum;  // nullptr: no key
        bool low;
    };
    const Case cases[] = {
        {"5", "5", true},                               // at the minimum
        {"4,9999", "5", true},                          // below
        {"5,0001", "5", false},                         // above by the least amount
        {nullptr, "0", true},                           // no level reads as 0
        {"-2", "-1", true},                             // below zero
        {"3", nullptr, false},                          // no minimum
        {"3", "", false},                               // emptied: no minimum
        {"3", "  ", false},     {"3", "hodně", false},  // not a number: no minimum
        {"0", "1,5", true},
    };
    TempDir dir;
    for (const Case& c : cases) {
        Keys keys{{"Jmeno", "Máslo"}};
        if (c.skladem != nullptr)
            keys.push_back({"Skladem", c.skladem});
        if (c.minimum != nullptr)
            keys.push_back({"MinimalniStav", c.minimum});
        // WriteCard returns the written card's path, which the ProfileFile opens.
        const ProfileFile card(WriteCard(dir.path(), "1", keys));
        EXPECT_EQ(IsLowStock(card), c.low)
            << (c.skladem ? c.skladem : "-") << " / " << (c.minimum ? c.minimum : "-");
        EXPECT_EQ(ReadCardForButton(card, false).lowStock, c.low);
    }
}

// Cards 2 and 5 are both at their minimum, card 1 below it; Chléb is above its minimum and Zelí,
// though at -1, has no minimum. The expected order puts both Cukr cards, 2 then 5, before Čaj,
// since Č sorts after C.
TEST(LowStock, CodesOfShortGoodsInCzechOrderOfNames) {
    TempDir dir;
    WriteCard(dir.path(), "1", {{"Jmeno", "Čaj"}, {"Skladem", "1"}, {"MinimalniStav", "2"}});
    WriteCard(dir.path(), "2", {{"Jmeno", "Cukr"}, {"Skladem", "2"}, {"MinimalniStav", "2"}});
    WriteCard(dir.path(), "3", {{"Jmeno", "Chléb"}, {"Skladem", "9"}, {"MinimalniStav", "2"}});
    WriteCard(dir.path(), "4", {{"Jmeno", "Zelí"}, {"Skladem", "-1"}});
    WriteCard(dir.path(), "5", {{"Jmeno", "Cukr"}, {"Skladem", "0"}, {"MinimalniStav", "0"}});
    EXPECT_EQ(LowStockCodes(dir.path()), (std::vector<std::string>{"2", "5", "1"}));
}

TEST(LowStock, TheGoodsButtonOfShortGoodsIsMarked) {
    TempDir dir;
    WriteCard(dir.path(), "1", {{"Jmeno", "Máslo"}, {"Skladem", "2"}, {"MinimalniStav", "3"}});
    WriteCard(dir.path(), "2", {{"Jmeno", "Mléko"}, {"Skladem", "20"}, {"MinimalniStav", "3"}});
    // Codes 1, 2 and 9 fill buttons 0 to 2 of page 0; code 9 has no card, and its button must not
    // be marked.
    const till::GoodsPage page = till::BuildGoodsPage(dir.path(), {"1", "2", "9"}, 0, Settings{});
    EXPECT_TRUE(page.buttons[0].lowStock);
    EXPECT_FALSE(page.buttons[1].lowStock);
    EXPECT_FALSE(page.buttons[2].lowStock);  // no card
}

TEST(LowStock, TheWarehouseListOfAllCardsMarksShortGoods) {
    TempDir dir;
    ScriptedOperator op;
    WriteCard(dir.path(), "1", {{"Jmeno", "Máslo"}, {"Skladem", "2"}, {"MinimalniStav", "3"}});
    WriteCard(dir.path(), "2", {{"Jmeno", "Mléko"}, {"Skladem", "20"}, {"MinimalniStav", "3"}});
    CategoryTab tab(dir.path(), op);
    tab.reload();
    // ZboziDochazi runs parallel to ZboziSoubory, so the flag at each index belongs to the card
    // listed at that index.
    ASSERT_EQ(tab.ZboziDochazi.size(), tab.ZboziSoubory.size());
    for (std::size_t i = 0; i < tab.ZboziSoubory.size(); ++i) {
        EXPECT_EQ(tab.ZboziDochazi[i], tab.ZboziSoubory[i] == "1") << tab.ZboziSoubory[i];
    }
}

class MinimumInTheEditor : public ::testing::Test {
  protected:
    TempDir dir;
    ScriptedOperator op;
    // The card's path as written, for reading its exact bytes.
    std::filesystem::path card() const { return dir / "SkladoveKarty/1.dat"; }
    CardEditorFields load() { return LoadCard(dir.path(), "1", op)->fields; }
};

// A card without the key loads an empty field, and saving that empty field must not add the key.
TEST_F(MinimumInTheEditor, ACardWithoutAMinimumKeepsItsTenKeys) {
    WriteCard(dir.path(), "1", {{"Jmeno", "Máslo"}});
    CardEditorFields f = load();
    EXPECT_EQ(f.MinimalniStav, "");
    ASSERT_TRUE(SaveCard(dir.path(), "1", f));
    EXPECT_EQ(ReadAll(card()).find("MinimalniStav"), std::string::npos);
}

TEST_F(MinimumInTheEditor, IsWrittenShownAndRemovedByAnEmptyField) {
    WriteCard(dir.path(), "1", {{"Jmeno", "Máslo"}, {"Skladem", "4"}});
    CardEditorFields f = load();
    f.MinimalniStav = "2,5";
    ASSERT_TRUE(SaveCard(dir.path(), "1", f));
    // The key is written directly after KategorieVyber, with CRLF line ends.
    EXPECT_NE(ReadAll(card()).find("\r\nKategorieVyber=-\r\nMinimalniStav=2,5\r\n"), std::string::npos);
    EXPECT_EQ(load().MinimalniStav, "2,5");

    f.MinimalniStav = "";
    ASSERT_TRUE(SaveCard(dir.path(), "1", f));
    // An empty field is written as the key with an empty value; the first test shows that an empty
    // value counts as no minimum.
    EXPECT_NE(ReadAll(card()).find("\r\nMinimalniStav=\r\n"), std::string::npos);
    EXPECT_EQ(load().MinimalniStav, "");
    EXPECT_FALSE(IsLowStock(ProfileFile(card())));
    // Neither save asked the operator anything or logged an error.
    EXPECT_TRUE(op.log.empty());
}

TEST_F(MinimumInTheEditor, ATextThatIsNoNumberIsRefusedAndNothingWritten) {
    WriteCard(dir.path(), "1", {{"Jmeno", "Máslo"}});
    const std::string before = ReadAll(card());
    CardEditorFields f = load();
    f.Jmeno = "Máslo čerstvé";
    f.MinimalniStav = "hodně";
    // The save fails on the minimum alone; the file's bytes stay as before, so the new name typed
    // in the same save is not written either.
    const Outcome<> saved = SaveCard(dir.path(), "1", f);
    ASSERT_FALSE(saved);
    EXPECT_NE(saved.message().find("hodně"), std::string::npos) << saved.message();
    EXPECT_EQ(ReadAll(card()), before);
}

}  // namespace
}  // namespace vendaro
