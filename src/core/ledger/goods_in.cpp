/*
 * Applies a delivery or a confirmed stock count to the stock cards in one transaction. Each
 * affected card is read once into a CardSet and changed in memory. Every card and the kept file
 * are then entered into a TransactionRecord and written atomically under a TransactionScope that
 * is also given the read cards. All refusals happen before the record begins, so a refused
 * operation writes nothing.
 */
#include "core/ledger/goods_in.h"

#include <algorithm>
#include <system_error>

#include "core/base/atomic_file.h"
#include "core/base/decimal_text.h"
#include "core/base/profile_file.h"
#include "core/ledger/transaction.h"
#include "core/stock/file_names.h"
#include "core/stock/stock_card.h"

namespace vendaro {

namespace fs = std::filesystem;

namespace {

// The cards the operation changes, each read once.
class CardSet {
  public:
    // Pointers into the set stay valid while no more than `expected` cards are read.
    CardSet(fs::path dataDir, std::size_t expected) : dataDir_(std::move(dataDir)) {
        // Reserving the expected count keeps the vector from reallocating, so pointers returned by
        // find stay valid. Each operation calls find once per line, so it never reads more cards
        // than it reserved.
        cards_.reserve(expected);
    }
    // Nothing for a code without a readable card.
    ProfileFile* find(const std::string& code) {
        // A code seen before returns the same in-memory card, so several lines of one code
        // accumulate. For example, two lines of +3 and +2 move the stock by 5 on a single copy.
        const auto it = std::find_if(cards_.begin(), cards_.end(),
                                     [&](const ProfileFile& c) { return c.path().stem() == code; });
        if (it != cards_.end()) {
            return &*it;
        }
        // A code that is not a portable file name returns nothing before any path is built from
        // it.
        if (!IsPortableFileName(code)) {
            return nullptr;
        }
        const fs::path path = StockCardPath(dataDir_, code);
        if (!FileExists(path)) {
            return nullptr;
        }
        cards_.push_back(ProfileFile::ReadKeepingBytes(path));
        if (cards_.back().unreadable()) {
            cards_.pop_back();
            return nullptr;
        }
        return &cards_.back();
    }
    void addWrites(TransactionRecord& record) const {
        for (const ProfileFile& card : cards_) {
            AddWrite(dataDir_, card.path(), card.serialize(), record);
        }
    }
    std::vector<const ProfileFile*> held() const {
        std::vector<const ProfileFile*> files;
        for (const ProfileFile& card : cards_) {
            files.push_back(&card);
        }
        return files;
    }

  private:
    fs::path dataDir_;
    std::vector<ProfileFile> cards_;
};

// Writes every file of the record under it.
void WriteAll(const fs::path& dataDir, const TransactionRecord& record,
              const std::vector<const ProfileFile*>& held) {
    // The scope is opened before the first write and closed after the last, so every file of the
    // record is written while it stands. Each write is atomic on its own.
    const TransactionScope transaction(dataDir, record, true, held);
    for (const auto& [path, bytes] : record.writes) {
        WriteFileAtomic(dataDir / path, bytes);
    }
}

}  // namespace

Outcome<fs::path> SaveDelivery(const fs::path& dataDir, Delivery delivery, const LocalTime& now) {
    if (delivery.lines.empty()) {
        return Refusal{"Příjemka nemá žádnou položku."};
    }
    CardSet cards(dataDir, delivery.lines.size());
    for (const DeliveryLine& line : delivery.lines) {
        ProfileFile* card = cards.find(line.code);
        if (card == nullptr) {
            return Refusal{"Skladová karta zboží „" + line.code +
                           "“ neexistuje nebo ji nelze přečíst. Příjemka nebyla uložena."};
        }
        // A move the card clamps refuses the whole delivery. Cards already changed exist only in
        // memory, so nothing is written.
        if (MoveStock(*card, line.quantity) == StockMove::Clamped) {
            return Refusal{StockClampMessage(*card) + " Příjemka nebyla uložena."};
        }
        card->writeString(kCardSection, kPurchasePriceKey, MoneyText(line.priceWithoutVat));
    }
    // The delivery's moment is set from now, the same time that names its file and the record.
    delivery.moment = now;
    std::error_code ec;
    fs::create_directories(dataDir / kDeliveryFolder, ec);
    const fs::path file = NewDeliveryPath(dataDir, now);
    TransactionRecord record;
    record.operation = kDeliveryOperation;
    record.moment = now;
    cards.addWrites(record);
    AddWrite(dataDir, file, SerializeDelivery(delivery), record);
    WriteAll(dataDir, record, cards.held());
    return file;
}

Outcome<ConfirmedCountFile> ConfirmStockCount(const fs::path& dataDir, const LocalTime& now) {
    Outcome<std::optional<StockCount>> loaded = LoadStockCount(dataDir);
    if (!loaded) {
        return loaded.refusal();
    }
    // No count in progress (an empty optional) and a count with no items are refused alike.
    if (!*loaded || (*loaded)->items.empty()) {
        return Refusal{"Inventura nemá žádnou napočítanou položku."};
    }
    ConfirmedCountFile result;
    result.count.started = (*loaded)->started;
    result.count.confirmed = now;
    result.count.lines = CountDifferences(dataDir, **loaded);
    CardSet cards(dataDir, result.count.lines.size());
    for (const CountDifference& line : result.count.lines) {
        ProfileFile* card = cards.find(line.code);
        if (card == nullptr) {
            return Refusal{"Skladová karta zboží „" + line.code +
                           "“ neexistuje nebo ji nelze přečíst. Odeberte ji z inventury."};
        }
        // The counted level replaces Skladem rather than adding to it.
        card->writeString(kCardSection, "Skladem", MoneyText(line.counted));
    }
    std::error_code ec;
    fs::create_directories(dataDir / kStockCountFolder, ec);
    result.file = NewConfirmedCountPath(dataDir, now);
    TransactionRecord record;
    record.operation = kStockCountOperation;
    record.moment = now;
    cards.addWrites(record);
    AddWrite(dataDir, result.file, SerializeConfirmedCount(result.count), record);
    // The in-progress file is rewritten within the record as a confirmed marker naming the new
    // count file, and it is removed after the transaction.
    AddWrite(dataDir, StockCountInProgressPath(dataDir),
             ConfirmedStockCountMarker(result.file.filename().string()), record);
    WriteAll(dataDir, record, cards.held());
    // Durably: a repair after a power cut would otherwise bring the confirmed marker back.
    RemoveDurably(StockCountInProgressPath(dataDir));
    return result;
}

}  // namespace vendaro
