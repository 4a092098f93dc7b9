#pragma once
// Durable replacement of a whole file: write a temporary file in the same folder, fsync it,
// rename it over the old one and fsync the folder. A crash, kill or power cut leaves either the
// old or the new content, never a torn or empty file.
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/base/errors.h"

namespace vendaro {

// Throws WriteError("Unable to write to <path>") on failure; the old file is left as it was.
// mode is the permission of a newly created file (an existing file keeps its own).
// A symbolic link under the file's name is replaced by the file, never written through: a data
// file linked to a place outside the data folder must not change that place.
void WriteFileAtomic(const std::filesystem::path& file, std::string_view bytes, unsigned mode = 0644);

// While a data folder holds an operation that could not be finished, nothing else may change
// in it: every WriteFileAtomic below `folder` throws WritesRefused with `reason` (Czech, what
// failed and what to do) until AllowWritesBelow. Process-wide.
void RefuseWritesBelow(const std::filesystem::path& folder, std::string reason);
void AllowWritesBelow(const std::filesystem::path& folder);
// The reason writes below the file's folder are refused; empty when they are not.
std::string WritesRefusedReason(const std::filesystem::path& file);

class WritesRefused : public WriteError {
  public:
    WritesRefused(const std::string& path, std::string reason)
        : WriteError(path), reason_(std::move(reason)) {}
    const char* what() const noexcept override { return reason_.c_str(); }

  private:
    std::string reason_;
};

// The operator's message for an operation (`what`, e.g. "Prodej") stopped by a write error: what
// failed and what to do; the reason itself for WritesRefused.
std::string WriteFailureText(const WriteError& e, std::string_view what);

// Decides, before each WriteFileAtomic, whether it fails as on a full disk (nothing written);
// null (the default) for none. Tests make a disk full at a chosen write with it.
using WriteFailureInjector = bool (*)(const std::filesystem::path& file);
void SetWriteFailureInjector(WriteFailureInjector injector);

// Temporary files are "." + file name + kAtomicTempMarker + 8 random letters or digits. One left by a
// writer that was killed is never read as data (hidden, no data extension) and is removed by the
// first write into its folder in a later process.
extern const std::string_view kAtomicTempMarker;
// True for a name WriteFileAtomic gives its temporary files, and only for such a name.
bool IsAtomicTempName(std::string_view name);

// Called after each file written by WriteFileAtomic is durably in place; null (the default) for
// none. Crash tests stop the process there to leave the folder as a kill at that moment would.
using DurableWriteObserver = void (*)(const std::filesystem::path& file);
void SetDurableWriteObserver(DurableWriteObserver observer);

// While one lives on a thread, WriteFileAtomic of the files it names (on that thread) renames them
// into place without flushing them or their folder: the transaction record already holds their
// bytes durably, and they are flushed together later (FlushFileNamed, FlushFolder). The files
// written so are listed in written(). Scopes nest; the innermost decides.
class DeferFlushes {
  public:
    explicit DeferFlushes(const std::vector<std::filesystem::path>& files);
    ~DeferFlushes();
    DeferFlushes(const DeferFlushes&) = delete;
    DeferFlushes& operator=(const DeferFlushes&) = delete;
    bool covers(const std::filesystem::path& file) const;
    void wrote(const std::filesystem::path& file);
    const std::vector<std::filesystem::path>& written() const { return written_; }
    // The scope of this thread, or null.
    static DeferFlushes* Current();

  private:
    std::vector<std::filesystem::path> files_;  // absolute, normal
    std::vector<std::filesystem::path> written_;
    DeferFlushes* previous_;
};

// Called before each WriteFileAtomic that flushes its file (one not deferred), with the file; null
// (the default) for none. The transaction record flushes there what it left unflushed of that file,
// so that a durable write never lands under bytes a repair would put back over it.
using DurableWriteGuard = void (*)(const std::filesystem::path& file);
void SetDurableWriteGuard(DurableWriteGuard guard);

// Appends the bytes to the file and flushes its data (and its folder when the file is new). On a
// failure the file is cut back to its old length (a new one removed) and WriteError is thrown;
// refused writes and the failure injector apply as to WriteFileAtomic.
void AppendFileDurably(const std::filesystem::path& file, std::string_view bytes);

// Reads the whole file; false when it cannot be opened.
bool ReadFileBytes(const std::filesystem::path& file, std::string& bytes);

// Called with each file ReadFileBytes is about to open; null (the default) for none. Tests count
// with it how often an operation reads its files. Process-wide; may be called on any thread.
using FileReadObserver = void (*)(const std::filesystem::path& file);
void SetFileReadObserver(FileReadObserver observer);

// Every flush of the program's file layer (fsync or fdatasync of a file or a folder) goes through
// FlushFile or FlushFolder, so that it can be counted and, in tests, slowed down or watched.
// FlushFile: false when the flush failed. FlushFolder: false when the folder cannot be opened or
// synced (a file system that cannot sync a folder counts as synced).
bool FlushFile(int fd, const std::filesystem::path& name, bool dataOnly = false);
bool FlushFolder(const std::filesystem::path& folder);
// Opens the file by its name and flushes it; false when it cannot be opened or flushed.
bool FlushFileNamed(const std::filesystem::path& file);
// Flushes made through the file layer by this process so far. May be read on any thread.
unsigned long long FlushCount();
// Called after each flush that succeeded, with the file or folder flushed; null (the default) for
// none. Benchmarks make a slow disk with it (a flush that sleeps); crash tests see the moments at
// which the disk holds what was written. Process-wide; may be called on any thread.
using FlushHook = void (*)(const std::filesystem::path& file);
void SetFlushHook(FlushHook hook);

// Removes a file if it is there; a file that cannot be removed is left as it is, without an error.
void RemoveQuietly(const std::filesystem::path& file);
// The same, and the removal reaches the disk: what a deferred operation wrote to the file is flushed
// first (the durable-write guard), so that no repair puts the file back after a power cut.
void RemoveDurably(const std::filesystem::path& file);

}  // namespace vendaro
