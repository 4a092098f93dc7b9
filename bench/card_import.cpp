// Stock card import against its floor: checking and writing an N-line CSV of new cards (ten
// categories) into an empty data folder, against writing the same N card files with the same atomic
// durable write and nothing else. Both at 1,000 and 10,000 cards, so that the run shows whether the
// import grows linearly. The ratios are printed after the run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "core/base/atomic_file.h"
#include "core/stock/card_csv.h"

namespace {

// A private folder below the system temp folder, removed with the object.
struct Folder {
    // mkdtemp fills in the X's in place and creates the folder, so templ must be a writable
    // buffer; on failure the run aborts rather than timing writes into a missing folder.
    std::filesystem::path path;
    Folder() {
        std::string templ = (std::filesystem::temp_directory_path() / "vendaro-bench-XXXXXX").string();
        if (::mkdtemp(templ.data()) == nullptr) {
            std::abort();
        }
        path = templ;
    }
    // The error_code overload of remove_all keeps removal failures from throwing out of the
    // destructor.
    ~Folder() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
};

// A distinct code for each line, also used as the floor's file name; i = 42 gives 8590000000042.
std::string Code(int i) {
    return std::to_string(8590000000000LL + i);
}

// Values cycle with i: i = 1234 gives price 254,50, VAT field 2, stock 34 and Kategorie 4, and i %
// 10 spreads the cards over the ten categories.
std::string Csv(int lines) {
    std::string csv =
        "\xEF\xBB\xBFKód;Název;Cena;Sazba DPH;Prodejní množství;Skladem;Jednotka;Kategorie;Barva tlačítka;"
        "Barva textu;Požadovat množství\r\n";
    for (int i = 0; i < lines; ++i) {
        csv += Code(i) + ";Zboží číslo " + std::to_string(i) + ";" + std::to_string(10 + i % 990) + ",50;" +
               std::to_string(1 + i % 3) + ";1;" + std::to_string(i % 50) + ";ks;Kategorie " +
               std::to_string(i % 10) + ";00FF00;000000;0\r\n";
    }
    return csv;
}

// The card file an imported line becomes, for the floor.
std::string CardBytes(int i) {
    // Holds the same values as the CSV line for the same i, so i = 1234 gets Cena=254,5.
    return "[Global]\r\nJmeno=Zboží číslo " + std::to_string(i) + "\r\nCena=" + std::to_string(10 + i % 990) +
           ",5\r\nDefaultKusu=1\r\nSazbaDPH=" + std::to_string(1 + i % 3) +
           "\r\nPismo=000000\r\nBarva=00FF00\r\nSkladem=" + std::to_string(i % 50) +
           "\r\nJednotka=ks\r\nPozadovatMnozstvi=0\r\nKategorieVyber=Kategorie " + std::to_string(i % 10) +
           "\r\n";
}

void BM_AtomicCardWrites(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        // A fresh empty folder for each iteration, so each write creates a new file, as in
        // BM_CardImport.
        auto dir = std::make_unique<Folder>();
        const auto cards = dir->path / "SkladoveKarty";
        std::filesystem::create_directories(cards);
        state.ResumeTiming();
        for (int i = 0; i < n; ++i) {
            vendaro::WriteFileAtomic(cards / (Code(i) + ".dat"), CardBytes(i));
        }
        // Resetting here runs the destructor while timing is paused, which keeps removing the N
        // files out of the measurement.
        state.PauseTiming();
        dir.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_CardImport(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    // Built once outside the loop, so only the check and the writes are timed.
    const std::string csv = Csv(n);
    for (auto _ : state) {
        state.PauseTiming();
        auto dir = std::make_unique<Folder>();
        state.ResumeTiming();
        // Both steps are timed: the plan returned by the check is what the apply step writes.
        const vendaro::CardImportPlan plan = vendaro::CheckCardImport(dir->path, csv);
        const vendaro::CardImportResult result = vendaro::ApplyCardImport(dir->path, plan);
        // A short or failed import is marked as an error, since its time would not compare with
        // the floor's.
        if (result.written != static_cast<std::size_t>(n) || !result.error.empty()) {
            state.SkipWithError("the import did not write every card");
        }
        state.PauseTiming();
        dir.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * n);
}

// Fixed iterations and real time add "/iterations:3/real_time" to the run names, which main looks
// up verbatim.
BENCHMARK(BM_AtomicCardWrites)
    ->Arg(1000)
    ->Arg(10000)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_CardImport)->Arg(1000)->Arg(10000)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& run : runs) {
            // Only plain iteration runs are kept, not aggregate rows, keyed by name with their
            // per-iteration times.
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
    // Prints nothing if either run is absent, as when a filter skipped it, or if the floor time is
    // not positive; 120 ms against 80 ms prints 1.50x.
    if (it != r.times.end() && floor != r.times.end() && floor->second.first > 0 &&
        floor->second.second > 0) {
        std::printf("%-46s %7.2fx real %7.2fx CPU   of %s\n", name.c_str(),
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
    std::printf("\nRatio against the floor measured in this run (aim: at most 2x):\n");
    PrintRatio(reporter, "BM_CardImport/1000/iterations:3/real_time",
               "BM_AtomicCardWrites/1000/iterations:3/real_time");
    PrintRatio(reporter, "BM_CardImport/10000/iterations:3/real_time",
               "BM_AtomicCardWrites/10000/iterations:3/real_time");
    std::printf("\nGrowth from 1,000 to 10,000 cards (linear: about 10x):\n");
    // The same benchmark at both sizes: a result near 10.00x means the cost per card held steady.
    PrintRatio(reporter, "BM_CardImport/10000/iterations:3/real_time",
               "BM_CardImport/1000/iterations:3/real_time");
    PrintRatio(reporter, "BM_AtomicCardWrites/10000/iterations:3/real_time",
               "BM_AtomicCardWrites/1000/iterations:3/real_time");
    benchmark::Shutdown();
    return 0;
}
