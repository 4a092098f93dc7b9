#pragma once
// The shop outbox of a till that shares a shop database (ObchodFronta/ in the data folder). Every
// finished operation of the transaction record (a line sold or taken back, a receipt, a storno, a
// refund, a cancelled account, a card saved in the warehouse, a closing) leaves one entry here: what
// the shop database must learn of it. The entry is made from the record when the record is written
// and travels inside it, so the record's roll forward writes it too; it lands in the folder when the
// operation ends. A sender (core/shopdb) moves each entry into the database and removes it only
// after the commit. An entry's id is the till's name and its number, which the database keeps unique,
// so an entry sent twice is stored once.
//
// The warehouse's changes that are no transaction of their own (a card created empty or deleted,
// a CSV import, the category files) write their entry straight into the outbox after the change
// (core/ledger/shop_share.h).
//
// The outbox is off for a folder until EnableShopOutbox: a till without a shop database writes
// nothing of it.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/base/clock.h"
#include "core/base/money.h"

namespace vendaro {

struct TransactionRecord;
class ProfileFile;

inline constexpr const char* kShopOutboxFolder = "ObchodFronta";
// The number after the last entry sent; the next entry takes the larger of it and the number after
// the newest entry waiting. The sender keeps it (KeepShopOutboxNumber) before it removes an entry,
// so that a sale writes nothing but its entry.
inline constexpr const char* kShopOutboxCounter = "Poradi.txt";

// A change of a card's stock: sold (negative), returned, or counted (the level saved in the
// warehouse, which is also how goods received are entered).
struct ShopMovement {
    std::string code;
    Money quantity;    // the change of the level, signed
    std::string kind;  // "prodej", "vraceni", "inventura"
    bool operator==(const ShopMovement&) const = default;
};

// A line of a receipt as its archived account holds it (a storno's quantities negated).
struct ShopLine {
    std::string code;
    std::string name;
    Money quantity;
    Money price;
    std::int64_t rate = 0;  // the VAT rate's number, 1..5
    std::string percent;    // that rate in per cent, as the till's settings had it
    Money amount;           // quantity x price as the account gives it
    bool operator==(const ShopLine&) const = default;
};

// A receipt's money as it was made once, in whole hellers (its archived account's Castky and
// Platba), with the receipt's sign.
struct ShopRateMoney {
    std::int64_t rate = 0;  // 1..5
    std::string percent;    // as the till's settings had it
    Money gross, base, vat;
    bool operator==(const ShopRateMoney&) const = default;
};
struct ShopReceiptMoney {
    Money total;                       // the sum of the lines
    Money withoutRate;                 // the lines without a rate
    std::string payment = "hotove";    // "hotove", "karta", "qr"
    Money rounding;                    // the cash rounding: total + rounding changed hands
    std::vector<ShopRateMoney> rates;  // the rates sold
    bool operator==(const ShopReceiptMoney&) const = default;
};

struct ShopEntry {
    std::string till;
    std::int64_t number = 0;
    std::string operation;  // the record's operation ("Prodej", "ZAPLACENO", "Karta", "Uzávěrka" ...)
    int receipt = 0;        // the receipt's number; 0: none
    LocalTime moment;
    std::vector<ShopLine> lines;
    std::vector<ShopMovement> movements;
    // Cards whose keys other than the stock changed: (code, the card's whole new bytes).
    std::vector<std::pair<std::string, std::string>> cards;
    // A receipt's money (a receipt whose archived account holds it).
    std::optional<ShopReceiptMoney> money;
    // Cards deleted in the warehouse.
    std::vector<std::string> removedCards;
    // Category files written (name, the file's whole bytes) or deleted (name, nothing).
    std::vector<std::pair<std::string, std::optional<std::string>>> categories;
    bool operator==(const ShopEntry&) const = default;
};

// The change of a card from `before` (a missing file reads empty) to the bytes it gets: its level's
// movement (of the entry's operation's kind) and its new bytes when keys other than the level
// changed.
void AddShopCardChange(ShopEntry& entry, const std::string& code, const ProfileFile& before,
                       const std::string& afterBytes);

std::string SerializeShopEntry(const ShopEntry& entry);
// Nothing for bytes that are not a whole entry.
std::optional<ShopEntry> ParseShopEntry(std::string_view bytes);

// The outbox of this folder writes entries under the till's name from now on; ratePercents are
// the five VAT rates (DPHSazba1..5) that name the rate of each receipt line.
void EnableShopOutbox(const std::filesystem::path& dataDir, const std::string& tillName,
                      const std::vector<std::string>& ratePercents);
void DisableShopOutbox(const std::filesystem::path& dataDir);
bool ShopOutboxEnabled(const std::filesystem::path& dataDir);
// The till's name the outbox writes under; nothing while it is off.
std::optional<std::string> ShopOutboxTill(const std::filesystem::path& dataDir);

// Adds the entry of the operation to its record, while the files it changes still hold their old
// contents: the entry's file becomes one more write of the record. Nothing for
// an operation the shop does not learn of (a receipt not yet issued, the archiving of a kept
// receipt) or while the outbox is off.
void AddShopOutboxEntry(const std::filesystem::path& dataDir, TransactionRecord& record);
// The operation of the record ends: its entry (if any) lands in the outbox.
void LandShopOutboxEntry(const std::filesystem::path& dataDir, const TransactionRecord& record);

// An entry of a change that is no transaction of its own (core/ledger/shop_share.h): written into
// the outbox at once under the next number, the till's name and the moment now. Nothing while the
// outbox is off. Throws WriteError.
void WriteShopOutboxEntry(const std::filesystem::path& dataDir, ShopEntry entry);

// Before the entry of that number leaves the outbox: no later entry takes its number again.
// Throws WriteError.
void KeepShopOutboxNumber(const std::filesystem::path& dataDir, std::int64_t number);

// The record just written in this run, while its operation goes on: its entry lands without
// reading the record back. Land... is true when this run knows the folder's record (whether or not
// it had an entry); Forget... when the record goes without its entry.
void RememberShopOutboxEntry(const std::filesystem::path& dataDir, const TransactionRecord& record);
bool LandRememberedShopOutboxEntry(const std::filesystem::path& dataDir);
void ForgetShopOutboxEntry(const std::filesystem::path& dataDir);

// The entries waiting in the outbox, oldest first.
std::vector<std::filesystem::path> ShopOutboxEntries(const std::filesystem::path& dataDir);
// The stock changes of the entries still waiting, per code.
std::vector<ShopMovement> UnsentShopMovements(const std::filesystem::path& dataDir);

}  // namespace vendaro
