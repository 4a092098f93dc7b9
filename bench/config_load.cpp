// Loading Kasomat.cfg with every key, against reading the same bytes raw in the same run.
// Each load case reports "x_raw": its time per load divided by the raw read's.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "core/base/atomic_file.h"
#include "core/base/trace_log.h"
#include "core/config/config_file.h"

namespace {

namespace fs = std::filesystem;
using vendaro::LoadMoment;

struct Folder {
    fs::path dir;
    Folder() {
        std::string pattern = (fs::temp_directory_path() / "vendaro-bench-XXXXXX").string();
        // mkdtemp fills in the X's and creates the folder; the config saved below then gives every
        // benchmark a real file to load.
        dir = ::mkdtemp(pattern.data());
        vendaro::Settings s = vendaro::DefaultSettings(dir);
        s.EETCertUser = "/srv/cert/firma.p12";
        s.EETDic = "CZ1212121218";
        s.UcetPatickaRadek2 = "Otevřeno po–pá 8–18 h";
        s.SMTPServer = "smtp.pekarna.cz";
        vendaro::MailSettings mail;
        vendaro::SaveConfig(s, mail, dir);
    }
    ~Folder() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

// One folder per process, built on first use and shared by every benchmark here; it is removed
// when the static is destroyed at exit.
Folder& Data() {
    static Folder folder;
    return folder;
}

// Nanoseconds per raw read of the file, measured once per run.
double RawFloorNs() {
    // Computed once, on the first call, as the average of 2000 reads, then reused by every
    // benchmark's ratio.
    static const double floor = [] {
        const fs::path file = vendaro::ConfigFilePath(Data().dir);
        std::string bytes;
        constexpr int kRounds = 2000;
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kRounds; ++i) {
            vendaro::ReadFileBytes(file, bytes);
            benchmark::DoNotOptimize(bytes.data());
        }
        const std::chrono::duration<double, std::nano> took = std::chrono::steady_clock::now() - start;
        return took.count() / kRounds;
    }();
    return floor;
}

// took is measured before RawFloorNs runs, so the floor's 2000 reads on the first call stay out of
// it; 40,000 ns per load over 8,000 ns per read gives x_raw 5.
void ReportRatio(benchmark::State& state, std::chrono::steady_clock::duration took) {
    const double perIteration =
        std::chrono::duration<double, std::nano>(took).count() / static_cast<double>(state.iterations());
    state.counters["x_raw"] = perIteration / RawFloorNs();
}

void BM_RawRead(benchmark::State& state) {
    const fs::path file = vendaro::ConfigFilePath(Data().dir);
    std::string bytes;
    // The timer starts before the loop, as the floor's own does; BM_RawRead's x_raw near 1 shows
    // the measurement's spread.
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        vendaro::ReadFileBytes(file, bytes);
        benchmark::DoNotOptimize(bytes.data());
    }
    ReportRatio(state, std::chrono::steady_clock::now() - start);
    // Bytes are counted as the last read's size times the iteration count.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_RawRead);

void BM_Load(benchmark::State& state) {
    // A default-constructed trace log, unlike BM_LoadWithTrace's, which gets a Logs folder and a
    // clock; the gap between the two cases is the cost of tracing.
    vendaro::TraceLog quiet;
    vendaro::Settings settings;
    vendaro::MailSettings mail;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        vendaro::LoadConfig(settings, mail, Data().dir, LoadMoment::Startup, quiet);
        // Observing one loaded field keeps the load from being optimised away.
        benchmark::DoNotOptimize(settings.ePor);
    }
    ReportRatio(state, std::chrono::steady_clock::now() - start);
}
BENCHMARK(BM_Load);

// As at start-up: thirteen trace lines, each opening and closing the trace file.
void BM_LoadWithTrace(benchmark::State& state) {
    vendaro::SystemClock clock;
    // The trace file goes under the shared data folder's Logs, so it is removed together with that
    // folder.
    vendaro::TraceLog trace(Data().dir / "Logs", clock);
    vendaro::Settings settings;
    vendaro::MailSettings mail;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        vendaro::LoadConfig(settings, mail, Data().dir, LoadMoment::Startup, trace);
        benchmark::DoNotOptimize(settings.ePor);
    }
    ReportRatio(state, std::chrono::steady_clock::now() - start);
}
BENCHMARK(BM_LoadWithTrace);

}  // namespace
