#include "core/register/goods_pages.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "register_fixture.h"

namespace vendaro {
namespace {

using testing::RegisterTest;
using testing::WriteAll;
using testing::WriteCard;
using testing::WriteCategoryFile;

int Visible(const till::GoodsPage& page) {
    return static_cast<int>(
        std::count_if(page.buttons.begin(), page.buttons.end(), [](const auto& b) { return b.visible; }));
}

int Visible(const till::CategoryPage& page) {
    return static_cast<int>(
        std::count_if(page.buttons.begin(), page.buttons.end(), [](const auto& b) { return b.visible; }));
}

std::vector<std::string> Codes(int n, const std::string& prefix) {
    std::vector<std::string> codes;
    for (int i = 1; i <= n; ++i) {
        codes.push_back(prefix + std::to_string(i));
    }
    return codes;
}

class PagesTest : public RegisterTest {
  protected:
    // Selects the category by name wherever the file system listed it.
    void selectByName(const std::string& name) {
        session.rescanCategories();
        const auto& all = session.categories();
        const auto pos = static_cast<int>(std::find(all.begin(), all.end(), name) - all.begin());
        // Paged to as the cashier would, by the arrows of the category row.
        const int target = pos / 10 * 10;
        while (session.categoryPageStart() != target) {
            const int start = session.categoryPageStart();
            if (start < target) {
                session.nextCategories();
            } else {
                session.previousCategories();
            }
            ASSERT_NE(session.categoryPageStart(), start);
        }
        session.selectCategoryButton(pos % 10 + 1);
        ASSERT_EQ(session.selectedCategory(), name);
    }
};

// A category of 51 goods: the first page shows 50 and pages on, the second shows one button.
TEST_F(PagesTest, FiftyOneGoodsMakeTwoPages) {
    WriteCategoryFile(dir.path(), "Vše", Codes(51, "g"));
    selectByName("Vše");
    EXPECT_EQ(Visible(session.goodsPage()), 50);
    EXPECT_TRUE(session.goodsPage().ZboziRIGHT);
    EXPECT_FALSE(session.goodsPage().ZboziLEFT);
    EXPECT_EQ(session.goodsPage().buttons[49].hint, "g50");

    session.nextGoods();
    EXPECT_EQ(session.goodsPageStart(), 50);
    EXPECT_EQ(Visible(session.goodsPage()), 1);
    EXPECT_TRUE(session.goodsPage().buttons[0].visible);
    EXPECT_EQ(session.goodsPage().buttons[0].hint, "g51");
    EXPECT_FALSE(session.goodsPage().ZboziRIGHT);
    EXPECT_TRUE(session.goodsPage().ZboziLEFT);
    EXPECT_EQ(session.selectedCategory(), "Vše");

    session.nextGoods();  // disabled: nothing happens
    EXPECT_EQ(session.goodsPageStart(), 50);
    session.previousGoods();
    EXPECT_EQ(session.goodsPageStart(), 0);
    EXPECT_FALSE(session.goodsPage().ZboziLEFT);
    EXPECT_EQ(Visible(session.goodsPage()), 50);
}

TEST_F(PagesTest, FiftyGoodsMakeOnePage) {
    WriteCategoryFile(dir.path(), "Vše", Codes(50, "g"));
    selectByName("Vše");
    EXPECT_EQ(Visible(session.goodsPage()), 50);
    EXPECT_FALSE(session.goodsPage().ZboziRIGHT);
}

// The goods page start stays when another category is chosen: a short category shows nothing
// until paged back.
TEST_F(PagesTest, SwitchingCategoryKeepsTheGoodsOffset) {
    WriteCategoryFile(dir.path(), "Velká", Codes(51, "g"));
    WriteCategoryFile(dir.path(), "Malá", Codes(3, "m"));
    selectByName("Velká");
    session.nextGoods();
    selectByName("Malá");
    EXPECT_EQ(session.goodsPageStart(), 50);
    EXPECT_EQ(Visible(session.goodsPage()), 0);
    EXPECT_TRUE(session.goodsPage().ZboziLEFT);
    session.previousGoods();
    EXPECT_EQ(Visible(session.goodsPage()), 3);
}

TEST_F(PagesTest, ElevenCategoriesMakeTwoPages) {
    for (const auto& name : Codes(11, "Kat")) {
        WriteCategoryFile(dir.path(), name, {});
    }
    session.rescanCategories();
    EXPECT_EQ(Visible(session.categoryPage()), 10);
    EXPECT_TRUE(session.categoryPage().KatRIGHT);
    EXPECT_FALSE(session.categoryPage().KatLEFT);
    EXPECT_EQ(session.categoryPage().buttons[0].caption, session.categories()[0]);
    session.nextCategories();
    EXPECT_EQ(session.categoryPageStart(), 10);
    EXPECT_EQ(Visible(session.categoryPage()), 1);
    EXPECT_EQ(session.categoryPage().buttons[0].caption, session.categories()[10]);
    EXPECT_FALSE(session.categoryPage().KatRIGHT);
    EXPECT_TRUE(session.categoryPage().KatLEFT);
    session.previousCategories();
    EXPECT_EQ(session.categoryPageStart(), 0);
    EXPECT_FALSE(session.categoryPage().KatLEFT);
}

// Paging categories keeps the selected position; a position the new page does not fill selects
// nothing and empties the goods page.
TEST_F(PagesTest, PagingKeepsTheSelectedPosition) {
    for (const auto& name : Codes(23, "Kat")) {
        WriteCategoryFile(dir.path(), name, {"g"});
    }
    session.rescanCategories();
    session.selectCategoryButton(3);
    session.nextCategories();
    EXPECT_EQ(session.selectedCategory(), session.categories()[12]);
    EXPECT_EQ(session.selectedCategoryButton(), 3);
    EXPECT_EQ(session.categoryPage().buttons[2].colours, (till::ButtonColours{till::kYellow, till::kBlack}));
    EXPECT_EQ(session.categoryPage().buttons[1].colours, (till::ButtonColours{till::kBlue, till::kWhite}));
    EXPECT_EQ(Visible(session.goodsPage()), 1);

    session.nextCategories();  // the third page holds three categories: position 3 is filled
    EXPECT_EQ(session.selectedCategory(), session.categories()[22]);
    session.previousCategories();
    session.selectCategoryButton(5);
    session.nextCategories();  // position 5 of the last page is empty
    EXPECT_EQ(session.selectedCategory(), "");
    EXPECT_EQ(session.selectedCategoryButton(), 0);
    EXPECT_EQ(Visible(session.goodsPage()), 0);
    for (const auto& b : session.categoryPage().buttons) {
        EXPECT_EQ(b.colours, (till::ButtonColours{till::kBlue, till::kWhite}));
    }
}

TEST_F(PagesTest, NoCategoryAtAll) {
    session.rescanCategories();
    session.selectCategoryButton(1);
    EXPECT_EQ(session.selectedCategory(), "");
    EXPECT_EQ(Visible(session.categoryPage()), 0);
    EXPECT_EQ(Visible(session.goodsPage()), 0);
    EXPECT_FALSE(session.categoryPage().KatRIGHT);
    EXPECT_FALSE(session.goodsPage().ZboziRIGHT);
    EXPECT_TRUE(op.log.empty());
}

TEST_F(PagesTest, VanishedCategoryShowsAnEmptyPage) {
    WriteCategoryFile(dir.path(), "A", {"1"});
    selectByName("A");
    std::filesystem::remove(dir / "Kategorie/A.dat");
    session.loadCategory();
    EXPECT_EQ(Visible(session.goodsPage()), 0);
}

// Buttons show the card: a card without colours is blue on the first button and yellow on the
// others, with black text; a missing card shows "?" and "0".
TEST_F(PagesTest, ButtonContent) {
    WriteCard(dir.path(), "1", {{"Jmeno", "Chléb"}, {"Cena", "32,90"}});
    WriteCard(dir.path(), "2",
              {{"Jmeno", "Mléko"}, {"Cena", "19,9"}, {"Barva", "00ff00"}, {"Pismo", "FF0000"}});
    WriteCategoryFile(dir.path(), "A", {"1", "2", "1", "chybí"});
    selectByName("A");
    const auto& b = session.goodsPage().buttons;
    EXPECT_EQ(b[0].caption, "Chléb");
    EXPECT_EQ(b[0].badge, "32,90Kč");  // the stored text, unformatted
    EXPECT_EQ(b[0].hint, "1");
    EXPECT_EQ(b[0].colours, (till::ButtonColours{till::kBlue, till::kBlack}));
    EXPECT_EQ(b[1].colours, (till::ButtonColours{0x00FF00, 0x0000FF}));
    EXPECT_EQ(b[2].colours, (till::ButtonColours{till::kYellow, till::kBlack}));
    EXPECT_EQ(b[3].caption, "?");
    EXPECT_EQ(b[3].badge, "0Kč");
    EXPECT_EQ(b[3].hint, "chybí");
    EXPECT_TRUE(b[3].visible);
    EXPECT_FALSE(b[4].visible);
}

// A colour that is not six hexadecimal digits draws the default; the page is still complete.
TEST_F(PagesTest, DamagedColoursUseDefaults) {
    WriteCard(dir.path(), "1", {{"Barva", "modrá"}, {"Pismo", "12"}});
    WriteCard(dir.path(), "2", {{"Barva", "GGGGGG"}});
    WriteCard(dir.path(), "3", {{"Jmeno", "Poslední"}});
    WriteCategoryFile(dir.path(), "A", {"1", "2", "3"});
    selectByName("A");
    const auto& b = session.goodsPage().buttons;
    EXPECT_EQ(b[0].colours, (till::ButtonColours{till::kBlue, till::kBlack}));
    EXPECT_EQ(b[1].colours, (till::ButtonColours{till::kYellow, till::kBlack}));
    EXPECT_EQ(b[2].caption, "Poslední");
    EXPECT_EQ(Visible(session.goodsPage()), 3);
}

TEST_F(PagesTest, StockLevelInTheCaption) {
    settings.ZobrazitStavSkladu = true;
    WriteCard(dir.path(), "1", {{"Jmeno", "Sýr"}, {"Skladem", "12,5"}, {"Cena", "10"}});
    WriteCard(dir.path(), "2", {{"Jmeno", "Máslo"}});
    WriteCategoryFile(dir.path(), "A", {"1", "2"});
    selectByName("A");
    EXPECT_EQ(session.goodsPage().buttons[0].caption, "Sýr [12,5]");
    EXPECT_EQ(session.goodsPage().buttons[1].caption, "Máslo [0]");
    // A tap rebuilds the page, so the level shown is current; a sale by code does not.
    session.sellGoodsButton(1);
    EXPECT_EQ(session.goodsPage().buttons[0].caption, "Sýr [11,5]");
    codeField = "1";
    ASSERT_TRUE(enterCode());
    EXPECT_EQ(session.goodsPage().buttons[0].caption, "Sýr [11,5]");
    EXPECT_EQ(testing::ReadAll(card("1")),
              testing::CardText({{"Jmeno", "Sýr"}, {"Skladem", "10,5"}, {"Cena", "10"}}));
}

// The order written by a move is the order of the buttons at the next page load.
TEST_F(PagesTest, ButtonsFollowTheFileOrder) {
    WriteCategoryFile(dir.path(), "A", {"3", "1", "2"});
    selectByName("A");
    EXPECT_EQ(session.goodsPage().buttons[0].hint, "3");
    EXPECT_EQ(session.goodsPage().buttons[1].hint, "1");
    EXPECT_EQ(session.goodsPage().buttons[2].hint, "2");
}

TEST_F(PagesTest, TapOnAHiddenButtonDoesNothing) {
    WriteCategoryFile(dir.path(), "A", {"1"});
    selectByName("A");
    session.sellGoodsButton(2);
    session.sellGoodsButton(0);
    session.sellGoodsButton(51);
    EXPECT_TRUE(op.log.empty());
    EXPECT_FALSE(std::filesystem::exists(account(1)));
}

}  // namespace
}  // namespace vendaro
