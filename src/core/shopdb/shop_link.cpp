/*
 * Keeps a till's data folder and the shop database in step on a worker thread. Each round first
 * connects when needed (schema, the till's name, seeding an empty shop from this till's cards). It
 * then stores and removes the outbox entries one by one and reads the card and category versions
 * newer than the last ids taken, together with the shop's stock sums. Without an `update` callback
 * the round writes these itself through ApplyShopUpdate. With one, the round offers them under the
 * mutex; the owner takes them with takeUpdate, writes them and calls applied, and only then do the
 * last ids move on. A failed round drops the connection, keeps its message as the problem and
 * tries again after the interval or a wake.
 */
#include "core/shopdb/shop_link.h"

#include <random>
#include <set>

#include "core/base/atomic_file.h"
#include "core/base/clock.h"
#include "core/base/decimal_text.h"
#include "core/base/errors.h"
#include "core/base/profile_file.h"
#include "core/base/trace_log.h"
#include "core/ledger/shop_outbox.h"
#include "core/shopdb/shop_schema.h"
#include "core/stock/category_file.h"
#include "core/stock/file_names.h"
#include "core/stock/stock_card.h"

namespace vendaro::shopdb {

namespace fs = std::filesystem;

namespace {

// The cards and categories this till changed and has not sent yet: its own versions win until then.
struct UnsentNames {
    std::set<std::string> cards, categories;
};
// Collects the names from every outbox entry that reads and parses, removed cards included;
// unreadable entries are skipped.
UnsentNames UnsentChanges(const fs::path& dataDir) {
    UnsentNames names;
    for (const fs::path& path : ShopOutboxEntries(dataDir)) {
        std::string bytes;
        if (!ReadFileBytes(path, bytes)) {
            continue;
        }
        if (const std::optional<ShopEntry> e = ParseShopEntry(bytes)) {
            for (const auto& card : e->cards) names.cards.insert(card.first);
            names.cards.insert(e->removedCards.begin(), e->removedCards.end());
            for (const auto& category : e->categories) names.categories.insert(category.first);
        }
    }
    return names;
}

// The folder's own random id, made once.
std::string FolderIdentity(const fs::path& dataDir) {
    const fs::path file = dataDir / kShopOutboxFolder / "Identita.txt";
    std::string id;
    // Only a file of exactly 32 bytes is kept. Any other content is replaced with a new id.
    if (ReadFileBytes(file, id) && id.size() == 32) {
        return id;
    }
    std::random_device random;
    static constexpr char kHex[] = "0123456789abcdef";
    id.clear();
    // 32 hex digits drawn from random_device.
    for (int i = 0; i < 32; ++i) id += kHex[random() % 16];
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    // A WriteError from here reaches the caller, so in a round it fails the connection attempt.
    WriteFileAtomic(file, id);
    return id;
}

}  // namespace

// The insert keeps the first folder that claimed a name. Reading the owner back tells whether that
// folder is this one. If a second folder uses the same till name, its identity differs, so it
// throws here on every connect.
void ClaimTillName(PgConnection& c, const fs::path& dataDir) {
    const std::optional<std::string> till = ShopOutboxTill(dataDir);
    if (!till || till->empty()) {
        throw DatabaseError("pokladna nemá název (Nastavení, stránka Obchod)");
    }
    const std::string id = FolderIdentity(dataDir);
    c.exec("INSERT INTO pokladny (nazev, identita) VALUES ($1, $2) ON CONFLICT (nazev) DO NOTHING",
           {*till, id});
    const Rows owner = c.exec("SELECT identita FROM pokladny WHERE nazev = $1", {*till});
    if (owner.size() != 1 || owner.at(0, 0) != id) {
        throw DatabaseError("název pokladny „" + *till +
                            "“ už v obchodě používá jiná pokladna; dejte této pokladně jiný název "
                            "(Nastavení, stránka Obchod)");
    }
}

// Returns false when there is no till name, when the shop already holds any movement, card or
// category, or when InsertEntry did not store. A return before commit rolls the transaction back.
bool BringStockToEmptyShop(PgConnection& c, const fs::path& dataDir) {
    const std::optional<std::string> till = ShopOutboxTill(dataDir);
    if (!till) {
        return false;
    }
    DbTransaction t(c);
    // The transaction-scoped advisory lock makes tills that connect at the same time run the
    // emptiness check and the seeding one after another; it is released at commit or rollback.
    c.exec("SELECT pg_advisory_xact_lock($1::bigint)", {"7310053"});
    if (c.exec("SELECT 1 FROM pohyby UNION ALL SELECT 1 FROM karty UNION ALL SELECT 1 FROM kategorie LIMIT 1")
            .size() > 0) {
        return false;
    }
    std::map<std::string, Money> unsent;
    for (const ShopMovement& m : UnsentShopMovements(dataDir)) {
        unsent[m.code] = m.quantity;
    }
    ShopEntry e;
    e.till = *till;
    e.number = 0;  // the outbox numbers from 1
    e.operation = "Počáteční stav";
    e.moment = SystemClock().localNow();
    for (const std::string& code : ListStockCards(dataDir)) {
        std::string bytes;
        if (!ReadFileBytes(StockCardPath(dataDir, code), bytes)) {
            continue;
        }
        // The level before this till's own unsent movements, which arrive on their own.
        const Money level = ReadCardForSale(ProfileFile::FromBytes({}, bytes)).Skladem - unsent[code];
        // A zero level adds no movement, but the card itself is still sent.
        if (level != Money()) {
            e.movements.push_back({code, level, "inventura"});
        }
        e.cards.emplace_back(code, std::move(bytes));
    }
    for (const std::string& name : ListCategories(dataDir)) {
        std::string bytes;
        if (ReadFileBytes(CategoryPath(dataDir, name), bytes)) {
            e.categories.emplace_back(name, std::move(bytes));
        }
    }
    const bool stored = InsertEntry(c, e);
    t.commit();
    return stored;
}

// A level written locally is the shop's sum plus this till's unsent movements. Example: the shop
// says 20 and this till has an unsent -2, so the card gets 18. Cards and categories that are still
// in this till's outbox are left as they are.
AppliedShopUpdate ApplyShopUpdate(const fs::path& dataDir, const ShopUpdate& update) {
    AppliedShopUpdate applied;
    const UnsentNames own = UnsentChanges(dataDir);
    std::map<std::string, Money> levels = update.stock;
    for (const ShopMovement& m : UnsentShopMovements(dataDir)) {
        levels[m.code] += m.quantity;
    }
    // A WriteError is traced and the code is not listed as applied. A code can be listed twice:
    // once for its card bytes and once for its level.
    const auto save = [&](const std::string& code, const std::string& bytes) {
        try {
            std::error_code ec;
            fs::create_directories(dataDir / kStockCardFolder, ec);
            WriteFileAtomic(StockCardPath(dataDir, code), bytes);
            applied.cards.push_back(code);
        } catch (const WriteError& e) {
            Trace(std::string("Obchod: kartu ") + code + " nelze zapsat: " + e.what());
        }
    };
    for (const CardVersion& v : update.cards) {
        if (!IsPortableFileName(v.code) || own.cards.contains(v.code)) {
            continue;
        }
        const fs::path path = StockCardPath(dataDir, v.code);
        if (v.removed) {
            std::error_code ec;
            // A removal is listed as applied only when a file was actually removed.
            if (fs::remove(path, ec)) {
                applied.cards.push_back(v.code);
            }
            continue;
        }
        const ProfileFile local(path);
        if (local.unreadable()) {
            continue;
        }
        ProfileFile incoming = ProfileFile::FromBytes(path, v.bytes);
        // The level is the shop's (below), never the other till's own view of it.
        const std::optional<std::string> level = local.value(kCardSection, "Skladem");
        // A new card from the shop starts at "0" until the level loop below sets it.
        incoming.writeString(kCardSection, "Skladem", level ? *level : "0");
        const std::string bytes = incoming.serialize();
        std::string old;
        // The card is written only when its bytes differ, which avoids a needless write and a
        // needless entry in `applied`.
        if (!ReadFileBytes(path, old) || old != bytes) {
            save(v.code, bytes);
        }
    }
    for (const CategoryVersion& v : update.categories) {
        if (!IsPortableFileName(v.name) || own.categories.contains(v.name)) {
            continue;
        }
        const fs::path path = CategoryPath(dataDir, v.name);
        std::error_code ec;
        // A category without bytes is a removal.
        if (!v.bytes) {
            if (fs::remove(path, ec)) {
                applied.categories.push_back(v.name);
            }
            continue;
        }
        std::string old;
        if (ReadFileBytes(path, old) && old == *v.bytes) {
            continue;
        }
        try {
            fs::create_directories(path.parent_path(), ec);
            WriteFileAtomic(path, *v.bytes);
            applied.categories.push_back(v.name);
        } catch (const WriteError& e) {
            Trace(std::string("Obchod: kategorii ") + v.name + " nelze zapsat: " + e.what());
        }
    }
    for (const auto& [code, level] : levels) {
        if (!IsPortableFileName(code)) {
            continue;
        }
        const fs::path path = StockCardPath(dataDir, code);
        std::error_code ec;
        // Levels are written only into cards that exist here; they never create a card.
        if (!fs::is_regular_file(path, ec)) {
            continue;  // a card this till does not sell
        }
        ProfileFile card(path);
        if (card.unreadable() || ReadCardForSale(card).Skladem == level) {
            continue;
        }
        card.writeString(kCardSection, "Skladem", MoneyText(level));
        save(code, card.serialize());
    }
    return applied;
}

// A test that succeeds has also brought the schema up to date, because ApplySchema runs on the new
// connection.
ConnectionTest TestShopConnection(const ConnectionSettings& settings) {
    if (settings.host.empty() || settings.database.empty() || settings.user.empty()) {
        return {false, "Vyplňte server, databázi a uživatele databáze obchodu."};
    }
    try {
        PgConnection c(settings);
        const int version = ApplySchema(c);
        return {true, "Spojení s databází obchodu funguje (schéma " + std::to_string(version) + ")."};
    } catch (const DatabaseError& e) {
        return {false, std::string("Databáze obchodu neodpovídá:\r") + e.what()};
    }
}

ShopLink::ShopLink(fs::path dataDir, ConnectionSettings settings, TraceLog* trace)
    : dataDir_(std::move(dataDir)), settings_(std::move(settings)), trace_(trace) {}

ShopLink::~ShopLink() {
    stop();
}

// Starts the worker only when none is running.
void ShopLink::start() {
    if (!worker_.joinable()) {
        worker_ = std::jthread([this](std::stop_token stop) { run(stop); });
    }
}

// The stop request also ends the waits that take the stop token. notify_all wakes them at once.
// The destructor calls this, so the thread never outlives the object.
void ShopLink::stop() {
    if (worker_.joinable()) {
        worker_.request_stop();
        wake_.notify_all();
        worker_.join();
    }
}

// woken_ is set under the lock, so run's wait sees it. A wake that comes during a round makes the
// next round start without waiting.
void ShopLink::wake() {
    {
        const std::lock_guard lock(mutex_);
        woken_ = true;
    }
    wake_.notify_all();
}

// Empty when nothing is offered or the offer was already withdrawn. applying_ keeps the round
// waiting until applied() is called.
std::optional<ShopUpdate> ShopLink::takeUpdate() {
    const std::lock_guard lock(mutex_);
    std::optional<ShopUpdate> u;
    u.swap(offered_);
    applying_ = u.has_value();
    return u;
}

void ShopLink::applied() {
    {
        const std::lock_guard lock(mutex_);
        applying_ = false;
    }
    wake_.notify_all();
}

// Counts the outbox files on disk; it takes no lock.
std::size_t ShopLink::unsent() const {
    return ShopOutboxEntries(dataDir_).size();
}

std::string ShopLink::problem() const {
    const std::lock_guard lock(mutex_);
    return problem_;
}

unsigned ShopLink::rounds() const {
    const std::lock_guard lock(mutex_);
    return rounds_;
}

// Dropping the connection makes the next round reconnect from the start. Only a message that
// differs from the last one is traced, so a failure that repeats each round is written once;
// `changed` is called on every failure.
void ShopLink::fail(const std::string& message) {
    conn_.reset();
    bool told = false;
    {
        const std::lock_guard lock(mutex_);
        told = problem_ == message;
        problem_ = message;
    }
    if (!told && trace_ != nullptr) {
        trace_->write("Obchod: databáze obchodu neodpovídá: " + message);
    }
    if (changed) {
        changed();
    }
}

void ShopLink::round(std::stop_token stop) {
    // conn_ is set only after the schema, the name claim and the seeding have all succeeded. An
    // exception leaves it empty, so the next round tries everything again.
    if (!conn_) {
        auto c = std::make_unique<PgConnection>(settings_);
        ApplySchema(*c);
        ClaimTillName(*c, dataDir_);
        if (BringStockToEmptyShop(*c, dataDir_) && trace_ != nullptr) {
            trace_->write(
                "Obchod: databáze obchodu byla prázdná; karty a stav skladu převzaty z této pokladny");
        }
        conn_ = std::move(c);
        {
            const std::lock_guard lock(mutex_);
            problem_.clear();
        }
        if (trace_ != nullptr) {
            trace_->write("Obchod: spojení s databází obchodu navázáno");
        }
        if (changed) {
            changed();
        }
    }
    for (const fs::path& path : ShopOutboxEntries(dataDir_)) {
        if (stop.stop_requested()) {
            return;
        }
        std::string bytes;
        if (!ReadFileBytes(path, bytes)) {
            continue;
        }
        const std::optional<ShopEntry> entry = ParseShopEntry(bytes);
        if (!entry) {
            // Never written so by this program: set aside for a person, the others go on.
            std::error_code ec;
            fs::rename(path, fs::path(path).concat(".poskozeny"), ec);
            if (trace_ != nullptr) {
                trace_->write("Obchod: záznam " + path.string() + " nelze přečíst; odložen jako .poskozeny");
            }
            continue;
        }
        // When beforeCommit is set, StoreEntry gets a hook that passes the entry's number to it.
        std::function<void()> hold;
        if (beforeCommit) {
            hold = [this, n = entry->number] { beforeCommit(n); };
        }
        const bool stored = StoreEntry(*conn_, *entry, hold);
        // The number is kept before the entry goes: a later entry never takes it again.
        KeepShopOutboxNumber(dataDir_, entry->number);
        std::error_code ec;
        // If the program crashes between storing and removing, the entry is sent again. StoreEntry
        // then returns false, which the trace below reports as already stored.
        fs::remove(path, ec);
        if (trace_ != nullptr && !stored) {
            trace_->write("Obchod: záznam " + std::to_string(entry->number) + " už v databázi byl");
        }
        if (changed) {
            changed();
        }
    }
    ShopUpdate u;
    u.cards = CardsSince(*conn_, lastCard_);
    u.categories = CategoriesSince(*conn_, lastCategory_);
    u.stock = StockSums(*conn_);
    // The newest ids are noted here but stored only once the update has been applied.
    std::int64_t newest = lastCard_;
    for (const CardVersion& v : u.cards) {
        newest = std::max(newest, v.id);
    }
    std::int64_t newestCategory = lastCategory_;
    for (const CategoryVersion& v : u.categories) {
        newestCategory = std::max(newestCategory, v.id);
    }
    // Without an owner callback the update is applied on this thread and the ids move on at once.
    if (!update) {
        ApplyShopUpdate(dataDir_, u);
        lastCard_ = newest;
        lastCategory_ = newestCategory;
        return;
    }
    {
        const std::lock_guard lock(mutex_);
        offered_ = std::move(u);
    }
    update();
    std::unique_lock lock(mutex_);
    // Waits up to interval_ for the offer to be taken and applied, ending sooner on stop.
    wake_.wait_for(lock, stop, interval_, [this] { return !offered_ && !applying_; });
    if (offered_) {
        offered_.reset();  // not taken: the owner is busy; the next round offers a fresh one
        return;
    }
    // Taken: wait until it is written, however long the owner takes.
    wake_.wait(lock, stop, [this] { return !applying_; });
    // Since the ids move on only here, an offer that was withdrawn is fetched again in the next
    // round.
    lastCard_ = newest;
    lastCategory_ = newestCategory;
}

// Any exception from a round goes to fail. rounds_ counts every round, failed or not. The wait
// ends after interval_, on a wake or on stop.
void ShopLink::run(std::stop_token stop) {
    while (!stop.stop_requested()) {
        try {
            round(stop);
        } catch (const DatabaseError& e) {
            fail(e.what());
        } catch (const std::exception& e) {
            fail(e.what());
        }
        std::unique_lock lock(mutex_);
        ++rounds_;
        wake_.wait_for(lock, stop, interval_, [this] { return woken_; });
        woken_ = false;
    }
}

}  // namespace vendaro::shopdb
