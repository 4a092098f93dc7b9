#pragma once
// Sales registered without a FIK, kept until the service confirms them: one profile file per sale
// in EETFronta/ below the data folder, named after its BKP (so writing the same sale twice gives
// the same file, never a second entry). An entry holds the data message exactly as it went out,
// value by value, with its PKP and BKP, so that the repeated sending carries the same data and
// codes; and what became of the attempts.
//
// Every write replaces the whole file atomically and durably. The reader never trusts a file: an
// entry another program left or damaged is listed with what is wrong with it, never sent and
// never removed.
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/eet/eet_message.h"

namespace vendaro {

inline constexpr const char* kEetQueueFolder = "EETFronta";

// A sale not confirmed must be sent again within this time from the sale: 48 hours in the
// standard mode, five days in the simplified one.
inline constexpr std::chrono::hours kRepeatLimitStandard{48};
inline constexpr std::chrono::hours kRepeatLimitSimplified{120};

struct QueuedSale {
    TrzbaDataPart data;    // the texts as they went out; dat_trzby is the text below
    std::string datTrzby;  // yyyy-mm-ddThh:mm:ss+hh:mm
    TrzbaKontrolniKody codes;
    // Written before the first sending and not yet told what came of it: a process that was
    // killed meanwhile leaves the sale for a repeat (the first may have reached the service).
    bool firstPending = false;
    std::string archive;      // the receipt's archive entry (relative, without extension), if known
    int attempts = 0;         // sendings made, the first one included
    std::string lastMessage;  // what the last one came to (Czech), empty before the first
    std::string lastAttempt;  // its local time, dd.mm.yyyy hh:nn:ss
    std::string fik;          // confirmed, but the archive entry is still to get it
};

// The queue entry of a message as prepared for its first sending.
QueuedSale QueuedFromMessage(const Trzba& message);

// EETFronta/<BKP without hyphens>.dat
std::filesystem::path QueueFolder(const std::filesystem::path& dataDir);
std::filesystem::path QueueEntryPath(const std::filesystem::path& dataDir, const QueuedSale& sale);

// The bytes of an entry file.
std::string SerializeQueuedSale(const QueuedSale& sale);

struct QueueEntry {
    std::filesystem::path file;
    std::optional<QueuedSale> sale;  // nothing when the file cannot be read as an entry
    std::string problem;             // Czech: why not
};
// One file; never throws.
QueueEntry ReadQueueEntry(const std::filesystem::path& file);
// The entry these bytes make (file only names it); never throws.
QueueEntry ParseQueueEntry(const std::filesystem::path& file, std::string_view bytes);
// Every entry of the folder (missing folder: none), in the order of the sales (unreadable entries
// last, by name). Temporary files of an unfinished write are not entries. Never throws.
std::vector<QueueEntry> ReadEetQueue(const std::filesystem::path& dataDir);

// Writes the entry whole (creating the folder); throws WriteError.
void WriteQueueEntry(const std::filesystem::path& dataDir, const QueuedSale& sale);
// Removes an entry durably; false when it is still there.
bool RemoveQueueEntry(const std::filesystem::path& file);

// The instant of an EET date-time text (yyyy-mm-ddThh:mm:ss with an optional ±hh:mm offset;
// without one it is UTC) in the years 1900 to 2200. Nothing for any other text.
std::optional<EetTime> ParseEetDateTime(std::string_view text);

// True when the sale is older than the limit at now. A sale whose time cannot be read counts as
// overdue: nobody can say it is not.
bool RepeatOverdue(const QueuedSale& sale, EetTime now, std::chrono::hours limit);

// A row of the list of unsent sales, as the operator reads it.
struct UnsentSale {
    std::string number;  // the receipt number; the file name of an entry that cannot be read
    std::string time;    // of the sale: dd.mm.yyyy hh:nn:ss as it went out
    std::string amount;  // celk_trzba with a decimal comma
    int attempts = 0;
    std::string message;   // of the last attempt, or what is wrong with the entry
    bool overdue = false;  // past the limit of the mode
    bool damaged = false;
};
// The sales still to be confirmed (entries that hold a FIK are only waiting for the archive),
// in the order of the sales; never throws.
std::vector<UnsentSale> UnsentSales(const std::filesystem::path& dataDir, EetTime now,
                                    std::chrono::hours limit);
// Their number.
std::size_t UnsentSaleCount(const std::filesystem::path& dataDir);

// Writes the FIK into the archive entry of the sale's receipt (the account copy gains [EET]
// FIK=...): the entry named in the sale, else (none named, or not there) the receipt of that
// number archived on the sale's day or within a week after it. False when no archived receipt is found (it
// may still wait to be archived); throws WriteError when it is found but cannot be written.
bool WriteFikToArchive(const std::filesystem::path& dataDir, const QueuedSale& sale, const std::string& fik);

}  // namespace vendaro
