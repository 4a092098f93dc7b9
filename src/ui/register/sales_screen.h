#pragma once
// The sales screen: the cashier's main window. This file holds its frame: the menu, the printing
// sliders, the clock and the handlers that start, show and end it. The selling controls (accounts,
// goods and category buttons, code field, keypad) live in the body area, body().
#include <optional>

#include <QMainWindow>
#include <QPointer>

#include "core/app/register_changes.h"

#include "core/receipt/payment.h"
#include "core/staff/rights.h"
#include "ui/base/notice_line.h"

class QAction;
class QLabel;
class QMenu;
class QPushButton;
class QTimer;

namespace vendaro {
class CashRegister;
}

namespace vendaro::ui {

class Navigator;
enum class Screen;
class SalesPanel;
class ToggleSwitch;
class UnsentSalesWindow;

class SalesScreen : public QMainWindow, public NoticeLine, private RegisterChanges {
    Q_OBJECT
  public:
    // FormCreate.
    SalesScreen(CashRegister& cashRegister, Navigator& navigator);
    ~SalesScreen() override;

    // The screen's fields (selected account and category, page offsets, last receipt ...) are
    // the register's sales session.

    // The area the selling controls are laid out in.
    QWidget* body() const { return body_; }
    // The selling controls and their handlers.
    SalesPanel* panel() const { return panel_; }

    void showNotice(const QString& text) override;

    // Runs each time the screen becomes visible.
    void FormShow();
    // Open account 1 is selected and shown.
    void Ucet1ButClick();
    // The first category button of the page is selected.
    void clickFirstCategory();
    // Menu "Konec": the register ends through the KONEC state.
    void quit();
    // Menu "O aplikaci": the splash screen as the about window.
    void showAbout();
    // Menu "Nápověda": Manual.pdf of the data folder in the system's viewer; nothing when missing.
    void openManual();
    // The sliders write their key at once.
    void KopieUctenkyClick();
    void TiskUctenkyClick();
    // Finishing the selected account, reprinting and mailing the last receipt: core, then redraw.
    void ZaplacenoButClick();
    void StornoButClick();
    void VyprazdnitUcetButClick();
    void TiskPosledniUctenkyButClick();
    // "Otevřít zásuvku": a pulse to the cash drawer through the receipt printer.
    void OtevritZasuvkuButClick();
    void MailLastReceiptButClick();
    // The other screens are shown instead of this one (the calculator beside it). The warehouse,
    // closing and report screens are made on first use.
    void NastaveniButClick();
    void UzaverkaButClick();
    void ReportButClick();
    void SkladButClick();
    void KalkulackaButClick();
    // The payment window for the total (negative: how a storno's money goes back); nothing when
    // the cashier returned with "Zpět". A QR payment's code is on the customer display meanwhile.
    std::optional<Payment> askPayment(Money total);
    // The repair of the data folder again.
    void ZkusitZnovuButClick();
    // OpravaDat shown or hidden by the data folder's state.
    void showDataFolderState();
    // The counter of unsent EET sales (and their list, while it is open) from the queue.
    void showUnsentSales();
    void showShopQueue();
    void NeodeslaneButClick();
    // StartAutomaticUpdateCheck: the update check in the background, at the end of start-up.
    void StartAutomaticUpdateCheck();
    // Menu "Zkontrolovat aktualizace": the update check now.
    void StahniAktualizacniSkriptButClick();
    // Menu "Aktualizovat (UpDate)": the updater starts and the register ends.
    void runUpdater();
    // Once a second while shown: the blinking clock, and the focus back to the code field.
    void BudicekTimer();
    // The sliders as the live settings hold them.
    void showSliders();
    // The calculator's result goes into the quantity field; the next scan sells that many.
    void takeQuantity(const QString& quantity);

    // The login of another cashier (also after the idle time and at start).
    void PokladniButClick();
    // "Vklad" and "Výběr": cash put into or taken out of the drawer between closings.
    void VkladClick();
    void VyberClick();

  protected:
    void showEvent(QShowEvent* event) override;
    // Every touch and key counts as work at the till for the idle lock.
    bool eventFilter(QObject* watched, QEvent* event) override;
    // FormClose: the window's close button ends the register as "Konec" does.
    void closeEvent(QCloseEvent* event) override;

  private:
    // The code field and the quantity field of the body; null while the body has none.
    QWidget* EAN = nullptr;
    QWidget* ProdejKusu = nullptr;
    // Shown while the data folder holds an operation that could not be finished: what failed and
    // what to do, and the button that tries again. Every operation that writes is refused then.
    QWidget* OpravaDat = nullptr;
    QLabel* OpravaDatText = nullptr;
    QPushButton* ZkusitZnovuBut = nullptr;
    QPushButton* OtevritZasuvkuBut = nullptr;  // in the status strip, for an ESC/POS drawer
    // A refusal of the code field (a code without a card ...), shown in the status strip until
    // the code field changes; it never takes the keyboard a scanner types into.
    QLabel* Hlaseni = nullptr;
    // "Neodeslané tržby: N" while EET sales wait for their confirmation; a tap lists them.
    QPushButton* NeodeslaneBut = nullptr;
    // Beside it, in red, while EET cannot use the taxpayer's certificate ("Platnost certifikátu
    // skončila 30.09.2019").
    QLabel* PlatnostCertifikatu = nullptr;
    // "Neodesláno do obchodu: N" while operations wait for the shop database.
    QLabel* NeodeslanoObchod = nullptr;
    ToggleSwitch* KopieUctenky = nullptr;
    ToggleSwitch* TiskUctenky = nullptr;
    QLabel* hodinky = nullptr;
    QTimer* Budicek = nullptr;
    // "Pokladní: <name>" while cashiers are set; a tap hands the till to another cashier.
    QPushButton* PokladniBut = nullptr;
    // Main menu "Program" and "Nápověda"; objectNames as the items' names.
    QMenu* programMenu = nullptr;
    QMenu* helpMenu = nullptr;
    QAction* settingsAction = nullptr;
    QAction* closingAction = nullptr;
    QAction* reportAction = nullptr;
    QAction* payAction = nullptr;
    QAction* stornoAction = nullptr;
    QAction* emptyAccountAction = nullptr;
    QAction* openDrawerAction = nullptr;
    QAction* warehouseAction = nullptr;
    QAction* quickChoicesAction = nullptr;
    QAction* directSaleAction = nullptr;
    QAction* calculatorAction = nullptr;
    QAction* customerDisplayAction = nullptr;
    QAction* backupAction = nullptr;
    QAction* restoreAction = nullptr;
    QAction* cashInAction = nullptr;
    QAction* cashOutAction = nullptr;
    QAction* quitAction = nullptr;
    QAction* manualAction = nullptr;
    QAction* checkUpdateAction = nullptr;
    QAction* runUpdaterAction = nullptr;
    QAction* aboutAction = nullptr;

    // RegisterChanges: the account, the goods pages and the sliders are redrawn from the register.
    void accountChanged() override;
    void goodsChanged() override;
    void eetQueueChanged() override;
    void eetProgress(const RegisterEetStep& step) override;
    void shopQueueChanged() override;
    void loaded(const Settings& settings) override;

    void buildMenu();
    QWidget* buildStatusStrip();
    QWidget* buildRepairBar(QWidget* parent);
    void wireFinishing();
    // The login while cashiers are set and nobody is logged in; the cashier button follows.
    void requireLogin();
    void showCashier();
    // Whether the cashier at the till may do it now (see AuthorizeAction): the approver's name,
    // empty without a need of one, nothing when refused.
    std::optional<std::string> authorize(Right right);
    void cashMovement(bool in);
    // Another screen instead of this one.
    void showInstead(Screen screen);

    CashRegister& register_;
    Navigator& navigator_;
    QWidget* body_ = nullptr;
    SalesPanel* panel_ = nullptr;
    std::optional<ChangeSubscription> subscription_;
    QPointer<UnsentSalesWindow> unsentWindow_;
    qint64 lastActivity_ = 0;  // msecs since epoch of the last touch or key
    bool loggingIn_ = false;
};

}  // namespace vendaro::ui
