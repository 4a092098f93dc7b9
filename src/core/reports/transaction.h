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
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/base/clock.h"

namespace vendaro {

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
};

std::filesystem::path TransactionPath(const std::filesystem::path& dataDir);
std::string SerializeTransaction(const TransactionRecord& record);
// Nothing for bytes that are not a whole record (or name a path outside the data folder).
std::optional<TransactionRecord> ParseTransaction(std::string_view bytes);

// A path below the data folder as the record keeps it.
std::string RelativeToDataDir(const std::filesystem::path& dataDir, const std::filesystem::path& file);

// Adds the file's bytes as they stand in memory (a profile about to be saved).
void AddWrite(const std::filesystem::path& dataDir, const std::filesystem::path& file, std::string bytes,
              TransactionRecord& record);

// Writes the record durably. False when it cannot be written: the operation then goes on without
// one, as it would without this safety (the folder is failing writes anyway).
bool BeginTransaction(const std::filesystem::path& dataDir, const TransactionRecord& record);
// Removes the record durably (quiet: a record that cannot be removed is replaced by the next).
void EndTransaction(const std::filesystem::path& dataDir);

// The record of one operation for the life of a scope: written on construction when `wanted`, removed
// when the scope ends, whether the operation finished or a write error escaped it.
class TransactionScope {
  public:
    TransactionScope(std::filesystem::path dataDir, const TransactionRecord& record, bool wanted = true)
        : dataDir_(std::move(dataDir)), recorded_(wanted && BeginTransaction(dataDir_, record)) {}
    ~TransactionScope() {
        if (recorded_) {
            EndTransaction(dataDir_);
        }
    }
    TransactionScope(const TransactionScope&) = delete;
    TransactionScope& operator=(const TransactionScope&) = delete;

  private:
    std::filesystem::path dataDir_;
    bool recorded_;
};

// Runs the steps of the record (all of them again; each is safe to repeat). An archive step that
// fails keeps the receipt in Nearchivovano instead. Empty on success, otherwise the reason (Czech).
std::string RollForward(const std::filesystem::path& dataDir, const TransactionRecord& record);

// The start-up repair: finishes or undoes the operation a crash interrupted, removes its record
// and writes to trace what was repaired (nothing when there was no record). Returns the trace
// text, empty when nothing was found. Never throws.
std::string RepairDataFolder(const std::filesystem::path& dataDir, TraceLog* trace);

}  // namespace vendaro
