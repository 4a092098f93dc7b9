/*
 * Takes a snapshot of the named stock cards and of every category file when the folder's outbox is
 * on, then sends the difference as one outbox entry. The constructor records each card's bytes
 * (nothing for a missing card) and skips codes that are not portable file names. send() reads
 * everything again and collects deleted cards, card changes and category files written or deleted
 * into a ShopEntry, which WriteShopOutboxEntry then writes. An entry is written only when
 * something changed. A successful write takes a new snapshot, while a failed one leaves the old
 * snapshot in place.
 */
#include "core/ledger/shop_share.h"

#include "core/base/atomic_file.h"
#include "core/base/errors.h"
#include "core/base/profile_file.h"
#include "core/base/trace_log.h"
#include "core/ledger/shop_outbox.h"
#include "core/stock/category_file.h"
#include "core/stock/file_names.h"

namespace vendaro {

namespace {

// A file that cannot be read counts as missing, so an unreadable card is taken for no card.
std::optional<std::string> Bytes(const std::filesystem::path& file) {
    std::string bytes;
    if (!ReadFileBytes(file, bytes)) {
        return std::nullopt;
    }
    return bytes;
}

// A listed category whose file cannot be read is left out, so send() reports it as deleted if it
// was there before.
std::map<std::string, std::string> CategoryFiles(const std::filesystem::path& dataDir) {
    std::map<std::string, std::string> files;
    for (const std::string& name : ListCategories(dataDir)) {
        if (std::optional<std::string> bytes = Bytes(CategoryPath(dataDir, name))) {
            files.emplace(name, std::move(*bytes));
        }
    }
    return files;
}

}  // namespace

ShopShare::ShopShare(std::filesystem::path dataDir, std::string operation,
                     const std::vector<std::string>& codes)
    : dataDir_(std::move(dataDir)), operation_(std::move(operation)), on_(ShopOutboxEnabled(dataDir_)) {
    if (!on_) {
        return;
    }
    for (const std::string& code : codes) {
        if (IsPortableFileName(code)) {
            cards_[code] = Bytes(StockCardPath(dataDir_, code));
        }
    }
    categories_ = CategoryFiles(dataDir_);
}

void ShopShare::send() {
    if (!on_) {
        return;
    }
    ShopEntry e;
    e.operation = operation_;
    for (const auto& [code, before] : cards_) {
        const std::optional<std::string> after = Bytes(StockCardPath(dataDir_, code));
        if (!after) {
            if (before) {
                e.removedCards.push_back(code);
            }
            continue;
        }
        if (before != after) {
            // A card that did not exist before is compared against empty bytes, so its whole level
            // counts as the movement and all its other keys count as new.
            AddShopCardChange(e, code, ProfileFile::FromBytes({}, before ? *before : std::string()), *after);
        }
    }
    const std::map<std::string, std::string> now = CategoryFiles(dataDir_);
    for (const auto& [name, bytes] : now) {
        const auto it = categories_.find(name);
        if (it == categories_.end() || it->second != bytes) {
            e.categories.emplace_back(name, bytes);
        }
    }
    for (const auto& [name, bytes] : categories_) {
        if (!now.contains(name)) {
            e.categories.emplace_back(name, std::nullopt);
        }
    }
    if (e.cards.empty() && e.movements.empty() && e.removedCards.empty() && e.categories.empty()) {
        return;
    }
    try {
        WriteShopOutboxEntry(dataDir_, std::move(e));
    } catch (const WriteError& error) {
        // The change stands in this folder; the shop learns it with the next save of the card.
        Trace(std::string("Obchod: změnu skladu nelze zapsat do fronty: ") + error.what());
        return;
    }
    // Taken again: a second send() tells only what changed after this one.
    for (auto& [code, bytes] : cards_) bytes = Bytes(StockCardPath(dataDir_, code));
    categories_ = now;
}

}  // namespace vendaro
