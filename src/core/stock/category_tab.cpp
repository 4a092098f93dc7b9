/*
 * Holds the warehouse category tab's lists, selection indices and move-button flags, and carries
 * out its operations on the category files and stock cards in the data folder. reload fills the
 * category list and the all-cards lists and clears every selection. selectCategory and
 * loadSelectedCategory fill the goods lists of one category from its file. After each change to a
 * category's goods, writeSelected writes the whole file and loadSelectedCategory reads it back, so
 * the codes on screen match the file. selectCategoryGoods is where the goods selection and both
 * move flags are set.
 */
#include "core/stock/category_tab.h"

#include <algorithm>
#include <utility>

#include "core/base/operator_seam.h"
#include "core/base/profile_file.h"
#include "core/stock/category_file.h"
#include "core/stock/file_names.h"
#include "core/stock/stock_card.h"

namespace vendaro {

namespace {

// Negatives are rejected before the cast, because -1 would otherwise become a huge size_t and pass
// the size test.
bool InRange(int index, std::size_t size) {
    return index >= 0 && static_cast<std::size_t>(index) < size;
}

}  // namespace

CategoryTab::CategoryTab(std::filesystem::path dataDir, Operator& op)
    : dataDir_(std::move(dataDir)), op_(op) {}

std::string CategoryTab::selectedCategory() const {
    return InRange(KategorieIndex, Kategorie.size()) ? Kategorie[static_cast<std::size_t>(KategorieIndex)]
                                                     : std::string();
}

void CategoryTab::reload() {
    Kategorie = ListCategories(dataDir_);
    ZboziKategorie.clear();
    ZboziKategorieSoubory.clear();
    ZboziSoubory = ListStockCards(dataDir_);
    ZboziProPridani.clear();
    ZboziProPridani.reserve(ZboziSoubory.size());
    ZboziDochazi.clear();
    ZboziDochazi.reserve(ZboziSoubory.size());
    // The names and low-stock flags are filled in the same loop as ZboziSoubory, so index 3 of
    // each list describes the same card.
    for (const auto& code : ZboziSoubory) {
        const ProfileFile card(StockCardPath(dataDir_, code));
        ZboziProPridani.push_back(ReadCardForReports(card).Jmeno);
        ZboziDochazi.push_back(IsLowStock(card));
    }
    // Old positions may point at different entries once the lists are refilled, so every selection
    // is cleared and both move buttons are disabled.
    KategorieIndex = -1;
    ZboziKategorieIndex = -1;
    ZboziProPridaniIndex = -1;
    ZmenaPoziceLeftEnabled = false;
    ZmenaPoziceRightEnabled = false;
}

Outcome<std::string> CategoryTab::askNewName(const std::string& prompt) {
    // Cancelling returns the pre-filled text, which then becomes the name.
    std::string name = op_.prompt(prompt, prompt, "Jméno kategorie");
    if (Outcome<> usable = CheckCategoryName(name); !usable) {
        return usable.refusal();
    }
    // The existence check comes after the name check, so CategoryPath only ever receives a
    // portable name.
    if (FileExists(CategoryPath(dataDir_, name))) {
        return Refusal{"Zadaná kategorie již existuje!"};
    }
    return name;
}

Outcome<> CategoryTab::addCategory() {
    const Outcome<std::string> name = askNewName("Zadejte jméno nové kategorie");
    if (!name) {
        return name.refusal();
    }
    // The cleared goods list doubles as the empty contents of the new file.
    ZboziKategorieSoubory.clear();
    WriteCategory(CategoryPath(dataDir_, *name), ZboziKategorieSoubory);
    reload();
    return {};
}

Outcome<> CategoryTab::renameCategory() {
    const std::string old = selectedCategory();
    if (old.empty()) {
        return Refusal{"Není vybrána žádná kategorie."};
    }
    const Outcome<std::string> name = askNewName("Zadejte nové jméno kategorie");
    if (!name) {
        return name.refusal();
    }
    std::error_code ec;  // a failed move leaves the file as it was
    std::filesystem::rename(CategoryPath(dataDir_, old), CategoryPath(dataDir_, *name), ec);
    // reload reads the folder again, so the list shows whichever name the file now has, and
    // nothing stays selected.
    reload();
    return {};
}

Outcome<> CategoryTab::deleteCategory() {
    const std::string name = selectedCategory();
    if (name.empty()) {
        return Refusal{"Není vybrána žádná kategorie."};
    }
    // Declining is not a refusal: the result is done and nothing is changed.
    if (!op_.confirm("Opravdu chcete smazat vybranou Kategorii?")) {
        return {};
    }
    std::error_code ec;
    std::filesystem::remove(CategoryPath(dataDir_, name), ec);
    reload();
    return {};
}

void CategoryTab::selectCategory(int index) {
    // An index out of range selects nothing. loadSelectedCategory then returns early and leaves
    // the goods lists as they were.
    KategorieIndex = InRange(index, Kategorie.size()) ? index : -1;
    loadSelectedCategory();
}

void CategoryTab::loadSelectedCategory() {
    const std::string name = selectedCategory();
    if (name.empty()) {
        return;
    }
    ZboziKategorie.clear();
    ZboziKategorieSoubory.clear();
    const auto file = CategoryPath(dataDir_, name);
    // A vanished file shows an empty category: keeping the previous category's goods would let
    // the next change write them into this one.
    if (FileExists(file)) {
        ZboziKategorieSoubory = ReadCategory(file);
    }
    ZboziKategorie.reserve(ZboziKategorieSoubory.size());
    for (const auto& code : ZboziKategorieSoubory) {
        // A code that cannot be a file name gets an empty path instead of a path built from it,
        // and is shown as goods without a card.
        const auto card = IsPortableFileName(code) ? StockCardPath(dataDir_, code) : std::filesystem::path();
        if (card.empty() || !FileExists(card)) {
            ZboziKategorie.emplace_back("zboží bez skladové karty");
        } else {
            ZboziKategorie.push_back(ReadCardNameForCategoryList(ProfileFile(card)));
        }
    }
    // The positions may have shifted, so the goods selection is cleared and both move buttons are
    // disabled.
    selectCategoryGoods(-1);
}

void CategoryTab::writeSelected() {
    // Every caller in this file checks first that a category is selected, so CategoryPath receives
    // a real name.
    WriteCategory(CategoryPath(dataDir_, selectedCategory()), ZboziKategorieSoubory);
}

Outcome<> CategoryTab::addGoodsToCategory() {
    if (!InRange(ZboziProPridaniIndex, ZboziSoubory.size()) || selectedCategory().empty()) {
        return {};
    }
    const auto pos = static_cast<std::size_t>(ZboziProPridaniIndex);
    // code refers into ZboziSoubory, which loadSelectedCategory does not touch, so the reference
    // stays valid across the reload below.
    const std::string& code = ZboziSoubory[pos];
    // Read afresh: the card editor may have filed the card meanwhile.
    loadSelectedCategory();
    if (std::find(ZboziKategorieSoubory.begin(), ZboziKategorieSoubory.end(), code) !=
        ZboziKategorieSoubory.end()) {
        // The size is checked before indexing the names list; if it fails, the code is shown in
        // place of the name.
        const std::string name = pos < ZboziProPridani.size() ? ZboziProPridani[pos] : code;
        return Refusal{"Zboží „" + name + "“ už v kategorii „" + selectedCategory() + "“ je."};
    }
    ZboziKategorieSoubory.push_back(code);
    writeSelected();
    loadSelectedCategory();
    return {};
}

void CategoryTab::removeGoodsFromCategory() {
    const std::string category = selectedCategory();
    if (!InRange(ZboziKategorieIndex, ZboziKategorieSoubory.size()) || category.empty()) {
        return;
    }
    const auto pos = static_cast<std::size_t>(ZboziKategorieIndex);
    const std::string& code = ZboziKategorieSoubory[pos];
    if (IsPortableFileName(code)) {
        const auto path = StockCardPath(dataDir_, code);
        if (FileExists(path)) {
            ProfileFile card(path);
            // The card's preferred category is reset only when it is this category; a card that
            // prefers another category is left alone.
            if (ReadCardForReports(card).KategorieVyber == category) {
                card.writeString(kCardSection, "KategorieVyber", kNoCategory);
                card.save();
            }
        }
    }
    // Erasing by position removes only the selected entry, even when the same code appears twice,
    // unlike RemoveFromCategories.
    ZboziKategorieSoubory.erase(ZboziKategorieSoubory.begin() + static_cast<std::ptrdiff_t>(pos));
    writeSelected();
    loadSelectedCategory();
}

void CategoryTab::moveSelected(int step) {
    const int from = ZboziKategorieIndex;
    const int to = from + step;
    // Both ends must be in range. Moving the first entry earlier gives to = -1 and moving the last
    // entry later gives to = size, and both are ignored.
    if (selectedCategory().empty() || !InRange(from, ZboziKategorieSoubory.size()) ||
        !InRange(to, ZboziKategorieSoubory.size())) {
        return;
    }
    std::swap(ZboziKategorieSoubory[static_cast<std::size_t>(from)],
              ZboziKategorieSoubory[static_cast<std::size_t>(to)]);
    writeSelected();
    loadSelectedCategory();
    // The reload has just cleared the selection, so the moved entry is selected again at its new
    // place, which also sets the buttons. For example, entry 2 moved earlier ends up selected at
    // 1.
    selectCategoryGoods(to);
}

void CategoryTab::moveGoodsEarlier() {
    moveSelected(-1);
}

void CategoryTab::moveGoodsLater() {
    moveSelected(+1);
}

void CategoryTab::selectCategoryGoods(int index) {
    const auto size = ZboziKategorieSoubory.size();
    ZboziKategorieIndex = InRange(index, size) ? index : -1;
    // With 3 entries, index 0 enables only the right button, 2 only the left, 1 both, and -1
    // neither.
    ZmenaPoziceLeftEnabled = ZboziKategorieIndex > 0;
    ZmenaPoziceRightEnabled =
        ZboziKategorieIndex >= 0 && static_cast<std::size_t>(ZboziKategorieIndex) + 1 < size;
}

}  // namespace vendaro
