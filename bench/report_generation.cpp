// Report generation over journals of 10,000 and 100,000 receipts of five lines each, against two
// floors measured in the same run over the same archived files: reading their bytes
// ("floor_read"), and reading and parsing each as a profile with the six keys of every line looked
// up ("floor_parse"). Generation should grow linearly with the journal and stay within a small
// factor of the floors. Each case reports receipts per second; compare the ratios.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "core/account/account_file.h"
#include "core/base/atomic_file.h"
#include "core/base/profile_file.h"
#include "core/base/text_file.h"
#include "core/config/settings.h"
#include "core/ledger/archive.h"
#include "core/reports/report_generation.h"

namespace {

namespace fs = std::filesystem;

struct Shop {
    fs::path dir;
    std::vector<std::string> journal;

    explicit Shop(int receipts) {
        std::string pattern = (fs::temp_directory_path() / "vendaro-bench-reports-XXXXXX").string();
        dir = ::mkdtemp(pattern.data());
        const fs::path base = fs::absolute(dir);
        std::string journalText;
        journal.reserve(static_cast<std::size_t>(receipts));
        for (int r = 0; r < receipts; ++r) {
            // 2,000 receipts a day: Archiv/2024/mm/dd/hhnnss.dat as the register names them.
            const int day = r / 2000;
            const int second = r % 2000 * 20;
            char rel[64];
            std::snprintf(rel, sizeof rel, "Archiv/%04d/%02d/%02d/%02d%02d%02d.dat", 2024 + day / 336,
                          day / 28 % 12 + 1, day % 28 + 1, second / 3600, second / 60 % 60, second % 60);
            const fs::path file = base / rel;
            fs::create_directories(file.parent_path());
            std::string bytes = "[Data]\r\nPolozek=5\r\n";
            for (int i = 1; i <= 5; ++i) {
                const int code = (r * 7 + i * 13) % 500;
                bytes += "[Data" + std::to_string(i) + "]\r\nKusu=" + std::to_string(i % 3 + 1) +
                         (i == 4 ? ",5" : "") + "\r\nEAN=859400" + std::to_string(100000 + code) +
                         "\r\nJmeno=Zboží číslo " + std::to_string(code) +
                         "\r\nCena=" + std::to_string(code % 90 + 10) +
                         ",9\r\nDPH=" + std::to_string(i % 3 + 1) +
                         "\r\nDateTime=" + std::to_string(1709629623 + r * 20 + i) + "\r\n";
            }
            std::ofstream(file, std::ios::binary) << bytes;
            journal.push_back(file.string());
            journalText += file.string() + "\r\n";
        }
        fs::create_directories(base / vendaro::kReportsFolder);
        std::ofstream(vendaro::JournalPath(base), std::ios::binary) << journalText;
    }
    ~Shop() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

Shop& ShopOf(int receipts) {
    static std::map<int, std::unique_ptr<Shop>> shops;
    auto& shop = shops[receipts];
    if (!shop) {
        shop = std::make_unique<Shop>(receipts);
    }
    return *shop;
}

// Receipts per second, so that the two journal sizes and the floors compare directly.
void PerReceipt(benchmark::State& state, int receipts) {
    state.SetItemsProcessed(static_cast<std::int64_t>(receipts) *
                            static_cast<std::int64_t>(state.iterations()));
}

void BM_FloorRead(benchmark::State& state) {
    const int receipts = static_cast<int>(state.range(0));
    Shop& shop = ShopOf(receipts);
    for (auto _ : state) {
        std::size_t total = 0;
        for (const auto& line : vendaro::ReadTextLines(vendaro::JournalPath(shop.dir))) {
            std::string bytes;
            vendaro::ReadFileBytes(line, bytes);
            total += bytes.size();
        }
        benchmark::DoNotOptimize(total);
    }
    PerReceipt(state, receipts);
}

void BM_FloorParse(benchmark::State& state) {
    const int receipts = static_cast<int>(state.range(0));
    Shop& shop = ShopOf(receipts);
    for (auto _ : state) {
        std::size_t total = 0;
        for (const auto& line : vendaro::ReadTextLines(vendaro::JournalPath(shop.dir))) {
            const vendaro::ProfileFile account{fs::path(line)};
            const std::int64_t n = vendaro::till::AccountLineCount(account);
            for (std::int64_t i = 1; i <= n; ++i) {
                const std::string section = "Data" + std::to_string(i);
                for (const char* key : {"Cena", "Kusu", "DPH", "EAN", "Jmeno", "DateTime"}) {
                    total += account.readString(section, key, "").size();
                }
            }
        }
        benchmark::DoNotOptimize(total);
    }
    PerReceipt(state, receipts);
}

void BM_Generate(benchmark::State& state) {
    const int receipts = static_cast<int>(state.range(0));
    Shop& shop = ShopOf(receipts);
    const vendaro::Settings settings = vendaro::DefaultSettings(shop.dir);
    for (auto _ : state) {
        auto result = vendaro::GenerateReports(shop.dir, settings);
        if (!result.reports) {
            state.SkipWithError(result.problem.c_str());
            return;
        }
        benchmark::DoNotOptimize(result.reports->lines);
    }
    PerReceipt(state, receipts);
}

}  // namespace

// Ten rounds of the small journal: a single round of it is short enough for the page cache and
// the scheduler to move it by a fifth.
BENCHMARK(BM_FloorRead)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_FloorRead)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_FloorParse)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_FloorParse)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Generate)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_Generate)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);
