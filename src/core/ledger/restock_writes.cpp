/*
 * Computes the stock cards as restocking an account's lines would leave them, and adds each card
 * to a transaction record as one write. Each card is loaded once and kept in a list by path, so
 * several lines with the same EAN accumulate on one card before it is serialized.
 */
#include "core/ledger/restock_writes.h"

#include <algorithm>
#include <system_error>

#include "core/base/profile_file.h"
#include "core/stock/file_names.h"
#include "core/stock/stock_card.h"

namespace vendaro::till {

void AddRestockWrites(const std::filesystem::path& dataDir, const std::vector<RestockLine>& lines, int times,
                      TransactionRecord& record) {
    std::vector<ProfileFile> cards;
    for (const RestockLine& line : lines) {
        // Lines whose EAN is not a portable file name are skipped without touching any card.
        if (!IsPortableFileName(line.EAN)) {
            continue;
        }
        const std::filesystem::path path = StockCardPath(dataDir, line.EAN);
        auto card =
            std::find_if(cards.begin(), cards.end(), [&](const ProfileFile& c) { return c.path() == path; });
        if (card == cards.end()) {
            std::error_code ec;
            if (!std::filesystem::is_regular_file(path, ec)) {
                continue;
            }
            cards.emplace_back(path);
            // A card that cannot be parsed is dropped, so its line changes nothing and it is not
            // written.
            if (cards.back().unreadable()) {
                cards.pop_back();
                continue;
            }
            card = cards.end() - 1;
        }
        // The move is repeated `times` over with the same quantity. A `times` of zero or less
        // leaves the card as read.
        for (int i = 0; i < times; ++i) {
            MoveStock(*card, line.Kusu);
        }
    }
    // Every loaded card is written, whether or not its stock ended up changed.
    for (const ProfileFile& card : cards) {
        AddWrite(dataDir, card.path(), card.serialize(), record);
    }
}

}  // namespace vendaro::till
