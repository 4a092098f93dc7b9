// Composing a receipt and archiving an account, each against a floor measured in the same run:
// composing reads and parses one account file, so it is set against a raw read of that file
// ("x_read"); archiving makes a handful of durable writes, so it is set against one durable write
// of the account ("x_write").
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>

#include "core/base/atomic_file.h"
#include "core/base/clock.h"
#include "core/base/operator_seam.h"
#include "core/base/profile_file.h"
#include "core/config/settings.h"
#include "core/ledger/archive.h"
#include "core/receipt/receipt_text.h"
#include "core/register/account_receipt.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

class SilentOperator final : public vendaro::Operator {
  public:
    void information(const std::string&) override {}
    void error(const std::string& text) override { throw std::runtime_error(text); }
    bool confirm(const std::string&) override { return true; }
    std::string prompt(const std::string&, const std::string&, const std::string& value) override {
        return value;
    }
};

struct Folder {
    fs::path dir;
    Folder() {
        std::string pattern = (fs::temp_directory_path() / "vendaro-bench-receipt-XXXXXX").string();
        dir = ::mkdtemp(pattern.data());
    }
    ~Folder() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

Folder& Data() {
    static Folder folder;
    return folder;
}

// The bytes of an account of n lines, as the register writes them.
const std::string& AccountBytes(int n) {
    static std::map<int, std::string> cache;
    auto& bytes = cache[n];
    if (bytes.empty()) {
        vendaro::ProfileFile account(Data().dir / "template.dat");
        account.writeInteger("Data", "Polozek", n);
        for (int i = 1; i <= n; ++i) {
            const std::string section = "Data" + std::to_string(i);
            account.writeString(section, "Kusu", i % 3 == 0 ? "1,5" : "2");
            account.writeString(section, "EAN", "859400102" + std::to_string(1000 + i));
            account.writeString(section, "Jmeno", "Rohlík tukový " + std::to_string(i));
            account.writeString(section, "Cena", i % 2 == 0 ? "3,5" : "21,9");
            account.writeInteger(section, "DPH", 1 + i % 2);
            account.writeInteger(section, "DateTime", 1709626023 + i);
        }
        bytes = account.serialize();
    }
    return bytes;
}

fs::path AccountFile(int n) {
    const fs::path file = Data().dir / ("Ucet" + std::to_string(n) + ".dat");
    vendaro::WriteFileAtomic(file, AccountBytes(n));
    return file;
}

template <typename F>
double NsPerRound(int rounds, F&& body) {
    const auto start = Clock::now();
    for (int i = 0; i < rounds; ++i) {
        body();
    }
    return std::chrono::duration<double, std::nano>(Clock::now() - start).count() / rounds;
}

double ReadFloorNs(int n) {
    static std::map<int, double> floors;
    if (!floors.count(n)) {
        const fs::path file = AccountFile(n);
        std::string bytes;
        floors[n] = NsPerRound(2000, [&] {
            vendaro::ReadFileBytes(file, bytes);
            benchmark::DoNotOptimize(bytes.data());
        });
    }
    return floors[n];
}

double WriteFloorNs(int n) {
    static std::map<int, double> floors;
    if (!floors.count(n)) {
        const fs::path file = Data().dir / "floor.dat";
        floors[n] = NsPerRound(100, [&] { vendaro::WriteFileAtomic(file, AccountBytes(n)); });
    }
    return floors[n];
}

double NsPerIteration(const benchmark::State& state, Clock::duration took) {
    return std::chrono::duration<double, std::nano>(took).count() / static_cast<double>(state.iterations());
}

vendaro::Settings ReceiptSettings() {
    vendaro::Settings s;
    s.BezDPH = false;       // with the VAT breakdown
    s.PouzivatEET = false;  // the EET step has its own benchmark
    s.Zaokrouhlovat = true;
    return s;
}

void BM_ComposeReceipt(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const fs::path file = AccountFile(n);
    vendaro::Settings settings = ReceiptSettings();
    vendaro::NoEetStep eet;
    vendaro::SystemClock clock;
    SilentOperator op;
    const double floor = ReadFloorNs(n);
    const auto start = Clock::now();
    for (auto _ : state) {
        vendaro::ReceiptInput input{vendaro::ReadReceiptItems(file), false, "1234,5Kč"};
        auto receipt = vendaro::ComposeReceipt(input, {}, settings, eet, clock, op);
        benchmark::DoNotOptimize(receipt->lines.data());
    }
    state.counters["x_read"] = NsPerIteration(state, Clock::now() - start) / floor;
}
BENCHMARK(BM_ComposeReceipt)->Arg(1)->Arg(10)->Arg(100);

// Each round writes the account again (one durable write) and archives it: copy, receipt text,
// journal and the emptied account. The clock moves a second per round, and the journal is cut
// back to a day's length now and then, as a closing would.
void BM_ArchiveAccount(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const std::vector<std::string> receipt(20 + n, "2xRohlík tukový (2x3,5Kč) = 7Kč [15%]");
    vendaro::FixedClock clock{std::chrono::system_clock::now()};
    SilentOperator op;
    const double floor = WriteFloorNs(n);
    const fs::path account = Data().dir / "Ucet1.dat";
    Clock::duration took{};
    std::int64_t rounds = 0;
    for (auto _ : state) {
        if (++rounds % 300 == 0) {
            state.PauseTiming();
            fs::remove(vendaro::JournalPath(Data().dir));
            state.ResumeTiming();
        }
        const auto start = Clock::now();
        vendaro::WriteFileAtomic(account, AccountBytes(n));
        auto archived = vendaro::ArchiveAccount(Data().dir, account, receipt, clock, op);
        took += Clock::now() - start;
        benchmark::DoNotOptimize(archived->account.c_str());
        clock.advance(std::chrono::seconds(1));
    }
    state.counters["x_write"] = NsPerIteration(state, took) / floor;
}
BENCHMARK(BM_ArchiveAccount)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMicrosecond);

}  // namespace
