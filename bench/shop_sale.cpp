// A sale with the shop database on against the same sale without it, in one run: three lines
// scanned into the account and ZAPLACENO. With the database on, the outbox entries ride in the
// transaction records (the only synchronous addition; the link sends them on its own thread and is
// not running here). "x_off" is the sale's wall time with the outbox over the time without it,
// "x_off_cpu" the same for processor time; both sales alternate in every iteration.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "core/base/atomic_file.h"
#include "core/base/profile_file.h"
#include "core/config/config_file.h"
#include "core/config/settings.h"
#include "core/ledger/shop_outbox.h"
#include "core/stock/stock_card.h"
#include "sale_world.h"

namespace {

namespace fs = std::filesystem;
using Steady = std::chrono::steady_clock;
using vendaro::bench::CpuSeconds;

// A till on a folder of its own with three cards.
struct Till {
    vendaro::bench::TempFolder folder{"vendaro-bench-shop"};
    const fs::path& dir = folder.dir;
    std::unique_ptr<vendaro::bench::SaleWorld> world;

    explicit Till(bool shop) {
        fs::create_directories(dir / "SkladoveKarty");
        for (int i = 1; i <= 3; ++i) {
            vendaro::ProfileFile card(dir / "SkladoveKarty" / ("K" + std::to_string(i) + ".dat"));
            card.writeString(vendaro::kCardSection, "Jmeno", "Zboží " + std::to_string(i));
            card.writeString(vendaro::kCardSection, "Cena", "12,5");
            card.writeInteger(vendaro::kCardSection, "SazbaDPH", 1);
            card.writeString(vendaro::kCardSection, "Skladem", "1000000");
            card.save();
        }
        vendaro::WriteFileAtomic(vendaro::ConfigFilePath(dir), "[Global]\r\nPouzivatEET=0\r\nePor=1\r\n");
        vendaro::Settings settings = vendaro::DefaultSettings(dir);
        settings.PouzivatEET = false;
        settings.ePor = 1;
        if (shop)
            vendaro::EnableShopOutbox(dir, "Kasa", {"12", "21", "0", "0", "0"});
        world = std::make_unique<vendaro::bench::SaleWorld>(dir, settings);
    }
    ~Till() { vendaro::DisableShopOutbox(dir); }
    // One sale; its wall and processor seconds. The entries it left go, as the link would take them.
    std::pair<double, double> sale() {
        world->clock.advance(std::chrono::seconds(1));
        const auto start = Steady::now();
        const double cpu = CpuSeconds();
        for (int i = 1; i <= 3; ++i) world->session.sellCode("K" + std::to_string(i), "2");
        const bool paid = world->finishing.payAccount().composed;
        const std::pair<double, double> took{std::chrono::duration<double>(Steady::now() - start).count(),
                                             CpuSeconds() - cpu};
        if (!paid)
            throw std::runtime_error("the sale did not finish");
        for (const fs::path& entry : vendaro::ShopOutboxEntries(dir)) fs::remove(entry);
        return took;
    }
};
void BM_SaleWithShopDatabase(benchmark::State& state) {
    Till off(false), on(true);
    double onWall = 0, onCpu = 0, offWall = 0, offCpu = 0;
    for (auto _ : state) {
        const auto [wall, cpu] = on.sale();
        state.SetIterationTime(wall);
        onWall += wall;
        onCpu += cpu;
        const auto [baseWall, baseCpu] = off.sale();
        offWall += baseWall;
        offCpu += baseCpu;
    }
    state.counters["x_off"] = onWall / offWall;
    state.counters["x_off_cpu"] = onCpu / offCpu;
    state.counters["off_us"] = offWall / static_cast<double>(state.iterations()) * 1e6;
}
BENCHMARK(BM_SaleWithShopDatabase)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(2.0);

}  // namespace
