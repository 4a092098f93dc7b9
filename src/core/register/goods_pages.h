#pragma once
// The touch menu of the sales screen as data: one page of ten category buttons and one page of
// fifty goods buttons, and the colours of the three account buttons. The screen draws these
// models; building them reads the category and card files.
#include <array>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/common_routines.h"

namespace vendaro {
struct Settings;
}

namespace vendaro::till {

inline constexpr int kCategoryButtons = 10;  // Kat1 .. Kat10
inline constexpr int kGoodsButtons = 50;     // Zbozi1 .. Zbozi50, five columns by ten rows

// 0x00BBGGRR
inline constexpr Color kYellow = 0x00FFFF;
inline constexpr Color kBlue = 0xFF0000;
inline constexpr Color kBlack = 0x000000;
inline constexpr Color kWhite = 0xFFFFFF;

struct ButtonColours {
    Color button = kBlue;
    Color text = kWhite;
    bool operator==(const ButtonColours&) const = default;
};

struct CategoryButton {
    bool visible = false;
    std::string caption;
    ButtonColours colours;  // yellow on black for the selected category, blue on white otherwise
};

struct CategoryPage {
    std::array<CategoryButton, kCategoryButtons> buttons;
    bool KatLEFT = false;   // enabled
    bool KatRIGHT = false;  // enabled
};

struct GoodsButton {
    bool visible = false;
    std::string caption;  // Jmeno, with " [stock]" when ZobrazitStavSkladu is on
    std::string badge;    // the stored Cena text followed by the currency text
    ButtonColours colours;
    std::string hint;       // the goods code, shown as a tooltip; the sale routine's argument
    double Skladem = 0;     // the stock level read for the caption
    bool lowStock = false;  // at or below the card's MinimalniStav: a red mark on the button
};

struct GoodsPage {
    std::array<GoodsButton, kGoodsButtons> buttons;
    bool ZboziLEFT = false;   // enabled
    bool ZboziRIGHT = false;  // enabled
};

// Category page: entries KatOd .. KatOd+9 of the names; selectedButton 1..10 is yellow, 0 none.
CategoryPage BuildCategoryPage(const std::vector<std::string>& Kategorie, int KatOd, int selectedButton);

// Goods page: entries ZboziOd .. ZboziOd+49 of the category's codes, each button filled from its
// card (a missing card shows the buttons' defaults: caption "?", price "0").
GoodsPage BuildGoodsPage(const std::filesystem::path& dataDir,
                         const std::vector<std::string>& KategorieSoubory, int ZboziOd,
                         const Settings& settings);

// showSelectedAccount's colours of the account buttons 1..3: the selected one yellow with black text, the
// others blue with white text; all blue when vybranyucet is none of "1", "2", "3".
std::array<ButtonColours, 3> AccountButtonColours(std::string_view vybranyucet);

}  // namespace vendaro::till
