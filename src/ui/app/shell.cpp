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
    if (!s.Form15) {
        s.Form15 = std::make_unique<TForm15>(r);
        // The QR picture service is trusted as the other HTTPS services are (SSL_CERT_FILE).
        s.Form15->qrServiceCaFile = UpdateServerTrustFile();
    }
    s.Form15->cashierWindow = s.Form2.get();
    s.Form15->applySettings();
    s.Form15->showAccount();
    s.Form15->show();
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
        if (s_.Form1)
            s_.Form1->stopMachineTimer();
    }
    void startTimer(int intervalMs) noexcept override {
        if (s_.Form1)
            s_.Form1->runMachineTimer(intervalMs);
    }
    bool splashBeingDestroyed() const noexcept override { return !s_.Form1 || s_.Form1->beingDestroyed(); }
    // show() leaves a window that is already up where it is, so a settings screen opened on top
    // of the sales screen stays in front.
    void show(StartWindow window) override {
        switch (window) {
            case StartWindow::Splash:
                s_.Form1->show();
                break;
            case StartWindow::Sales:
                s_.Form2->show();
                break;
            case StartWindow::CustomerDisplay:
                if (s_.Form15)
                    s_.Form15->show();
                break;
            case StartWindow::Settings:
                s_.Form6->show();
                s_.Form6->raise();
                s_.Form6->activateWindow();
                break;
        }
    }
    void hide(StartWindow window) override {
        QWidget* w = nullptr;
        switch (window) {
            case StartWindow::Splash:
                w = s_.Form1.get();
                break;
            case StartWindow::Sales:
                w = s_.Form2.get();
                break;
            case StartWindow::CustomerDisplay:
                w = s_.Form15.get();
                break;
            case StartWindow::Settings:
                w = s_.Form6.get();
                break;
        }
        if (w != nullptr)
            w->hide();
    }
    void closeSplash() override { s_.Form1->closeByMachine(); }
    void selectSettingsEmailPage() override { s_.Form6->showEmailPage(); }
    void startUpdateCheck() override {
        if (s_.Form2)
            s_.Form2->StartAutomaticUpdateCheck();
    }
    // The owner's answers are saved by the window itself; start-up loads them next. A register
    // asked to end (SIGTERM) asks nothing: the set-up comes at the next start.
    void runFirstRun() override {
        if (cashRegister == nullptr || cashRegister->ending())
            return;
        FirstRunWindow setUp(*cashRegister);
        setUp.exec();
    }

    // ---- WaitingWindow (TForm10) ----
    void show(const std::string& title) override {
        TForm10* w = s_.Form10.get();
        if (w == nullptr)
            return;
        w->setTitle(QString::fromStdString(title));
        // The operation that follows blocks the event loop.
        ShowAtOnce(*w);
    }
    void close() override {
        if (s_.Form10)
            s_.Form10->hide();
    }

    // ---- ReceiptWindow (TForm9) ----
    void showReceipt(const std::vector<std::string>& lines) override {
        TForm9* w = s_.Form9.get();
        if (w == nullptr)
            return;
        w->setLines(lines);
        ShowAtOnce(*w);
    }
    void hideReceipt() override {
        if (s_.Form9)
            s_.Form9->hide();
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
        if (s_.Form9)
            s_.Form9->clear();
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
        if (s_.Form2)
            s_.Form2->Konec1Click();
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
    s.Form15.reset();
    s.Form14.reset();
    s.Form13.reset();
    s.Form12.reset();
    s.Form10.reset();
    s.Form9.reset();
    s.Form8.reset();
    s.Form7.reset();
    s.Form6.reset();
    s.Form5.reset();
    s.Form4.reset();
    s.Form3.reset();
    s.Form2.reset();
    s.Form1.reset();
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
        s.Form1 = std::make_unique<TForm1>(r, *this);
        if (!created(1))
            return false;
        before(2);
        s.Form2 = std::make_unique<TForm2>(r, *this);
        if (!created(2))
            return false;
        before(3);
        s.Form3 = std::make_unique<TForm3>(r.settings());
        if (!created(3))
            return false;
        before(4);
        s.Form4 = std::make_unique<TForm4>(r, *this);
        if (!created(4))
            return false;
        trace_.write("DPR: skip eager Form5 creation; warehouse form is lazy");
        before(6);
        s.Form6 = std::make_unique<TForm6>(r, *this);
        if (!created(6))
            return false;
        before(7);
        s.Form7 = std::make_unique<TForm7>(&r.op());
        // The calculator's result goes into the quantity field; the next scan sells that many.
        QObject::connect(s.Form7.get(), &TForm7::resultTaken, s.Form2.get(), &TForm2::takeQuantity);
        if (!created(7))
            return false;
        before(8);
        s.Form8 = std::make_unique<TForm8>();
        if (!created(8))
            return false;
        before(9);
        s.Form9 = std::make_unique<TForm9>();
        if (!created(9))
            return false;
        before(10);
        s.Form10 = std::make_unique<TForm10>();
        if (!created(10))
            return false;
        trace_.write("DPR: skip eager Form12 creation; report form is lazy");
        trace_.write("DPR: skip eager Form13 creation; report form is lazy");
        before(14);
        s.Form14 = std::make_unique<TForm14>();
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
    window->installEventFilter(new ReturnToSales(window, screens_.Form2.get()));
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
            return shown(s.Form1.get());
        case Screen::Sales:
            return shown(s.Form2.get());
        case Screen::DirectSale:
            return shown(s.Form4.get());
        case Screen::Settings:
            return shown(s.Form6.get());
        case Screen::Calculator:
            if (!shown(s.Form7.get()))
                return false;
            s.Form7->raise();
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
            BackupByTouch(s.Form2.get(), register_->dataDir(), register_->op(), register_->clock());
            return true;
        case Screen::Restore:
            FlushDataFolder(register_->dataDir());
            if (RestoreByTouch(s.Form2.get(), register_->dataDir(), register_->op()))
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
    return screen == Screen::Closing ? lazy(screens_.Form12) : lazy(screens_.Form13);
}

// The warehouse, made on first use, takes the rate texts of the last configuration load at each
// opening (the direct sale dialog lists the same).
bool Shell::showWarehouse() {
    Screens& s = screens_;
    if (!s.Form5) {
        s.Form5 = std::make_unique<TForm5>(*register_, *this);
        returnToSalesWhenClosed(s.Form5.get());
    }
    QStringList rates;
    for (const std::string& rate : register_->vatRateTexts()) rates << QString::fromStdString(rate);
    s.Form5->setRates(rates);
    s.Form5->show();
    s.Form5->raise();
    s.Form5->activateWindow();
    return true;
}

void Shell::endRegister() {
    screens_.Form2->Konec1Click();
}

}  // namespace vendaro::ui
