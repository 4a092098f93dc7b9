#pragma once
// Saving a delivery and confirming a stock count: each one operation of the transaction record
// (as a sale is), so that the cards and the kept file land together or not at all, and a shop
// database learns of the new levels through the record's outbox entry.
#include <filesystem>
#include <vector>

#include "core/base/clock.h"
#include "core/base/outcome.h"
#include "core/stock/goods_delivery.h"
#include "core/stock/stock_count.h"

namespace vendaro {

// The record's operation names.
inline constexpr const char* kDeliveryOperation = "Příjem zboží";
inline constexpr const char* kStockCountOperation = "Inventura";

// Adds each line's quantity to its card's stock and sets the card's purchase price (without VAT;
// the last line of a code wins), and keeps the delivery as a new file of Prijemky. A delivery
// without lines, or a line whose card is gone or unreadable, is refused and nothing is written; a
// write that fails throws WriteError with nothing changed. Returns the delivery's file.
Outcome<std::filesystem::path> SaveDelivery(const std::filesystem::path& dataDir, Delivery delivery,
                                            const LocalTime& now);

// Sets every counted card's level as the count's differences say (stock_count.h), keeps the count
// as a new file of Inventury and ends the count in progress. Refused when no count is in progress,
// when it counted nothing, or when it is damaged. Returns the confirmed count and its file.
struct ConfirmedCountFile {
    ConfirmedCount count;
    std::filesystem::path file;
};
Outcome<ConfirmedCountFile> ConfirmStockCount(const std::filesystem::path& dataDir, const LocalTime& now);

}  // namespace vendaro
