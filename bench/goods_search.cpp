// One key typed into the goods search over 1,000 and 10,000 cards of varied Czech names: while a
// name is typed, and for a query unlike the one before. The floor, measured in the same iteration,
// is a plain scan of the same names for the raw query bytes (std::string::find on each name: no
// folding, no word rule, no order), the least a search that keeps nothing has to do.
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

// One key: the search's answer (the listed matches and their count) for the query, and a plain
// scan of the names for the same query, timed apart.
void Keystrokes(benchmark::State& state, const std::vector<std::string>& queries) {
    const Shop shop(static_cast<int>(state.range(0)));
    Clock::duration search{};
    Clock::duration scan{};
    std::size_t key = 0;
    for (auto _ : state) {
        const std::string& query = queries[key++ % queries.size()];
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

// Typing a name: each key extends the query, so the search looks only at what matched before
// ("r" after "rohli" starts a new search over every card).
void BM_SearchTyping(benchmark::State& state) {
    Keystrokes(state, {"r", "ro", "roh", "rohl", "rohli"});
}
BENCHMARK(BM_SearchTyping)->Arg(1000)->Arg(10000)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The worst key: every query unlike the one before, so each one scans every card.
void BM_SearchNewQuery(benchmark::State& state) {
    Keystrokes(state, {"rohl", "mlek", "syr", "cok"});
}
BENCHMARK(BM_SearchNewQuery)->Arg(1000)->Arg(10000)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
