#include "core/stock/czech_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "core/stock/category_file.h"
#include "stock_test_files.h"
#include "support/test_support.h"

namespace vendaro {
namespace {

using testing::TempDir;
using testing::WriteCategoryFile;

// The order a Czech dictionary gives.
const std::vector<std::string> kCzechOrder = {
    "Alkohol", "árie",     "Bonbony", "Cukr",    "cukrovinky", "Čaj",      "čokoláda", "Drogerie",
    "Hračky",  "chlazené", "Chléb",   "Ibalgin", "Ovoce",      "Pečivo",   "Růže",     "Řezané květiny",
    "Sýry",    "Šperky",   "šťávy",   "Tabák",   "Ústa",       "Zelenina", "Žvýkačky",
};

TEST(CzechOrder, SortsAsACzechDictionaryWhateverTheInputOrder) {
    std::mt19937 random(20240517);
    for (int round = 0; round < 5; ++round) {
        std::vector<std::string> names = kCzechOrder;
        std::shuffle(names.begin(), names.end(), random);
        SortCzech(names);
        EXPECT_EQ(names, kCzechOrder);
    }
}

TEST(CzechOrder, PairsThatByteOrderGetsWrong) {
    struct Case {
        const char* before;
        const char* after;
    };
    const Case cases[] = {
        {"Cukr", "Čaj"},      // Č is a letter of its own after C, not after Z
        {"Čaj", "Dort"},      //
        {"Sýry", "Šperky"},   // Š after S
        {"Šperky", "Tabák"},  // and before T
        {"hračky", "Chléb"},  // ch after h, case ignored
        {"ovoce", "Pečivo"},  // lower case before upper case by letter only
        {"Zelenina", "žvýkačky"},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(CzechLess(c.before, c.after)) << c.before << " < " << c.after;
        EXPECT_FALSE(CzechLess(c.after, c.before)) << c.after << " < " << c.before;
    }
    // Names equal but for case get one fixed order.
    EXPECT_NE(CzechLess("čaj", "Čaj"), CzechLess("Čaj", "čaj"));
    EXPECT_FALSE(CzechLess("Čaj", "Čaj"));
}

TEST(CzechOrder, CategoryChoicesStartWithNoCategory) {
    TempDir dir;
    for (const char* name : {"Tabák", "Šperky", "Čaj", "Cukr", "Sýry"}) {
        WriteCategoryFile(dir.path(), name, {});
    }
    EXPECT_EQ(CzechCategoryChoiceList(dir.path()),
              (std::vector<std::string>{"-", "Cukr", "Čaj", "Sýry", "Šperky", "Tabák"}));
}

// The card editor's choice list, whatever order the folder lists its files in.
TEST(CzechOrder, EditorChoiceListFollowsTheDictionary) {
    TempDir dir;
    std::vector<std::string> names = kCzechOrder;
    std::shuffle(names.begin(), names.end(), std::mt19937(7));
    for (const std::string& name : names) {
        WriteCategoryFile(dir.path(), name, {});
    }
    std::vector<std::string> expected = {"-"};
    expected.insert(expected.end(), kCzechOrder.begin(), kCzechOrder.end());
    EXPECT_EQ(CategoryChoiceList(dir.path()), expected);
    EXPECT_EQ(CzechCategoryChoiceList(dir.path()), expected);
}

}  // namespace
}  // namespace vendaro
