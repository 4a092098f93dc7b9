#pragma once
// Changes of an archived account after its receipt was archived: the FIK of its sale (the EET
// sender's thread, or the finishing of a sale) and the quantities refunded (a refund, or the
// repair that finishes one). Each writer names only the keys it owns, and every change goes
// through UpdateArchivedAccount: one at a time in this process, each reading the file afresh under
// the lock and replacing it whole. Two writers therefore never write back a copy the other has
// changed meanwhile: a FIK written while a refund is under way stays, and so do the refunded
// quantities written while the sender waits for its answer.
#include <filesystem>
#include <string>
#include <vector>

namespace vendaro {

// One key of one section of an archived account, set to its value.
struct ArchivedKey {
    std::string section;
    std::string key;
    std::string value;
    bool operator==(const ArchivedKey&) const = default;
};

// Sets the keys in the archived account file, read under the lock. False (nothing written) when
// the file is not there: an archived account is never made by setting keys. Throws WriteError,
// also when the file is there but cannot be read (it would be replaced by the keys alone).
bool UpdateArchivedAccount(const std::filesystem::path& file, const std::vector<ArchivedKey>& keys);

}  // namespace vendaro
