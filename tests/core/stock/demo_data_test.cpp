// The demo shop in data/demo must open cleanly: every category lists existing cards, every card
// holds all ten keys with readable values, and EAN-13 codes carry a valid check digit.
#include <gtest/gtest.h>

#include "core/base/common_routines.h"
#include "core/base/decimal_text.h"
#include "core/base/profile_file.h"
#include "core/stock/category_file.h"
#include "core/stock/file_names.h"
#include "core/stock/stock_card.h"

namespace vendaro {
namespace {

// The demo folder is read in place under VENDARO_SOURCE_DIR, so these tests check the files in the
// source tree.
const std::filesystem::path kDemo = std::filesystem::path(VENDARO_SOURCE_DIR) / "data/demo";

// Multiplies the first twelve digits by 1,3,1,3,… and checks that the last digit completes a
// multiple of 10. For 4006381333931 the weighted sum is 89, so the check digit must be 1, and it
// is.
bool ValidEan13(const std::string& code) {
    if (code.size() != 13 || code.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    int sum = 0;
    for (int i = 0; i < 12; ++i) {
        sum += (code[static_cast<std::size_t>(i)] - '0') * (i % 2 == 0 ? 1 : 3);
    }
    // The outer % 10 turns a sum that is already a multiple of 10 into check digit 0, not 10.
    return (10 - sum % 10) % 10 == code[12] - '0';
}

TEST(DemoData, CardsAreComplete) {
    const auto codes = ListStockCards(kDemo);
    // A floor of 20 cards, so an empty or wrong folder fails here rather than passing vacuously.
    ASSERT_GE(codes.size(), 20u);
    for (const auto& code : codes) {
        SCOPED_TRACE(code);
        // Codes of up to five characters pass unchecked. Any longer code must be a valid EAN-13.
        EXPECT_TRUE(code.size() <= 5 || ValidEan13(code));
        const ProfileFile card(StockCardPath(kDemo, code));
        for (const char* key : {"Jmeno", "Cena", "DefaultKusu", "SazbaDPH", "Pismo", "Barva", "Skladem",
                                "Jednotka", "PozadovatMnozstvi", "KategorieVyber"}) {
            EXPECT_TRUE(card.value("Global", key)) << key;
        }
        for (const char* key : {"Cena", "DefaultKusu", "Skladem"}) {
            EXPECT_TRUE(ParseCzechDecimal(card.readString("Global", key, ""))) << key;
        }
        EXPECT_NO_THROW(HexToColor(card.readString("Global", "Barva", "")));
        EXPECT_NO_THROW(HexToColor(card.readString("Global", "Pismo", "")));
        const std::string category = ReadCardForReports(card).KategorieVyber;
        // "-" means no preferred category. Any other value must be a category that lists this
        // card.
        if (category != "-") {
            const auto listed = ReadCategory(CategoryPath(kDemo, category));
            EXPECT_NE(std::find(listed.begin(), listed.end(), code), listed.end()) << category;
        }
    }
}

TEST(DemoData, CategoriesListExistingCards) {
    const auto categories = ListCategories(kDemo);
    // The demo holds exactly five categories, and none of them may be empty.
    EXPECT_EQ(categories.size(), 5u);
    for (const auto& name : categories) {
        const auto codes = ReadCategory(CategoryPath(kDemo, name));
        EXPECT_FALSE(codes.empty()) << name;
        for (const auto& code : codes) {
            EXPECT_TRUE(FileExists(StockCardPath(kDemo, code))) << name << ": " << code;
        }
    }
}

}  // namespace
}  // namespace vendaro
