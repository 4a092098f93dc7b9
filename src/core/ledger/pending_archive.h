#pragma once
// Receipts issued whose archiving failed. A receipt that was printed (and registered) is a sale
// whatever happens to the archive, so its account copy and text are kept in the data folder, in
// Nearchivovano/yyyymmdd-hhnnss.txt and .dat (the .dat written last marks a whole entry), and
// the account is closed. The next sale and the next start archive them under their own moment,
// oldest first.
#include <filesystem>
#include <string>
#include <vector>

#include "core/base/clock.h"
#include "core/base/outcome.h"

namespace vendaro {

inline constexpr const char* kPendingArchiveFolder = "Nearchivovano";

struct PendingReceipt {
    std::string accountBytes;               // the account file as it would be archived
    std::vector<std::string> receiptLines;  // the receipt text
    LocalTime moment;                       // when the receipt was closed: names its archive entry
};

// Keeps the entry; refused with the reason (Czech), and then nothing is left behind.
Outcome<> KeepPendingReceipt(const std::filesystem::path& dataDir, const PendingReceipt& entry);

// The moment of an entry's name (yyyymmdd-hhnnss, maybe _n after it); false for another name.
bool PendingEntryMoment(const std::string& stem, LocalTime& moment);

}  // namespace vendaro
