// One key typed into the goods search: the index answers the query ("rohl", then the next key
// "rohli") over 1,000 and 10,000 cards of varied Czech names. The floor, measured in the same
// iteration, is a plain scan of the same names for the raw query bytes (std::string::find on each
// name: no folding, no word rule, no order), the least any search by name has to do.
//
// Counters: "x_plain_scan" is the search's time divided by the plain scan's; "us_per_key" the
// search's time per key in microseconds (a frame at 60 Hz is 16,667).
#include <benchmark/benchmark.h>

#include <chrono>
#include <random>
#include <string>
#include <vector>

#include "core/stock/goods_index.h"

namespace {

using Clock = std::chrono::steady_clock;

const char* const kWords[] = {
    "Rohlík", "tukový",  "Chléb",   "kmínový",  "Mléko",  "polotučné", "Sýr",    "eidam",
    "Šunka",  "vepřová", "Jogurt",  "bílý",     "Máslo",  "Čokoláda",  "hořká",  "Pivo",
    "světlé", "Káva",    "zrnková", "Čaj",      "ovocný", "Řízek",     "kuřecí", "Žampiony",
    "Jablka", "červená", "Hrušky",  "Brambory", "rané",   "Ústřice",
};

struct Shop {
    std::vector<std::string> names;
    vendaro::GoodsIndex index{""};

    explicit Shop(int cards) {
        std::mt19937 random(7);
        std::uniform_int_distribution<std::size_t> word(0, std::size(kWords) - 1);
        for (int i = 0; i < cards; ++i) {
            std::string name = std::string(kWords[word(random)]) + " " + kWords[word(random)] + " " +
                               std::to_string(i % 500) + " g";
            names.push_back(name);
            index.put("859" + std::to_string(1000000 + i), name, "24,9");
        }
        benchmark::DoNotOptimize(index.find("x", 1));  // the name order is built once, before timing
    }
};

std::size_t PlainScan(const std::vector<std::string>& names, const std::string& query) {
    std::size_t hits = 0;
    for (const std::string& name : names) {
        hits += name.find(query) != std::string::npos ? 1 : 0;
    }
    return hits;
}

void BM_SearchKeystroke(benchmark::State& state) {
    const Shop shop(static_cast<int>(state.range(0)));
    const std::string queries[] = {"rohl", "rohli"};
    Clock::duration search{};
    Clock::duration scan{};
    std::size_t key = 0;
    for (auto _ : state) {
        const std::string& query = queries[key++ % 2];
        const auto t0 = Clock::now();
        const auto found = shop.index.find(query, 200);
        const std::size_t all = shop.index.count(query);
        const auto t1 = Clock::now();
        const std::size_t hits = PlainScan(shop.names, query);
        const auto t2 = Clock::now();
        benchmark::DoNotOptimize(found);
        benchmark::DoNotOptimize(all);
        benchmark::DoNotOptimize(hits);
        search += t1 - t0;
        scan += t2 - t1;
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["x_plain_scan"] =
        std::chrono::duration<double>(search) / std::chrono::duration<double>(scan);
    state.counters["us_per_key"] = std::chrono::duration<double, std::micro>(search).count() / n;
}
BENCHMARK(BM_SearchKeystroke)->Arg(1000)->Arg(10000)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
