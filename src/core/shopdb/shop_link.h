#pragma once
// The till's link to the shop database: a worker thread that moves every outbox entry into the
// database (ledger/shop_outbox.h) and, after each round, takes the cards other tills saved and the
// shop's stock. A sale never waits for it: the outbox is written with the sale, the link follows.
//
// Each entry is stored in one database transaction and removed from the folder only after the
// commit; an entry sent again (the till was killed between the commit and the removal) is stored
// once, by its unique id. While the database is away the entries wait and the link tries again.
//
// What the link learns for the data folder (cards, levels) is offered to the owner (`update`), who
// takes it (takeUpdate) between its operations and writes it on its own thread with
// ApplyShopUpdate, then calls applied(). The worker sends nothing while an update is offered or
// being applied, so that the levels are computed from an outbox that matches the database; an
// update the owner does not take within the round's interval is withdrawn (the owner is busy)
// and the next round offers a fresh one.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "core/base/money.h"
#include "core/shopdb/pg_connection.h"
#include "core/shopdb/shop_store.h"

namespace vendaro {
class TraceLog;
}

namespace vendaro::shopdb {

// What the folder learns from one round.
struct ShopUpdate {
    std::vector<CardVersion> cards;           // cards saved or deleted since the last round (by any till)
    std::vector<CategoryVersion> categories;  // category files saved or deleted since the last round
    std::map<std::string, Money> stock;       // the database's sums of movements per code
};

// What an update changed in the data folder.
struct AppliedShopUpdate {
    std::vector<std::string> cards;       // codes whose card file was written or deleted
    std::vector<std::string> categories;  // category files written or deleted
    bool any() const { return !cards.empty() || !categories.empty(); }
};

// Writes the update into the data folder: each card's keys as saved (its stock kept) or its
// deletion, each category file as saved or its deletion, then each card's level as the database's
// sum plus this till's movements not yet sent. A card or category this till changed and has not
// sent yet keeps its own version; names that cannot be a file name are skipped.
AppliedShopUpdate ApplyShopUpdate(const std::filesystem::path& dataDir, const ShopUpdate& update);

// The till's name belongs to this data folder in the shop: claimed on first use; DatabaseError
// when another folder has it (its operations would be taken for the other's) or it is empty.
void ClaimTillName(PgConnection& c, const std::filesystem::path& dataDir);

// The first till of a shop brings its cards, categories and stock: while the database holds no
// movement, card or category, every card and category file of the folder goes in, each card with its level
// (less this till's unsent movements, which follow on their own) as a count. True when it did.
bool BringStockToEmptyShop(PgConnection& c, const std::filesystem::path& dataDir);

// "Vyzkoušet spojení": connects, applies the schema. The Czech outcome for the operator.
struct ConnectionTest {
    bool ok = false;
    std::string message;
};
ConnectionTest TestShopConnection(const ConnectionSettings& settings);

class ShopLink {
  public:
    // trace may be null.
    ShopLink(std::filesystem::path dataDir, ConnectionSettings settings, TraceLog* trace);
    // Stops the worker and waits for it.
    ~ShopLink();
    ShopLink(const ShopLink&) = delete;
    ShopLink& operator=(const ShopLink&) = delete;

    // Worker thread: an entry went, or the connection came or went (the counter may redraw).
    std::function<void()> changed;
    // Worker thread: an update is offered (takeUpdate). Not set: the worker applies it itself.
    std::function<void()> update;
    // A test's stop between the rows written and the commit; worker thread.
    std::function<void(std::int64_t number)> beforeCommit;

    // The round's interval (also the wait after a failure). Call before start().
    void setInterval(std::chrono::milliseconds interval) { interval_ = interval; }
    void start();
    void stop();
    // A round at once (an operation just ended).
    void wake();
    // The update offered now, if any; the worker waits for applied() once it is taken.
    std::optional<ShopUpdate> takeUpdate();
    void applied();

    // Entries waiting in the folder.
    std::size_t unsent() const;
    // The last failure (Czech, never the password); empty while the database answers.
    std::string problem() const;
    // Rounds finished (each: the outbox tried, the update handed over).
    unsigned rounds() const;

  private:
    void run(std::stop_token stop);
    void round(std::stop_token stop);
    void fail(const std::string& message);

    std::filesystem::path dataDir_;
    ConnectionSettings settings_;
    TraceLog* trace_;
    std::chrono::milliseconds interval_{2000};

    mutable std::mutex mutex_;
    std::condition_variable_any wake_;
    bool woken_ = false;
    std::optional<ShopUpdate> offered_;
    bool applying_ = false;
    std::string problem_;
    unsigned rounds_ = 0;

    // Worker only.
    std::unique_ptr<PgConnection> conn_;
    std::int64_t lastCard_ = 0;
    std::int64_t lastCategory_ = 0;

    std::jthread worker_;  // last: stopped and joined first
};

}  // namespace vendaro::shopdb
