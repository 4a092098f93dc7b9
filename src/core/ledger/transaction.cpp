#include "core/ledger/transaction.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <exception>

#include "core/base/atomic_file.h"
#include "core/base/errors.h"
#include "core/base/money.h"
#include "core/base/profile_file.h"
#include "core/base/trace_log.h"
#include "core/ledger/archive.h"
#include "core/ledger/pending_archive.h"
#include "core/ledger/shop_outbox.h"
#include "core/stock/file_names.h"
#include "core/stock/stock_card.h"

namespace vendaro {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kMagic = "Vendaro transakce 1";

void Field(std::string& out, std::string_view key, std::string_view value) {
    out += key;
    out += ' ';
    out += value;
    out += '\n';
}

// A piece of any bytes: its length on the key's line, then the bytes and a line end.
void Blob(std::string& out, std::string_view key, std::string_view bytes) {
    Field(out, key, std::to_string(bytes.size()));
    out += bytes;
    out += '\n';
}

class Reader {
  public:
    explicit Reader(std::string_view bytes) : rest_(bytes) {}
    bool atEnd() const { return rest_.empty(); }
    // The next line, split at its first blank into key and value.
    bool line(std::string_view& key, std::string_view& value) {
        const std::size_t end = rest_.find('\n');
        if (end == std::string_view::npos) {
            return false;
        }
        const std::string_view l = rest_.substr(0, end);
        rest_.remove_prefix(end + 1);
        const std::size_t blank = l.find(' ');
        key = l.substr(0, blank);
        value = blank == std::string_view::npos ? std::string_view() : l.substr(blank + 1);
        return true;
    }
    bool blob(std::string_view lengthText, std::string& out) {
        std::size_t length = 0;
        if (!Number(lengthText, length) || length >= rest_.size() || rest_[length] != '\n') {
            return false;
        }
        out.assign(rest_.substr(0, length));
        rest_.remove_prefix(length + 1);
        return true;
    }
    template <typename T>
    static bool Number(std::string_view text, T& value) {
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
        return ec == std::errc() && end == text.data() + text.size() && !text.empty();
    }

  private:
    std::string_view rest_;
};

// A path the record may name: relative, below the data folder.
bool SafeRelative(std::string_view text) {
    if (text.empty()) {
        return false;
    }
    const fs::path p(text);
    if (p.is_absolute()) {
        return false;
    }
    for (const fs::path& part : p) {
        if (part == ".." || part == ".") {
            return false;
        }
    }
    return true;
}

void SyncFolder(const fs::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

std::string What(const TransactionRecord& r) {
    std::string what = r.operation;
    if (!r.account.empty()) {
        what += " (" + r.account + ")";
    }
    if (r.receiptNumber > 0) {
        what += ", účtenka č. " + std::to_string(r.receiptNumber);
    }
    return what;
}

std::string WriteProblem(const WriteError& e) {
    return "Soubor " + e.path() + " nelze zapsat.";
}

fs::path Base(const fs::path& dataDir) {
    std::error_code ec;
    return fs::absolute(dataDir, ec).lexically_normal();
}

}  // namespace

std::string UnsettledMessage(const std::string& what, const std::string& problem) {
    return "Přerušenou operaci " + what + " se nepodařilo dokončit: " + problem +
           "\rDokud se to nepodaří, nelze prodávat ani jinak měnit data. Uvolněte místo na disku "
           "(nebo povolte zápis do datové složky) a stiskněte „Zkusit znovu“.";
}

fs::path TransactionPath(const fs::path& dataDir) {
    return dataDir / kTransactionFile;
}

std::string RelativeToDataDir(const fs::path& dataDir, const fs::path& file) {
    return Base(file).lexically_relative(Base(dataDir)).generic_string();
}

std::string SerializeTransaction(const TransactionRecord& r) {
    std::string out;
    out += kMagic;
    out += '\n';
    Field(out, "Operace", r.operation);
    Field(out, "Ucet", r.account);
    Field(out, "Cislo", std::to_string(r.receiptNumber));
    Field(out, "Vydano", r.issued ? "1" : "0");
    const LocalTime& t = r.moment;
    Field(out, "Okamzik",
          std::to_string(t.year) + ' ' + std::to_string(t.month) + ' ' + std::to_string(t.day) + ' ' +
              std::to_string(t.hour) + ' ' + std::to_string(t.minute) + ' ' + std::to_string(t.second));
    Field(out, "Archiv", r.archiveName);
    Field(out, "Odlozeno", r.pendingName);
    Blob(out, "ArchivUcet", r.archiveAccount);
    for (const std::string& line : r.receiptLines) {
        Blob(out, "Radek", line);
    }
    for (const auto& [path, bytes] : r.writes) {
        Blob(out, "Soubor", path);
        Blob(out, "Obsah", bytes);
    }
    for (const auto& [path, key] : r.keys) {
        Blob(out, "Klic", path);
        Blob(out, "Sekce", key.section);
        Blob(out, "Nazev", key.key);
        Blob(out, "Hodnota", key.value);
    }
    out += "Konec\n";
    return out;
}

std::optional<TransactionRecord> ParseTransaction(std::string_view bytes) {
    Reader in(bytes);
    std::string_view key, value;
    if (!in.line(key, value) || key != "Vendaro" || value != kMagic.substr(8)) {
        return std::nullopt;
    }
    TransactionRecord r;
    bool ended = false;
    while (!ended && in.line(key, value)) {
        if (key == "Operace") {
            r.operation = value;
        } else if (key == "Ucet") {
            r.account = value;
        } else if (key == "Cislo") {
            if (!Reader::Number(value, r.receiptNumber)) {
                return std::nullopt;
            }
        } else if (key == "Vydano") {
            r.issued = value == "1";
        } else if (key == "Okamzik") {
            int v[6] = {};
            std::string_view rest = value;
            for (int& part : v) {
                const std::size_t blank = rest.find(' ');
                if (!Reader::Number(rest.substr(0, blank), part)) {
                    return std::nullopt;
                }
                rest = blank == std::string_view::npos ? std::string_view() : rest.substr(blank + 1);
            }
            r.moment = LocalTime{};
            r.moment.year = v[0];
            r.moment.month = v[1];
            r.moment.day = v[2];
            r.moment.hour = v[3];
            r.moment.minute = v[4];
            r.moment.second = v[5];
        } else if (key == "Archiv") {
            r.archiveName = value;
        } else if (key == "Odlozeno") {
            r.pendingName = value;
        } else if (key == "ArchivUcet") {
            if (!in.blob(value, r.archiveAccount)) {
                return std::nullopt;
            }
        } else if (key == "Radek") {
            std::string line;
            if (!in.blob(value, line)) {
                return std::nullopt;
            }
            r.receiptLines.push_back(std::move(line));
        } else if (key == "Soubor") {
            std::string path, content;
            if (!in.blob(value, path) || !in.line(key, value) || key != "Obsah" || !in.blob(value, content) ||
                !SafeRelative(path)) {
                return std::nullopt;
            }
            r.writes.emplace_back(std::move(path), std::move(content));
        } else if (key == "Klic") {
            std::string path;
            ArchivedKey k;
            const auto part = [&](std::string_view name, std::string& into) {
                return in.line(key, value) && key == name && in.blob(value, into);
            };
            if (!in.blob(value, path) || !part("Sekce", k.section) || !part("Nazev", k.key) ||
                !part("Hodnota", k.value) || !SafeRelative(path)) {
                return std::nullopt;
            }
            r.keys.emplace_back(std::move(path), std::move(k));
        } else if (key == "Konec") {
            ended = true;
        } else {
            return std::nullopt;
        }
    }
    const bool namesSafe = (r.archiveName.empty() || SafeRelative(r.archiveName)) &&
                           (r.pendingName.empty() || SafeRelative(r.pendingName)) &&
                           r.pendingName.find('/') == std::string::npos;
    if (!ended || !in.atEnd() || !namesSafe) {
        return std::nullopt;
    }
    return r;
}

void AddWrite(const fs::path& dataDir, const fs::path& file, std::string bytes, TransactionRecord& record) {
    record.writes.emplace_back(RelativeToDataDir(dataDir, file), std::move(bytes));
}

bool BeginTransaction(const fs::path& dataDir, const TransactionRecord& record) {
    try {
        TransactionRecord withEntry = record;
        AddShopOutboxEntry(dataDir, withEntry);
        WriteFileAtomic(TransactionPath(dataDir), SerializeTransaction(withEntry));
        RememberShopOutboxEntry(dataDir, withEntry);
        return true;
    } catch (const WriteError&) {
        return false;
    }
}

// Removes the record without finishing anything more (an operation undone).
static bool DropTransaction(const fs::path& dataDir) {
    ForgetShopOutboxEntry(dataDir);
    std::error_code ec;
    if (fs::remove(TransactionPath(dataDir), ec)) {
        SyncFolder(dataDir);
        return true;
    }
    return !fs::exists(fs::symlink_status(TransactionPath(dataDir), ec));
}

bool EndTransaction(const fs::path& dataDir) {
    if (LandRememberedShopOutboxEntry(dataDir)) {
        return DropTransaction(dataDir);
    }
    if (ShopOutboxEnabled(dataDir)) {
        // A record of an earlier run (the repair): its entry is read back from it.
        std::string bytes;
        if (ReadFileBytes(TransactionPath(dataDir), bytes)) {
            if (const std::optional<TransactionRecord> record = ParseTransaction(bytes)) {
                LandShopOutboxEntry(dataDir, *record);
            }
        }
    }
    return DropTransaction(dataDir);
}

bool SettleDataFolder(const fs::path& dataDir) {
    if (!UnsettledReason(dataDir).empty()) {
        return false;  // tried again only when the operator asks
    }
    std::error_code ec;
    if (fs::exists(fs::symlink_status(TransactionPath(dataDir), ec))) {
        RepairDataFolder(dataDir, AppTrace());
    }
    return UnsettledReason(dataDir).empty();
}

std::string UnsettledReason(const fs::path& dataDir) {
    return WritesRefusedReason(TransactionPath(dataDir));
}

TransactionScope::TransactionScope(fs::path dataDir, const TransactionRecord& record, bool wanted,
                                   const std::vector<const ProfileFile*>& held)
    : dataDir_(std::move(dataDir)), exceptionsBefore_(std::uncaught_exceptions()), what_(What(record)) {
    if (!wanted) {
        return;
    }
    if (!SettleDataFolder(dataDir_)) {
        throw WritesRefused(TransactionPath(dataDir_).string(), UnsettledReason(dataDir_));
    }
    const fs::path base = Base(dataDir_);
    const auto heldAs = [&](const std::string& path) -> const ProfileFile* {
        for (const ProfileFile* file : held) {
            if (file->keepsBytes() && RelativeToDataDir(dataDir_, file->path()) == path) {
                return file;
            }
        }
        return nullptr;
    };
    for (const auto& [path, bytes] : record.writes) {
        std::string old;
        std::error_code ec;
        const ProfileFile* read = heldAs(path);
        if (read != nullptr && read->diskBytes()) {
            before_.emplace_back(base / path, *read->diskBytes());
        } else if (read == nullptr && ReadFileBytes(base / path, old)) {
            before_.emplace_back(base / path, std::move(old));
        } else if (!fs::exists(fs::symlink_status(base / path, ec))) {
            before_.emplace_back(base / path, std::nullopt);
        } else {
            // What cannot be read cannot be put back; the operation's own checks refuse it anyway.
            throw WriteError((base / path).string());
        }
    }
    if (!BeginTransaction(dataDir_, record)) {
        // No record, no change: an operation across files never runs without its safety.
        throw WriteError(TransactionPath(dataDir_).string());
    }
    recorded_ = true;
}

TransactionScope::~TransactionScope() {
    if (!recorded_) {
        return;
    }
    if (std::uncaught_exceptions() <= exceptionsBefore_) {
        EndTransaction(dataDir_);
        return;
    }
    std::string problem;
    for (const auto& [file, bytes] : before_) {
        try {
            if (bytes) {
                WriteFileAtomic(file, *bytes);
            } else {
                std::error_code ec;
                fs::remove(file, ec);
                if (ec) {
                    problem = "Soubor " + file.string() + " nelze odstranit.";
                }
            }
        } catch (const WriteError& e) {
            problem = WriteProblem(e);
        }
    }
    if (problem.empty() && DropTransaction(dataDir_)) {
        return;
    }
    // The record still says what the files must hold: finished once the folder takes writes.
    RefuseWritesBelow(
        dataDir_, UnsettledMessage(what_, problem.empty() ? "záznam transakce nelze odstranit." : problem));
}

Outcome<> RollForward(const fs::path& dataDir, const TransactionRecord& r) {
    const fs::path base = Base(dataDir);
    if (!r.archiveName.empty()) {
        const Outcome<ArchivedAccount> archived =
            ArchiveReceiptAt(base, base / r.archiveName, r.archiveAccount, r.receiptLines);
        if (archived) {
            if (!r.pendingName.empty()) {
                // Its account copy first: an interrupted removal leaves a half the next run drops.
                std::error_code ec;
                const fs::path entry = base / kPendingArchiveFolder / r.pendingName;
                fs::remove(fs::path(entry).concat(".dat"), ec);
                fs::remove(fs::path(entry).concat(".txt"), ec);
            }
        } else if (r.pendingName.empty()) {
            // The receipt was issued: kept for a later archive, its account is closed all the same.
            const Outcome<> kept =
                KeepPendingReceipt(base, PendingReceipt{r.archiveAccount, r.receiptLines, r.moment});
            if (!kept) {
                return Refusal{archived.message() + "\r" + kept.message()};
            }
        }
        // A pending entry whose archive failed stays pending; the other steps still run.
    } else if (!r.receiptLines.empty()) {
        // No archive name could be chosen when the receipt was issued: kept for a later archive.
        if (Outcome<> kept =
                KeepPendingReceipt(base, PendingReceipt{r.archiveAccount, r.receiptLines, r.moment});
            !kept) {
            return kept;
        }
    }
    for (const auto& [path, bytes] : r.writes) {
        try {
            WriteFileAtomic(base / path, bytes);
        } catch (const WriteError& e) {
            return Refusal{WriteProblem(e)};
        }
    }
    for (std::size_t i = 0; i < r.keys.size();) {
        // The keys of one file in one replace.
        std::vector<ArchivedKey> keys;
        const std::string& path = r.keys[i].first;
        for (; i < r.keys.size() && r.keys[i].first == path; ++i) {
            keys.push_back(r.keys[i].second);
        }
        try {
            UpdateArchivedAccount(base / path, keys);
        } catch (const WriteError& e) {
            return Refusal{WriteProblem(e)};
        }
    }
    return {};
}

std::string RepairDataFolder(const fs::path& dataDir, TraceLog* trace) {
    const fs::path file = TransactionPath(dataDir);
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(file, ec))) {
        AllowWritesBelow(dataDir);
        return {};
    }
    // The repair is the one writer of a folder that refuses writes.
    AllowWritesBelow(dataDir);
    std::string text;
    std::string unsettled;  // why the folder must refuse writes after this repair
    std::string bytes;
    std::optional<TransactionRecord> record;
    if (ReadFileBytes(file, bytes)) {
        record = ParseTransaction(bytes);
    }
    if (!record) {
        // Never written by this program whole (the record is replaced atomically): set aside for a
        // person to look at, and the folder is used as it is.
        fs::rename(file, fs::path(file).concat(".poskozeny"), ec);
        text = "Oprava dat: záznam transakce " + file.string() +
               " nelze přečíst; odložen jako Transakce.dat.poskozeny, data ponechána beze změny";
        if (ec) {
            unsettled = "Záznam transakce " + file.string() + " nelze přečíst ani odložit.";
        }
    } else if (!record->issued) {
        if (!EndTransaction(dataDir)) {
            unsettled = UnsettledMessage(What(*record), "záznam transakce nelze odstranit.");
        }
        text = "Oprava dat: přerušeno vydávání účtenky: " + What(*record) + "; účtenka nebyla vydána, " +
               (record->operation == "VRÁCENÍ" ? "nic nebylo vráceno" : "účet zůstává otevřený") +
               (record->receiptNumber > 0 ? ", číslo " + std::to_string(record->receiptNumber) +
                                                " může zůstat nevyužité (mezera v číslování)"
                                          : std::string());
    } else {
        const Outcome<> rolled = RollForward(dataDir, *record);
        std::string problem = rolled ? std::string() : rolled.message();
        if (problem.empty() && !EndTransaction(dataDir)) {
            problem = "záznam transakce nelze odstranit.";
        }
        if (problem.empty()) {
            text = "Oprava dat: dokončena přerušená operace " + What(*record);
            if (!record->archiveName.empty()) {
                text += "; účtenka archivována";
            }
        } else {
            text = "Oprava dat: přerušenou operaci " + What(*record) + " nelze dokončit: " + problem;
            unsettled = UnsettledMessage(What(*record), problem);
        }
    }
    if (!unsettled.empty()) {
        RefuseWritesBelow(dataDir, unsettled);
    }
    if (trace != nullptr) {
        trace->write(text);
    }
    return text;
}

}  // namespace vendaro
