#include "core/shopdb/shop_link.h"

#include <set>

#include "core/base/atomic_file.h"
#include "core/base/decimal_text.h"
#include "core/base/errors.h"
#include "core/base/profile_file.h"
#include "core/base/trace_log.h"
#include "core/ledger/shop_outbox.h"
#include "core/shopdb/shop_schema.h"
#include "core/stock/file_names.h"
#include "core/stock/stock_card.h"

namespace vendaro::shopdb {

namespace fs = std::filesystem;

namespace {

// The codes whose card this till saved and has not sent yet: its own version wins until then.
std::set<std::string> UnsentCardCodes(const fs::path& dataDir) {
    std::set<std::string> codes;
    for (const fs::path& path : ShopOutboxEntries(dataDir)) {
        std::string bytes;
        if (!ReadFileBytes(path, bytes)) {
            continue;
        }
        if (const std::optional<ShopEntry> e = ParseShopEntry(bytes)) {
            for (const auto& card : e->cards) {
                codes.insert(card.first);
            }
        }
    }
    return codes;
}

}  // namespace

std::vector<std::string> ApplyShopUpdate(const fs::path& dataDir, const ShopUpdate& update) {
    std::vector<std::string> changed;
    const std::set<std::string> ownUnsent = UnsentCardCodes(dataDir);
    std::map<std::string, Money> levels = update.stock;
    for (const ShopMovement& m : UnsentShopMovements(dataDir)) {
        levels[m.code] += m.quantity;
    }
    const auto save = [&](const std::string& code, const std::string& bytes) {
        try {
            std::error_code ec;
            fs::create_directories(dataDir / kStockCardFolder, ec);
            WriteFileAtomic(StockCardPath(dataDir, code), bytes);
            changed.push_back(code);
        } catch (const WriteError& e) {
            Trace(std::string("Obchod: kartu ") + code + " nelze zapsat: " + e.what());
        }
    };
    for (const CardVersion& v : update.cards) {
        if (!IsPortableFileName(v.code) || ownUnsent.contains(v.code)) {
            continue;
        }
        const fs::path path = StockCardPath(dataDir, v.code);
        const ProfileFile local(path);
        if (local.unreadable()) {
            continue;
        }
        ProfileFile incoming = ProfileFile::FromBytes(path, v.bytes);
        // The level is the shop's (below), never the other till's own view of it.
        const std::optional<std::string> level = local.value(kCardSection, "Skladem");
        incoming.writeString(kCardSection, "Skladem", level ? *level : "0");
        const std::string bytes = incoming.serialize();
        std::string old;
        if (!ReadFileBytes(path, old) || old != bytes) {
            save(v.code, bytes);
        }
    }
    for (const auto& [code, level] : levels) {
        if (!IsPortableFileName(code)) {
            continue;
        }
        const fs::path path = StockCardPath(dataDir, code);
        std::error_code ec;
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
    return changed;
}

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

void ShopLink::start() {
    if (!worker_.joinable()) {
        worker_ = std::jthread([this](std::stop_token stop) { run(stop); });
    }
}

void ShopLink::stop() {
    if (worker_.joinable()) {
        worker_.request_stop();
        wake_.notify_all();
        worker_.join();
    }
}

void ShopLink::wake() {
    {
        const std::lock_guard lock(mutex_);
        woken_ = true;
    }
    wake_.notify_all();
}

void ShopLink::applied() {
    {
        const std::lock_guard lock(mutex_);
        waitingForApply_ = false;
    }
    wake_.notify_all();
}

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
    if (!conn_) {
        conn_ = std::make_unique<PgConnection>(settings_);
        ApplySchema(*conn_);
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
        std::function<void()> hold;
        if (beforeCommit) {
            hold = [this, n = entry->number] { beforeCommit(n); };
        }
        const bool stored = StoreEntry(*conn_, *entry, hold);
        std::error_code ec;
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
    u.stock = StockSums(*conn_);
    for (const CardVersion& v : u.cards) {
        lastCard_ = std::max(lastCard_, v.id);
    }
    if (update) {
        {
            const std::lock_guard lock(mutex_);
            waitingForApply_ = true;
        }
        update(std::move(u));
        std::unique_lock lock(mutex_);
        wake_.wait(lock, stop, [this] { return !waitingForApply_; });
    } else {
        ApplyShopUpdate(dataDir_, u);
    }
}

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
