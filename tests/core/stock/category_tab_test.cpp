/*
 * Drives CategoryTab, the editor for the Kategorie folder, against a fresh temporary shop folder
 * for each test, and checks the files it leaves. A ScriptedOperator stands in for the cashier. It
 * takes answers from the queued promptAnswers and confirmAnswers, and it records each prompt,
 * confirm and error as a line in op.log. Most tests reload the tab, select a category by name, run
 * one command, and then compare the raw bytes of category files, the KategorieVyber key of cards,
 * and the tab's public lists, indexes and button flags. The list order is never assumed: names are
 * looked up or sorted first.
 */
#include "core/stock/category_tab.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "core/base/profile_file.h"
#include "core/stock/category_file.h"
#include "core/stock/file_names.h"
#include "core/stock/stock_test_files.h"
#include "support/test_support.h"

namespace vendaro {
namespace {

using testing::ReadAll;
using testing::ScriptedOperator;
using testing::TempDir;
using testing::WriteCard;
using testing::WriteCategoryFile;

// The warehouse shows a refusal of the tab as an error; so does this, so that the operator's log
// holds what the cashier sees.
void Told(const Outcome<>& outcome, Operator& op) {
    // Only a refused outcome adds a log line. A success adds nothing, so tests can count log lines
    // to tell a created category from a refused one.
    if (!outcome)
        op.error(outcome.message());
}

class CategoryTabTest : public ::testing::Test {
  protected:
    TempDir dir;
    ScriptedOperator op;
    // Declared after dir and op because members are built in declaration order, so the folder path
    // and the operator exist before the tab is constructed with them.
    CategoryTab tab{dir.path(), op};

    std::filesystem::path category(const std::string& name) const {
        // Category files sit at Kategorie/<name>.dat under the shop folder. Tests read them raw to
        // check the exact bytes, for example "1\r\n2\r\n".
        return dir / ("Kategorie/" + name + ".dat");
    }
    int indexOf(const std::vector<std::string>& list, const std::string& item) const {
        const auto it = std::find(list.begin(), list.end(), item);
        // Returns -1 for an item that is not in the list. -1 is also the tab's "nothing selected"
        // value, as the PositionButtons rows show.
        return it == list.end() ? -1 : static_cast<int>(it - list.begin());
    }
    void select(const std::string& name) {
        // Reload first, so the index is looked up in the same list that selectCategory will use.
        tab.reload();
        tab.selectCategory(indexOf(tab.Kategorie, name));
    }
    std::vector<std::string> sorted(std::vector<std::string> v) const {
        std::sort(v.begin(), v.end());
        return v;
    }
};

TEST_F(CategoryTabTest, RefreshListsCategoriesAndCards) {
    WriteCategoryFile(dir.path(), "Nápoje", {"1"});
    WriteCategoryFile(dir.path(), "Pečivo", {});
    WriteCard(dir.path(), "1", {{"Jmeno", "Kofola"}});
    WriteCard(dir.path(), "2", {});
    tab.reload();
    EXPECT_EQ(sorted(tab.Kategorie), (std::vector<std::string>{"Nápoje", "Pečivo"}));
    ASSERT_EQ(tab.ZboziSoubory.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        // Card "1" has Jmeno "Kofola". Card "2" has no Jmeno, so its add-list entry is "beze
        // jména". Each entry is matched by its code because the order of ZboziSoubory is not
        // fixed.
        EXPECT_EQ(tab.ZboziProPridani[i], tab.ZboziSoubory[i] == "1" ? "Kofola" : "beze jména");
    }
    // After a reload no category is selected, and both position buttons are off.
    EXPECT_EQ(tab.KategorieIndex, -1);
    EXPECT_FALSE(tab.ZmenaPoziceLeftEnabled || tab.ZmenaPoziceRightEnabled);
}

// One row for each thing the cashier may type into the new-name prompt, with the refusal text
// expected, or the file name expected to be created.
struct NewNameCase {
    const char* name;
    std::deque<std::string> answers;  // empty: the prompt is cancelled
    const char* error;                // nullptr: created
    const char* created;
};

class AddCategory : public CategoryTabTest, public ::testing::WithParamInterface<NewNameCase> {};

TEST_P(AddCategory, Prompt) {
    WriteCategoryFile(dir.path(), "Nápoje", {"1"});
    // The queued answers are consumed by the prompt. An empty deque makes the prompt report a
    // cancel.
    op.promptAnswers = GetParam().answers;
    Told(tab.addCategory(), op);
    ASSERT_GE(op.log.size(), 1u);
    EXPECT_EQ(op.log[0], "prompt: Zadejte jméno nové kategorie");
    if (GetParam().error == nullptr) {
        EXPECT_EQ(op.log.size(), 1u);
        // On success the new file exists and is empty, the list grows from one to two, and nothing
        // but the prompt was logged.
        EXPECT_EQ(ReadAll(category(GetParam().created)), "");
        EXPECT_EQ(tab.Kategorie.size(), 2u);
    } else {
        ASSERT_EQ(op.log.size(), 2u);
        // rfind(prefix, 0) == 0 is a prefix test. Only the start of the message is fixed, so rows
        // such as Path and Colon need not spell the whole text.
        EXPECT_EQ(op.log[1].rfind(std::string("error: ") + GetParam().error, 0), 0u) << op.log[1];
        // A refused name leaves only Nápoje in the folder, so nothing was written under the bad
        // name.
        EXPECT_EQ(sorted(ListDatStems(dir / "Kategorie")), std::vector<std::string>{"Nápoje"});
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, AddCategory,
    ::testing::Values(
        NewNameCase{"Created", {"Pečivo"}, nullptr, "Pečivo"},
        // Cancelling returns the pre-filled text, which becomes the name.
        NewNameCase{"CancelledTakesPrefilled", {}, nullptr, "Jméno kategorie"},
        NewNameCase{"Exists", {"Nápoje"}, "Zadaná kategorie již existuje!", nullptr},
        NewNameCase{"Empty", {""}, "Zadané jméno kategorie je neplatné!", nullptr},
        NewNameCase{"Dash", {"-"}, "Zadané jméno kategorie je neplatné!", nullptr},
        NewNameCase{"Path", {"../Ucet1"}, "Jméno kategorie „../Ucet1“ nelze", nullptr},
        NewNameCase{"Colon", {"a:b"}, "Jméno kategorie „a:b“ nelze", nullptr},
        // "Pečivo " would read back from a card as "Pečivo" and name a second file
        NewNameCase{
            "TrailingBlank", {"Pečivo "}, "Jméno kategorie „Pečivo “ začíná nebo končí mezerou.", nullptr},
        NewNameCase{
            "LeadingBlank", {" Pečivo"}, "Jméno kategorie „ Pečivo“ začíná nebo končí mezerou.", nullptr},
        NewNameCase{"InnerBlankIsFine", {"Teplé nápoje"}, nullptr, "Teplé nápoje"}),
    [](const auto& p) { return std::string(p.param.name); });

// Both cancelled prompts give the pre-filled "Jméno kategorie". The first call creates that
// category and the second is refused as existing.
TEST_F(CategoryTabTest, CancelledTwiceHitsTheExistingName) {
    Told(tab.addCategory(), op);
    Told(tab.addCategory(), op);
    EXPECT_EQ(op.log.back(), "error: Zadaná kategorie již existuje!");
}

TEST_F(CategoryTabTest, RenameMovesTheFileAndLeavesCards) {
    WriteCategoryFile(dir.path(), "Nápoje", {"1", "2"});
    WriteCategoryFile(dir.path(), "Pečivo", {});
    const auto card = WriteCard(dir.path(), "1", {{"KategorieVyber", "Nápoje"}});
    select("Nápoje");
    // The first rename uses "Pečivo", which collides. The second rename consumes "Pití".
    op.promptAnswers = {"Pečivo", "Pití"};
    Told(tab.renameCategory(), op);  // onto an existing name
    EXPECT_EQ(op.log.back(), "error: Zadaná kategorie již existuje!");
    EXPECT_TRUE(std::filesystem::exists(category("Nápoje")));
    Told(tab.renameCategory(), op);
    EXPECT_EQ(op.log.back(), "prompt: Zadejte nové jméno kategorie");
    EXPECT_FALSE(std::filesystem::exists(category("Nápoje")));
    // The file is moved with its content unchanged.
    EXPECT_EQ(ReadAll(category("Pití")), "1\r\n2\r\n");
    // Renaming does not rewrite the cards: the card still names the old category.
    EXPECT_EQ(ProfileFile(card).readString("Global", "KategorieVyber", ""), "Nápoje");
    // Renaming clears the selection.
    EXPECT_EQ(tab.KategorieIndex, -1);
}

TEST_F(CategoryTabTest, DeleteAsksFirst) {
    WriteCategoryFile(dir.path(), "Nápoje", {"1"});
    select("Nápoje");
    // The first confirm is answered no, so the file stays. The second is answered yes.
    op.confirmAnswers = {false, true};
    Told(tab.deleteCategory(), op);
    EXPECT_TRUE(std::filesystem::exists(category("Nápoje")));
    select("Nápoje");
    Told(tab.deleteCategory(), op);
    EXPECT_FALSE(std::filesystem::exists(category("Nápoje")));
    // The last log line is the question itself, so a confirmed delete logs no error afterwards.
    EXPECT_EQ(op.log.back(), "confirm: Opravdu chcete smazat vybranou Kategorii?");
    // The tab's list is refreshed after the delete and shows the folder empty.
    EXPECT_TRUE(tab.Kategorie.empty());
}

TEST_F(CategoryTabTest, RenameOrDeleteWithoutSelectionOnlyTells) {
    WriteCategoryFile(dir.path(), "Nápoje", {"1"});
    tab.reload();
    Told(tab.renameCategory(), op);
    Told(tab.deleteCategory(), op);
    // With nothing selected, neither command prompts or asks. Each logs the same error and the
    // file keeps its bytes.
    EXPECT_EQ(op.log, (std::vector<std::string>{"error: Není vybrána žádná kategorie.",
                                                "error: Není vybrána žádná kategorie."}));
    EXPECT_EQ(ReadAll(category("Nápoje")), "1\r\n");
}

TEST_F(CategoryTabTest, GoodsNamesOfACategory) {
    WriteCategoryFile(dir.path(), "Mix", {"1", "2", "3", "a/b"});
    WriteCard(dir.path(), "1", {{"Jmeno", "Kofola"}});
    WriteCard(dir.path(), "2", {});
    select("Mix");
    // The codes are kept exactly as the file lists them, including "a/b".
    EXPECT_EQ(tab.ZboziKategorieSoubory, (std::vector<std::string>{"1", "2", "3", "a/b"}));
    // Card "2" exists but has no name. Code "3" has no card. "a/b" shows the same text as the
    // missing card.
    EXPECT_EQ(tab.ZboziKategorie,
              (std::vector<std::string>{"Kofola", "nepojmenované zboží", "zboží bez skladové karty",
                                        "zboží bez skladové karty"}));
}

// A second button of the same goods in one category is refused, also when the card editor filed
// the card after the tab was read.
TEST_F(CategoryTabTest, GoodsAreInACategoryOnce) {
    WriteCategoryFile(dir.path(), "Mix", {});
    WriteCard(dir.path(), "7", {{"Jmeno", "Rohlík"}});
    WriteCard(dir.path(), "8", {{"Jmeno", "Chléb"}});
    select("Mix");
    // Card 7's position in the add list is looked up because ZboziSoubory order is not assumed.
    const int rohlik = indexOf(tab.ZboziSoubory, "7");
    tab.selectGoodsToAdd(rohlik);
    Told(tab.addGoodsToCategory(), op);
    tab.selectGoodsToAdd(rohlik);
    // The same goods are added a second time; this must be refused and the file must keep one
    // line.
    Told(tab.addGoodsToCategory(), op);
    EXPECT_EQ(ReadAll(category("Mix")), "7\r\n");
    EXPECT_EQ(tab.ZboziKategorie, (std::vector<std::string>{"Rohlík"}));

    // Files "8" into Mix behind the tab's back, as the card editor does. The tab was not reloaded,
    // yet the add that follows must still be refused.
    FileCardInCategory(dir.path(), "Mix", "8");
    tab.selectGoodsToAdd(indexOf(tab.ZboziSoubory, "8"));
    Told(tab.addGoodsToCategory(), op);
    // The file holds each code once. The 8 filed outside the tab was not written a second time.
    EXPECT_EQ(ReadAll(category("Mix")), "7\r\n8\r\n");
    // Exactly two refusals are logged, each naming the goods and the category.
    EXPECT_EQ(op.log, (std::vector<std::string>{"error: Zboží „Rohlík“ už v kategorii „Mix“ je.",
                                                "error: Zboží „Chléb“ už v kategorii „Mix“ je."}));
}

// The card's preferred category is reset only when it is the category the entry leaves.
TEST_F(CategoryTabTest, RemovingGoodsResetsTheMatchingPreferredCategory) {
    WriteCategoryFile(dir.path(), "Mix", {"1", "2", "3"});
    const auto own = WriteCard(dir.path(), "1", {{"KategorieVyber", "Mix"}});
    const auto other = WriteCard(dir.path(), "2", {{"KategorieVyber", "Jiná"}});
    select("Mix");
    // Index 1 ("2") is removed before index 0 ("1"). Removing index 0 first would shift "2" down
    // to index 0.
    tab.selectCategoryGoods(1);
    tab.removeGoodsFromCategory();
    tab.selectCategoryGoods(0);
    tab.removeGoodsFromCategory();
    EXPECT_EQ(ReadAll(category("Mix")), "3\r\n");
    // Card 1 preferred Mix, which it left, so its KategorieVyber is reset to "-". Card 2 preferred
    // another category and keeps it.
    EXPECT_EQ(ProfileFile(own).readString("Global", "KategorieVyber", ""), "-");
    EXPECT_EQ(ProfileFile(other).readString("Global", "KategorieVyber", ""), "Jiná");
    EXPECT_FALSE(std::filesystem::exists(dir / "SkladoveKarty/3.dat"));  // a missing card is not created
    // No entry is selected after a removal.
    EXPECT_EQ(tab.ZboziKategorieIndex, -1);
}

// One move: the selected index, the direction, the file bytes expected after it, and the selection
// and button states after it.
struct MoveCase {
    const char* name;
    int selected;
    int step;  // -1 left, +1 right
    const char* file;
    int selectedAfter;
    bool leftAfter, rightAfter;
};

class MoveGoods : public CategoryTabTest, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(MoveGoods, WritesTheNewOrder) {
    WriteCategoryFile(dir.path(), "Mix", {"A", "B", "C"});
    select("Mix");
    tab.selectCategoryGoods(GetParam().selected);
    // The conditional expression only picks which of the two move calls runs.
    GetParam().step < 0 ? tab.moveGoodsEarlier() : tab.moveGoodsLater();
    EXPECT_EQ(ReadAll(category("Mix")), GetParam().file);
    EXPECT_EQ(tab.ZboziKategorieIndex, GetParam().selectedAfter);
    EXPECT_EQ(tab.ZmenaPoziceLeftEnabled, GetParam().leftAfter);
    EXPECT_EQ(tab.ZmenaPoziceRightEnabled, GetParam().rightAfter);
}

// Moving the middle entry "B" left writes B A C. The selection follows it to index 0, which turns
// the left button off. A move past either end writes the file unchanged.
INSTANTIATE_TEST_SUITE_P(
    Table, MoveGoods,
    ::testing::Values(MoveCase{"MiddleLeft", 1, -1, "B\r\nA\r\nC\r\n", 0, false, true},
                      MoveCase{"MiddleRight", 1, +1, "A\r\nC\r\nB\r\n", 2, true, false},
                      MoveCase{"FirstRight", 0, +1, "B\r\nA\r\nC\r\n", 1, true, true},
                      MoveCase{"FirstLeftDoesNothing", 0, -1, "A\r\nB\r\nC\r\n", 0, false, true},
                      MoveCase{"LastRightDoesNothing", 2, +1, "A\r\nB\r\nC\r\n", 2, true, false}),
    [](const auto& p) { return std::string(p.param.name); });

// The codes in the category, the selected index, and whether the left and right buttons should be
// enabled.
struct PositionCase {
    std::vector<std::string> codes;
    int selected;
    bool left, right;
};

class PositionButtons : public CategoryTabTest, public ::testing::WithParamInterface<PositionCase> {};

TEST_P(PositionButtons, Enabled) {
    WriteCategoryFile(dir.path(), "Mix", GetParam().codes);
    select("Mix");
    tab.selectCategoryGoods(GetParam().selected);
    EXPECT_EQ(tab.ZmenaPoziceLeftEnabled, GetParam().left);
    EXPECT_EQ(tab.ZmenaPoziceRightEnabled, GetParam().right);
}

// Left is enabled when the selection is above 0. Right is enabled when it is below the last index.
// With -1 both are off, and a single entry has neither.
INSTANTIATE_TEST_SUITE_P(Table, PositionButtons,
                         ::testing::Values(PositionCase{{"A", "B", "C"}, -1, false, false},
                                           PositionCase{{"A", "B", "C"}, 0, false, true},
                                           PositionCase{{"A", "B", "C"}, 1, true, true},
                                           PositionCase{{"A", "B", "C"}, 2, true, false},
                                           PositionCase{{"A"}, 0, false, false}));

// A category file that vanished shows as empty; adding goods then cannot copy another
// category's list into it.
TEST_F(CategoryTabTest, VanishedCategoryShowsEmpty) {
    WriteCategoryFile(dir.path(), "A", {"1", "2"});
    WriteCategoryFile(dir.path(), "B", {"3"});
    WriteCard(dir.path(), "9", {});
    tab.reload();
    const int a = indexOf(tab.Kategorie, "A");
    const int b = indexOf(tab.Kategorie, "B");
    // A is selected first so its codes are loaded. B's file is then deleted before B is selected.
    tab.selectCategory(a);
    std::filesystem::remove(category("B"));
    tab.selectCategory(b);
    // The missing file shows as an empty category rather than keeping A's codes.
    EXPECT_TRUE(tab.ZboziKategorieSoubory.empty());
    // Card 9 is the only card, so index 0 of the add list is code 9.
    tab.selectGoodsToAdd(0);
    Told(tab.addGoodsToCategory(), op);
    // The file is recreated holding only 9, not A's 1 and 2.
    EXPECT_EQ(ReadAll(category("B")), "9\r\n");
}

}  // namespace
}  // namespace vendaro
