#include "ui/app/shell.h"

#include <functional>
#include <string>

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QProcess>
#include <QTimer>

#include "core/app/exception_logger.h"
#include "core/app/update_check.h"
#include "core/ledger/transaction.h"
#include "ui/app/auxiliary_window.h"
#include "ui/app/data_backup.h"
#include "ui/app/help_window.h"
#include "ui/app/splash_screen.h"
#include "ui/app/system_components_window.h"
#include "ui/app/waiting_window.h"
#include "ui/base/show_at_once.h"
#include "ui/config/first_run_window.h"
#include "ui/config/settings_screen.h"
#include "ui/display/customer_display.h"
#include "ui/receipt/receipt_window.h"
#include "ui/register/calculator_window.h"
#include "ui/register/direct_sale_dialog.h"
#include "ui/register/goods_search_window.h"
#include "ui/register/quick_choices_window.h"
#include "ui/register/refund_window.h"
#include "ui/register/sales_screen.h"
#include "ui/register/screen_keyboard.h"
#include "ui/reports/closing_screen.h"
#include "ui/reports/goods_report_screen.h"
#include "ui/stock/warehouse_screen.h"
#include "vendaro_version.h"

namespace vendaro::ui {

namespace {

// Shows the sales screen once a watched window has really closed (a close it refused keeps it).
class ReturnToSales final : public QObject {
  public:
    ReturnToSales(QWidget* window, QWidget* sales) : QObject(window), sales_(sales) {}

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Close) {
            QPointer<QWidget> window = static_cast<QWidget*>(watched);
            QPointer<QWidget> sales = sales_;
            QTimer::singleShot(0, this, [window, sales] {
                if (window && !window->isVisible() && sales)
                    sales->show();
            });
        }
        return false;
    }

  private:
    QPointer<QWidget> sales_;
};

// The customer display, made on first use: placed from the settings, showing the account, and
// in front. A move or a resize by the operator lands in the settings screen's fields at once
// (the register tells it).
void OpenCustomerDisplay(Screens& s, CashRegister& r) {
    if (!s.customerDisplay) {
        s.customerDisplay = std::make_unique<CustomerDisplay>(r);
        // The QR picture service is trusted as the other HTTPS services are (SSL_CERT_FILE).
        s.customerDisplay->qrServiceCaFile = UpdateServerTrustFile();
    }
    s.customerDisplay->cashierWindow = s.salesScreen.get();
    s.customerDisplay->applySettings();
    s.customerDisplay->showAccount();
    s.customerDisplay->show();
}

}  // namespace

Screens::Screens() = default;
Screens::~Screens() = default;

// What the register asks of the windows. Each window is looked up at each call: the register is
// made before them, and a window that does not exist (yet) is left alone.
class Shell::Seams final : public StartHost,
                           public WaitingWindow,
                           public till::ReceiptWindow,
                           public RegisterChanges,
                           public UpdateHost {
  public:
    explicit Seams(Screens& screens) : s_(screens) {}

    // ---- StartHost ----
    void stopTimer() override {
        if (s_.splashScreen)
            s_.splashScreen->stopMachineTimer();
    }
    void startTimer(int intervalMs) noexcept override {
        if (s_.splashScreen)
            s_.splashScreen->runMachineTimer(intervalMs);
    }
    bool splashBeingDestroyed() const noexcept override {
        return !s_.splashScreen || s_.splashScreen->beingDestroyed();
    }
    // show() leaves a window that is already up where it is, so a settings screen opened on top
    // of the sales screen stays in front.
    void show(StartWindow window) override {
        switch (window) {
            case StartWindow::Splash:
                s_.splashScreen->show();
                break;
            case StartWindow::Sales:
                s_.salesScreen->show();
                break;
            case StartWindow::CustomerDisplay:
                if (s_.customerDisplay)
                    s_.customerDisplay->show();
                break;
            case StartWindow::Settings:
                s_.settingsScreen->show();
                s_.settingsScreen->raise();
                s_.settingsScreen->activateWindow();
                break;
        }
    }
    void hide(StartWindow window) override {
        QWidget* w = nullptr;
        switch (window) {
            case StartWindow::Splash:
                w = s_.splashScreen.get();
                break;
            case StartWindow::Sales:
                w = s_.salesScreen.get();
                break;
            case StartWindow::CustomerDisplay:
                w = s_.customerDisplay.get();
                break;
            case StartWindow::Settings:
                w = s_.settingsScreen.get();
                break;
        }
        if (w != nullptr)
            w->hide();
    }
    void closeSplash() override { s_.splashScreen->closeByMachine(); }
    void selectSettingsEmailPage() override { s_.settingsScreen->showEmailPage(); }
    void startUpdateCheck() override {
        if (s_.salesScreen)
            s_.salesScreen->StartAutomaticUpdateCheck();
    }
    // The owner's answers are saved by the window itself; start-up loads them next. A register
    // asked to end (SIGTERM) asks nothing: the set-up comes at the next start.
    void runFirstRun() override {
        if (cashRegister == nullptr || cashRegister->ending())
            return;
        FirstRunWindow setUp(*cashRegister);
        setUp.exec();
    }

    // ---- WaitingWindow (WaitingPopup) ----
    void show(const std::string& title) override {
        WaitingPopup* w = s_.waitingPopup.get();
        if (w == nullptr)
            return;
        w->setTitle(QString::fromStdString(title));
        // The operation that follows blocks the event loop.
        ShowAtOnce(*w);
    }
    void close() override {
        if (s_.waitingPopup)
            s_.waitingPopup->hide();
    }

    // ---- ReceiptWindow (ReceiptTextWindow) ----
    void showReceipt(const std::vector<std::string>& lines) override {
        ReceiptTextWindow* w = s_.receiptTextWindow.get();
        if (w == nullptr)
            return;
        w->setLines(lines);
        ShowAtOnce(*w);
    }
    void hideReceipt() override {
        if (s_.receiptTextWindow)
            s_.receiptTextWindow->hide();
    }

    // ---- RegisterChanges ----
    // Told before the screens, which subscribe for their own redraws. What is left here are the
    // windows the shell owns: the customer display, made when the settings turn it on, and the
    // receipt window behind ReceiptWindow.
    // PouzitZakaznickyDisplejClick's display part: with the display on, it is made if needed,
    // placed and shown; off, a display already shown stays.
    void customerDisplayRule(const Settings& settings) override {
        if (settings.PouzitZakaznickyDisplej && cashRegister != nullptr)
            OpenCustomerDisplay(s_, *cashRegister);
    }
    void runEnded() override {
        if (s_.receiptTextWindow)
            s_.receiptTextWindow->clear();
    }

    // The register, for the customer display; set once the register exists.
    CashRegister* cashRegister = nullptr;

    // ---- UpdateHost ----
    // Queued to the user interface thread; a task still waiting when the shell goes is dropped.
    void post(std::function<void()> task) override {
        QMetaObject::invokeMethod(&handover_, std::move(task), Qt::QueuedConnection);
    }
    std::string localVersion() const override { return VENDARO_VERSION; }
    // No shell between: the path goes to the system as it is.
    bool startDetached(const std::filesystem::path& program) override {
        return QProcess::startDetached(QString::fromStdString(program.string()), {},
                                       QString::fromStdString(program.parent_path().string()));
    }
    void endProgram() override {
        if (s_.salesScreen)
            s_.salesScreen->quit();
    }

  private:
    Screens& s_;
    QObject handover_;
};

Shell::Shell(std::filesystem::path dataDir, Operator& op, TraceLog& trace, const Clock& clock)
    : trace_(trace), seams_(std::make_unique<Seams>(screens_)) {
    register_ = std::make_unique<CashRegister>(
        std::move(dataDir), RegisterSeams{op, trace, clock, *seams_, *seams_, *seams_, seams_.get(),
                                          AppExceptionLogger(), seams_.get()});
    seams_->cashRegister = register_.get();
    // One flush per sale: the record is the only write that waits for the disk before the screen
    // answers; the files follow together within a second or two.
    flushTimer_ = std::make_unique<QTimer>();
    flushTimer_->setSingleShot(true);
    flushTimer_->setInterval(1500);
    const std::filesystem::path folder = register_->dataDir();
    QObject::connect(flushTimer_.get(), &QTimer::timeout, [folder] { FlushDataFolder(folder); });
    SetDeferredFlushing(folder, true, [timer = flushTimer_.get()] {
        QMetaObject::invokeMethod(
            timer,
            [timer] {
                if (!timer->isActive())
                    timer->start();
            },
            Qt::QueuedConnection);
    });
    keyboard_ = std::make_unique<ScreenKeyboard>([r = register_.get()] {
        return static_cast<ScreenKeyboard::Mode>(r->settings().KlavesniceNaObrazovce);
    });
    if (QCoreApplication* app = QCoreApplication::instance())
        app->installEventFilter(keyboard_.get());
}

Shell::~Shell() {
    // Everything written is on the disk before the program ends; the empty record goes.
    SetDeferredFlushing(register_->dataDir(), false);
    flushTimer_.reset();
    Screens& s = screens_;
    s.Vraceni.reset();
    s.Hledat.reset();
    s.customerDisplay.reset();
    s.auxiliaryWindow.reset();
    s.goodsReportScreen.reset();
    s.closingScreen.reset();
    s.waitingPopup.reset();
    s.receiptTextWindow.reset();
    s.systemComponentsWindow.reset();
    s.calculatorWindow.reset();
    s.settingsScreen.reset();
    s.warehouseScreen.reset();
    s.directSaleDialog.reset();
    s.quickChoicesWindow.reset();
    s.salesScreen.reset();
    s.splashScreen.reset();
}

// A window counts as failed when the logger counted an exception while it was made (one that an
// event handler let escape during construction).
bool Shell::created(int number) {
    trace_.write("DPR: Form" + std::to_string(number) + " created");
    const TAppExceptionLogger* logger = AppExceptionLogger();
    return logger == nullptr || logger->ExceptionCount() == 0;
}

bool Shell::CreateScreens() {
    Screens& s = screens_;
    CashRegister& r = *register_;
    auto before = [this](int number) { trace_.write("DPR: before create Form" + std::to_string(number)); };
    try {
        before(1);
        s.splashScreen = std::make_unique<SplashScreen>(r, *this);
        if (!created(1))
            return false;
        before(2);
        s.salesScreen = std::make_unique<SalesScreen>(r, *this);
        if (!created(2))
            return false;
        before(3);
        s.quickChoicesWindow = std::make_unique<QuickChoicesWindow>(r.settings());
        if (!created(3))
            return false;
        before(4);
        s.directSaleDialog = std::make_unique<DirectSaleDialog>(r, *this);
        if (!created(4))
            return false;
        trace_.write("DPR: skip eager Form5 creation; warehouse form is lazy");
        before(6);
        s.settingsScreen = std::make_unique<SettingsScreen>(r, *this);
        if (!created(6))
            return false;
        before(7);
        s.calculatorWindow = std::make_unique<CalculatorWindow>(&r.op());
        // The calculator's result goes into the quantity field; the next scan sells that many.
        QObject::connect(s.calculatorWindow.get(), &CalculatorWindow::resultTaken, s.salesScreen.get(),
                         &SalesScreen::takeQuantity);
        if (!created(7))
            return false;
        before(8);
        s.systemComponentsWindow = std::make_unique<SystemComponentsWindow>();
        if (!created(8))
            return false;
        before(9);
        s.receiptTextWindow = std::make_unique<ReceiptTextWindow>();
        if (!created(9))
            return false;
        before(10);
        s.waitingPopup = std::make_unique<WaitingPopup>();
        if (!created(10))
            return false;
        trace_.write("DPR: skip eager Form12 creation; report form is lazy");
        trace_.write("DPR: skip eager Form13 creation; report form is lazy");
        before(14);
        s.auxiliaryWindow = std::make_unique<AuxiliaryWindow>();
        if (!created(14))
            return false;
        trace_.write("DPR: skip eager Form15 creation; customer display is lazy");
        return true;
    } catch (...) {
        if (TAppExceptionLogger* logger = AppExceptionLogger())
            HandleCurrentException(*logger, nullptr);
        return false;
    }
}

void Shell::returnToSalesWhenClosed(QWidget* window) {
    window->installEventFilter(new ReturnToSales(window, screens_.salesScreen.get()));
}

bool Shell::show(Screen screen) {
    Screens& s = screens_;
    const auto shown = [](QWidget* window) {
        if (window == nullptr)
            return false;
        window->show();
        return true;
    };
    switch (screen) {
        case Screen::Splash:
            return shown(s.splashScreen.get());
        case Screen::Sales:
            return shown(s.salesScreen.get());
        case Screen::DirectSale:
            return shown(s.directSaleDialog.get());
        case Screen::Settings:
            return shown(s.settingsScreen.get());
        case Screen::Calculator:
            if (!shown(s.calculatorWindow.get()))
                return false;
            s.calculatorWindow->raise();
            return true;
        case Screen::Warehouse:
            return showWarehouse();
        case Screen::Closing:
        case Screen::GoodsReport:
            return showReportScreen(screen);
        case Screen::CustomerDisplay:
            OpenCustomerDisplay(s, *register_);
            return true;
        case Screen::GoodsSearch:
            if (!s.Hledat)
                s.Hledat = std::make_unique<GoodsSearchWindow>(*register_, *this);
            s.Hledat->show();
            s.Hledat->raise();
            s.Hledat->activateWindow();
            return true;
        case Screen::Refund:
            if (!s.Vraceni)
                s.Vraceni = std::make_unique<RefundWindow>(*register_, *this);
            s.Vraceni->show();
            s.Vraceni->raise();
            s.Vraceni->activateWindow();
            return true;
        case Screen::Help:
            return showHelp();
        case Screen::Backup:
            FlushDataFolder(register_->dataDir());
            BackupByTouch(s.salesScreen.get(), register_->dataDir(), register_->op(), register_->clock());
            return true;
        case Screen::Restore:
            FlushDataFolder(register_->dataDir());
            if (RestoreByTouch(s.salesScreen.get(), register_->dataDir(), register_->op()))
                endRegister();
            return true;
    }
    return false;
}

bool Shell::showHelp() {
    Screens& s = screens_;
    if (!s.Napoveda) {
        Manual manual = ReadManual(ManualFolders(), QStringLiteral(":/manual/manual.html"));
        if (!manual.problem.isEmpty()) {
            register_->op().error(manual.problem.toStdString());
            return false;
        }
        s.Napoveda = std::make_unique<HelpWindow>(std::move(manual));
    }
    s.Napoveda->show();
    s.Napoveda->raise();
    s.Napoveda->activateWindow();
    return true;
}

// The closing and the goods report screens work with the register; made on first use.
bool Shell::showReportScreen(Screen screen) {
    const auto lazy = [this](auto& window) {
        if (!window) {
            using Form = typename std::remove_reference_t<decltype(window)>::element_type;
            window = std::make_unique<Form>(*register_, *this);
            returnToSalesWhenClosed(window.get());
        }
        window->show();
        window->raise();
        window->activateWindow();
        return true;
    };
    return screen == Screen::Closing ? lazy(screens_.closingScreen) : lazy(screens_.goodsReportScreen);
}

// The warehouse, made on first use, takes the rate texts of the last configuration load at each
// opening (the direct sale dialog lists the same).
bool Shell::showWarehouse() {
    Screens& s = screens_;
    if (!s.warehouseScreen) {
        s.warehouseScreen = std::make_unique<WarehouseScreen>(*register_, *this);
        returnToSalesWhenClosed(s.warehouseScreen.get());
    }
    QStringList rates;
    for (const std::string& rate : register_->vatRateTexts()) rates << QString::fromStdString(rate);
    s.warehouseScreen->setRates(rates);
    s.warehouseScreen->show();
    s.warehouseScreen->raise();
    s.warehouseScreen->activateWindow();
    return true;
}

void Shell::endRegister() {
    screens_.salesScreen->quit();
}

}  // namespace vendaro::ui
