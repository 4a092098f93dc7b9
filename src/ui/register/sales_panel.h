#pragma once
// The selling controls of the sales screen: the code and quantity fields with the touch keypad,
// the total, the category column, the goods grid, the receipt list with the account buttons, and
// the buttons that finish a sale or open the other screens. Every rule is the sales session's;
// a handler hands the session what the fields hold, shows what it gives back and redraws.
//
// The panels are placed by an outer layout; the buttons inside them follow the layout rule
// FormResize, which runs whenever a panel changes size and when the keypad is shown or hidden.
#include <array>
#include <functional>
#include <memory>

#include <QWidget>

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

namespace vendaro {
class CashRegister;
}
namespace vendaro::till {
class SalesSession;
struct CodeSale;
}  // namespace vendaro::till

namespace vendaro::ui {

class FieldHistory;
class GoodsButton;
class Keypad;
class MoneyEdit;
class Navigator;
class ReceiptList;
class ScanBurst;

// Buttons of a page in a grid that fills its area: at least `columns` columns, more when rows of
// kTouchTarget - 4 pixels would not hold them all; rows no taller than maxHeight.
struct ButtonGrid {
    int columns = 1;
    int rows = 1;
    int width = 0;
    int height = 0;
};
ButtonGrid LayOutButtonGrid(int count, QSize area, int gap, int columns, int maxHeight);

class SalesPanel : public QWidget {
    Q_OBJECT
  public:
    SalesPanel(CashRegister& cashRegister, Navigator& navigator, QWidget* parent = nullptr);
    ~SalesPanel() override;

    // ---- Handlers ----
    void Ucet1ButClick();
    void Ucet2ButClick();
    void Ucet3ButClick();
    // Enter in the code field.
    void EANKeyPress();
    void PridatDoUctuButClick();
    // A tap on goods button k (1..50).
    void ZboziClick(int k);
    // A tap on category button j (1..10).
    void KatClick(int j);
    void KatLEFTClick();
    void KatRIGHTClick();
    void ZboziLEFTClick();
    void ZboziRIGHTClick();
    void OdebratButListekClick();
    // Enter in the quantity field: on to the code field.
    void ProdejKusuKeyPress();
    // The code field's colour warns of characters a code may not hold.
    void EANChange();
    // ">": shows or hides the keypad and lays the screen out again.
    void TouchButClick();
    // "Přímé zadání": the direct sale dialog instead of the sales screen.
    void PrimeZadaniButClick();
    // "Hledat" (F9): the goods search over the sales screen.
    void HledatButClick();
    void VraceniButClick();
    // "Sleva": the discount dialog for the selected line (or the receipt), then the account again.
    void SlevaButClick();

    // The layout rule.
    void FormResize();

    // ---- Redrawing from the session ----
    // The account buttons, the receipt list and the total (after showSelectedAccount); then accountDrawn.
    void showAccount();
    // Called after every redraw of the account, which follows every operation.
    std::function<void()> accountDrawn;
    void showCategories();
    void showGoods();

    // The colour of a code field that holds a character a code may not hold.
    static QColor invalidCodeColour();
    // Height of the paging buttons, a finger's: the rows of buttons above share what is left.
    static constexpr int kPagingHeight = 44;
    // Below the paging buttons.
    static constexpr int kPagingMargin = 6;
    // The tallest goods and category buttons (a page of few goods keeps tiles of a sensible size).
    static constexpr int kMaxGoodsHeight = 96;
    static constexpr int kMaxCategoryHeight = 72;
    // The total's font, and the smallest it shrinks to for a long amount.
    static constexpr int kTotalPointSize = 34;
    static constexpr int kSmallestTotalPointSize = 8;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    // The sales screen wires its menu and its handlers to the panel's buttons.
    friend class SalesScreen;

    // ---- Components, objectNames as the members; tests find them by those ----
    QFrame* HorniPanel = nullptr;
    QComboBox* EAN = nullptr;  // code field with its history (section LastEAN)
    MoneyEdit* ProdejKusu = nullptr;
    QPushButton* PridatDoUctuBut = nullptr;
    QPushButton* TouchBut = nullptr;
    QFrame* CelkovaPanel = nullptr;
    QLabel* CelkovaCena = nullptr;
    QLabel* SlevaUctuText = nullptr;  // the receipt's discount under the total; hidden without one

    QFrame* KatPanel = nullptr;
    std::array<GoodsButton*, 10> Kat{};  // Kat1 .. Kat10
    QPushButton* KatLEFT = nullptr;
    QPushButton* KatRIGHT = nullptr;

    QFrame* ZboziPanel = nullptr;
    QLabel* ZboziNadpis = nullptr;         // the selected category above the grid
    std::array<GoodsButton*, 50> Zbozi{};  // Zbozi1 .. Zbozi50
    QPushButton* ZboziLEFT = nullptr;
    QPushButton* ZboziRIGHT = nullptr;
    QLabel* ZboziInfo = nullptr;       // the information label of the goods area: page of pages
    QPushButton* HledatBut = nullptr;  // goods search by name, on the paging row

    // "Vrácení zboží" of an issued receipt, beside "Hledat".
    QPushButton* VraceniBut = nullptr;

    QFrame* UctenkaPanel = nullptr;
    ReceiptList* UctenkaViditelna = nullptr;
    Keypad* codeKeypad = nullptr;
    QPushButton* Ucet1But = nullptr;
    QPushButton* Ucet2But = nullptr;
    QPushButton* Ucet3But = nullptr;
    QPushButton* OdebratButListek = nullptr;

    // Finishing a sale and the other screens. Those whose handlers are not part of the program
    // yet are disabled; the handler that takes one over enables it.
    QPushButton* ZaplacenoBut = nullptr;
    QPushButton* StornoBut = nullptr;
    QPushButton* VyprazdnitUcetBut = nullptr;
    QPushButton* SlevaBut = nullptr;     // the discount of the selected line or of the receipt
    QPushButton* UzavritUcet = nullptr;  // hidden
    QFrame* FunkcePanel = nullptr;
    QPushButton* PrimeZadaniBut = nullptr;
    QPushButton* SkladBut = nullptr;
    QPushButton* UzaverkaBut = nullptr;
    QPushButton* ReportBut = nullptr;
    QPushButton* TiskPosledniUctenkyBut = nullptr;
    QPushButton* MailLastReceiptBut = nullptr;
    QPushButton* KalkulackaBut = nullptr;
    QPushButton* NastaveniBut = nullptr;

    QWidget* buildTopPanel();
    QWidget* buildCategoryPanel();
    QWidget* buildGoodsPanel();
    QWidget* buildReceiptPanel();
    QWidget* buildFunctionPanel();
    // The visible goods and category buttons in the room of their panels.
    void layOutButtons();
    // The two fields as a sale by code left them; the code goes to the history when sold.
    void showCodeSale(const till::CodeSale& sale, const QString& code);

    // The total's font, shrunk until the whole amount fits its panel.
    void fitTotal();
    // A scanned code typed into the quantity field is sold as a code, never taken as a quantity.
    void sellScannedIntoQuantity(const QString& code, const QString& quantityBefore);

    CashRegister& register_;
    Navigator& navigator_;
    till::SalesSession& session_;
    std::unique_ptr<FieldHistory> eanHistory_;
    std::unique_ptr<ScanBurst> quantityScan_;
};

}  // namespace vendaro::ui
