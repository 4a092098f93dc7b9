#pragma once
// Backup and restore of a whole data folder from the command line (vendaro --backup FILE,
// vendaro --restore FILE): no window, one summary line for the person at the terminal.
//
// The archive is a gzip-compressed tar file (readable by tar xzf) of every file of the folder but
// the instance lock and the temporary files of writes under way, led by a member that names the
// folder it was taken from.
//
// A backup must never hold half a sale. When no register runs on the folder, the backup holds the
// folder's lock while it reads, so none can start. A running register holds that lock for its
// whole life and is never stopped by a backup; the backup then reads the folder without it and
// takes it as it stood at one moment: it reads every file, then passes over the folder again and
// again, reading anew each file that changed since it was read (a replaced file has a new inode,
// a file written in place a new change time, a new or removed file shows in the list), until a
// pass finds nothing changed. The copies then are the folder as that pass found it: exactly what a
// crash at that moment leaves, which the register's start completes or undoes
// (core/ledger/transaction.h). A sale writes a few files within milliseconds, so a pass soon
// finds the folder quiet. The logs are copied as first found: the register appends to them all
// the time and nothing depends on them.
#include <filesystem>
#include <string>

namespace vendaro {

struct BackupRun {
    int exitCode = 0;  // 0 done; kFailed otherwise
    std::string out;   // the summary line (with its line end)
    std::string err;   // the reason of a failure (with its line end)

    static constexpr int kFailed = 1;
};

// The name of the archive's first member, holding "Slozka=<the folder backed up>".
inline constexpr const char* kBackupManifest = ".vendaro-zaloha";

// How many passes over a folder that keeps changing the backup makes before it gives up.
inline constexpr int kBackupAttempts = 100;

// Called after each file the backup read (its path); null (the default) for none. Tests change
// the folder there, as a register writing at that moment would.
using BackupReadObserver = void (*)(const std::filesystem::path& file);
void SetBackupReadObserver(BackupReadObserver observer);

// Writes the archive of dataDir to file (replaced as a whole once complete). folderLocked: the
// caller holds the folder's instance lock, so nothing writes into it meanwhile.
BackupRun BackupCommand(const std::filesystem::path& dataDir, const std::filesystem::path& file,
                        bool folderLocked);

// Puts the archive's files into dataDir, which must be empty but for its instance lock (the
// caller holds it). Paths of the folder backed up that the files keep (the sales journal's lines,
// the settings' folders) are changed to dataDir. Refused without a change: a file that is not a
// whole archive of this program, a member outside the folder, a folder that is not empty. A
// failed write removes what was restored. servesAs: the folder the files will be used in when
// they are restored elsewhere first (the paths are changed to it); empty: dataDir.
BackupRun RestoreCommand(const std::filesystem::path& dataDir, const std::filesystem::path& file,
                         const std::filesystem::path& servesAs = {});

}  // namespace vendaro
