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
// reads of the sold card and of the account per scan. "flushes" counts the file layer's flushes
// (fsync, fdatasync) per scan; "x_replace" is the scan's time over one durable replace (half the
// floor).
//
// The second argument switches deferred flushing on (1): the record is the only flush of the
// scan, the card and the account are flushed later together (here before the next iteration, as the
// register's timer does); "later_flushes" counts those per scan.
//
// BM_SlowDisk scans on a disk whose every flush takes 30 ms (a flush hook that sleeps, as on the SD
// card of a cheap till), without (0) and with (1) deferred flushing; "x_before" is the deferred
// scan's time over the one without.
//
// BM_RemoveLine takes the last line off an account of 10, 100 or 1,000 lines (its card
// restocked) against the same floor and reports the same counters.
//
// BM_ScanCards sells from folders of 100 and 1,000 cards (an account of 10 lines): a scan reads
// only its own card, so "x_100_cards" (the 1,000-card scan's time over the 100-card scan's) stays
// near 1.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <time.h>

#include <thread>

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
#include "core/ledger/transaction.h"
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
// Switches deferred flushing of the shop's folder for one benchmark.
struct Deferral {
    Deferral(const fs::path& dir, bool on) : dir_(dir) { vendaro::SetDeferredFlushing(dir, on); }
    ~Deferral() { vendaro::SetDeferredFlushing(dir_, false); }
    Deferral(const Deferral&) = delete;
    Deferral& operator=(const Deferral&) = delete;
    fs::path dir_;
};

// The later flush of what the last operation left unflushed; its flushes.
unsigned long long FlushLater(const fs::path& dir) {
    const unsigned long long before = vendaro::FlushCount();
    vendaro::FlushDataFolder(dir);
    return vendaro::FlushCount() - before;
}

void BM_ScanPath(benchmark::State& state) {
    const int lines = static_cast<int>(state.range(0));
    Shop& shop = TheShop();
    const Deferral deferral(shop.dir, state.range(1) != 0);
    unsigned long long later = 0;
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
    unsigned long long flushes = 0;
    gCardReads = 0;
    gAccountReads = 0;
    for (auto _ : state) {
        later += FlushLater(shop.dir);
        vendaro::WriteFileAtomic(shop.account(), before);  // the same account size every time
        const std::string code = shop.codes[static_cast<std::size_t>(next++ % kCards)];

        const double cpu0 = ThreadCpuMs();
        const auto floorStart = Clock::now();
        vendaro::WriteFileAtomic(floorCard, card);
        vendaro::WriteFileAtomic(floorAccount, after);
        const double cpu1 = ThreadCpuMs();
        vendaro::SetFileReadObserver(&CountRead);
        const unsigned long long flushes0 = vendaro::FlushCount();
        const auto scanStart = Clock::now();
        const bool sold = session.sellCode(code, "1,00").sold;
        const auto end = Clock::now();
        flushes += vendaro::FlushCount() - flushes0;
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
    if (state.range(1) == 0) {
        ScanNs()[lines] = ns;
    }
    state.counters["x_floor"] = std::chrono::duration<double>(scan) / std::chrono::duration<double>(floor);
    state.counters["x_replace"] =
        2 * std::chrono::duration<double>(scan) / std::chrono::duration<double>(floor);
    state.counters["flushes"] = static_cast<double>(flushes) / static_cast<double>(state.iterations());
    state.counters["later_flushes"] = static_cast<double>(later) / static_cast<double>(state.iterations());
    state.counters["floor_ms"] =
        std::chrono::duration<double, std::milli>(floor).count() / static_cast<double>(state.iterations());
    const auto n = static_cast<double>(state.iterations());
    state.counters["cpu_ms"] = scanCpu / n;
    state.counters["floor_cpu_ms"] = floorCpu / n;
    state.counters["card_reads"] = gCardReads / n;
    state.counters["account_reads"] = gAccountReads / n;
    if (lines > 100 && ScanNs().count(100) != 0 && state.range(1) == 0) {
        state.counters["x_100_lines"] = ns / ScanNs()[100];
    }
}
// Each iteration puts the account back to lines + 1 lines, makes the floor's two writes and then
// takes the last line off (its card restocked), timing them apart.
void BM_RemoveLine(benchmark::State& state) {
    const int lines = static_cast<int>(state.range(0));
    Shop& shop = TheShop();
    const std::string full = AccountBytes(lines + 1);
    const fs::path floorCard = shop.dir / "SkladoveKarty" / "floor.card";
    const fs::path floorAccount = shop.dir / "Ucet9.dat";
    const std::string card = CardBytes(0);
    const std::string shorter = AccountBytes(lines);
    const Deferral deferral(shop.dir, state.range(1) != 0);
    unsigned long long later = 0;
    SilentOperator op;
    vendaro::FixedClock clock(vendaro::Clock::TimePoint{} + std::chrono::hours(24 * 19797));
    vendaro::till::SalesSession session(shop.dir, shop.settings, op, clock);
    session.selectAccount(1);
    Clock::duration removal{};
    Clock::duration floor{};
    unsigned long long flushes = 0;
    for (auto _ : state) {
        later += FlushLater(shop.dir);
        vendaro::WriteFileAtomic(shop.account(), full);
        session.NacistUcet();
        const auto floorStart = Clock::now();
        vendaro::WriteFileAtomic(floorCard, card);
        vendaro::WriteFileAtomic(floorAccount, shorter);
        const unsigned long long flushes0 = vendaro::FlushCount();
        const auto start = Clock::now();
        session.removeLine(lines);
        const auto end = Clock::now();
        flushes += vendaro::FlushCount() - flushes0;
        floor += start - floorStart;
        removal += end - start;
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        if (session.account().items.size() != static_cast<std::size_t>(lines)) {
            state.SkipWithError("the removal did not take one line off");
            break;
        }
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["x_floor"] = std::chrono::duration<double>(removal) / std::chrono::duration<double>(floor);
    state.counters["x_replace"] =
        2 * std::chrono::duration<double>(removal) / std::chrono::duration<double>(floor);
    state.counters["flushes"] = static_cast<double>(flushes) / n;
    state.counters["later_flushes"] = static_cast<double>(later) / n;
}
BENCHMARK(BM_RemoveLine)
    ->ArgsProduct({{10, 100, 1000}, {0, 1}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0);

void SlowFlush(const fs::path&) {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
}

std::map<int, double>& SlowNs() {
    static std::map<int, double> m;
    return m;
}

// Scans on a slow disk, account of 10 lines; the later flush (untimed) on the slow disk too.
void BM_SlowDisk(benchmark::State& state) {
    const bool deferred = state.range(0) != 0;
    Shop& shop = TheShop();
    const std::string before = AccountBytes(10);
    const Deferral deferral(shop.dir, deferred);
    SilentOperator op;
    vendaro::FixedClock clock(vendaro::Clock::TimePoint{} + std::chrono::hours(24 * 19797));
    vendaro::till::SalesSession session(shop.dir, shop.settings, op, clock);
    session.selectAccount(1);
    Clock::duration scan{};
    unsigned long long flushes = 0;
    int next = 0;
    vendaro::SetFlushHook(&SlowFlush);
    for (auto _ : state) {
        FlushLater(shop.dir);
        vendaro::WriteFileAtomic(shop.account(), before);
        const std::string& code = shop.codes[static_cast<std::size_t>(next++ % kCards)];
        const unsigned long long flushes0 = vendaro::FlushCount();
        const auto start = Clock::now();
        const bool sold = session.sellCode(code, "1,00").sold;
        const auto end = Clock::now();
        flushes += vendaro::FlushCount() - flushes0;
        scan += end - start;
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        if (!sold) {
            state.SkipWithError("the sale did not add a line");
            break;
        }
    }
    vendaro::SetFlushHook(nullptr);
    const auto n = static_cast<double>(state.iterations());
    const double ms = std::chrono::duration<double, std::milli>(scan).count() / n;
    SlowNs()[deferred ? 1 : 0] = ms;
    state.counters["flushes"] = static_cast<double>(flushes) / n;
    if (deferred && SlowNs().count(0) != 0) {
        state.counters["x_before"] = ms / SlowNs()[0];
    }
}
BENCHMARK(BM_SlowDisk)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(40);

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
    ->ArgsProduct({{10, 100, 1000}, {0, 1}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3.0);

}  // namespace
