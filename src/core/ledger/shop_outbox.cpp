/*
 * Builds the entries a till sends to the shop database and keeps them as numbered files in the
 * outbox folder. An in-process registry, keyed by the normalized data folder and guarded by one
 * mutex, holds each enabled folder's till name, VAT rate percents and the entry last remembered.
 * Only registered folders produce entries. AddShopOutboxEntry turns a transaction record into an
 * entry and adds it to the record's writes. LandShopOutboxEntry writes such entries out, and
 * Remember/LandRemembered keep one back for landing later. An entry is a magic line, fields stored
 * as blobs in a fixed order, and a closing Konec line.
 */
#include "core/ledger/shop_outbox.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <system_error>

#include "core/account/account_file.h"
#include "core/base/atomic_file.h"
#include "core/base/errors.h"
#include "core/base/profile_file.h"
#include "core/ledger/record_text.h"
#include "core/ledger/transaction.h"
#include "core/receipt/payment.h"
#include "core/receipt/receipt_money.h"
#include "core/stock/file_names.h"
#include "core/stock/stock_card.h"

namespace vendaro {

namespace fs = std::filesystem;

namespace {

// The first line of every entry. ParseShopEntry refuses bytes that do not start with it and a line
// end.
constexpr std::string_view kMagic = "Vendaro obchod 1";

void Blob(std::string& out, std::string_view key, std::string_view bytes) {
    RecordBlob(out, key, bytes);
}

using Reader = RecordReader;

// The raw integer of the amount goes out as decimal text, so RawMoney reads back exactly the same
// value.
std::string Raw(Money m) {
    return std::to_string(m.raw());
}

// On text that Number refuses, m is left unchanged and false is returned.
bool RawMoney(std::string_view text, Money& m) {
    std::int64_t raw = 0;
    if (!Reader::Number(text, raw)) {
        return false;
    }
    m = Money::fromRaw(raw);
    return true;
}

// A function-local static, so the mutex exists before its first use from any caller.
std::mutex& RegistryMutex() {
    static std::mutex m;
    return m;
}

// Per data folder: the till name and the rate percents, where index 0 holds rate 1.
struct OutboxOwner {
    std::string till;
    std::vector<std::string> rates;
    // The record written last in this run: its entry (path below the folder, bytes), or none.
    std::optional<std::optional<std::pair<std::string, std::string>>> record;
};

std::map<fs::path, OutboxOwner>& Registry() {
    static std::map<fs::path, OutboxOwner> tills;
    return tills;
}

// Absolute and lexically normal, so spellings such as "data/./x" and "data/x" find the same
// registry key.
fs::path Key(const fs::path& dataDir) {
    std::error_code ec;
    return fs::absolute(dataDir, ec).lexically_normal();
}

// The owner is copied out under the lock, so callers read it afterwards without holding the mutex.
std::optional<OutboxOwner> OwnerOf(const fs::path& dataDir) {
    const std::lock_guard lock(RegistryMutex());
    const auto it = Registry().find(Key(dataDir));
    if (it == Registry().end()) {
        return std::nullopt;
    }
    return it->second;
}

// The operations that issue a receipt, whose lines and money an entry carries.
bool IsReceipt(std::string_view operation) {
    return operation == "ZAPLACENO" || operation == "STORNO" || operation == "VRÁCENÍ";
}

// What a movement of the operation is called in the shop's goods movement.
std::string MovementKind(std::string_view operation, Money delta) {
    // For a sale, stock that falls is a sale and stock that rises is a return: delta -2 gives
    // prodej, +1 gives vraceni.
    if (operation == "Prodej") {
        return delta < Money() ? "prodej" : "vraceni";
    }
    if (operation == "Karta" || operation == "Import karet" || operation == "Příjem zboží" ||
        operation == "Inventura") {
        return "inventura";  // what the warehouse saved, imported, received or counted
    }
    // Every other operation uses the same sign rule as a sale.
    return delta < Money() ? "prodej" : "vraceni";
}

// The card's keys other than its stock, in file order, for telling a change of the card itself
// from a change of its level.
std::vector<std::pair<std::string, std::string>> CardKeys(const ProfileFile& card) {
    std::vector<std::pair<std::string, std::string>> keys;
    for (const std::string& key : card.keys(kCardSection)) {
        // The stock level is left out, so a change of Skladem alone is seen only as a movement.
        if (key == "Skladem") {
            continue;
        }
        keys.emplace_back(key, card.readString(kCardSection, key, ""));
    }
    // Sorting makes two cards with the same keys in a different order compare equal.
    std::sort(keys.begin(), keys.end());
    return keys;
}

// The receipt's money as its archived account recorded it; nothing for an account without it.
std::optional<ShopReceiptMoney> ReceiptMoneyOf(const ProfileFile& account,
                                               const std::vector<std::string>& rates) {
    const std::optional<ReceiptMoney> money = ReadReceiptMoney(account);
    if (!money) {
        return std::nullopt;
    }
    ShopReceiptMoney m;
    m.total = money->total;
    m.withoutRate = money->withoutRate;
    if (const std::optional<RecordedPayment> payment = ReadPayment(account)) {
        // Card and Qr payments map to their own words; any other kind is sent as cash. Without a
        // recorded payment, the payment and rounding keep their defaults.
        m.payment = payment->kind == PaymentKind::Card ? "karta"
                    : payment->kind == PaymentKind::Qr ? "qr"
                                                       : "hotove";
        m.rounding = payment->rounding;
    }
    // Rates 1 to 5 are read. A rate with zero turnover and zero VAT is left out, and the percent
    // comes from the owner's list by position, empty when the list is shorter.
    for (int n = 1; n <= 5; ++n) {
        const RateMoney& r = money->rate(n);
        if (r.gross == Money() && r.vat == Money()) {
            continue;
        }
        const std::size_t i = static_cast<std::size_t>(n - 1);
        m.rates.push_back({n, i < rates.size() ? rates[i] : std::string(), r.gross, r.base, r.vat});
    }
    return m;
}

// Zero-padded to 12 digits, so 42 gives 000000000042.dat and names sort by number as text. A
// longer number is kept whole.
std::string EntryName(std::int64_t number) {
    std::string digits = std::to_string(number);
    return std::string(12 - std::min<std::size_t>(12, digits.size()), '0') + digits + ".dat";
}

fs::path Folder(const fs::path& dataDir) {
    return dataDir / kShopOutboxFolder;
}

// A missing counter, unparsable text or a value below 1 starts from 1. Trailing CR and LF are
// trimmed first, so "5\r\n" reads as 5.
std::int64_t NextNumber(const fs::path& dataDir) {
    std::string text;
    std::int64_t next = 1;
    if (ReadFileBytes(Folder(dataDir) / kShopOutboxCounter, text)) {
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
            text.pop_back();
        }
        if (!Reader::Number(text, next) || next < 1) {
            next = 1;
        }
    }
    // Never below an entry still waiting (a counter lost with a damaged file).
    for (const fs::path& entry : ShopOutboxEntries(dataDir)) {
        std::int64_t n = 0;
        if (Reader::Number(entry.stem().string(), n) && n >= next) {
            next = n + 1;
        }
    }
    return next;
}

// Record writes name their files relative to the data folder with a forward slash. Only .dat files
// directly named under the outbox folder's prefix count as entries.
bool IsEntryPath(std::string_view path) {
    const std::string prefix = std::string(kShopOutboxFolder) + "/";
    return path.starts_with(prefix) && path.ends_with(".dat");
}

}  // namespace

// Every value, even a number, is written as a blob, so names and card contents with line ends
// survive. The order here is the order ParseShopEntry expects.
std::string SerializeShopEntry(const ShopEntry& e) {
    std::string out;
    out += kMagic;
    out += '\n';
    Blob(out, "Pokladna", e.till);
    Blob(out, "Cislo", std::to_string(e.number));
    Blob(out, "Operace", e.operation);
    Blob(out, "Uctenka", std::to_string(e.receipt));
    Blob(out, "Okamzik", RecordMoment(e.moment));
    for (const ShopLine& l : e.lines) {
        Blob(out, "Polozka", l.code);
        Blob(out, "Jmeno", l.name);
        Blob(out, "Kusu", Raw(l.quantity));
        Blob(out, "Cena", Raw(l.price));
        Blob(out, "Sazba", std::to_string(l.rate));
        Blob(out, "Procent", l.percent);
        Blob(out, "Castka", Raw(l.amount));
    }
    if (e.money) {
        Blob(out, "Celkem", Raw(e.money->total));
        Blob(out, "BezSazby", Raw(e.money->withoutRate));
        Blob(out, "Platba", e.money->payment);
        Blob(out, "Zaokrouhleni", Raw(e.money->rounding));
        for (const ShopRateMoney& r : e.money->rates) {
            Blob(out, "DPHSazba", std::to_string(r.rate));
            Blob(out, "Procent", r.percent);
            Blob(out, "Obrat", Raw(r.gross));
            Blob(out, "Zaklad", Raw(r.base));
            Blob(out, "DPH", Raw(r.vat));
        }
    }
    for (const ShopMovement& m : e.movements) {
        Blob(out, "Pohyb", m.code);
        Blob(out, "Mnozstvi", Raw(m.quantity));
        Blob(out, "Druh", m.kind);
    }
    for (const auto& [code, bytes] : e.cards) {
        Blob(out, "Karta", code);
        Blob(out, "Obsah", bytes);
    }
    for (const std::string& code : e.removedCards) {
        Blob(out, "Smazana", code);
    }
    for (const auto& [name, bytes] : e.categories) {
        Blob(out, "Kategorie", name);
        // A category carries either its list or an empty Zrusena piece marking it removed.
        if (bytes) {
            Blob(out, "Seznam", *bytes);
        } else {
            Blob(out, "Zrusena", "");
        }
    }
    out += "Konec\n";
    return out;
}

// The magic line and the closing "Konec\n" are checked and then cut off. The reader gets only the
// body, which is the total length minus the magic, its newline and the 6 bytes of Konec.
std::optional<ShopEntry> ParseShopEntry(std::string_view bytes) {
    if (!bytes.starts_with(kMagic) || bytes.size() <= kMagic.size() || bytes[kMagic.size()] != '\n' ||
        !bytes.ends_with("Konec\n")) {
        return std::nullopt;
    }
    Reader in(bytes.substr(kMagic.size() + 1, bytes.size() - kMagic.size() - 1 - 6));
    ShopEntry e;
    std::string key, value;
    // Each field in its order: the fields of a line, a movement or a card follow their first.
    const auto expect = [&](std::string_view wanted) { return in.piece(key, value) && key == wanted; };
    // The five header fields must come first and in this order, each read with expect.
    if (!expect("Pokladna")) {
        return std::nullopt;
    }
    e.till = value;
    if (!expect("Cislo") || !Reader::Number(value, e.number) || !expect("Operace")) {
        return std::nullopt;
    }
    e.operation = value;
    if (!expect("Uctenka") || !Reader::Number(value, e.receipt) || !expect("Okamzik") ||
        !ParseRecordMoment(value, e.moment)) {
        return std::nullopt;
    }
    // After the header, groups may repeat in any order, but each group's fields must follow its
    // first field directly.
    while (!in.atEnd()) {
        if (!in.piece(key, value)) {
            return std::nullopt;
        }
        if (key == "Polozka") {
            ShopLine l;
            l.code = value;
            if (!expect("Jmeno")) {
                return std::nullopt;
            }
            l.name = value;
            if (!expect("Kusu") || !RawMoney(value, l.quantity) || !expect("Cena") ||
                !RawMoney(value, l.price) || !expect("Sazba") || !Reader::Number(value, l.rate) ||
                !expect("Procent")) {
                return std::nullopt;
            }
            l.percent = value;
            if (!expect("Castka") || !RawMoney(value, l.amount)) {
                return std::nullopt;
            }
            e.lines.push_back(std::move(l));
        } else if (key == "Celkem" && !e.money) {
            ShopReceiptMoney& m = e.money.emplace();
            if (!RawMoney(value, m.total) || !expect("BezSazby") || !RawMoney(value, m.withoutRate) ||
                !expect("Platba")) {
                return std::nullopt;
            }
            m.payment = value;
            if (!expect("Zaokrouhleni") || !RawMoney(value, m.rounding)) {
                return std::nullopt;
            }
        } else if (key == "DPHSazba" && e.money) {
            ShopRateMoney r;
            if (!Reader::Number(value, r.rate) || !expect("Procent")) {
                return std::nullopt;
            }
            r.percent = value;
            if (!expect("Obrat") || !RawMoney(value, r.gross) || !expect("Zaklad") ||
                !RawMoney(value, r.base) || !expect("DPH") || !RawMoney(value, r.vat)) {
                return std::nullopt;
            }
            e.money->rates.push_back(std::move(r));
        } else if (key == "Pohyb") {
            ShopMovement m;
            m.code = value;
            if (!expect("Mnozstvi") || !RawMoney(value, m.quantity) || !expect("Druh")) {
                return std::nullopt;
            }
            m.kind = value;
            e.movements.push_back(std::move(m));
        } else if (key == "Karta") {
            std::string code = value;
            if (!expect("Obsah")) {
                return std::nullopt;
            }
            e.cards.emplace_back(std::move(code), value);
        } else if (key == "Smazana") {
            e.removedCards.push_back(value);
        } else if (key == "Kategorie") {
            std::string name = value;
            // The piece after a category must be either Seznam or an empty Zrusena; anything else
            // refuses the whole entry.
            if (!in.piece(key, value)) {
                return std::nullopt;
            }
            if (key == "Seznam") {
                e.categories.emplace_back(std::move(name), value);
            } else if (key == "Zrusena" && value.empty()) {
                e.categories.emplace_back(std::move(name), std::nullopt);
            } else {
                return std::nullopt;
            }
        } else {
            return std::nullopt;
        }
    }
    return e;
}

// Registering replaces any earlier owner of the folder, which also drops a remembered entry. A
// failure to create the folder is ignored here.
void EnableShopOutbox(const fs::path& dataDir, const std::string& tillName,
                      const std::vector<std::string>& ratePercents) {
    std::error_code ec;
    fs::create_directories(Folder(dataDir), ec);
    const std::lock_guard lock(RegistryMutex());
    Registry()[Key(dataDir)] = OutboxOwner{tillName, ratePercents, std::nullopt};
}

void DisableShopOutbox(const fs::path& dataDir) {
    const std::lock_guard lock(RegistryMutex());
    Registry().erase(Key(dataDir));
}

std::optional<std::string> ShopOutboxTill(const fs::path& dataDir) {
    const std::optional<OutboxOwner> owner = OwnerOf(dataDir);
    if (!owner) {
        return std::nullopt;
    }
    return owner->till;
}

bool ShopOutboxEnabled(const fs::path& dataDir) {
    return OwnerOf(dataDir).has_value();
}

// The stock delta is the card's level after minus before: 10 before and 7 after in a sale gives a
// -3 prodej movement. The card's bytes are added only when any other key differs.
void AddShopCardChange(ShopEntry& e, const std::string& code, const ProfileFile& before,
                       const std::string& afterBytes) {
    const ProfileFile after = ProfileFile::FromBytes({}, afterBytes);
    const Money delta = ReadCardForSale(after).Skladem - ReadCardForSale(before).Skladem;
    if (delta != Money()) {
        e.movements.push_back({code, delta, MovementKind(e.operation, delta)});
    }
    if (CardKeys(before) != CardKeys(after)) {
        e.cards.emplace_back(code, afterBytes);
    }
}

// Nothing is added for an unregistered folder, a record that issues nothing, or an archiving
// record.
void AddShopOutboxEntry(const fs::path& dataDir, TransactionRecord& record) {
    const std::optional<OutboxOwner> owner = OwnerOf(dataDir);
    if (!owner || !record.issued || record.operation == "Archivace") {
        return;
    }
    // A record gets at most one entry, so calling this again on the same record adds nothing.
    for (const auto& write : record.writes) {
        if (IsEntryPath(write.first)) {
            return;  // the record carries its entry already
        }
    }
    ShopEntry e;
    e.till = owner->till;
    e.number = NextNumber(dataDir);
    e.operation = record.operation;
    e.receipt = record.receiptNumber;
    // A sale into an account carries no moment of its own: the operation happens now.
    e.moment =
        record.moment.year == 1970 && record.receiptNumber == 0 ? SystemClock().localNow() : record.moment;
    // For a receipt, the lines come from the archived account's Data1 to DataN sections, skipping
    // any number without a section.
    if (IsReceipt(record.operation)) {
        const ProfileFile account = ProfileFile::FromBytes({}, record.archiveAccount);
        const std::int64_t count = till::AccountLineCount(account);
        for (std::int64_t i = 1; i <= count; ++i) {
            const std::string section = "Data" + std::to_string(i);
            if (!account.hasSection(section)) {
                continue;
            }
            const till::LineAmounts amounts = till::ReadLineAmounts(account, i);
            ShopLine l;
            l.code = account.readString(section, "EAN", "");
            l.name = account.readString(section, "Jmeno", "");
            l.quantity = amounts.quantity;
            l.price = amounts.price;
            l.rate = account.readInteger(section, "DPH", 0);
            // A rate outside 1 to the number of known rates leaves the percent empty.
            if (l.rate >= 1 && static_cast<std::size_t>(l.rate) <= owner->rates.size()) {
                l.percent = owner->rates[static_cast<std::size_t>(l.rate - 1)];
            }
            l.amount = amounts.amount;
            e.lines.push_back(std::move(l));
        }
        e.money = ReceiptMoneyOf(account, owner->rates);
    }
    // Card writes are recognized by path: the card folder's prefix plus code plus .dat gives the
    // code between them.
    const std::string cardPrefix = std::string(kStockCardFolder) + "/";
    for (const auto& [path, bytes] : record.writes) {
        if (!path.starts_with(cardPrefix) || !path.ends_with(".dat")) {
            continue;
        }
        const std::string code = path.substr(cardPrefix.size(), path.size() - cardPrefix.size() - 4);
        // The card file currently on disk is the before state compared with the bytes the record
        // will write.
        AddShopCardChange(e, code, ProfileFile(dataDir / path), bytes);
    }
    // For these account operations, an entry is made only when stock or a card changed.
    if (record.operation == "Prodej" || record.operation == "Odebrání" || record.operation == "Zrušit") {
        // The account's own lines are not the shop's business until a receipt is issued.
        if (e.movements.empty() && e.cards.empty()) {
            return;
        }
    }
    const fs::path folder = Folder(dataDir);
    // The entry becomes one more write of the record. The counter file is not advanced here;
    // KeepShopOutboxNumber does that.
    AddWrite(dataDir, folder / EntryName(e.number), SerializeShopEntry(e), record);
}

// Writes each outbox entry that the record carries, creating the folder first. A failed write is
// swallowed, as the existing comment explains.
void LandShopOutboxEntry(const fs::path& dataDir, const TransactionRecord& record) {
    for (const auto& [path, bytes] : record.writes) {
        if (IsEntryPath(path)) {
            try {
                std::error_code ec;
                fs::create_directories(Folder(dataDir), ec);
                WriteFileAtomic(dataDir / path, bytes);
            } catch (const WriteError&) {
                // The record is gone after this: the sale stands, the shop database misses it. The
                // repair cannot help either; the trace of the sender shows the gap in the numbers.
            }
        }
    }
}

// Writes an entry directly rather than through a record. Till, number and moment are overwritten
// from the owner and the clock. A WriteError from the write is not caught here.
void WriteShopOutboxEntry(const fs::path& dataDir, ShopEntry e) {
    const std::optional<OutboxOwner> owner = OwnerOf(dataDir);
    if (!owner) {
        return;
    }
    e.till = owner->till;
    e.number = NextNumber(dataDir);
    e.moment = SystemClock().localNow();
    std::error_code ec;
    fs::create_directories(Folder(dataDir), ec);
    WriteFileAtomic(Folder(dataDir) / EntryName(e.number), SerializeShopEntry(e));
}

// Only ever raises the counter. For number 7, a computed next of 8 writes "8\n", while a counter
// already at 10 is left alone.
void KeepShopOutboxNumber(const fs::path& dataDir, std::int64_t number) {
    if (NextNumber(dataDir) > number + 1) {
        return;
    }
    WriteFileAtomic(Folder(dataDir) / kShopOutboxCounter, std::to_string(number + 1) + "\n");
}

// Keeps the record's last entry write, or an empty inner value when it has none. An unregistered
// folder keeps nothing.
void RememberShopOutboxEntry(const fs::path& dataDir, const TransactionRecord& record) {
    const std::lock_guard lock(RegistryMutex());
    const auto it = Registry().find(Key(dataDir));
    if (it == Registry().end()) {
        return;
    }
    std::optional<std::pair<std::string, std::string>> entry;
    for (const auto& write : record.writes) {
        if (IsEntryPath(write.first)) {
            entry = write;
        }
    }
    it->second.record = entry;
}

// The remembered value is taken and cleared under the lock, and written after the lock is
// released. The result is true whenever something was remembered, even an empty one.
bool LandRememberedShopOutboxEntry(const fs::path& dataDir) {
    std::optional<std::pair<std::string, std::string>> entry;
    {
        const std::lock_guard lock(RegistryMutex());
        const auto it = Registry().find(Key(dataDir));
        if (it == Registry().end() || !it->second.record) {
            return false;
        }
        entry = *it->second.record;
        it->second.record.reset();
    }
    if (entry) {
        TransactionRecord record;
        record.writes.push_back(*entry);
        LandShopOutboxEntry(dataDir, record);
    }
    return true;
}

void ForgetShopOutboxEntry(const fs::path& dataDir) {
    const std::lock_guard lock(RegistryMutex());
    const auto it = Registry().find(Key(dataDir));
    if (it != Registry().end()) {
        it->second.record.reset();
    }
}

// Only regular .dat files whose stem is a number count. Sorting by path gives number order because
// the names are zero-padded.
std::vector<fs::path> ShopOutboxEntries(const fs::path& dataDir) {
    std::vector<fs::path> entries;
    std::error_code ec;
    for (fs::directory_iterator it(Folder(dataDir), ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path& p = it->path();
        std::int64_t n = 0;
        if (p.extension() == ".dat" && Reader::Number(p.stem().string(), n) && it->is_regular_file(ec)) {
            entries.push_back(p);
        }
    }
    std::sort(entries.begin(), entries.end());
    return entries;
}

// Sums the quantities of all movements per code across the waiting entries. Unreadable or
// unparsable entries are skipped, and the result is ordered by code with an empty kind.
std::vector<ShopMovement> UnsentShopMovements(const fs::path& dataDir) {
    std::map<std::string, Money> sums;
    for (const fs::path& path : ShopOutboxEntries(dataDir)) {
        std::string bytes;
        if (!ReadFileBytes(path, bytes)) {
            continue;
        }
        if (const std::optional<ShopEntry> e = ParseShopEntry(bytes)) {
            for (const ShopMovement& m : e->movements) {
                sums[m.code] += m.quantity;
            }
        }
    }
    std::vector<ShopMovement> out;
    for (const auto& [code, quantity] : sums) {
        out.push_back({code, quantity, ""});
    }
    return out;
}

}  // namespace vendaro
