// The scan path: Enter in the code field with 10,000 stock cards in the folder and an open
// account of 10, 100 or 1,000 lines: the card is read, its stock lowered and written, the line
// appended to the account and the account view rebuilt. The floor, measured in the same run, is
// what the path cannot avoid: two atomic durable replacements (WriteFileAtomic) of files of the
// same sizes as the card and the account after the sale.
//
// Counters: "x_floor" is the scan's time divided by the floor's for the same account size;
// "floor_ms" the floor's time per sale; "cpu_ms" and "floor_cpu_ms" their CPU time alone (the
// wall time waits on the disk, which other programs share); on the 1,000-line account "x_100_lines" is the
// scan's time divided by the 100-line scan's. "card_reads" and "account_reads" count the whole-file
// reads of the sold card and of the account per scan.
//
// BM_ScanCards sells from folders of 100 and 1,000 cards (an account of 10 lines): a scan reads
// only its own card, so "x_100_cards" (the 1,000-card scan's time over the 100-card scan's) stays
// near 1.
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

#include "core/account/account_file.h"
#include "core/base/atomic_file.h"
#include "core/base/clock.h"
#include "core/base/operator_seam.h"
#include "core/base/profile_file.h"
#include "core/config/settings.h"
#include "core/register/sales_session.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kCards = 10000;

class SilentOperator final : public vendaro::Operator {
  public:
    void information(const std::string&) override { ++messages; }
    void error(const std::string&) override { ++messages; }
    bool confirm(const std::string&) override { return true; }
    std::string prompt(const std::string&, const std::string&, const std::string& value) override {
        return value;
    }
    int messages = 0;
};

std::string CardBytes(int i) {
    char name[64];
    std::snprintf(name, sizeof name, "Zboží číslo %d", i);
    return std::string("[Global]\r\nJmeno=") + name +
           "\r\nCena=24,9\r\nDefaultKusu=1\r\nSazbaDPH=1\r\nPismo=000000\r\nBarva=FFFF00\r\nSkladem="
           "1000000\r\n"
           "Jednotka=ks\r\nPozadovatMnozstvi=0\r\nKategorieVyber=-\r\n";
}

struct Shop {
    fs::path dir;
    std::vector<std::string> codes;
    vendaro::Settings settings;

    explicit Shop(int cards = kCards) {
        std::string pattern = (fs::temp_directory_path() / "vendaro-bench-scan-XXXXXX").string();
        dir = ::mkdtemp(pattern.data());
        fs::create_directories(dir / "SkladoveKarty");
        codes.reserve(static_cast<std::size_t>(cards));
        for (int i = 0; i < cards; ++i) {
            char code[16];
            std::snprintf(code, sizeof code, "859%010d", i);
            codes.emplace_back(code);
            std::ofstream(dir / "SkladoveKarty" / (codes.back() + ".dat"), std::ios::binary) << CardBytes(i);
        }
        settings.ProdejMinus = true;
    }
    ~Shop() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    fs::path account() const { return dir / "Ucet1.dat"; }
    fs::path card(int i) const {
        return dir / "SkladoveKarty" / (codes[static_cast<std::size_t>(i)] + ".dat");
    }
};

Shop& TheShop() {
    static Shop shop;
    return shop;
}

// Whole-file reads during a scan: of a stock card, of an account.
int gCardReads = 0;
int gAccountReads = 0;
void CountRead(const fs::path& file) {
    if (file.parent_path().filename() == "SkladoveKarty") {
        ++gCardReads;
    } else if (file.filename().string().rfind("Ucet", 0) == 0) {
        ++gAccountReads;
    }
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

// CPU time of this thread: unlike the wall time, it does not wait on the disk.
double ThreadCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

std::map<int, double>& ScanNs() {
    static std::map<int, double> m;
    return m;
}

// Each iteration makes the floor's two writes and then one sale, timing them apart, so that
// both see the same state of the disk; the reported time is the sale's.
void BM_ScanPath(benchmark::State& state) {
    const int lines = static_cast<int>(state.range(0));
    Shop& shop = TheShop();
    const std::string before = AccountBytes(lines);
    const std::string after = AccountBytes(lines + 1);
    const fs::path floorCard = shop.dir / "SkladoveKarty" / "floor.card";  // not a *.dat: never listed
    const fs::path floorAccount = shop.dir / "Ucet9.dat";
    const std::string card = CardBytes(0);
    SilentOperator op;
    vendaro::FixedClock clock(vendaro::Clock::TimePoint{} + std::chrono::hours(24 * 19797));
    vendaro::till::SalesSession session(shop.dir, shop.settings, op, clock);
    session.selectAccount(1);
    Clock::duration scan{};
    Clock::duration floor{};
    double scanCpu = 0;
    double floorCpu = 0;
    int next = 0;
    gCardReads = 0;
    gAccountReads = 0;
    for (auto _ : state) {
        vendaro::WriteFileAtomic(shop.account(), before);  // the same account size every time
        const std::string code = shop.codes[static_cast<std::size_t>(next++ % kCards)];

        const double cpu0 = ThreadCpuMs();
        const auto floorStart = Clock::now();
        vendaro::WriteFileAtomic(floorCard, card);
        vendaro::WriteFileAtomic(floorAccount, after);
        const double cpu1 = ThreadCpuMs();
        vendaro::SetFileReadObserver(&CountRead);
        const auto scanStart = Clock::now();
        const bool sold = session.sellCode(code, "1,00").sold;
        const auto end = Clock::now();
        const double cpu2 = ThreadCpuMs();
        vendaro::SetFileReadObserver(nullptr);
        floorCpu += cpu1 - cpu0;
        scanCpu += cpu2 - cpu1;

        benchmark::DoNotOptimize(sold);
        floor += scanStart - floorStart;
        scan += end - scanStart;
        state.SetIterationTime(std::chrono::duration<double>(end - scanStart).count());
        if (!sold || session.account().items.size() != static_cast<std::size_t>(lines + 1)) {
            state.SkipWithError("the sale did not add one line");
            break;
        }
    }
    const double ns =
        std::chrono::duration<double, std::nano>(scan).count() / static_cast<double>(state.iterations());
    ScanNs()[lines] = ns;
    state.counters["x_floor"] = std::chrono::duration<double>(scan) / std::chrono::duration<double>(floor);
    state.counters["floor_ms"] =
        std::chrono::duration<double, std::milli>(floor).count() / static_cast<double>(state.iterations());
    const auto n = static_cast<double>(state.iterations());
    state.counters["cpu_ms"] = scanCpu / n;
    state.counters["floor_cpu_ms"] = floorCpu / n;
    state.counters["card_reads"] = gCardReads / n;
    state.counters["account_reads"] = gAccountReads / n;
    if (lines > 100 && ScanNs().count(100) != 0) {
        state.counters["x_100_lines"] = ns / ScanNs()[100];
    }
}
std::map<int, double>& CardsNs() {
    static std::map<int, double> m;
    return m;
}

// A sale in a folder of state.range(0) cards; the account is put back to 10 lines before each.
void BM_ScanCards(benchmark::State& state) {
    const int cards = static_cast<int>(state.range(0));
    static std::map<int, std::unique_ptr<Shop>> shops;
    std::unique_ptr<Shop>& shop = shops[cards];
    if (!shop) {
        shop = std::make_unique<Shop>(cards);
    }
    const std::string before = AccountBytes(10);
    SilentOperator op;
    vendaro::FixedClock clock(vendaro::Clock::TimePoint{} + std::chrono::hours(24 * 19797));
    vendaro::till::SalesSession session(shop->dir, shop->settings, op, clock);
    session.selectAccount(1);
    Clock::duration scan{};
    int next = 0;
    for (auto _ : state) {
        vendaro::WriteFileAtomic(shop->account(), before);
        const std::string& code = shop->codes[static_cast<std::size_t>(next++ % cards)];
        const auto start = Clock::now();
        const bool sold = session.sellCode(code, "1,00").sold;
        const auto end = Clock::now();
        benchmark::DoNotOptimize(sold);
        scan += end - start;
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        if (!sold) {
            state.SkipWithError("the sale did not add a line");
            break;
        }
    }
    const double ns =
        std::chrono::duration<double, std::nano>(scan).count() / static_cast<double>(state.iterations());
    CardsNs()[cards] = ns;
    if (cards > 100 && CardsNs().count(100) != 0) {
        state.counters["x_100_cards"] = ns / CardsNs()[100];
    }
}
BENCHMARK(BM_ScanCards)->Arg(100)->Arg(1000)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3.0);

BENCHMARK(BM_ScanPath)
    ->Arg(10)
    ->Arg(100)
    ->Arg(1000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3.0);

}  // namespace
