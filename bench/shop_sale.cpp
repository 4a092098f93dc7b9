// A sale with the shop database on against the same sale without it, in one run: three lines
// scanned into the account and ZAPLACENO. With the database on, the outbox entries ride in the
// transaction records (the only synchronous addition; the link sends them on its own thread and is
// not running here). "x_off" is the sale's wall time with the outbox over the time without it,
// "x_off_cpu" the same for processor time; both sales alternate in every iteration.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <time.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/base/atomic_file.h"
#include "core/base/clock.h"
#include "core/base/operator_seam.h"
#include "core/base/profile_file.h"
#include "core/base/waiting_window.h"
#include "core/config/config_file.h"
#include "core/config/settings.h"
#include "core/ledger/shop_outbox.h"
#include "core/mail/email_module.h"
#include "core/register/finishing.h"
#include "core/register/sales_session.h"
#include "core/stock/stock_card.h"
#include "support/recording_printer.h"

namespace {

namespace fs = std::filesystem;
using Steady = std::chrono::steady_clock;

class SilentOperator final : public vendaro::Operator {
  public:
    void information(const std::string&) override {}
    void error(const std::string& text) override { throw std::runtime_error(text); }
    bool confirm(const std::string&) override { return true; }
    std::string prompt(const std::string&, const std::string&, const std::string& value) override {
        return value;
    }
};

class NoWindows final : public vendaro::till::ReceiptWindow, public vendaro::WaitingWindow {
  public:
    void showReceipt(const std::vector<std::string>&) override {}
    void hideReceipt() override {}
    void show(const std::string&) override {}
    void close() override {}
};

double CpuSeconds() {
    timespec t{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// A till on a folder of its own with three cards.
struct Till {
    fs::path dir;
    vendaro::Settings settings;
    SilentOperator op;
    vendaro::FixedClock clock{std::chrono::system_clock::now()};
    vendaro::testing::RecordingPrinter printer;
    NoWindows windows;
    std::unique_ptr<vendaro::EmailModule> mail;
    std::unique_ptr<vendaro::till::SalesSession> session;
    std::unique_ptr<vendaro::till::SaleFinishing> finishing;

    explicit Till(bool shop) {
        std::string pattern = (fs::temp_directory_path() / "vendaro-bench-shop-XXXXXX").string();
        dir = ::mkdtemp(pattern.data());
        fs::create_directories(dir / "SkladoveKarty");
        for (int i = 1; i <= 3; ++i) {
            vendaro::ProfileFile card(dir / "SkladoveKarty" / ("K" + std::to_string(i) + ".dat"));
            card.writeString(vendaro::kCardSection, "Jmeno", "Zboží " + std::to_string(i));
            card.writeString(vendaro::kCardSection, "Cena", "12,5");
            card.writeInteger(vendaro::kCardSection, "SazbaDPH", 1);
            card.writeString(vendaro::kCardSection, "Skladem", "1000000");
            card.save();
        }
        vendaro::WriteFileAtomic(vendaro::ConfigFilePath(dir), "[Global]\r\nPouzivatEET=0\r\nePor=1\r\n");
        settings = vendaro::DefaultSettings(dir);
        settings.PouzivatEET = false;
        settings.ePor = 1;
        if (shop)
            vendaro::EnableShopOutbox(dir, "Kasa", {"12", "21", "0", "0", "0"});
        mail = std::make_unique<vendaro::EmailModule>(dir, clock);
        session = std::make_unique<vendaro::till::SalesSession>(dir, settings, op, clock);
        finishing = std::make_unique<vendaro::till::SaleFinishing>(*session, settings, printer, *mail,
                                                                   windows, windows, op, clock);
        session->selectAccount(1);
    }
    ~Till() {
        vendaro::DisableShopOutbox(dir);
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    // One sale; its wall and processor seconds. The entries it left go, as the link would take them.
    std::pair<double, double> sale() {
        clock.advance(std::chrono::seconds(1));
        const auto start = Steady::now();
        const double cpu = CpuSeconds();
        for (int i = 1; i <= 3; ++i) session->sellCode("K" + std::to_string(i), "2");
        const bool paid = finishing->payAccount().composed;
        const std::pair<double, double> took{std::chrono::duration<double>(Steady::now() - start).count(),
                                             CpuSeconds() - cpu};
        if (!paid)
            throw std::runtime_error("the sale did not finish");
        for (const fs::path& entry : vendaro::ShopOutboxEntries(dir)) fs::remove(entry);
        return took;
    }
};

void BM_SaleWithShopDatabase(benchmark::State& state) {
    Till off(false), on(true);
    double onWall = 0, onCpu = 0, offWall = 0, offCpu = 0;
    for (auto _ : state) {
        const auto [wall, cpu] = on.sale();
        state.SetIterationTime(wall);
        onWall += wall;
        onCpu += cpu;
        const auto [baseWall, baseCpu] = off.sale();
        offWall += baseWall;
        offCpu += baseCpu;
    }
    state.counters["x_off"] = onWall / offWall;
    state.counters["x_off_cpu"] = onCpu / offCpu;
    state.counters["off_us"] = offWall / static_cast<double>(state.iterations()) * 1e6;
}
BENCHMARK(BM_SaleWithShopDatabase)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(2.0);

}  // namespace
