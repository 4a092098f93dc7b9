#pragma once
// The category tab of the warehouse screen as data: its lists, selections and the enabled state
// of the two move buttons, and every operation of the tab. The screen shows the lists and calls
// the operations; it keeps no state of its own.
#include <filesystem>
#include <string>
#include <vector>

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

    // FormShow: refills every list; nothing stays selected.
    void FormShow();

    void PridatKategoriiButClick();
    void PrejmenovatKategoriiButClick();
    void SmazatKategoriiButClick();
    // Selects a category (-1: none) and loads its goods.
    void KategorieClick(int index);
    void NactiKategorii();
    void PridatZboziDoKatButClick();
    void SmazatZboziZKatButClick();
    void ZmenaPoziceLeftClick();
    void ZmenaPoziceRightClick();
    // Selects a goods entry of the category (-1: none) and sets the move buttons.
    void ZboziKategorieClick(int index);
    // Selects an entry of the all-cards list (-1: none).
    void ZboziProPridaniClick(int index) { ZboziProPridaniIndex = index; }

    // The selected category's name, or empty.
    std::string selectedCategory() const;

  private:
    bool askNewName(const std::string& prompt, std::string& name);
    void writeSelected();
    void moveSelected(int step);

    std::filesystem::path dataDir_;
    Operator& op_;
};

}  // namespace vendaro
