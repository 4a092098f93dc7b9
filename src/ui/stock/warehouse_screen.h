#pragma once
// The warehouse screen: stock cards (tab "Skladové Karty") and categories (tab "Nastavení
// Kategorií"), plus stock cards to and from CSV. Made on first use and kept; it replaces the sales
// screen while it is open. The lists and every card and category operation are core's
// (CategoryTab, LoadCard, SaveCard); the screen shows them and redraws.
#include <memory>
#include <vector>

#include <QColor>
#include <QPushButton>
#include <QStringList>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QTabWidget;

namespace vendaro {
class CashRegister;
class CategoryTab;
struct CardEditorFields;
}  // namespace vendaro

namespace vendaro::ui {

class FieldHistory;
class GoodsButton;
class Navigator;
class MoneyEdit;
class TouchComboBox;

// A colour panel of the card editor: a square of its colour; a tap opens the colour dialog.
class ColourPanel : public QPushButton {
  public:
    explicit ColourPanel(QWidget* parent = nullptr);
    void setColour(const QColor& colour);
    QColor colour() const { return colour_; }

  private:
    QColor colour_;
};

class WarehouseScreen : public QWidget {
    Q_OBJECT
  public:
    // FormCreate: the tab "Nastavení Kategorií" is active.
    WarehouseScreen(CashRegister& cashRegister, Navigator& navigator, QWidget* parent = nullptr);
    ~WarehouseScreen() override;

    // The rate list takes these entries (the direct sale dialog's), the first one selected.
    void setRates(const QStringList& rates);

    QTabWidget* Zalozky = nullptr;

    // Tab "Skladové Karty".
    QComboBox* EAN = nullptr;
    QPushButton* PridatNovyEAN = nullptr;
    QPushButton* SmazatEAN = nullptr;
    QListWidget* Zbozi = nullptr;
    QLineEdit* HledatKartu = nullptr;  // narrows Zbozi to the cards whose code or name holds the text
    QLineEdit* Jmeno = nullptr;
    MoneyEdit* CenaPolozky = nullptr;
    QLabel* Mena = nullptr;
    QComboBox* DPHSazbaPolozky = nullptr;
    MoneyEdit* DefaultKusu = nullptr;
    MoneyEdit* Skladem = nullptr;
    MoneyEdit* MinimalniStav = nullptr;  // empty: no minimum
    QLabel* SklademJednotka = nullptr;
    QComboBox* JednotkaProdej = nullptr;  // not shown
    ColourPanel* BarvaTlacitka = nullptr;
    ColourPanel* BarvaTextu = nullptr;
    GoodsButton* NahledBut = nullptr;
    QCheckBox* PozadovatMnozstvi = nullptr;
    QComboBox* KategorieVyber = nullptr;
    QListWidget* KatPomocny = nullptr;
    QPushButton* ZaplacenoBut = nullptr;
    QPushButton* ImportBut = nullptr;
    QPushButton* ExportBut = nullptr;
    QPushButton* ZavritBut = nullptr;

    // Tab "Nastavení Kategorií".
    QListWidget* Kategorie = nullptr;
    QPushButton* PrejmenovatKategoriiBut = nullptr;
    QPushButton* PridatKategoriiBut = nullptr;
    QPushButton* SmazatKategoriiBut = nullptr;
    QListWidget* ZboziKategorie = nullptr;
    QPushButton* UpravitBut = nullptr;
    QPushButton* SmazatZboziZKatBut = nullptr;
    QPushButton* ZmenaPoziceLeft = nullptr;
    QPushButton* ZmenaPoziceRight = nullptr;
    QListWidget* ZboziProPridani = nullptr;
    QPushButton* PridatZboziDoKatBut = nullptr;

    // The refresh of every list; the card editor keeps its fields.
    void FormShow();
    void LoadCard(const QString& code);
    void SaveCard(const QString& code);

    void EANKeyPress();
    void EANSelect(int index);
    void EANChange(const QString& text);
    void ZboziClick();
    void ZboziProPridaniDblClick();
    void ZboziKategorieDblClick();
    void PridatNovyEANClick();
    void SmazatEANClick();
    void ZaplacenoButClick();
    void JmenoChange(const QString& text);
    void CenaPolozkyChange(const QString& text);
    void BarvaTlacitkaClick();
    void BarvaTextuClick();
    void KategorieVyberChange(const QString& text);

    void PridatKategoriiButClick();
    void PrejmenovatKategoriiButClick();
    void SmazatKategoriiButClick();
    void KategorieClick();
    void PridatZboziDoKatButClick();
    void SmazatZboziZKatButClick();
    void ZmenaPoziceLeftClick();
    void ZmenaPoziceRightClick();
    void ZboziKategorieClick();

    // Stock cards from a CSV file: what it would do first, written only when confirmed.
    void ImportButClick();
    // The same for a file already chosen.
    void importCards(const QString& file);
    // Every card into a CSV file.
    void ExportButClick();

  protected:
    // A tap into the code field selects the whole code: the next scan replaces it.
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    // FormClose: the sales screen comes back, its show handler rebuilding the goods page.
    void closeEvent(QCloseEvent* event) override;

  private:
    QWidget* buildCardTab();
    QWidget* buildCategoryTab();
    // The category tab's lists and the card list from core, selections included.
    void showCategoryTab();
    void fillChoiceList();
    void fillCardList();
    // Puts the code into the code field (and its history) and loads the card.
    void loadCode(const QString& code);
    // Enter and a pick from the history may both ask for one code in one event: it loads once.
    void requestLoad(const QString& code);
    // The editor's fields as core takes them, and back.
    void showCard(const CardEditorFields& fields);
    // No card in the editor: an empty code and a blank form.
    void clearCard();
    // The widgets' selections into the category tab's model.
    void takeSelections();
    void showPreviewColours();
    // After a delivery or a count: the lists and the card in the editor read again.
    void reloadAfterStockChange();

    CashRegister& register_;
    Navigator& navigator_;
    std::unique_ptr<CategoryTab> tab_;
    std::unique_ptr<FieldHistory> eanHistory_;
    bool showingLists_ = false;  // the lists are being refilled: their selection signals are ignored
    bool loadPending_ = false;
    QString pendingCode_;
};

}  // namespace vendaro::ui
