/*
 * Reads and writes the cashier list as a sectioned profile file in the data folder. Loading walks
 * the sections numbered from 1 and stops at the first missing number. It checks each cashier's
 * name, role and PIN hash, and refuses the whole file at the first damaged cashier. Saving
 * rebuilds the file from an empty profile, so removed cashiers leave no sections behind, and
 * writes it in one atomic step.
 */
#include "core/staff/cashier_file.h"

#include <algorithm>
#include <system_error>

#include "core/base/atomic_file.h"
#include "core/base/profile_file.h"

namespace vendaro {

namespace fs = std::filesystem;

namespace {

constexpr const char* kSectionPrefix = "Pokladni";

// Index 0 gives the first section, because sections are numbered from 1.
std::string SectionName(std::size_t index) {
    return kSectionPrefix + std::to_string(index + 1);
}

Refusal Damaged(const std::string& detail) {
    return Refusal{std::string("Soubor pokladních ") + kCashiersFile + " je poškozen (" + detail +
                   "). Opravte jej, nebo jej obnovte ze zálohy; do té doby pokladna běží bez pokladních."};
}

}  // namespace

Outcome<std::vector<Cashier>> LoadCashiers(const fs::path& dataDir) {
    const fs::path file = dataDir / kCashiersFile;
    std::error_code ec;
    // The error-code form of symlink_status reports a missing file without throwing. Only a
    // missing file means no cashiers; a link counts as present even when its target is gone, and
    // it is then read and checked.
    if (!fs::exists(fs::symlink_status(file, ec))) {
        return std::vector<Cashier>{};
    }
    const ProfileFile profile(file);
    if (profile.unreadable()) {
        return Damaged("nelze jej přečíst");
    }
    std::vector<Cashier> cashiers;
    // Reading stops at the first gap: with [Pokladni1] and [Pokladni3], only the first section is
    // read.
    for (std::size_t i = 0;; ++i) {
        const std::string section = SectionName(i);
        if (!profile.hasSection(section)) {
            break;
        }
        Cashier c;
        c.name = profile.readString(section, "Jmeno", "");
        if (c.name.empty()) {
            return Damaged("[" + section + "] nemá jméno");
        }
        const auto role = ParseRole(profile.readString(section, "Role", ""));
        if (!role) {
            return Damaged("[" + section + "] nemá platnou roli");
        }
        c.role = *role;
        c.pin.salt = profile.readString(section, "PinSul", "");
        const std::int64_t iterations = profile.readInteger(section, "PinIterace", 0);
        // A count outside the allowed range becomes 0, which IsWellFormed rejects. The file is
        // then refused rather than used to hash with that count.
        c.pin.iterations = iterations >= kPinIterationsMin && iterations <= kPinIterationsMax
                               ? static_cast<int>(iterations)
                               : 0;
        c.pin.hash = profile.readString(section, "PinOtisk", "");
        if (!IsWellFormed(c.pin)) {
            return Damaged("[" + section + "] nemá platný otisk PIN");
        }
        cashiers.push_back(std::move(c));
    }
    return cashiers;
}

void SaveCashiers(const fs::path& dataDir, const std::vector<Cashier>& cashiers) {
    // Starting from empty bytes, rather than from the file on disk, drops the sections of removed
    // cashiers and any key not written below.
    ProfileFile profile = ProfileFile::FromBytes(dataDir / kCashiersFile, "");
    for (std::size_t i = 0; i < cashiers.size(); ++i) {
        const std::string section = SectionName(i);
        const Cashier& c = cashiers[i];
        profile.writeString(section, "Jmeno", c.name);
        profile.writeString(section, "Role", RoleName(c.role));
        profile.writeString(section, "PinSul", c.pin.salt);
        profile.writeInteger(section, "PinIterace", c.pin.iterations);
        profile.writeString(section, "PinOtisk", c.pin.hash);
    }
    // Mode 0600 leaves the salts and hashes readable by the owner only.
    WriteFileAtomic(dataDir / kCashiersFile, profile.serialize(), 0600);
}

}  // namespace vendaro
