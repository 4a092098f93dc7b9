#pragma once
// What the shop database holds, in the statements that write and read it: an outbox entry stored
// in one database transaction, the cards saved since a version, the stock as sums of movements.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/base/money.h"
#include "core/ledger/shop_outbox.h"
#include "core/shopdb/pg_connection.h"

namespace vendaro::shopdb {

// Stores the entry in one transaction. False when the database held it already (sent before; the
// unique id keeps it once). beforeCommit runs after the rows are written, before COMMIT.
bool StoreEntry(PgConnection& c, const ShopEntry& entry, const std::function<void()>& beforeCommit = {});
// The same rows within the caller's transaction.
bool InsertEntry(PgConnection& c, const ShopEntry& entry);

struct CardVersion {
    std::int64_t id = 0;
    std::string code;
    std::string bytes;
    bool removed = false;  // the card was deleted (no bytes)
};
// The newest version of each card saved after version `after`, oldest first.
std::vector<CardVersion> CardsSince(PgConnection& c, std::int64_t after);

struct CategoryVersion {
    std::int64_t id = 0;
    std::string name;
    std::optional<std::string> bytes;  // the category file; nothing: deleted
};
// The newest version of each category saved after version `after`, oldest first.
std::vector<CategoryVersion> CategoriesSince(PgConnection& c, std::int64_t after);

// The shop's stock per code: the sum of its movements.
std::map<std::string, Money> StockSums(PgConnection& c);

// A decimal text of the database ("-12.5000") as money; throws DatabaseError for anything else.
Money MoneyFromDb(const std::string& text);
std::string MoneyToDb(Money m);

}  // namespace vendaro::shopdb
