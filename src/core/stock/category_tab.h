#pragma once
// The category tab of the warehouse screen as data: its lists, selections and the enabled state
// of the two move buttons, and every operation of the tab, named by what it does. The screen
// shows the lists and its handlers call the operations; it keeps no state of its own.
#include <filesystem>
#include <string>
#include <vector>

#include "core/base/outcome.h"

namespace vendaro {

class Operator;

class CategoryTab {
  public:
    CategoryTab(std::filesystem::path dataDir, Operator& op);

    // Category names, file system order; selection -1 when none.
    std::vector<std::string> Kategorie;
    int KategorieIndex = -1;
    // Names and codes of the selected category's goods, same positions.
    std::vector<std::string> ZboziKategorie;
    std::vector<std::string> ZboziKategorieSoubory;
    int ZboziKategorieIndex = -1;
    // Names and codes of all stock cards (the card tab's list Zbozi shows the same names).
    std::vector<std::string> ZboziProPridani;
    std::vector<std::string> ZboziSoubory;
    // Whether each of those cards is at or below its minimum stock (IsLowStock), same positions.
    std::vector<bool> ZboziDochazi;
    int ZboziProPridaniIndex = -1;
    bool ZmenaPoziceLeftEnabled = false;
    bool ZmenaPoziceRightEnabled = false;

    // Refills every list (each time the warehouse shows); nothing stays selected.
    void reload();

    // A new, empty category under the name the operator types; refused for a name that cannot be
    // a category or that exists.
    Outcome<> addCategory();
    // The selected category under the name the operator types; refused as a new name is, or when
    // no category is selected.
    Outcome<> renameCategory();
    // The selected category's file, once the operator confirms; refused when none is selected.
    Outcome<> deleteCategory();
    // Selects a category (-1: none) and loads its goods.
    void selectCategory(int index);
    // The selected category's goods from its file again.
    void loadSelectedCategory();
    // The selected entry of the all-cards list goes to the end of the selected category; refused
    // when the category lists it already (a second button of the same goods is a trap).
    Outcome<> addGoodsToCategory();
    // The selected goods entry leaves the category (and the card's preferred category when that
    // was this one).
    void removeGoodsFromCategory();
    // The selected goods entry one place towards the start or the end; it stays selected.
    void moveGoodsEarlier();
    void moveGoodsLater();
    // Selects a goods entry of the category (-1: none) and sets the move buttons.
    void selectCategoryGoods(int index);
    // Selects an entry of the all-cards list (-1: none).
    void selectGoodsToAdd(int index) { ZboziProPridaniIndex = index; }

    // The selected category's name, or empty.
    std::string selectedCategory() const;

  private:
    Outcome<std::string> askNewName(const std::string& prompt);
    void writeSelected();
    void moveSelected(int step);

    std::filesystem::path dataDir_;
    Operator& op_;
};

}  // namespace vendaro
