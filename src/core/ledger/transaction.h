#pragma once
// The transaction record of a data folder, Transakce.dat: how an operation that changes more than
// one file (a sale from a card, a removal, Zrušit, ZAPLACENO, STORNO, archiving a pending receipt)
// survives a crash. Before its first change the operation writes, atomically and durably, what the
// files must hold when it is done: the archive entry (account copy, receipt text, journal line)
// and the whole new contents of every other file it changes. Each step is safe to repeat: a file
// is replaced by the recorded bytes, the journal line is added only when missing. The record is
// removed after the last step, so a record found at start means the operation was interrupted:
// its steps are run again (roll forward). A receipt still being composed (the number may be
// taken, nothing printed yet) cannot be finished: it is rolled back, which leaves its account
// open and at most a gap in the numbering, and the trace says so.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/base/clock.h"
#include "core/base/outcome.h"
#include "core/ledger/archived_account_update.h"

namespace vendaro {

class DeferFlushes;
class ProfileFile;
class TraceLog;

inline constexpr const char* kTransactionFile = "Transakce.dat";

struct TransactionRecord {
    std::string operation;       // "Prodej", "Odebrání", "Zrušit", "ZAPLACENO", "STORNO", "Archivace"
    std::string account;         // the account file, relative to the data folder ("" when none)
    int receiptNumber = 0;       // the receipt's number (0: none)
    bool issued = true;          // false while the receipt is composed: rolled back, not forward
    LocalTime moment;            // when the receipt was closed (names a pending entry)
    std::string archiveName;     // Archiv/yyyy/mm/dd/name without extension; empty: no archive step
    std::string archiveAccount;  // the archived account file's bytes
    std::vector<std::string> receiptLines;  // the archived receipt text
    std::string pendingName;                // the Nearchivovano entry this archive step takes over ("" none)
    // Files replaced after the archive step, in order: (path relative to the data folder, bytes).
    std::vector<std::pair<std::string, std::string>> writes;
    // Keys of archived accounts set after the files are replaced (a refund's refunded quantities):
    // only these keys, into the file as it is then, so that what another writer put there meanwhile
    // (the FIK of its sale) stays. (path relative to the data folder, key)
    std::vector<std::pair<std::string, ArchivedKey>> keys;
};

std::filesystem::path TransactionPath(const std::filesystem::path& dataDir);
std::string SerializeTransaction(const TransactionRecord& record);
// Nothing for bytes that are not a whole record (or name a path outside the data folder).
std::optional<TransactionRecord> ParseTransaction(std::string_view bytes);

// The record as a log of finished operations (deferred flushing, below): its first line, then
// entries, each a record with its own check, appended and flushed once. A tail an interrupted
// append left is not an entry. A log of its first line alone is empty.
inline constexpr const char* kTransactionLogStart = "Vendaro transakce 2\n";
std::string SerializeTransactionLogEntry(const TransactionRecord& record);
struct TransactionLog {
    std::vector<TransactionRecord> records;  // in the order they were written
    bool damaged = false;                    // neither a record nor a log: set aside, never used
    bool cutTail = false;                    // an append was interrupted: its operation never ran
};
// Reads a record file: a single record (written whole) or a log of entries.
TransactionLog ParseTransactionLog(std::string_view bytes);

// Deferred flushing (off until switched on for a folder): a scan, a removal and the other
// operations of a TransactionScope flush only their record, appended to the folder's record log;
// the files they write follow without a flush and are flushed together by FlushDataFolder, which
// then empties the log. A crash before that rolls every logged operation forward at the next start.
// `flushWanted` is called (on the writing thread) after each operation that left files unflushed:
// the caller flushes soon (a timer of a second or two) and always before the program ends.
// Any other durable write of a file still unflushed, and any other record, flush them first.
void SetDeferredFlushing(const std::filesystem::path& dataDir, bool on,
                         std::function<void()> flushWanted = {});
bool DeferredFlushing(const std::filesystem::path& dataDir);
// True while files of the folder wait for their flush.
bool HasUnflushedWrites(const std::filesystem::path& dataDir);
// Flushes every file written without a flush, then empties the record log (`last`: removes it, as
// before the program ends). When a flush fails, the folder is repaired from the log instead (the
// files written again durably). False when the folder is left unsettled.
bool FlushDataFolder(const std::filesystem::path& dataDir, bool last = false);

// A path below the data folder as the record keeps it.
std::string RelativeToDataDir(const std::filesystem::path& dataDir, const std::filesystem::path& file);

// Adds the file's bytes as they stand in memory (a profile about to be saved).
void AddWrite(const std::filesystem::path& dataDir, const std::filesystem::path& file, std::string bytes,
              TransactionRecord& record);

// Writes the record durably. False when it cannot be written (the folder is failing writes).
bool BeginTransaction(const std::filesystem::path& dataDir, const TransactionRecord& record);
// Removes the record durably. False when a record is still there afterwards.
bool EndTransaction(const std::filesystem::path& dataDir);

// Before a new operation: an operation left unfinished in the folder is finished first (the
// start-up repair). False while it cannot be: writes below the folder are then refused (see
// RefuseWritesBelow) with the reason, until a repair succeeds.
bool SettleDataFolder(const std::filesystem::path& dataDir);
// The reason, for the screen, while the folder holds an operation that cannot be finished;
// empty otherwise.
std::string UnsettledReason(const std::filesystem::path& dataDir);
// What the screen says while the operation `what` (its name in the record) cannot be finished
// for `problem`, and what the shop does about it.
std::string UnsettledMessage(const std::string& what, const std::string& problem);

// The record of one operation for the life of a scope. When `wanted`, an operation left in the
// folder is settled first and the record is written on construction; either failing throws
// WriteError before anything changed. When the scope ends normally the record is removed. When a
// write error escapes the scope, every file of the record gets back the bytes it had before (a
// file that was missing is removed again) and the record is removed; when even that fails, the
// record stays and the folder refuses writes until it is settled.
//
// What a file held before is read here, unless the operation hands over the profile it read the
// file into (`held`, each made by ProfileFile::ReadKeepingBytes): then the bytes that profile knows
// the file holds are put back and the file is not read again. A held profile the record does not
// name, or one read without its bytes, is not used.
class TransactionScope {
  public:
    TransactionScope(std::filesystem::path dataDir, const TransactionRecord& record, bool wanted = true,
                     const std::vector<const ProfileFile*>& held = {});
    ~TransactionScope();
    TransactionScope(const TransactionScope&) = delete;
    TransactionScope& operator=(const TransactionScope&) = delete;

  private:
    void endDeferred();
    void undoDeferred(std::string& problem);

    std::filesystem::path dataDir_;
    bool recorded_ = false;
    // While the operation writes its files without a flush (deferred flushing).
    std::unique_ptr<DeferFlushes> defer_;
    // The record log's length before this operation's entry; nothing when the entry made the log.
    std::optional<std::uintmax_t> logBefore_;
    int exceptionsBefore_ = 0;
    std::string what_;
    // Each file of the record as it was before: its bytes, or nothing when it was missing.
    std::vector<std::pair<std::filesystem::path, std::optional<std::string>>> before_;
};

// Runs the steps of the record (all of them again; each is safe to repeat). An archive step that
// fails keeps the receipt in Nearchivovano instead. Refused with the reason (Czech) when a step
// cannot be written.
Outcome<> RollForward(const std::filesystem::path& dataDir, const TransactionRecord& record);

// The start-up repair: finishes or undoes the operation a crash interrupted, removes its record
// and writes to trace what was repaired (nothing when there was no record). Returns the trace
// text, empty when nothing was found. Never throws.
std::string RepairDataFolder(const std::filesystem::path& dataDir, TraceLog* trace);

}  // namespace vendaro
