// Scan to screen on the real sales screen (offscreen platform): the digits of a code typed into
// the widget that has the keyboard focus, Enter pressed there, and the event loop run until the
// receipt list and the total have painted again. The open account holds 10, 100 or 1,000 lines
// before the sale. The keys travel as a real keyboard's do: to QApplication::focusWidget(), the
// widget Qt hands real key events to, never to a chosen child.
//
// The floor, measured in the same run and iteration, is what the sale cannot avoid: two atomic
// durable replacements (WriteFileAtomic) of files of the sizes of the card and the account after
// the sale.
//
// A second baseline, BM_CoreSale, is the same sale through the sales session alone, without a
// screen.
//
// Counters: "x_floor" is the time from Enter to the painted screen divided by the floor's time;
// "x_core" and "cpu_x_core" its wall and CPU time divided by the session's sale of the same
// account size; "floor_ms" the floor's time per
// sale; "cpu_ms" the sale's CPU time (the wall time also waits on the disk, which other programs
// share); "frames" and "cpu_frames" the sale's wall and CPU time in frames of 1/60 s (the aim is
// below 1 at 100 lines); on the 1,000-line account "x_100_lines" and "cpu_x_100_lines" are the
// sale's wall and CPU time divided by the 100-line sale's.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <time.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QLabel>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include "core/account/account_file.h"
#include "core/app/data_folder.h"
#include "core/base/atomic_file.h"
#include "core/base/clock.h"
#include "core/base/operator_seam.h"
#include "core/base/profile_file.h"
#include "core/base/trace_log.h"
#include "core/config/settings.h"
#include "core/register/sales_session.h"
#include "support/widget_lookup.h"
#include "ui/app/shell.h"
#include "ui/base/touch_style.h"
#include "ui/register/receipt_list.h"
#include "ui/register/sales_panel.h"
#include "ui/register/sales_screen.h"

namespace {

namespace fs = std::filesystem;
using SteadyClock = std::chrono::steady_clock;

constexpr int kCards = 1000;
constexpr int kCategories = 10;
constexpr int kGoodsPerCategory = 50;
constexpr double kFrameMs = 1000.0 / 60.0;

// Records what the register would have shown; a sale that shows anything has gone wrong.
class RecordingOperator final : public vendaro::Operator {
  public:
    void information(const std::string& text) override { shown.push_back(text); }
    void error(const std::string& text) override { shown.push_back(text); }
    bool confirm(const std::string& text) override {
        shown.push_back(text);
        return false;
    }
    std::string prompt(const std::string&, const std::string& label, const std::string& value) override {
        shown.push_back(label);
        return value;
    }
    std::vector<std::string> shown;
};

// Counts the paints of the receipt list and of the total.
class PaintCounter final : public QObject {
  public:
    PaintCounter(QWidget* receiptList, QWidget* totalLabel) : list_(receiptList), total_(totalLabel) {
        list_->installEventFilter(this);
        total_->installEventFilter(this);
    }
    int list = 0;
    int total = 0;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            if (watched == list_)
                ++list;
            else if (watched == total_)
                ++total;
        }
        return false;
    }

  private:
    QWidget* list_;
    QWidget* total_;
};

std::string CardBytes(int i) {
    char name[64];
    std::snprintf(name, sizeof name, "Zboží číslo %d", i);
    return std::string("[Global]\r\nJmeno=") + name +
           "\r\nCena=24,9\r\nDefaultKusu=1\r\nSazbaDPH=1\r\nPismo=000000\r\nBarva=FFFF00\r\nSkladem="
           "100000000\r\nJednotka=ks\r\nPozadovatMnozstvi=0\r\nKategorieVyber=-\r\n";
}

// A shop of 1,000 cards in ten full categories, with the sales screen up on it as start-up
// leaves it: account 1 and the first category shown, the window active.
struct Shop {
    fs::path dir;
    QTemporaryDir userSettings;
    std::vector<std::string> codes;
    vendaro::SystemClock clock;
    std::unique_ptr<vendaro::TraceLog> trace;
    RecordingOperator op;
    std::unique_ptr<vendaro::ui::Shell> shell;
    std::unique_ptr<PaintCounter> paints;
    std::string failure;

    Shop() {
        // The code field's history goes to the user's settings: keep them out of the real ones.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, userSettings.path());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, userSettings.path());
        std::string pattern = (fs::temp_directory_path() / "vendaro-bench-screen-XXXXXX").string();
        dir = ::mkdtemp(pattern.data());
        std::ofstream(dir / "Kasomat.cfg", std::ios::binary) << "[Global]\r\nSMTPServer=mail.example.cz\r\n";
        vendaro::CreateDataFolders(dir);
        for (int i = 0; i < kCards; ++i) {
            char code[16];
            std::snprintf(code, sizeof code, "859%010d", i);
            codes.emplace_back(code);
            std::ofstream(dir / "SkladoveKarty" / (codes.back() + ".dat"), std::ios::binary) << CardBytes(i);
        }
        for (int c = 0; c < kCategories; ++c) {
            std::ofstream category(dir / "Kategorie" / ("Kategorie " + std::to_string(c + 1) + ".dat"),
                                   std::ios::binary);
            for (int g = 0; g < kGoodsPerCategory; ++g)
                category << codes[c * kGoodsPerCategory + g] << "\r\n";
        }
        trace = std::make_unique<vendaro::TraceLog>(vendaro::LogsFolder(dir), clock);
        shell = std::make_unique<vendaro::ui::Shell>(dir, op, *trace, clock);
        if (!shell->CreateScreens()) {
            failure = "the screens could not be created";
            return;
        }
        vendaro::ui::SalesScreen* form = shell->screens().salesScreen.get();
        form->setWindowState(Qt::WindowNoState);
        form->resize(1280, 800);
        form->show();
        form->activateWindow();
        if (!QTest::qWaitForWindowActive(form)) {
            failure = "the sales screen did not become the active window";
            return;
        }
        form->Ucet1ButClick();
        form->clickFirstCategory();
        paints = std::make_unique<PaintCounter>(
            receiptList()->viewport(), vendaro::testing::WidgetNamed<QLabel>(panel(), "CelkovaCena"));
    }
    ~Shop() {
        paints.reset();
        shell.reset();
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    vendaro::ui::SalesPanel* panel() const { return shell->screens().salesScreen.get()->panel(); }
    vendaro::ui::ReceiptList* receiptList() const {
        return vendaro::testing::WidgetNamed<vendaro::ui::ReceiptList>(panel(), "UctenkaViditelna");
    }
    fs::path account() const { return dir / "Ucet1.dat"; }
};

// Made by the first case that needs it; its windows go before the application does.
std::unique_ptr<Shop>& ShopInstance() {
    static std::unique_ptr<Shop> shop;
    return shop;
}
Shop& TheShop() {
    if (!ShopInstance())
        ShopInstance() = std::make_unique<Shop>();
    return *ShopInstance();
}

// The bytes of an account of n lines, as the sales write them.
std::string AccountBytes(int n) {
    vendaro::ProfileFile file(TheShop().dir / "no-such-file.dat");
    for (int i = 0; i < n; ++i) {
        vendaro::till::AppendAccountLine(
            file, {TheShop().codes[static_cast<std::size_t>(i % kCards)], "Zboží číslo " + std::to_string(i),
                   vendaro::Money::fromRaw(249000), vendaro::Money::fromUnits(1), 1, 1710498600 + i});
    }
    return file.serialize();
}

// Runs the event loop until the receipt list and the total have both painted after the counts
// given, or the deadline passes; false then.
bool ProcessUntilPainted(const PaintCounter& paints, int listBefore, int totalBefore) {
    QElapsedTimer waited;
    waited.start();
    while (paints.list == listBefore || paints.total == totalBefore) {
        if (waited.elapsed() > 5000)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    return true;
}

// Runs the event loop until nothing is left to do (typing's repaints, timers due now).
void Settle() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

double ThreadCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

std::map<int, double>& SaleNs() {
    static std::map<int, double> m;
    return m;
}

std::map<int, double>& CoreNs() {
    static std::map<int, double> m;
    return m;
}
std::map<int, double>& CoreCpuMs() {
    static std::map<int, double> m;
    return m;
}

// The same sale without the screen: the sales session alone, on account 2 of the same shop (the
// screen shows account 1). Its time is the baseline of "x_core", the screen's share.
void BM_CoreSale(benchmark::State& state) {
    const int lines = static_cast<int>(state.range(0));
    Shop& shop = TheShop();
    const std::string before = AccountBytes(lines);
    vendaro::Settings settings;
    RecordingOperator op;
    vendaro::till::SalesSession session(shop.dir, settings, op, shop.clock);
    session.selectAccount(2);
    SteadyClock::duration sale{};
    double cpu = 0;
    int next = 0;
    for (auto _ : state) {
        vendaro::WriteFileAtomic(shop.dir / "Ucet2.dat", before);
        const std::string code = shop.codes[static_cast<std::size_t>(next++ % kCards)];
        const double cpu0 = ThreadCpuMs();
        const auto start = SteadyClock::now();
        const bool sold = session.sellCode(code, "1,00").sold;
        const auto end = SteadyClock::now();
        cpu += ThreadCpuMs() - cpu0;
        sale += end - start;
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        if (!sold || session.account().items.size() != static_cast<std::size_t>(lines + 1)) {
            state.SkipWithError("the sale did not add one line");
            break;
        }
    }
    if (state.iterations() == 0)
        return;
    const auto n = static_cast<double>(state.iterations());
    CoreNs()[lines] = std::chrono::duration<double, std::nano>(sale).count() / n;
    CoreCpuMs()[lines] = cpu / n;
    state.counters["cpu_ms"] = cpu / n;
}
BENCHMARK(BM_CoreSale)
    ->Arg(10)
    ->Arg(100)
    ->Arg(1000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0);

std::map<int, double>& SaleCpuMs() {
    static std::map<int, double> m;
    return m;
}

void BM_ScanToScreen(benchmark::State& state) {
    const int lines = static_cast<int>(state.range(0));
    Shop& shop = TheShop();
    if (!shop.failure.empty()) {
        state.SkipWithError(shop.failure.c_str());
        return;
    }
    const std::string before = AccountBytes(lines);
    const std::string after = AccountBytes(lines + 1);
    const std::string card = CardBytes(0);
    const fs::path floorCard = shop.dir / "SkladoveKarty" / "floor.card";  // not a *.dat: never listed
    const fs::path floorAccount = shop.dir / "Ucet9.dat";
    vendaro::ui::SalesScreen* form = shop.shell->screens().salesScreen.get();
    const vendaro::till::SalesSession& session = shop.shell->cashRegister().session();

    SteadyClock::duration sale{};
    SteadyClock::duration floor{};
    double saleCpu = 0;
    int next = 0;
    for (auto _ : state) {
        // The account as it stood before the sale, shown; then the code typed as a scanner types it.
        vendaro::WriteFileAtomic(shop.account(), before);
        form->Ucet1ButClick();
        Settle();
        QWidget* focus = QApplication::focusWidget();
        if (focus == nullptr) {
            state.SkipWithError("no widget has the keyboard focus");
            break;
        }
        if (session.account().items.size() != static_cast<std::size_t>(lines)) {
            state.SkipWithError("the account was not shown with its lines");
            break;
        }
        const std::string& code = shop.codes[static_cast<std::size_t>(next++ % kCards)];
        QTest::keyClicks(focus, QString::fromStdString(code));
        Settle();

        const auto floorStart = SteadyClock::now();
        vendaro::WriteFileAtomic(floorCard, card);
        vendaro::WriteFileAtomic(floorAccount, after);
        const int listPaints = shop.paints->list;
        const int totalPaints = shop.paints->total;
        const double cpu0 = ThreadCpuMs();
        const auto saleStart = SteadyClock::now();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        const bool painted = ProcessUntilPainted(*shop.paints, listPaints, totalPaints);
        const auto end = SteadyClock::now();
        saleCpu += ThreadCpuMs() - cpu0;
        floor += saleStart - floorStart;
        sale += end - saleStart;
        state.SetIterationTime(std::chrono::duration<double>(end - saleStart).count());

        if (!shop.op.shown.empty()) {
            const std::string error = "the sale showed a message: " + shop.op.shown.front();
            state.SkipWithError(error.c_str());
            break;
        }
        if (session.account().items.size() != static_cast<std::size_t>(lines + 1) ||
            shop.receiptList()->count() != lines + 1) {
            const std::string error = "Enter in the focused widget (" + focus->objectName().toStdString() +
                                      ", " + focus->metaObject()->className() +
                                      ") did not add a line to the account";
            state.SkipWithError(error.c_str());
            break;
        }
        if (!painted) {
            state.SkipWithError("the receipt list and the total were not painted after the sale");
            break;
        }
    }
    if (state.iterations() == 0 || sale == SteadyClock::duration{})
        return;
    const auto n = static_cast<double>(state.iterations());
    const double ns = std::chrono::duration<double, std::nano>(sale).count() / n;
    SaleNs()[lines] = ns;
    state.counters["x_floor"] = std::chrono::duration<double>(sale) / std::chrono::duration<double>(floor);
    state.counters["floor_ms"] = std::chrono::duration<double, std::milli>(floor).count() / n;
    state.counters["cpu_ms"] = saleCpu / n;
    state.counters["frames"] = ns / 1e6 / kFrameMs;
    state.counters["cpu_frames"] = saleCpu / n / kFrameMs;
    if (CoreNs().count(lines) != 0) {
        state.counters["x_core"] = ns / CoreNs()[lines];
        state.counters["cpu_x_core"] = saleCpu / n / CoreCpuMs()[lines];
    }
    SaleCpuMs()[lines] = saleCpu / n;
    if (lines > 100 && SaleNs().count(100) != 0) {
        state.counters["x_100_lines"] = ns / SaleNs()[100];
        state.counters["cpu_x_100_lines"] = saleCpu / n / SaleCpuMs()[100];
    }
}
BENCHMARK(BM_ScanToScreen)
    ->Arg(10)
    ->Arg(100)
    ->Arg(1000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3.0);

}  // namespace

int main(int argc, char** argv) {
    // Real widgets without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("TZ", "Europe/Prague");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("vendaro-bench"));
    vendaro::ui::ApplyTouchStyle(app);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    ShopInstance().reset();
    return 0;
}
