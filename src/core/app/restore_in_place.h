#pragma once
// Restore of a backup over the data folder of the running register (the menu "Program"). The
// archive is restored into a new folder beside the data folder first, which checks it whole; a
// damaged archive changes nothing. Only then, after the operator's Yes, the data folder is
// renamed aside (kept, never deleted) and the restored folder takes its name, and the register
// starts again on it.
#include <filesystem>
#include <string>

#include "core/base/clock.h"
#include "core/base/outcome.h"

namespace vendaro {

struct PreparedRestore {
    std::filesystem::path folder;  // the restored files, beside the data folder
    std::string summary;           // the restore's summary line, for the question
};

// Restores archive into "<data folder>.obnova" (left over from an earlier attempt: emptied
// first). Refused with the reason (Czech) when the archive is not a whole backup of this program
// or cannot be written out; nothing is left behind then.
Outcome<PreparedRestore> PrepareRestore(const std::filesystem::path& dataDir,
                                        const std::filesystem::path& archive);

// Removes a prepared folder the operator did not want.
void DiscardRestore(const PreparedRestore& prepared);

// The data folder goes aside as "<data folder>.pred-obnovou-<yyyymmdd-hhnnss>" and the prepared
// folder takes its name. Returns the folder the old data went to; refused (both folders as they
// were) when either rename fails.
Outcome<std::filesystem::path> SwapInRestore(const std::filesystem::path& dataDir,
                                             const PreparedRestore& prepared, const LocalTime& now);

}  // namespace vendaro
