#include "core/stock/goods_index.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "stock_test_files.h"
#include "support/test_support.h"

namespace vendaro {
namespace {

using testing::TempDir;
using testing::WriteCard;

std::vector<std::string> Codes(const std::vector<GoodsMatch>& matches) {
    std::vector<std::string> codes;
    for (const GoodsMatch& m : matches) codes.push_back(m.code);
    return codes;
}

TEST(FoldForSearch, DropsDiacriticsAndCaseOfLatinLetters) {
    const std::pair<const char*, const char*> cases[] = {
        {"Rohlík tukový", "rohlik tukovy"},
        {"PŘÍLIŠ ŽLUŤOUČKÝ KŮŇ ÚPĚL ĎÁBELSKÉ ÓDY", "prilis zlutoucky kun upel dabelske ody"},
        {"Straße Æble Øl ñ", "strase able ol n"},
        {"Łódź Ŕ ĳ", "lodz r j"},
        {"12 × 3 ÷ 4", "12 × 3 ÷ 4"},                  // signs stay
        {"Хлеб", "Хлеб"},                              // other scripts as they are
        {"bad \xFF byte \xC4", "bad \xFF byte \xC4"},  // not UTF-8: kept byte for byte
        {"", ""},
    };
    for (const auto& [text, folded] : cases) {
        EXPECT_EQ(FoldForSearch(text), folded) << text;
    }
}

class GoodsIndexTest : public ::testing::Test {
  protected:
    GoodsIndexTest() {
        WriteCard(dir_.path(), "8594001", {{"Jmeno", "Rohlík tukový"}, {"Cena", "3,5"}});
        WriteCard(dir_.path(), "8594002", {{"Jmeno", "Chléb kmínový"}, {"Cena", "32"}});
        WriteCard(dir_.path(), "8594003", {{"Jmeno", "Mléko 1,5 %"}});
        WriteCard(dir_.path(), "123", {{"Jmeno", "Dětské rohlíčky"}});
        WriteCard(dir_.path(), "124", {{"Cena", "7"}});  // no name: the sale's default
        index_.refresh();
    }
    TempDir dir_;
    GoodsIndex index_{dir_.path()};
};

TEST_F(GoodsIndexTest, MatchesWordBeginningsOfNamesAndCodePrefixes) {
    const std::pair<const char*, std::vector<std::string>> cases[] = {
        {"rohl", {"8594001", "123"}},                 // "rohlík" first: the name begins with it
        {"ROHLÍK", {"8594001"}},                      // case and diacritics ignored in the query too
        {"tuk", {"8594001"}},                         // a later word of the name
        {"ohl", {}},                                  // inside a word: no
        {"tuk rohl", {"8594001"}},                    // every word, in any order
        {"rohl chleb", {}},                           // one word missing: no
        {"  chleb  ", {"8594002"}},                   // blanks around the query
        {"mleko 1,5", {"8594003"}},                   // digits and the comma split words alike
        {"8594", {"8594002", "8594003", "8594001"}},  // code prefix, in name order
        {"12", {"124", "123"}},                       // "beze jména" before "Dětské"
        {"594", {}},                                  // a code matches from its start only
        {"beze", {"124"}},                            // a card without Jmeno is found by its default name
        {"", {}},
        {"   ", {}},
    };
    for (const auto& [query, codes] : cases) {
        EXPECT_EQ(Codes(index_.find(query, 100)), codes) << "query \"" << query << "\"";
        EXPECT_EQ(index_.count(query), codes.size()) << "query \"" << query << "\"";
    }
}

TEST_F(GoodsIndexTest, KeysTypedAndTakenBackGiveTheAnswerOfTheWholeQuery) {
    // Each query as a cashier types and corrects it: a key added, a key taken back, another word.
    const std::pair<const char*, std::vector<std::string>> keys[] = {
        {"r", {"8594001", "123"}}, {"ro", {"8594001", "123"}},
        {"rohlik", {"8594001"}},   {"rohli", {"8594001", "123"}},
        {"rohli d", {"123"}},      {"rohli", {"8594001", "123"}},
        {"m", {"8594003"}},        {"", {}},
        {"c", {"8594002"}},
    };
    for (const auto& [query, codes] : keys) {
        EXPECT_EQ(Codes(index_.find(query, 100)), codes) << "query \"" << query << "\"";
    }
}

TEST_F(GoodsIndexTest, GivesNameAndStoredPriceAndStopsAtTheLimit) {
    const auto all = index_.find("8594", 100);
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].name, "Chléb kmínový");
    EXPECT_EQ(all[0].price, "32");
    EXPECT_EQ(all[1].price, "0");  // no Cena: "0" as a goods button shows it
    EXPECT_EQ(Codes(index_.find("8594", 2)), (std::vector<std::string>{"8594002", "8594003"}));
    EXPECT_EQ(index_.count("8594"), 3u);
}

TEST_F(GoodsIndexTest, RefreshFollowsCardsWrittenAddedAndDeleted) {
    // A renamed card (its file replaced), a new card and a deleted one.
    WriteCard(dir_.path(), "8594002", {{"Jmeno", "Veka sýrová s delším jménem"}});
    WriteCard(dir_.path(), "9000", {{"Jmeno", "Rohlík sýrový"}});
    std::filesystem::remove(dir_.path() / "SkladoveKarty" / "123.dat");
    EXPECT_TRUE(index_.find("veka", 10).empty());  // nothing changes until the refresh
    index_.refresh();
    EXPECT_EQ(Codes(index_.find("veka", 10)), std::vector<std::string>{"8594002"});
    EXPECT_TRUE(index_.find("chleb", 10).empty());
    EXPECT_EQ(Codes(index_.find("rohl", 10)),
              (std::vector<std::string>{"9000", "8594001"}));  // sýrový, tukový
    EXPECT_EQ(index_.size(), 5u);
}

TEST(GoodsIndex, EmptyOrMissingCardFolderFindsNothing) {
    TempDir dir;
    GoodsIndex index(dir.path());
    index.refresh();
    EXPECT_EQ(index.size(), 0u);
    EXPECT_TRUE(index.find("a", 10).empty());
}

}  // namespace
}  // namespace vendaro
