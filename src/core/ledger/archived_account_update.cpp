/*
 * Serializes changes of archived accounts through one process-wide mutex. Each update checks the
 * file, reads it afresh, sets its keys and saves it whole before another update may start.
 */
#include "core/ledger/archived_account_update.h"

#include <mutex>
#include <system_error>

#include "core/base/profile_file.h"

namespace vendaro {

namespace {

std::mutex& UpdateMutex() {
    static std::mutex mutex;
    return mutex;
}

}  // namespace

bool UpdateArchivedAccount(const std::filesystem::path& file, const std::vector<ArchivedKey>& keys) {
    const std::lock_guard lock(UpdateMutex());
    std::error_code ec;
    // A missing file returns false without being read, so setting keys never creates an account.
    if (!std::filesystem::is_regular_file(file, ec)) {
        return false;
    }
    ProfileFile account(file);
    for (const ArchivedKey& k : keys) {
        account.writeString(k.section, k.key, k.value);
    }
    account.save();
    return true;
}

}  // namespace vendaro
