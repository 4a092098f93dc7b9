#pragma once
// Durable replacement of a whole file: write a temporary file in the same folder, fsync it,
// rename it over the old one and fsync the folder. A crash, kill or power cut leaves either the
// old or the new content, never a torn or empty file.
#include <filesystem>
#include <string>
#include <string_view>

namespace vendaro {

// Throws WriteError("Unable to write to <path>") on failure; the old file is left as it was.
// mode is the permission of a newly created file (an existing file keeps its own).
void WriteFileAtomic(const std::filesystem::path& file, std::string_view bytes, unsigned mode = 0644);

// Temporary files are "." + file name + kAtomicTempMarker + 8 random characters. One left by a
// writer that was killed is never read as data (hidden, no data extension) and is removed by the
// first write into its folder in a later process.
extern const std::string_view kAtomicTempMarker;

// Called after each file written by WriteFileAtomic is durably in place; null (the default) for
// none. Crash tests stop the process there to leave the folder as a kill at that moment would.
using DurableWriteObserver = void (*)(const std::filesystem::path& file);
void SetDurableWriteObserver(DurableWriteObserver observer);

// Reads the whole file; false when it cannot be opened.
bool ReadFileBytes(const std::filesystem::path& file, std::string& bytes);

// Removes a file if it is there; a file that cannot be removed is left as it is, without an error.
void RemoveQuietly(const std::filesystem::path& file);

}  // namespace vendaro
