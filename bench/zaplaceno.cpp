// ZAPLACENO on an account of 100 lines without EET: compose the receipt, print it on a recording
// printer (no scheduler needed), archive and journal the account, advance the receipt number.
// Its floor is what such a sale must write durably whatever the code does: LastReceipt.txt, the
// archived account, the archived receipt, the journal, the emptied account and Kasomat.cfg, six
// atomic writes of the same sizes, measured in the same run: "x_floor" compares wall time (the
// disk's flushes dominate both), "x_floor_cpu" the processor time spent by this process,
// "flushes" the file layer's flushes (fsync, fdatasync) per sale, "x_replace" the sale's time over
// one durable replace (a sixth of the floor).
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "core/base/atomic_file.h"
#include "core/base/profile_file.h"
#include "core/config/config_file.h"
#include "core/config/settings.h"
#include "core/ledger/archive.h"
#include "core/mail/mail_job.h"
#include "sale_world.h"

namespace {

namespace fs = std::filesystem;
using Steady = std::chrono::steady_clock;
using vendaro::bench::CpuSeconds;
using vendaro::bench::Seconds;

constexpr int kLines = 100;
// A day's receipts: the journal is cut back to this length, as a closing would.
constexpr std::size_t kJournalDay = 300;

std::string AccountBytes(const fs::path& dir) {
    vendaro::ProfileFile account(dir / "template.dat");
    account.writeInteger("Data", "Polozek", kLines);
    for (int i = 1; i <= kLines; ++i) {
        const std::string section = "Data" + std::to_string(i);
        account.writeString(section, "Kusu", i % 3 == 0 ? "1,5" : "2");
        account.writeString(section, "EAN", "859400102" + std::to_string(1000 + i));
        account.writeString(section, "Jmeno", "Rohlík tukový " + std::to_string(i));
        account.writeString(section, "Cena", i % 2 == 0 ? "3,5" : "21,9");
        account.writeInteger(section, "DPH", 1 + i % 2);
        account.writeInteger(section, "DateTime", 1709626023 + i);
    }
    return account.serialize();
}

void CutJournal(const fs::path& dir) {
    const fs::path journal = vendaro::JournalPath(dir);
    std::string bytes;
    if (vendaro::ReadFileBytes(journal, bytes) && bytes.size() > kJournalDay * 60)
        fs::remove(journal);
}

struct Cost {
    double wall = 0;
    double cpu = 0;
};

// The six durable writes of one sale, with the sizes of the sale's files.
Cost FloorCost(const fs::path& dir, const std::string& account, const std::string& receipt) {
    const fs::path floor = dir / "floor";
    fs::create_directories(floor);
    std::string journal;
    for (std::size_t i = 0; i < kJournalDay / 2; ++i)
        journal += (dir / "Archiv/2024/03/15/103000.dat").string() + "\r\n";
    std::string config;
    vendaro::ReadFileBytes(vendaro::ConfigFilePath(dir), config);
    constexpr int kRounds = 60;
    const auto start = Steady::now();
    const double cpuStart = CpuSeconds();
    for (int i = 0; i < kRounds; ++i) {
        vendaro::WriteFileAtomic(floor / "LastReceipt.txt", receipt);
        vendaro::WriteFileAtomic(floor / "archived.dat", account);
        vendaro::WriteFileAtomic(floor / "archived.txt", receipt);
        vendaro::WriteFileAtomic(floor / "NextReport.dat", journal);
        vendaro::WriteFileAtomic(floor / "Ucet1.dat", "[Data]\r\nPolozek=0\r\n");
        vendaro::WriteFileAtomic(floor / "Kasomat.cfg", config);
    }
    return {Seconds(Steady::now() - start) / kRounds, (CpuSeconds() - cpuStart) / kRounds};
}

void BM_Zaplaceno(benchmark::State& state) {
    const vendaro::bench::TempFolder folder("vendaro-bench-zaplaceno");
    const fs::path& dir = folder.dir;
    vendaro::WriteFileAtomic(vendaro::ConfigFilePath(dir),
                             "[Global]\r\nPouzivatEET=0\r\nTiskUctenky=1\r\nKopieUctenky=0\r\nePor=1\r\n");
    vendaro::Settings settings = vendaro::DefaultSettings(dir);
    settings.PouzivatEET = false;
    settings.BezDPH = false;  // with the VAT breakdown
    settings.TiskUctenky = true;
    settings.ePor = 1;
    vendaro::bench::SaleWorld world(dir, settings);
    vendaro::till::SalesSession& session = world.session;
    vendaro::FixedClock& clock = world.clock;
    vendaro::testing::RecordingPrinter& printer = world.printer;
    vendaro::till::SaleFinishing& finishing = world.finishing;

    const std::string account = AccountBytes(dir);
    Cost total;
    std::string receipt;
    unsigned long long flushes = 0;
    for (auto _ : state) {
        vendaro::WriteFileAtomic(session.accountPath(), account);
        session.showSelectedAccount();
        CutJournal(dir);
        clock.advance(std::chrono::seconds(1));
        const unsigned long long flushes0 = vendaro::FlushCount();
        const auto start = Steady::now();
        const double cpuStart = CpuSeconds();
        const vendaro::till::FinishOutcome out = finishing.payAccount();
        const double took = Seconds(Steady::now() - start);
        flushes += vendaro::FlushCount() - flushes0;
        total.cpu += CpuSeconds() - cpuStart;
        if (!out.archived || out.printed != 1)
            state.SkipWithError("the sale did not finish");
        state.SetIterationTime(took);
        total.wall += took;
        printer.jobs.clear();
    }
    vendaro::ReadFileBytes(dir / "LastReceipt.txt", receipt);
    const Cost floor = FloorCost(dir, account, receipt);
    const auto n = static_cast<double>(state.iterations());
    state.counters["x_floor"] = total.wall / n / floor.wall;
    state.counters["x_floor_cpu"] = total.cpu / n / floor.cpu;
    state.counters["x_replace"] = 6 * total.wall / n / floor.wall;
    state.counters["flushes"] = static_cast<double>(flushes) / n;
    state.counters["floor_us"] = floor.wall * 1e6;
}
BENCHMARK(BM_Zaplaceno)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(2.0);

}  // namespace
