// Profile file speed against its floor: reading a 200-key file (parse and look up every key)
// against reading the same bytes, and writing it (change every key, atomic durable save) against
// the same atomic durable write of the same bytes. The ratios are printed after the run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "core/base/atomic_file.h"
#include "core/base/profile_file.h"

namespace {

using vendaro::ProfileFile;

// Number of keys the fixture writes into the Global section, and that every benchmark reads or
// rewrites.
constexpr int kKeys = 200;

std::string KeyName(int i) {
    return "Klic" + std::to_string(i);
}

// The tag letter leads the value, so i = 3 with 'A' gives AHodnota 111,5; flipping only the tag
// changes every value without changing its length.
std::string ValueText(int i, char tag) {
    return std::string(1, tag) + "Hodnota " + std::to_string(i * 37) + ",5";
}

// A private folder below the system temp folder, removed at exit.
struct Folder {
    std::filesystem::path path;
    Folder() {
        std::string templ = (std::filesystem::temp_directory_path() / "vendaro-bench-XXXXXX").string();
        if (::mkdtemp(templ.data()) == nullptr) {
            std::abort();
        }
        path = templ;
    }
    ~Folder() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    // Lets Fixture write dir / "Kasomat.cfg".
    std::filesystem::path operator/(const std::string& rel) const { return path / rel; }
};

struct Fixture {
    // Declared before file, whose initialiser uses it; members are built in declaration order.
    Folder dir;
    std::filesystem::path file = dir / "Kasomat.cfg";
    std::vector<std::string> keys;
    std::string bytes;

    // Writes the 200 keys and keeps the serialized bytes, so the raw write benchmark stores the
    // same bytes the profile produced; it then saves the file for the read benchmarks.
    Fixture() {
        ProfileFile p(file);
        for (int i = 0; i < kKeys; ++i) {
            keys.push_back(KeyName(i));
            p.writeString("Global", keys.back(), ValueText(i, 'A'));
        }
        bytes = p.serialize();
        p.save();
    }
};

// Built on first use by whichever benchmark runs first, and shared by all four.
Fixture& Shared() {
    static Fixture f;
    return f;
}

void BM_RawRead(benchmark::State& state) {
    Fixture& f = Shared();
    std::string bytes;
    for (auto _ : state) {
        vendaro::ReadFileBytes(f.file, bytes);
        benchmark::DoNotOptimize(bytes.data());
    }
}

// Each round constructs the profile from the file, so parsing is timed, then reads every key;
// summing the lengths keeps the lookups in use.
void BM_ProfileRead(benchmark::State& state) {
    Fixture& f = Shared();
    for (auto _ : state) {
        const ProfileFile p(f.file);
        std::size_t total = 0;
        for (const auto& key : f.keys) {
            total += p.readString("Global", key, "").size();
        }
        benchmark::DoNotOptimize(total);
    }
}

void BM_RawWrite(benchmark::State& state) {
    Fixture& f = Shared();
    // A separate target, so the floor does not overwrite the Kasomat.cfg that the read benchmarks
    // use.
    const auto target = f.dir / "raw.cfg";
    for (auto _ : state) {
        vendaro::WriteFileAtomic(target, f.bytes);
    }
}

void BM_ProfileWrite(benchmark::State& state) {
    Fixture& f = Shared();
    // Starts at 'B' against the fixture's 'A', then alternates, so every save changes all 200
    // values.
    char tag = 'B';
    for (auto _ : state) {
        ProfileFile p(f.file);
        for (int i = 0; i < kKeys; ++i) {
            p.writeString("Global", f.keys[static_cast<std::size_t>(i)], ValueText(i, tag));
        }
        p.save();
        tag = tag == 'A' ? 'B' : 'A';
    }
}

BENCHMARK(BM_RawRead);
BENCHMARK(BM_ProfileRead);
// Writes are judged on real time, which adds "/real_time" to the names main looks up.
BENCHMARK(BM_RawWrite)->UseRealTime();
BENCHMARK(BM_ProfileWrite)->UseRealTime();

// Keeps every run's time so that the ratios can be printed at the end.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    // Keeps the per-iteration real and CPU time of each plain iteration run by name, leaving out
    // aggregate rows, then prints as usual.
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& run : runs) {
            if (run.run_type == Run::RT_Iteration) {
                times[run.benchmark_name()] = {run.GetAdjustedRealTime(), run.GetAdjustedCPUTime()};
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, std::pair<double, double>> times;  // real, CPU
};

void PrintRatio(const RatioReporter& r, const std::string& name, const std::string& floorName) {
    const auto it = r.times.find(name);
    const auto floor = r.times.find(floorName);
    // Skips the line when either run is missing or the floor time is not positive; 3,000 ns
    // against 1,000 ns prints 3.00x.
    if (it != r.times.end() && floor != r.times.end() && floor->second.first > 0 &&
        floor->second.second > 0) {
        std::printf("%-28s %7.2fx real %7.2fx CPU   of %s\n", name.c_str(),
                    it->second.first / floor->second.first, it->second.second / floor->second.second,
                    floorName.c_str());
    }
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Unrecognised arguments end the program with status 1 before any benchmark runs.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nRatio against the floor measured in this run:\n");
    PrintRatio(reporter, "BM_ProfileRead", "BM_RawRead");
    PrintRatio(reporter, "BM_ProfileWrite/real_time", "BM_RawWrite/real_time");
    benchmark::Shutdown();
    return 0;
}
