/*
 * Works on folders beside the data folder. PrepareRestore restores the archive into a sibling
 * folder through the backup command, and DiscardRestore deletes that folder. SwapInRestore renames
 * the live folder aside and moves the prepared one into its place, undoing the first rename when
 * the second fails.
 */
#include "core/app/restore_in_place.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "core/app/backup.h"
#include "core/base/atomic_file.h"

namespace vendaro {

namespace fs = std::filesystem;

namespace {

// The path is made absolute and normalized, and a trailing separator is dropped. So "/srv/kasa/"
// with ".obnova" gives "/srv/kasa.obnova", and an empty suffix gives the data folder itself.
fs::path Beside(const fs::path& dataDir, const std::string& suffix) {
    const fs::path normal = fs::absolute(dataDir).lexically_normal();
    const fs::path dir = normal.has_filename() ? normal : normal.parent_path();
    return dir.parent_path() / (dir.filename().string() + suffix);
}

void SyncFolder(const fs::path& folder) {
    FlushFolder(folder);
}

std::string Trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
}

}  // namespace

Outcome<PreparedRestore> PrepareRestore(const fs::path& dataDir, const fs::path& archive) {
    const fs::path folder = Beside(dataDir, ".obnova");
    std::error_code ec;
    fs::remove_all(folder, ec);
    // create_directory returns false when the folder is still there, for example when removing the
    // leftover failed.
    if (!fs::create_directory(folder, ec) || ec) {
        return Refusal{"Pro obnovu nelze vytvořit složku " + folder.string() + ": " + ec.message() +
                       ". Nic nebylo změněno."};
    }
    // The files keep paths of the folder they will be used in, not of this one.
    const BackupRun run = RestoreCommand(folder, archive, Beside(dataDir, ""));
    // The half-written folder is removed, and the command's error output, without its trailing
    // line breaks, becomes the reason.
    if (run.exitCode != 0) {
        fs::remove_all(folder, ec);
        return Refusal{Trimmed(run.err)};
    }
    return PreparedRestore{folder, Trimmed(run.out)};
}

void DiscardRestore(const PreparedRestore& prepared) {
    std::error_code ec;
    fs::remove_all(prepared.folder, ec);
}

Outcome<fs::path> SwapInRestore(const fs::path& dataDir, const PreparedRestore& prepared,
                                const LocalTime& now) {
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, ".pred-obnovou-%04d%02d%02d-%02d%02d%02d", now.year, now.month,
                  now.day, now.hour, now.minute, now.second);
    const fs::path live = Beside(dataDir, "");
    fs::path aside = Beside(dataDir, stamp);
    std::error_code ec;
    // Adds _2, _3 and so on until the name is free; symlink_status counts even a dangling link as
    // taken.
    for (int n = 2; fs::exists(fs::symlink_status(aside, ec)); ++n)
        aside = Beside(dataDir, std::string(stamp) + "_" + std::to_string(n));
    fs::rename(live, aside, ec);
    if (ec) {
        return Refusal{"Datovou složku " + live.string() + " nelze odložit (" + ec.message() +
                       "). Nic nebylo změněno."};
    }
    fs::rename(prepared.folder, live, ec);
    if (ec) {
        const std::string problem = ec.message();
        fs::rename(aside, live, ec);
        return Refusal{"Obnovenou složku nelze přejmenovat na " + live.string() + " (" + problem +
                       "). Data zůstala, jak byla."};
    }
    // Flushes the parent folder so that both renames are on disk.
    SyncFolder(live.parent_path());
    return aside;
}

}  // namespace vendaro
