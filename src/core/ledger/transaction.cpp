#include "core/ledger/transaction.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <exception>
#include <map>
#include <mutex>
#include <set>

#include "core/base/atomic_file.h"
#include "core/base/errors.h"
#include "core/base/money.h"
#include "core/base/profile_file.h"
#include "core/base/trace_log.h"
#include "core/ledger/archive.h"
#include "core/ledger/pending_archive.h"
#include "core/ledger/record_text.h"
#include "core/ledger/shop_outbox.h"
#include "core/stock/file_names.h"
#include "core/stock/stock_card.h"

namespace vendaro {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kMagic = "Vendaro transakce 1";

void Field(std::string& out, std::string_view key, std::string_view value) {
    RecordField(out, key, value);
}

void Blob(std::string& out, std::string_view key, std::string_view bytes) {
    RecordBlob(out, key, bytes);
}

using Reader = RecordReader;

// FNV-1a: tells an entry written whole from one an interrupted append left.
std::string Check(std::string_view bytes) {
    std::uint64_t h = 1469598103934665603ULL;
    for (const char c : bytes) {
        h ^= static_cast<unsigned char>(c);
        h *= 1099511628211ULL;
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out(16, '0');
    for (int i = 15; i >= 0; --i, h >>= 4u) {
        out[static_cast<std::size_t>(i)] = kHex[h & 15u];
    }
    return out;
}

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
    FlushFolder(folder);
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

namespace {

// A record's fields after its first line (`magic`; none in an entry of the log).
std::string Serialized(const TransactionRecord& r, std::string_view magic) {
    std::string out;
    if (!magic.empty()) {
        out += magic;
        out += '\n';
    }
    Field(out, "Operace", r.operation);
    Field(out, "Ucet", r.account);
    Field(out, "Cislo", std::to_string(r.receiptNumber));
    Field(out, "Vydano", r.issued ? "1" : "0");
    Field(out, "Okamzik", RecordMoment(r.moment));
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

// The fields after the first line, up to and with "Konec".
std::optional<TransactionRecord> ParseFields(Reader& in) {
    std::string_view key, value;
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
            if (!ParseRecordMoment(value, r.moment)) {
                return std::nullopt;
            }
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
    if (!ended || !namesSafe) {
        return std::nullopt;
    }
    return r;
}

bool MagicLine(Reader& in, std::string_view magic) {
    std::string_view key, value;
    return in.line(key, value) && key == "Vendaro" && value == magic.substr(8);
}

}  // namespace

std::string SerializeTransaction(const TransactionRecord& r) {
    return Serialized(r, kMagic);
}

std::optional<TransactionRecord> ParseTransaction(std::string_view bytes) {
    Reader in(bytes);
    if (!MagicLine(in, kMagic)) {
        return std::nullopt;
    }
    std::optional<TransactionRecord> r = ParseFields(in);
    if (!r || !in.atEnd()) {
        return std::nullopt;
    }
    return r;
}

std::string SerializeTransactionLogEntry(const TransactionRecord& r) {
    std::string out = Serialized(r, {});
    const std::string check = Check(out);
    Field(out, "Kontrola", check);
    return out;
}

TransactionLog ParseTransactionLog(std::string_view bytes) {
    TransactionLog log;
    if (bytes.starts_with(std::string(kMagic) + "\n")) {
        if (std::optional<TransactionRecord> r = ParseTransaction(bytes)) {
            log.records.push_back(std::move(*r));
        } else {
            log.damaged = true;
        }
        return log;
    }
    const std::string_view start = kTransactionLogStart;
    const bool zeros = bytes.find_first_not_of('\0') == std::string_view::npos;
    if (bytes.empty() || (!bytes.starts_with(start) && !start.starts_with(bytes) && !zeros)) {
        log.damaged = true;  // never written by this program (an empty log keeps its first line)
        return log;
    }
    if (!bytes.starts_with(start)) {
        log.cutTail = true;  // the making of the log was cut short
        return log;
    }
    bytes.remove_prefix(start.size());
    while (!bytes.empty()) {
        Reader in(bytes);
        std::optional<TransactionRecord> r = ParseFields(in);
        const std::size_t body = in.consumed();
        std::string_view key, value;
        if (!r || !in.line(key, value) || key != "Kontrola" || value != Check(bytes.substr(0, body))) {
            // What an interrupted append left: its operation never touched a file.
            log.cutTail = true;
            return log;
        }
        log.records.push_back(std::move(*r));
        bytes.remove_prefix(in.consumed());
    }
    return log;
}

void AddWrite(const fs::path& dataDir, const fs::path& file, std::string bytes, TransactionRecord& record) {
    record.writes.emplace_back(RelativeToDataDir(dataDir, file), std::move(bytes));
}

namespace {

// Deferred flushing of a folder: the state of this process.
struct Deferred {
    bool on = false;
    std::function<void()> flushWanted;
    bool logged = false;           // the log holds entries of this run
    int open = 0;                  // scopes whose entry is logged and whose files are being written
    std::set<fs::path> unflushed;  // files written without a flush, covered by logged entries
};

std::recursive_mutex& DeferredMutex() {
    static std::recursive_mutex m;
    return m;
}

std::map<fs::path, Deferred>& DeferredFolders() {
    static std::map<fs::path, Deferred> folders;
    return folders;
}

// The repair and the undoing of an operation write durably what they write; they never wait for
// the flush of what they are about to replace.
thread_local int tNoGuard = 0;

struct NoGuard {
    NoGuard() { ++tNoGuard; }
    ~NoGuard() { --tNoGuard; }
    NoGuard(const NoGuard&) = delete;
    NoGuard& operator=(const NoGuard&) = delete;
};

void GuardDurableWrite(const fs::path& file) {
    if (tNoGuard > 0) {
        return;
    }
    const fs::path normal = Base(file);
    std::vector<fs::path> folders;
    {
        const std::lock_guard lock(DeferredMutex());
        for (const auto& [folder, d] : DeferredFolders()) {
            if (d.unflushed.count(normal) != 0) {
                folders.push_back(folder);
            }
        }
    }
    for (const fs::path& folder : folders) {
        FlushDataFolder(folder);
    }
}

// Appends the record to the folder's log; false when it cannot be written.
// The log's length before the entry (nothing: there was no log) goes to `before`.
std::optional<std::uintmax_t> LogLength(const fs::path& log) {
    std::error_code ec;
    const std::uintmax_t length = fs::file_size(log, ec);
    if (ec || !fs::is_regular_file(fs::symlink_status(log, ec))) {
        return std::nullopt;
    }
    return length;
}

bool AppendToLog(const fs::path& dataDir, const TransactionRecord& record,
                 std::optional<std::uintmax_t>& before) {
    const fs::path log = TransactionPath(dataDir);
    before = LogLength(log);
    const bool started = before && *before > 0;
    try {
        AppendFileDurably(log, (started ? std::string() : std::string(kTransactionLogStart)) +
                                   SerializeTransactionLogEntry(record));
        return true;
    } catch (const WriteError&) {
        if (LogLength(log) == before) {
            return false;  // the log as it was
        }
        // The log may keep a cut tail: what it holds is made durable and the log removed, so that
        // the next entry never follows one that cannot be read.
        FlushDataFolder(dataDir, true);
        return false;
    }
}

}  // namespace

void SetDeferredFlushing(const fs::path& dataDir, bool on, std::function<void()> flushWanted) {
    if (!on) {
        FlushDataFolder(dataDir, true);
    }
    SetDurableWriteGuard(&GuardDurableWrite);
    const std::lock_guard lock(DeferredMutex());
    Deferred& d = DeferredFolders()[Base(dataDir)];
    d.on = on;
    d.flushWanted = std::move(flushWanted);
}

bool DeferredFlushing(const fs::path& dataDir) {
    const std::lock_guard lock(DeferredMutex());
    const auto it = DeferredFolders().find(Base(dataDir));
    return it != DeferredFolders().end() && it->second.on;
}

bool HasUnflushedWrites(const fs::path& dataDir) {
    const std::lock_guard lock(DeferredMutex());
    const auto it = DeferredFolders().find(Base(dataDir));
    return it != DeferredFolders().end() && (it->second.logged || !it->second.unflushed.empty());
}

static bool DropTransaction(const fs::path& dataDir);

bool FlushDataFolder(const fs::path& dataDir, bool last) {
    const std::lock_guard lock(DeferredMutex());
    Deferred& d = DeferredFolders()[Base(dataDir)];
    const fs::path log = TransactionPath(dataDir);
    if (!d.logged && d.unflushed.empty()) {
        if (last) {
            // The empty log kept for the next append goes with the program.
            std::string bytes;
            if (ReadFileBytes(log, bytes) && bytes == kTransactionLogStart) {
                DropTransaction(dataDir);
            }
        }
        return true;
    }
    bool flushed = true;
    std::set<fs::path> folders;
    for (const fs::path& file : d.unflushed) {
        std::error_code ec;
        flushed = (FlushFileNamed(file) || !fs::exists(fs::symlink_status(file, ec))) && flushed;
        folders.insert(file.parent_path());
    }
    for (const fs::path& folder : folders) {
        flushed = FlushFolder(folder) && flushed;
    }
    if (!flushed) {
        // The log still holds every file's bytes: they are written again, each durably.
        d.unflushed.clear();
        d.logged = false;
        const NoGuard noGuard;
        RepairDataFolder(dataDir, AppTrace());
        return UnsettledReason(dataDir).empty();
    }
    d.unflushed.clear();
    if (d.open > 0) {
        return true;  // the log holds an operation still writing: emptied by a later flush
    }
    d.logged = false;
    if (last) {
        return DropTransaction(dataDir);
    }
    // Emptied to its first line, not removed: the next append then flushes the log alone, not its
    // folder too.
    const int fd = ::open(log.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW);
    const bool emptied =
        fd >= 0 && ::ftruncate(fd, static_cast<off_t>(std::string_view(kTransactionLogStart).size())) == 0 &&
        FlushFile(fd, log, true);
    if (fd >= 0) {
        ::close(fd);
    }
    return emptied || DropTransaction(dataDir);
}

namespace {

// The record of an operation: appended to the log under deferred flushing (`written` gets the
// record with its outbox entry), else written whole, once what waits for a flush is flushed.
bool Begin(const fs::path& dataDir, const TransactionRecord& record, bool deferred,
           TransactionRecord* written, std::optional<std::uintmax_t>* logBefore = nullptr) {
    TransactionRecord withEntry = record;
    if (!deferred) {
        FlushDataFolder(dataDir);
    }
    try {
        AddShopOutboxEntry(dataDir, withEntry);
        if (deferred) {
            std::optional<std::uintmax_t> before;
            if (!AppendToLog(dataDir, withEntry, before)) {
                return false;
            }
            if (logBefore != nullptr) {
                *logBefore = before;
            }
        } else {
            WriteFileAtomic(TransactionPath(dataDir), SerializeTransaction(withEntry));
        }
        RememberShopOutboxEntry(dataDir, withEntry);
    } catch (const WriteError&) {
        return false;
    }
    if (written != nullptr) {
        *written = std::move(withEntry);
    }
    return true;
}

}  // namespace

bool BeginTransaction(const fs::path& dataDir, const TransactionRecord& record) {
    return Begin(dataDir, record, false, nullptr);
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
        // A record of an earlier run (the repair): its entries are read back from it.
        std::string bytes;
        if (ReadFileBytes(TransactionPath(dataDir), bytes)) {
            for (const TransactionRecord& record : ParseTransactionLog(bytes).records) {
                LandShopOutboxEntry(dataDir, record);
            }
        }
    }
    return DropTransaction(dataDir);
}

bool SettleDataFolder(const fs::path& dataDir) {
    if (!UnsettledReason(dataDir).empty()) {
        return false;  // tried again only when the operator asks
    }
    if (HasUnflushedWrites(dataDir)) {
        return true;  // the log of this run: its operations are done, their files wait for a flush
    }
    std::error_code ec;
    const fs::path log = TransactionPath(dataDir);
    std::string bytes;
    if (fs::exists(fs::symlink_status(log, ec)) &&
        !(ReadFileBytes(log, bytes) && bytes == kTransactionLogStart)) {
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
    const std::unique_lock lock(DeferredMutex());
    const bool deferred = DeferredFlushing(dataDir_);
    TransactionRecord written;
    if (!Begin(dataDir_, record, deferred, &written, &logBefore_)) {
        // No record, no change: an operation across files never runs without its safety.
        throw WriteError(TransactionPath(dataDir_).string());
    }
    recorded_ = true;
    if (deferred) {
        Deferred& d = DeferredFolders()[base];
        d.logged = true;
        ++d.open;
        std::vector<fs::path> files;
        for (const auto& [path, bytes] : written.writes) {
            files.push_back(base / path);
        }
        defer_ = std::make_unique<DeferFlushes>(files);
    }
}

// The operation is done: its entry in the log covers the files it wrote without a flush.
void TransactionScope::endDeferred() {
    LandRememberedShopOutboxEntry(dataDir_);
    std::function<void()> flushWanted;
    {
        const std::lock_guard lock(DeferredMutex());
        Deferred& d = DeferredFolders()[Base(dataDir_)];
        for (const fs::path& file : defer_->written()) {
            d.unflushed.insert(file);
        }
        --d.open;
        flushWanted = d.flushWanted;
        defer_.reset();
    }
    if (flushWanted) {
        flushWanted();
    }
}

// The operation failed: its files get their old bytes back durably (a file it did not change is
// left alone: on a full disk nothing could be written); then its entry is cut off the log, so that
// it never rolls the failed operation forward, and the earlier entries stay for their flush.
namespace {

// Gives the files the bytes they had before the operation (removes those it made). A file that
// already holds them is left alone when onlyChanged. The last failure goes to problem.
void PutBack(const std::vector<std::pair<fs::path, std::optional<std::string>>>& before, bool onlyChanged,
             std::string& problem) {
    for (const auto& [file, bytes] : before) {
        try {
            if (bytes) {
                std::string now;
                if (!(onlyChanged && ReadFileBytes(file, now) && now == *bytes)) {
                    WriteFileAtomic(file, *bytes);
                }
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
}

}  // namespace

void TransactionScope::undoDeferred(std::string& problem) {
    defer_.reset();
    const NoGuard noGuard;
    ForgetShopOutboxEntry(dataDir_);
    PutBack(before_, true, problem);
    const std::lock_guard lock(DeferredMutex());
    Deferred& d = DeferredFolders()[Base(dataDir_)];
    --d.open;
    if (!problem.empty()) {
        return;
    }
    const fs::path log = TransactionPath(dataDir_);
    bool cut = false;
    if (logBefore_) {
        const int fd = ::open(log.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW);
        cut = fd >= 0 && ::ftruncate(fd, static_cast<off_t>(*logBefore_)) == 0 && FlushFile(fd, log, true);
        if (fd >= 0) {
            ::close(fd);
        }
        if (cut && *logBefore_ <= std::string_view(kTransactionLogStart).size() && d.unflushed.empty() &&
            d.open == 0) {
            d.logged = false;  // the log holds nothing of this run
        }
    } else if (d.unflushed.empty() && d.open == 0) {
        cut = DropTransaction(dataDir_);
        d.logged = !cut;
    }
    if (!cut && !FlushDataFolder(dataDir_)) {
        problem = "záznam transakce nelze odstranit.";
    }
}

TransactionScope::~TransactionScope() {
    if (!recorded_) {
        return;
    }
    if (std::uncaught_exceptions() <= exceptionsBefore_) {
        if (defer_) {
            endDeferred();
        } else {
            EndTransaction(dataDir_);
        }
        return;
    }
    std::string problem;
    if (defer_) {
        undoDeferred(problem);
        if (problem.empty()) {
            return;
        }
    } else {
        PutBack(before_, false, problem);
        if (problem.empty() && DropTransaction(dataDir_)) {
            return;
        }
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
    TransactionLog log;
    if (ReadFileBytes(file, bytes)) {
        if (bytes == kTransactionLogStart) {
            // A log emptied after its flush: nothing was left unfinished.
            if (!DropTransaction(dataDir)) {
                RefuseWritesBelow(dataDir, "Záznam transakce " + file.string() + " nelze odstranit.");
            }
            return {};
        }
        log = ParseTransactionLog(bytes);
    } else {
        log.damaged = true;
    }
    const TransactionRecord* record = log.records.size() == 1 ? &log.records.front() : nullptr;
    if (log.damaged) {
        // Never written by this program whole (the record is replaced atomically): set aside for a
        // person to look at, and the folder is used as it is.
        fs::rename(file, fs::path(file).concat(".poskozeny"), ec);
        text = "Oprava dat: záznam transakce " + file.string() +
               " nelze přečíst; odložen jako Transakce.dat.poskozeny, data ponechána beze změny";
        if (ec) {
            unsettled = "Záznam transakce " + file.string() + " nelze přečíst ani odložit.";
        }
    } else if (log.records.empty()) {
        // Only an append that was cut short: its operation never changed a file.
        if (!DropTransaction(dataDir)) {
            unsettled = "Záznam transakce " + file.string() + " nelze odstranit.";
        }
        text = "Oprava dat: nedokončený zápis záznamu transakce vynechán, data ponechána beze změny";
    } else if (record != nullptr && !record->issued) {
        if (!EndTransaction(dataDir)) {
            unsettled = UnsettledMessage(What(*record), "záznam transakce nelze odstranit.");
        }
        text = "Oprava dat: přerušeno vydávání účtenky: " + What(*record) + "; účtenka nebyla vydána, " +
               (record->operation == "VRÁCENÍ" ? "nic nebylo vráceno" : "účet zůstává otevřený") +
               (record->receiptNumber > 0 ? ", číslo " + std::to_string(record->receiptNumber) +
                                                " může zůstat nevyužité (mezera v číslování)"
                                          : std::string());
    } else {
        // Every operation of the log in its order: a later one's bytes of a file come last.
        std::string problem;
        std::string what;
        bool archived = false;
        for (const TransactionRecord& r : log.records) {
            what += (what.empty() ? "" : ", ") + What(r);
            archived = archived || !r.archiveName.empty();
            if (!r.issued) {
                continue;
            }
            if (const Outcome<> rolled = RollForward(dataDir, r); !rolled) {
                problem = rolled.message();
                break;
            }
        }
        if (problem.empty() && !EndTransaction(dataDir)) {
            problem = "záznam transakce nelze odstranit.";
        }
        if (problem.empty()) {
            text = "Oprava dat: dokončena přerušená operace " + what;
            if (archived) {
                text += "; účtenka archivována";
            }
            if (log.cutTail) {
                text += "; nedokončený zápis záznamu transakce vynechán";
            }
        } else {
            text = "Oprava dat: přerušenou operaci " + what + " nelze dokončit: " + problem;
            unsettled = UnsettledMessage(what, problem);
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
