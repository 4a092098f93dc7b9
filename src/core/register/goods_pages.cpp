/*
 * Turns plain lists into the models the sales screen draws for its touch menu. There is a window
 * of ten category names starting at KatOd, a window of fifty goods codes starting at ZboziOd, and
 * the three account buttons' colours. Each goods button is filled from the stock card its code
 * names. Each page's arrows are enabled from its offset and the list length. Positions that fall
 * outside the list stay at their defaults, invisible.
 */
#include "core/register/goods_pages.h"

#include "core/base/profile_file.h"
#include "core/config/settings.h"
#include "core/stock/file_names.h"
#include "core/stock/stock_card.h"

namespace vendaro::till {

namespace {

constexpr ButtonColours kSelected{kYellow, kBlack};
constexpr ButtonColours kUnselected{kBlue, kWhite};

}  // namespace

CategoryPage BuildCategoryPage(const std::vector<std::string>& Kategorie, int KatOd, int selectedButton) {
    CategoryPage page;
    const auto count = static_cast<long long>(Kategorie.size());
    // j counts buttons from 1, so entry KatOd + j − 1 is the name shown; with KatOd 10 and 23
    // names, buttons 1..10 show entries 10..19.
    for (int j = 1; j <= kCategoryButtons; ++j) {
        CategoryButton& b = page.buttons[static_cast<std::size_t>(j - 1)];
        const long long entry = static_cast<long long>(KatOd) + j - 1;
        if (entry >= 0 && entry < count) {
            b.visible = true;
            b.caption = Kategorie[static_cast<std::size_t>(entry)];
        }
        // The colour is set for hidden buttons too, so the selected position is yellow even when
        // no name fills it.
        b.colours = j == selectedButton ? kSelected : kUnselected;
    }
    page.KatLEFT = KatOd > 0;
    // Enabled while names remain past this page: with KatOd 10 and 23 names, 23 > 20 enables it;
    // with KatOd 20 it does not.
    page.KatRIGHT = count > static_cast<long long>(KatOd) + kCategoryButtons;
    return page;
}

GoodsPage BuildGoodsPage(const std::filesystem::path& dataDir,
                         const std::vector<std::string>& KategorieSoubory, int ZboziOd,
                         const Settings& settings) {
    GoodsPage page;
    const auto count = static_cast<long long>(KategorieSoubory.size());
    for (int k = 1; k <= kGoodsButtons; ++k) {
        const long long entry = static_cast<long long>(ZboziOd) + k - 1;
        if (entry < 0 || entry >= count) {
            // Codes past the list end leave their buttons invisible, so a short last page simply
            // ends.
            continue;
        }
        const std::string& code = KategorieSoubory[static_cast<std::size_t>(entry)];
        // A code that cannot name a file is shown like a missing card; its sale is refused.
        GoodsButtonCard card;
        if (IsPortableFileName(code)) {
            card = ReadCardForButton(ProfileFile(StockCardPath(dataDir, code)), k == 1);
        } else if (k == 1) {
            card.Barva = kBlue;
        }
        GoodsButton& b = page.buttons[static_cast<std::size_t>(k - 1)];
        b.visible = true;
        // The stored price text is joined to the currency as it stands, without reformatting.
        b.badge = card.Cena + settings.Mena;
        b.hint = code;
        b.caption = card.Jmeno;
        b.colours = {card.Barva, card.Pismo};
        b.Skladem = card.Skladem;
        b.lowStock = card.lowStock;
        if (settings.ZobrazitStavSkladu) {
            b.caption += " [" + formatNumber(card.Skladem) + "]";
        }
    }
    page.ZboziLEFT = ZboziOd > 0;
    page.ZboziRIGHT = count > static_cast<long long>(ZboziOd) + kGoodsButtons;
    return page;
}

std::array<ButtonColours, 3> AccountButtonColours(std::string_view vybranyucet) {
    std::array<ButtonColours, 3> colours{kUnselected, kUnselected, kUnselected};
    if (vybranyucet == "1" || vybranyucet == "2" || vybranyucet == "3") {
        // The account text '1'..'3' minus '1' gives index 0..2; anything else leaves all three
        // unselected.
        colours[static_cast<std::size_t>(vybranyucet[0] - '1')] = kSelected;
    }
    return colours;
}

}  // namespace vendaro::till
