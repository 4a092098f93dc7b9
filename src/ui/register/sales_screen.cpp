/*
 * The sales screen's main window. It stacks a repair bar, the SalesPanel and a status strip, and
 * puts a menu bar over them. Register change notifications arrive through the subscription and are
 * handed to the panel's redraw methods. The finishing buttons and menu items each run one handler
 * here, which works through register_.finishing() and asks authorize() first where an action needs
 * a right. An application-wide event filter records the last input, and the one-second Budicek
 * timer uses it to log an idle cashier out; the same tick refreshes the queues and blinks the
 * clock. Showing the window runs FormShow, which ends by asking for a login.
 */
#include "ui/register/sales_screen.h"

#include <algorithm>
#include <filesystem>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QShortcut>
#include <QShowEvent>
#include <QTime>
#include <QTimer>
#include <QVBoxLayout>

#include "core/app/cash_register.h"
#include "core/config/config_file.h"
#include "core/config/receipt_numbers.h"
#include "core/display/payment_qr.h"
#include "core/receipt/receipt_output.h"
#include "core/receipt/receipt_printing.h"
#include "core/register/cash_movement.h"
#include "ui/base/navigator.h"
#include "ui/base/toggle_switch.h"
#include "ui/base/touch_style.h"
#include "ui/register/cashier_pin_dialog.h"
#include "ui/register/money_edit.h"
#include "ui/register/payment_window.h"
#include "ui/register/sales_panel.h"
#include "ui/register/screen_keyboard.h"
#include "ui/register/unsent_sales_window.h"

namespace vendaro::ui {

namespace {

// Creates the action and stores it in the caller's member through the reference, so wireFinishing
// and the connects in buildMenu can later reach it by that member. The Latin-1 name becomes the
// objectName that tests find. The default empty sequence gives no shortcut.
QAction* AddItem(QMenu* menu, QAction*& field, const char* name, const QString& text,
                 const QKeySequence& shortcut = {}) {
    field = menu->addAction(text);
    field->setObjectName(QString::fromLatin1(name));
    field->setShortcut(shortcut);
    return field;
}

// The separator is named as well, so every entry of the menu carries an objectName.
void AddSeparator(QMenu* menu, const char* name) {
    menu->addSeparator()->setObjectName(QString::fromLatin1(name));
}

// A caption in the strip's text style, parented to the strip so the strip owns it.
QLabel* StripLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setStyleSheet(QStringLiteral("color: #ECEFF1; font-size: 15pt;"));
    return label;
}

}  // namespace

// Order matters here: the status strip must exist before the editTextChanged connection, which
// uses Hlaseni. The menu must exist before wireFinishing, which connects its actions. The
// subscription comes last, so a first notification finds every widget built.
SalesScreen::SalesScreen(CashRegister& cashRegister, Navigator& navigator)
    : QMainWindow(nullptr), register_(cashRegister), navigator_(navigator) {
    // The trace lines written in FormShow use this same name.
    setObjectName(QStringLiteral("Form2"));
    // The keypad and the code field's scanner.
    ScreenKeyboard::keepOwnKeyboard(*this);
    setWindowTitle(QStringLiteral("Talvora - Vendaro - EET"));
    // The fixed size is only the normal-state geometry; the window itself opens maximised.
    resize(1024, 768);
    setWindowState(Qt::WindowMaximized);

    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("SalesFrame"));
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Above the body; it stays hidden until showDataFolderState finds a problem.
    column->addWidget(buildRepairBar(central));
    body_ = new QWidget(central);
    body_->setObjectName(QStringLiteral("SalesBody"));
    body_->setAutoFillBackground(true);
    body_->setStyleSheet(QStringLiteral("#SalesBody { background: #ECEFF1; }"));
    // Stretch 1 gives the body all the height that the repair bar and the status strip leave.
    column->addWidget(body_, 1);
    auto* bodyLayout = new QVBoxLayout(body_);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    panel_ = new SalesPanel(register_, navigator_, body_);
    bodyLayout->addWidget(panel_);
    // Cached pointers to the panel's two fields; takeQuantity and BudicekTimer null-check them
    // before use.
    EAN = panel_->EAN;
    ProdejKusu = panel_->ProdejKusu;
    column->addWidget(buildStatusStrip());
    setCentralWidget(central);

    buildMenu();
    wireFinishing();
    // Every redraw of the account also refreshes the repair bar and the unsent-sales counters.
    panel_->accountDrawn = [this] { showDataFolderState(); };
    // The notice stays while the refused code does: the next code typed or scanned ends it.
    connect(panel_->EAN, &QComboBox::editTextChanged, this, [this] {
        Hlaseni->hide();
        Hlaseni->clear();
    });

    // A one-second tick that runs the idle lock, the queue refresh, the focus return and the
    // clock. It is started in FormShow, not here.
    Budicek = new QTimer(this);
    Budicek->setObjectName(QStringLiteral("Budicek"));
    Budicek->setInterval(1000);
    connect(Budicek, &QTimer::timeout, this, &SalesScreen::BudicekTimer);
    // Idle time is counted from construction until the first input arrives.
    lastActivity_ = QDateTime::currentMSecsSinceEpoch();
    // Installed on the application, so input to any of its windows (dialogs included) resets the
    // idle clock.
    qApp->installEventFilter(this);

    register_.session().rewindPages();
    // Registers this window as the RegisterChanges listener; from here on accountChanged,
    // goodsChanged and the others may be called.
    subscription_.emplace(register_.changes(), static_cast<RegisterChanges&>(*this));
}

void SalesScreen::accountChanged() {
    panel_->showAccount();
}

void SalesScreen::goodsChanged() {
    panel_->showCategories();
    panel_->showGoods();
}

void SalesScreen::eetQueueChanged() {
    showUnsentSales();
}

// The step itself is not shown; only the counters are recounted.
void SalesScreen::eetProgress(const RegisterEetStep&) {
    showUnsentSales();
}

void SalesScreen::shopQueueChanged() {
    // Cards and levels from the shop database go in only between operations: never while a
    // question or another window of an operation is open.
    if (isActiveWindow())
        register_.applyShopUpdate();
    // The counter is redrawn even when the update has to wait for the window to become active.
    showShopQueue();
}

// After settings load, the sliders and the certificate and unsent labels follow the new values.
void SalesScreen::loaded(const Settings&) {
    showSliders();
    showUnsentSales();
}

// Takes a quantity from another window. It fills the quantity field, brings this window to the
// front and focuses the code field, so the next code scanned is sold in that quantity.
void SalesScreen::takeQuantity(const QString& quantity) {
    if (panel_->ProdejKusu != nullptr)
        panel_->ProdejKusu->setText(quantity);
    activateWindow();
    raise();
    if (EAN != nullptr)
        EAN->setFocus();
}

// Built hidden. showDataFolderState shows it and fills its text whenever the register reports a
// data folder problem.
QWidget* SalesScreen::buildRepairBar(QWidget* parent) {
    OpravaDat = new QWidget(parent);
    OpravaDat->setObjectName(QStringLiteral("OpravaDat"));
    OpravaDat->setAutoFillBackground(true);
    OpravaDat->setStyleSheet(QStringLiteral("#OpravaDat { background: #B71C1C; }"));
    auto* row = new QHBoxLayout(OpravaDat);
    row->setContentsMargins(18, 8, 18, 8);
    row->setSpacing(18);
    OpravaDatText = new QLabel(OpravaDat);
    OpravaDatText->setObjectName(QStringLiteral("OpravaDatText"));
    OpravaDatText->setWordWrap(true);
    OpravaDatText->setStyleSheet(QStringLiteral("color: white; font-size: 13pt; font-weight: bold;"));
    row->addWidget(OpravaDatText, 1);
    ZkusitZnovuBut = new QPushButton(QStringLiteral("Zkusit znovu"), OpravaDat);
    ZkusitZnovuBut->setObjectName(QStringLiteral("ZkusitZnovuBut"));
    ZkusitZnovuBut->setAccessibleName(QStringLiteral("Zkusit znovu"));
    ZkusitZnovuBut->setMinimumSize(180, kTouchTarget);
    row->addWidget(ZkusitZnovuBut);
    connect(ZkusitZnovuBut, &QPushButton::clicked, this, &SalesScreen::ZkusitZnovuButClick);
    OpravaDat->hide();
    return OpravaDat;
}

// The accessible name carries the text too. The notice stays until the code field's text changes
// (see the constructor).
void SalesScreen::showNotice(const QString& text) {
    Hlaseni->setText(text);
    Hlaseni->setAccessibleName(text);
    Hlaseni->show();
}

// Carriage returns become newlines for the label, so a "\r\n" pair turns into two newlines. The
// bar is visible exactly when the problem text is non-empty.
void SalesScreen::showDataFolderState() {
    QString problem = QString::fromStdString(register_.dataFolderProblem());
    problem.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    OpravaDatText->setText(problem);
    OpravaDatText->setAccessibleName(problem);
    OpravaDat->setVisible(!problem.isEmpty());
    showUnsentSales();
}

// Each counter is hidden when there is nothing to report: the button at zero unsent sales, the
// certificate label when its text is empty. An open unsent-sales window is refreshed as well.
void SalesScreen::showUnsentSales() {
    const std::size_t unsent = register_.unsentSales().size();
    const QString caption = QStringLiteral("Neodeslané tržby: %1").arg(unsent);
    NeodeslaneBut->setText(caption);
    NeodeslaneBut->setAccessibleName(caption);
    NeodeslaneBut->setVisible(unsent > 0);
    const QString certificate = QString::fromStdString(register_.eetCertificateProblem());
    PlatnostCertifikatu->setText(certificate);
    PlatnostCertifikatu->setAccessibleName(certificate);
    PlatnostCertifikatu->setVisible(!certificate.isEmpty());
    if (unsentWindow_)
        unsentWindow_->showQueue();
}

// This runs on every timer tick through shopQueueChanged. The text and accessible name are set
// only when the caption differs, so an unchanged count does not reset the label each second.
void SalesScreen::showShopQueue() {
    const std::size_t unsent = register_.shopUnsent();
    const QString caption = QStringLiteral("Neodesláno do obchodu: %1").arg(unsent);
    if (NeodeslanoObchod->text() != caption) {
        NeodeslanoObchod->setText(caption);
        NeodeslanoObchod->setAccessibleName(caption);
    }
    NeodeslanoObchod->setVisible(unsent > 0);
}

// A window is created only when none is held. WA_DeleteOnClose makes Qt delete it when it is
// closed.
void SalesScreen::NeodeslaneButClick() {
    if (!unsentWindow_) {
        unsentWindow_ = new UnsentSalesWindow(register_, this);
        unsentWindow_->setAttribute(Qt::WA_DeleteOnClose);
    }
    unsentWindow_->showQueue();
    unsentWindow_->open();
}

// After the retry, the repair bar and the goods page are drawn again from the register's current
// state.
void SalesScreen::ZkusitZnovuButClick() {
    register_.retryRepair();
    showDataFolderState();
    panel_->showGoods();
}

// Builds the bottom strip from left to right: sliders, drawer button, notice, queue and
// certificate warnings, cashier button and clock.
QWidget* SalesScreen::buildStatusStrip() {
    auto* strip = new QWidget(this);
    strip->setObjectName(QStringLiteral("StatusStrip"));
    strip->setAutoFillBackground(true);
    strip->setStyleSheet(QStringLiteral("#StatusStrip { background: #263238; }"));
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(18, 8, 18, 8);
    row->setSpacing(12);

    KopieUctenky = new ToggleSwitch(strip);
    KopieUctenky->setObjectName(QStringLiteral("KopieUctenky"));
    KopieUctenky->setToolTip(QStringLiteral("Kopie účtenky"));
    TiskUctenky = new ToggleSwitch(strip);
    TiskUctenky->setObjectName(QStringLiteral("TiskUctenky"));
    // The sliders are connected through clicked, which setChecked does not emit, so showSliders
    // can set them without writing the settings back.
    connect(KopieUctenky, &QAbstractButton::clicked, this, &SalesScreen::KopieUctenkyClick);
    connect(TiskUctenky, &QAbstractButton::clicked, this, &SalesScreen::TiskUctenkyClick);

    // Each caption is its slider's buddy, so the slider carries the caption as its accessible name.
    QLabel* printCaption = StripLabel(QStringLiteral("Tisk účtenky:"), strip);
    printCaption->setBuddy(TiskUctenky);
    QLabel* copyCaption = StripLabel(QStringLiteral("Kopie účtenky:"), strip);
    copyCaption->setBuddy(KopieUctenky);
    row->addWidget(printCaption);
    row->addWidget(TiskUctenky);
    row->addSpacing(24);
    row->addWidget(copyCaption);
    row->addWidget(KopieUctenky);
    row->addSpacing(24);
    // NoFocus: a tap on the drawer button leaves the keyboard focus in the code field.
    OtevritZasuvkuBut = new QPushButton(QStringLiteral("Otevřít zásuvku"), strip);
    OtevritZasuvkuBut->setObjectName(QStringLiteral("OtevritZasuvkuBut"));
    OtevritZasuvkuBut->setMinimumHeight(kTouchTarget);
    OtevritZasuvkuBut->setFocusPolicy(Qt::NoFocus);
    row->addWidget(OtevritZasuvkuBut);
    // Hidden until showNotice; stretch 1 lets it take the free width of the strip.
    Hlaseni = new QLabel(strip);
    Hlaseni->setObjectName(QStringLiteral("Hlaseni"));
    Hlaseni->setAccessibleDescription(QStringLiteral("Hlášení pokladny"));
    Hlaseni->setWordWrap(true);
    Hlaseni->setMinimumHeight(kTouchTarget);
    Hlaseni->setStyleSheet(
        QStringLiteral("#Hlaseni { color: white; background: #C62828; font-size: 13pt; font-weight: bold; "
                       "padding: 0 10px; }"));
    Hlaseni->hide();
    row->addWidget(Hlaseni, 1);
    row->addStretch(0);

    // Hidden until showUnsentSales counts at least one unsent sale.
    NeodeslaneBut = new QPushButton(strip);
    NeodeslaneBut->setObjectName(QStringLiteral("NeodeslaneBut"));
    NeodeslaneBut->setMinimumHeight(kTouchTarget);
    NeodeslaneBut->setStyleSheet(
        QStringLiteral("QPushButton { background: #FFB300; color: #212121; font-size: 14pt; font-weight: "
                       "bold; padding: 0 14px; }"));
    NeodeslaneBut->hide();
    connect(NeodeslaneBut, &QPushButton::clicked, this, &SalesScreen::NeodeslaneButClick);
    row->addWidget(NeodeslaneBut);
    PlatnostCertifikatu = new QLabel(strip);
    PlatnostCertifikatu->setObjectName(QStringLiteral("PlatnostCertifikatu"));
    PlatnostCertifikatu->setMinimumHeight(kTouchTarget);
    // It wraps into the room the strip has left: the window never grows beyond the screen.
    PlatnostCertifikatu->setWordWrap(true);
    PlatnostCertifikatu->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    PlatnostCertifikatu->setStyleSheet(
        QStringLiteral("QLabel { background: #B71C1C; color: white; font-size: 12pt; font-weight: bold; "
                       "padding: 0 10px; }"));
    PlatnostCertifikatu->hide();
    row->addSpacing(12);
    // With stretch 10 against the notice's 1, the certificate warning takes most of the free width
    // when both are shown.
    row->addWidget(PlatnostCertifikatu, 10);
    NeodeslanoObchod = new QLabel(strip);
    NeodeslanoObchod->setObjectName(QStringLiteral("NeodeslanoObchod"));
    NeodeslanoObchod->setMinimumHeight(kTouchTarget);
    NeodeslanoObchod->setStyleSheet(
        QStringLiteral("QLabel { background: #FFB300; color: #212121; font-size: 14pt; font-weight: bold; "
                       "padding: 0 14px; }"));
    NeodeslanoObchod->hide();
    row->addWidget(NeodeslanoObchod);
    row->addSpacing(12);

    // Shown only when the cashier book is active (showCashier); a tap logs the current cashier
    // out.
    PokladniBut = new QPushButton(strip);
    PokladniBut->setObjectName(QStringLiteral("PokladniBut"));
    PokladniBut->setToolTip(QStringLiteral("Přihlásí jinou pokladní"));
    PokladniBut->setFocusPolicy(Qt::NoFocus);
    PokladniBut->setMinimumHeight(kTouchTarget);
    PokladniBut->setStyleSheet(
        QStringLiteral("QPushButton { background: #1565C0; color: white; font-size: 14pt; font-weight: bold; "
                       "padding: 0 14px; }"));
    PokladniBut->hide();
    connect(PokladniBut, &QPushButton::clicked, this, &SalesScreen::PokladniButClick);
    row->addWidget(PokladniBut);
    row->addSpacing(12);

    hodinky = new QLabel(QStringLiteral("--:--"), strip);
    hodinky->setObjectName(QStringLiteral("hodinky"));
    hodinky->setToolTip(QStringLiteral("Aktuální čas v systému"));
    hodinky->setStyleSheet(QStringLiteral("color: white; font-size: 24pt; font-weight: bold;"));
    hodinky->setMinimumHeight(kTouchTarget);
    // Room for the widest time from the start: the strip must not shift each time the colon
    // blinks or the placeholder gives way to the first time.
    hodinky->ensurePolished();
    int widest = 0;
    // Measures both "dd:dd" and "dd dd" for each digit, 20 strings in all, for example "88:88" and
    // "88 88", and keeps the widest hint as the minimum width.
    for (const QChar digit : QStringLiteral("0123456789")) {
        for (const QChar separator : {QLatin1Char(':'), QLatin1Char(' ')}) {
            hodinky->setText(QString(2, digit) + separator + QString(2, digit));
            widest = std::max(widest, hodinky->sizeHint().width());
        }
    }
    hodinky->setMinimumWidth(widest);
    hodinky->setText(QStringLiteral("--:--"));
    hodinky->setAlignment(Qt::AlignCenter);
    row->addWidget(hodinky);
    return strip;
}

// Items whose screens or operations are not part of the program yet stay disabled.
void SalesScreen::buildMenu() {
    // The objectNames of the bar, menus, items and separators are fixed strings that tests find
    // them by.
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu1"));

    programMenu = bar->addMenu(QStringLiteral("Program"));
    programMenu->setObjectName(QStringLiteral("Program1"));
    AddItem(programMenu, settingsAction, "Nastaven1", QStringLiteral("Nastavení"), Qt::Key_F2);
    AddSeparator(programMenu, "N1");
    AddItem(programMenu, closingAction, "UZVRKA1", QStringLiteral("UZÁVĚRKA"), Qt::Key_F3);
    AddItem(programMenu, reportAction, "REPORT1", QStringLiteral("REPORT"), Qt::Key_F4);
    AddSeparator(programMenu, "N2");
    AddItem(programMenu, payAction, "ZAPLACENO1", QStringLiteral("ZAPLACENO"), Qt::Key_F12);
    // Storno and cancelling the account need Ctrl, while plain F12 pays; a single key press cannot
    // reverse a receipt.
    AddItem(programMenu, stornoAction, "STORNO1", QStringLiteral("STORNO"),
            QKeySequence(Qt::CTRL | Qt::Key_F11));
    AddItem(programMenu, emptyAccountAction, "ZRUIT1", QStringLiteral("ZRUŠIT"),
            QKeySequence(Qt::CTRL | Qt::Key_F12));
    AddItem(programMenu, openDrawerAction, "OtevritZasuvku1", QStringLiteral("Otevřít zásuvku"));
    AddItem(programMenu, cashInAction, "Vklad1", QStringLiteral("Vklad"));
    AddItem(programMenu, cashOutAction, "Vyber1", QStringLiteral("Výběr"));
    AddSeparator(programMenu, "N3");
    AddItem(programMenu, warehouseAction, "Sklad1", QStringLiteral("Sklad"), Qt::Key_F5);
    AddItem(programMenu, quickChoicesAction, "Rychlvolby1", QStringLiteral("Rychlé volby"), Qt::Key_F6);
    AddItem(programMenu, directSaleAction, "Pmzadn1", QStringLiteral("Přímé zadání"), Qt::Key_F7);
    AddItem(programMenu, calculatorAction, "Kalkulaka1", QStringLiteral("Kalkulačka"), Qt::Key_F8);
    AddSeparator(programMenu, "N4");
    AddItem(programMenu, customerDisplayAction, "Zkaznickdisplej1", QStringLiteral("Zákaznický displej"));
    AddSeparator(programMenu, "N8");
    AddItem(programMenu, backupAction, "ZalohaDat1", QStringLiteral("Záloha dat…"));
    AddItem(programMenu, restoreAction, "ObnovaZeZalohy1", QStringLiteral("Obnova ze zálohy…"));
    AddSeparator(programMenu, "N5");
    AddItem(programMenu, quitAction, "Konec1", QStringLiteral("Konec"), QKeySequence(Qt::ALT | Qt::Key_F4));

    helpMenu = bar->addMenu(QStringLiteral("Nápověda"));
    helpMenu->setObjectName(QStringLiteral("Npovda1"));
    AddItem(helpMenu, manualAction, "Npovda2", QStringLiteral("Nápověda"), Qt::Key_F1);
    AddSeparator(helpMenu, "N6");
    AddItem(helpMenu, checkUpdateAction, "Zkontrolovataktualizace1",
            QStringLiteral("Zkontrolovat aktualizace"), QKeySequence(Qt::CTRL | Qt::Key_F5));
    AddItem(helpMenu, runUpdaterAction, "AktualizaceUpDate1", QStringLiteral("Aktualizovat (UpDate)"),
            QKeySequence(Qt::CTRL | Qt::Key_F6));
    AddSeparator(helpMenu, "N7");
    AddItem(helpMenu, aboutAction, "Oaplikaci1", QStringLiteral("O aplikaci"));

    // A disabled action's shortcut does not fire, so F6 does nothing while the item is hidden.
    quickChoicesAction->setEnabled(false);
    quickChoicesAction->setVisible(false);

    // These items have no panel button. The items that share a handler with a panel button are
    // connected in wireFinishing.
    connect(quitAction, &QAction::triggered, this, &SalesScreen::quit);
    connect(cashInAction, &QAction::triggered, this, &SalesScreen::VkladClick);
    connect(cashOutAction, &QAction::triggered, this, &SalesScreen::VyberClick);
    connect(manualAction, &QAction::triggered, this, &SalesScreen::openManual);
    connect(backupAction, &QAction::triggered, this, [this] { navigator_.show(Screen::Backup); });
    connect(restoreAction, &QAction::triggered, this, [this] { navigator_.show(Screen::Restore); });
    connect(aboutAction, &QAction::triggered, this, &SalesScreen::showAbout);
    connect(checkUpdateAction, &QAction::triggered, this, &SalesScreen::StahniAktualizacniSkriptButClick);
    connect(runUpdaterAction, &QAction::triggered, this, &SalesScreen::runUpdater);
    // Beside the sales screen, on the customer's monitor.
    connect(customerDisplayAction, &QAction::triggered, this,
            [this] { navigator_.show(Screen::CustomerDisplay); });
}

SalesScreen::~SalesScreen() = default;

// Each button and its menu item run one handler; the button is enabled with it.
void SalesScreen::wireFinishing() {
    // A button is enabled only here, at the moment it gets its handler; a null button or item is
    // skipped, leaving the other one connected.
    const auto wire = [this](QPushButton* button, QAction* item, void (SalesScreen::*handler)()) {
        if (button != nullptr) {
            connect(button, &QPushButton::clicked, this, handler);
            button->setEnabled(true);
        }
        if (item != nullptr)
            connect(item, &QAction::triggered, this, handler);
    };
    wire(panel_->ZaplacenoBut, payAction, &SalesScreen::ZaplacenoButClick);
    wire(panel_->StornoBut, stornoAction, &SalesScreen::StornoButClick);
    wire(panel_->VyprazdnitUcetBut, emptyAccountAction, &SalesScreen::VyprazdnitUcetButClick);
    // Reprinting and mailing the last receipt have buttons only, no menu item.
    wire(panel_->TiskPosledniUctenkyBut, nullptr, &SalesScreen::TiskPosledniUctenkyButClick);
    wire(OtevritZasuvkuBut, openDrawerAction, &SalesScreen::OtevritZasuvkuButClick);
    wire(panel_->MailLastReceiptBut, nullptr, &SalesScreen::MailLastReceiptButClick);
    wire(panel_->NastaveniBut, settingsAction, &SalesScreen::NastaveniButClick);
    wire(panel_->UzaverkaBut, closingAction, &SalesScreen::UzaverkaButClick);
    wire(panel_->ReportBut, reportAction, &SalesScreen::ReportButClick);
    wire(panel_->SkladBut, warehouseAction, &SalesScreen::SkladButClick);
    wire(panel_->KalkulackaBut, calculatorAction, &SalesScreen::KalkulackaButClick);
    // Direct sale and search run the panel's own handlers, not a handler of this window.
    connect(directSaleAction, &QAction::triggered, panel_, &SalesPanel::PrimeZadaniButClick);
    // The goods search has a key of its own, outside the menu.
    auto* search = new QShortcut(QKeySequence(Qt::Key_F9), this);
    search->setObjectName(QStringLiteral("HledatKlavesa"));
    connect(search, &QShortcut::activated, panel_, &SalesPanel::HledatButClick);
    // Plain F11 opens a refund of an issued receipt; Ctrl+F11 is the storno of the menu.
    auto* refund = new QShortcut(QKeySequence(Qt::Key_F11), this);
    refund->setObjectName(QStringLiteral("VraceniKlavesa"));
    connect(refund, &QShortcut::activated, panel_, &SalesPanel::VraceniButClick);
}

void SalesScreen::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // Not when the window manager merely restores a minimised window.
    if (!event->spontaneous())
        FormShow();
}

// Starts the timer, lays the panel out and rescans categories before drawing the category and
// goods pages. It then focuses the code field, shows the sliders, the drawer button and the repair
// bar, and finally queues the login. The trace lines bracket each step.
void SalesScreen::FormShow() {
    TraceLog& trace = register_.trace();
    Budicek->start();
    trace.write("Form2.FormShow: entered");
    panel_->FormResize();
    trace.write("Form2.FormShow: resized");
    // The category scan, the category page and the goods page of the yellow category.
    register_.session().rescanCategories();
    trace.write("Form2.FormShow: category file scan done");
    trace.write("Form2.FormShow: before selected category refresh");
    panel_->showCategories();
    panel_->showGoods();

    if (EAN != nullptr)
        EAN->setFocus();

    // The stored slider values are applied first; showSliders then reads them from the settings.
    register_.showStoredSliders();
    const Settings& settings = register_.settings();
    showSliders();
    // The drawer button shows where a drawer hangs on an ESC/POS receipt printer.
    OtevritZasuvkuBut->setVisible(DrawerOpens(settings, Settlement::Cash));
    showDataFolderState();
    trace.write("Form2.FormShow: settings loaded");
    // After the screen is up: the login comes over it.
    QTimer::singleShot(0, this, &SalesScreen::requireLogin);
}

// The cashiers problem is reported once per process: the flag is static and shared by every
// SalesScreen. loggingIn_ keeps a nested call from starting a second login while AskLogin has not
// returned. After the login, the idle clock starts again, so the new cashier is not locked out at
// once.
void SalesScreen::requireLogin() {
    CashierBook& book = register_.cashiers();
    static bool problemTold = false;
    if (!problemTold && !register_.cashiersProblem().empty()) {
        problemTold = true;
        register_.op().error(register_.cashiersProblem());
    }
    if (book.active() && !book.current() && !loggingIn_ && isVisible()) {
        loggingIn_ = true;
        AskLogin(register_, this);
        loggingIn_ = false;
        lastActivity_ = QDateTime::currentMSecsSinceEpoch();
    }
    showCashier();
}

// The button follows the book: visible while cashier login is active, and captioned with the
// current name.
void SalesScreen::showCashier() {
    CashierBook& book = register_.cashiers();
    PokladniBut->setVisible(book.active());
    PokladniBut->setText(QStringLiteral("Pokladní: %1").arg(QString::fromStdString(book.currentName())));
}

// Logs out first, so requireLogin finds no current cashier and asks for a login.
void SalesScreen::PokladniButClick() {
    register_.cashiers().logOut();
    requireLogin();
}

// Press, touch and key events to any object of the application update the last activity time.
// Returning the base result means no event is consumed.
bool SalesScreen::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::TouchBegin:
        case QEvent::KeyPress:
            lastActivity_ = QDateTime::currentMSecsSinceEpoch();
            break;
        default:
            break;
    }
    return QMainWindow::eventFilter(watched, event);
}

// An empty optional means the right was refused; otherwise it holds the approver. The idle clock
// restarts after the approval dialog.
std::optional<std::string> SalesScreen::authorize(Right right) {
    std::optional<std::string> approver = AuthorizeAction(register_, right, this);
    lastActivity_ = QDateTime::currentMSecsSinceEpoch();
    return approver;
}

void SalesScreen::VkladClick() {
    cashMovement(true);
}

void SalesScreen::VyberClick() {
    cashMovement(false);
}

// An empty amount cancels silently. An amount that does not parse, or an empty reason, ends with
// an error and records nothing. Only after both are given is the movement recorded, its slip
// printed and the drawer opened.
void SalesScreen::cashMovement(bool in) {
    Operator& op = register_.op();
    const std::string caption = in ? "Vklad" : "Výběr";
    const std::string typed =
        op.promptNumber(caption, in ? "Částka vkládaná do pokladny:" : "Částka vybíraná z pokladny:", "");
    if (typed.empty())
        return;
    const Outcome<Money> amount = till::ParseCashMovementAmount(typed);
    if (!amount) {
        op.error(amount.message());
        return;
    }
    const std::string reason = op.prompt(caption, "Důvod:", "");
    if (reason.empty()) {
        op.error("Zadejte důvod.");
        return;
    }
    // No approver is passed for a cash movement.
    register_.recordAction(in ? SensitiveAction::CashIn : SensitiveAction::CashOut, *amount, {}, reason);
    const Settings& settings = register_.settings();
    PrintReceipt(register_.printer(), op,
                 till::CashMovementSlip(settings, in, *amount, reason, register_.cashiers().currentName(),
                                        register_.clock().localNow()),
                 settings.CharsPerLine, settings.receiptPrinterName());
    // The drawer opens for the money where one hangs on the printer.
    if (DrawerOpens(settings, Settlement::Cash))
        OpenCashDrawer(register_.printer(), op, settings);
}

// Forwards to the panel, so the account can be selected from outside the panel.
void SalesScreen::Ucet1ButClick() {
    panel_->Ucet1ButClick();
}

void SalesScreen::clickFirstCategory() {
    panel_->KatClick(1);
}

// setChecked emits no clicked, so loading the values does not write them back through
// KopieUctenkyClick or TiskUctenkyClick.
void SalesScreen::showSliders() {
    KopieUctenky->setChecked(register_.settings().KopieUctenky);
    TiskUctenky->setChecked(register_.settings().TiskUctenky);
}

// Stops the tick before ending the register, so no timer call runs against an ended register.
void SalesScreen::closeEvent(QCloseEvent* event) {
    Budicek->stop();
    register_.end();
    event->accept();
}

// Hiding sends no close event, so the register is ended here rather than in closeEvent.
void SalesScreen::quit() {
    Budicek->stop();
    register_.end();
    hide();
}

// The splash screen takes the place of the sales screen.
void SalesScreen::showAbout() {
    navigator_.show(Screen::Splash);
    hide();
}

void SalesScreen::openManual() {
    // The manual opens in a window of the register: no outside viewer is needed.
    navigator_.show(Screen::Help);
}

void SalesScreen::KopieUctenkyClick() {
    register_.finishing().setReceiptCopy(KopieUctenky->isChecked());
}

void SalesScreen::TiskUctenkyClick() {
    register_.finishing().setReceiptPrinting(TiskUctenky->isChecked());
}

// When the received amount is to be entered, a closed payment window leaves the account untouched;
// otherwise the account is paid directly. The account is drawn again in either case.
void SalesScreen::ZaplacenoButClick() {
    if (register_.settings().ZadavatPrijatouCastku) {
        const std::optional<Payment> payment = askPayment(register_.session().account().total);
        if (!payment)
            return;  // "Zpět": the account as it was
        register_.finishing().issue(ReceiptKind::Paid, payment);
    } else {
        register_.finishing().payAccount();
    }
    panel_->showAccount();
}

// Runs the payment window modally. Its kindChosen callback shows a QR code on the customer display
// only for a QR payment that is not a refund; any other choice ends the code. The code is also
// ended after exec, whatever the answer, so no QR stays on the display.
std::optional<Payment> SalesScreen::askPayment(Money total) {
    const Settings& settings = register_.settings();
    PaymentWindow window(total, settings.Mena, this);
    window.kindChosen = [this, &window, &settings](const Payment& due) {
        if (due.kind != PaymentKind::Qr || due.refund()) {
            register_.changes().paymentCodeEnded();
            return;
        }
        // The number the receipt is about to take: the transfer names the receipt it pays.
        const int number = ReadReceiptNumber(register_.dataDir());
        const Outcome<std::string> picture = MakePaymentQrPicture(
            ReceiptPayment(settings.QRUcet, settings.QRText, settings.QROkamzitaPlatba, due.due, number),
            register_.dataDir());
        const std::filesystem::path file = register_.dataDir() / std::string(kPaymentQrFile);
        const std::string amount = ShownAmount(due.due, settings.Mena);
        // On failure, the display gets an empty path and the error message in place of the
        // caption, and the window gets the same message with no picture.
        register_.changes().paymentCodeShown(picture.ok() ? file : std::filesystem::path(),
                                             picture.ok() ? "QR platba: " + amount : picture.message());
        window.setQrCode(
            picture.ok() ? QString::fromStdString(file.string()) : QString(),
            QString::fromStdString(picture.ok() ? "Zákazník naskenuje kód na displeji. Potvrďte, "
                                                  "až platba dorazí."
                                                : picture.message()));
    };
    const int answer = window.exec();
    register_.changes().paymentCodeEnded();
    if (answer != QDialog::Accepted)
        return std::nullopt;
    return window.payment();
}

void SalesScreen::StornoButClick() {
    // An empty account gives no storno: nothing to approve.
    const std::optional<std::string> approver = register_.session().account().items.empty()
                                                    ? std::optional<std::string>("")
                                                    : authorize(Right::Storno);
    if (!approver)
        return;
    std::optional<Payment> payment;
    // For a storno the total is negated, so an account of 120 opens the payment window with a due
    // of -120, and the window asks how the money goes back.
    if (register_.settings().ZadavatPrijatouCastku) {
        // How the money goes back to the customer.
        payment = askPayment(-register_.session().account().total);
        if (!payment)
            return;
    }
    const till::FinishOutcome out = register_.finishing().issue(ReceiptKind::Storno, payment);
    // The action is recorded only when a receipt was actually composed, and with that receipt's
    // total.
    if (out.composed && out.receipt)
        register_.recordAction(SensitiveAction::Storno, out.receipt->money.total, *approver);
    panel_->showAccount();
    // The goods page is redrawn only when finishing the storno rebuilt it.
    if (out.goodsPageRebuilt)
        panel_->showGoods();
}

void SalesScreen::VyprazdnitUcetButClick() {
    std::string approver;
    // The total is read before emptying, because the record needs the amount that was cancelled.
    const Money total = register_.session().account().total;
    if (!register_.session().account().items.empty()) {
        const std::optional<std::string> allowed = authorize(Right::CancelAccount);
        if (!allowed)
            return;
        approver = *allowed;
    }
    // The account file name is built from the selected account, for example "Ucet2.dat" for
    // account "2". Nothing is recorded when emptying fails.
    if (register_.finishing().emptyAccount())
        register_.recordAction(SensitiveAction::CancelledAccount, total, approver,
                               "Ucet" + register_.session().selectedAccount() + ".dat");
    panel_->showAccount();
}

void SalesScreen::TiskPosledniUctenkyButClick() {
    register_.finishing().reprintLastReceipt();
}

void SalesScreen::OtevritZasuvkuButClick() {
    const std::optional<std::string> approver = authorize(Right::OpenDrawer);
    if (!approver)
        return;
    // The opening is recorded with a zero amount, and only when the drawer was actually sent the
    // open command.
    if (OpenCashDrawer(register_.printer(), register_.op(), register_.settings()))
        register_.recordAction(SensitiveAction::DrawerOpening, Money(), *approver);
}

void SalesScreen::MailLastReceiptButClick() {
    register_.finishing().emailLastReceipt();
}

// The sales screen hides only when the navigator managed to show the other screen.
void SalesScreen::showInstead(Screen screen) {
    if (navigator_.show(screen))
        hide();
}

void SalesScreen::NastaveniButClick() {
    if (!authorize(Right::Settings))
        return;
    showInstead(Screen::Settings);
}

void SalesScreen::UzaverkaButClick() {
    if (!authorize(Right::Closing))
        return;
    showInstead(Screen::Closing);
}

// The goods report needs no right.
void SalesScreen::ReportButClick() {
    showInstead(Screen::GoodsReport);
}

void SalesScreen::SkladButClick() {
    if (!authorize(Right::Warehouse))
        return;
    showInstead(Screen::Warehouse);
}

// The calculator opens beside the sales screen, which stays shown.
void SalesScreen::KalkulackaButClick() {
    navigator_.show(Screen::Calculator);
}

// Starts the background work that has to wait for the sales screen: automatic update checks, the
// resending of unconfirmed sales, and the shop database link. Each counter is redrawn right after
// its sender starts.
void SalesScreen::StartAutomaticUpdateCheck() {
    register_.updates().startAutomatic();
    // Sales left unconfirmed go out again from now on.
    register_.startEetResending();
    showUnsentSales();
    // Operations wait for the shop database from now on (when one is set).
    register_.startShopLink();
    showShopQueue();
}

void SalesScreen::StahniAktualizacniSkriptButClick() {
    register_.updates().checkNow();
}

void SalesScreen::runUpdater() {
    register_.updates().startUpdater();
}

void SalesScreen::BudicekTimer() {
    // A value of zero or less switches the idle lock off. For 5 minutes the limit is 5 × 60000 =
    // 300000 ms; the qint64 keeps the product from overflowing an int.
    const int idleMinutes = register_.settings().PokladniZamknoutPo;
    if (idleMinutes > 0 && register_.cashiers().current() && isActiveWindow() &&
        QDateTime::currentMSecsSinceEpoch() - lastActivity_ >= qint64{idleMinutes} * 60000) {
        register_.cashiers().logOut();
        requireLogin();
    }
    // The sender follows the settings as saved (EET switched off, another endpoint).
    register_.refreshEetResending();
    // Each tick also offers a waiting shop update, which shopQueueChanged applies only while this
    // window is active.
    shopQueueChanged();
    // Each second, focus goes back to the code field, so a scanner always types into it, unless
    // the cashier is typing a quantity.
    if (isActiveWindow() && EAN != nullptr && !(ProdejKusu != nullptr && ProdejKusu->hasFocus()))
        EAN->setFocus();

    // The colon blinks: the separator alternates with each tick.
    const QString current = hodinky->text();
    // The placeholder "--:--" has ':' at position 2, so the first tick shows, for example, "14
    // 05", the next "14:05", and so on. A text shorter than three characters also gets a space.
    const QChar separator =
        (current.size() < 3 || current.at(2) != QLatin1Char(' ')) ? QLatin1Char(' ') : QLatin1Char(':');
    const QTime now = QTime::currentTime();
    hodinky->setText(now.toString(QStringLiteral("hh")) + separator + now.toString(QStringLiteral("mm")));
}

}  // namespace vendaro::ui
