#pragma once
// The start-up trace: Logs/startup_trace.log below the data folder, one line per step,
// "dd.mm.yyyy hh:nn:ss.zzz <message>" CR LF, UTF-8 without a byte-order mark.
//
// Every line opens the file, appends with one write() and closes it, so a line is on disk when
// write() returns and lines from several threads or processes never tear. Writing never throws:
// a log that cannot be written is skipped.
//
// The running program writes about one line a second for as long as it runs, so the file is
// rotated at a size bound: when the next line would take it past maxBytes it is renamed to
// startup_trace.log.1 (replacing the previous one) and a fresh file is started. The disk holds at
// most two files, about 2 x maxBytes.
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>

#include "core/base/clock.h"

namespace vendaro {

class TraceLog {
  public:
    // About two days of the once-a-second run trace per file.
    static constexpr std::uintmax_t kDefaultMaxBytes = std::uintmax_t{8} * 1024 * 1024;
    static constexpr const char* kFileName = "startup_trace.log";

    // A trace that writes nothing (for tools and tests that do not care).
    TraceLog() = default;
    // logsDir is created with its parents by the first line that finds it missing. The clock
    // must outlive the trace.
    TraceLog(std::filesystem::path logsDir, const Clock& clock, std::uintmax_t maxBytes = kDefaultMaxBytes);

    TraceLog(const TraceLog&) = delete;
    TraceLog& operator=(const TraceLog&) = delete;

    // Appends one line. Thread-safe; never throws.
    void write(std::string_view message) noexcept;

    bool enabled() const { return clock_ != nullptr; }
    // Empty for a disabled trace.
    const std::filesystem::path& file() const { return file_; }
    std::filesystem::path previousFile() const;

    // "dd.mm.yyyy hh:nn:ss.zzz <message>\r\n"
    static std::string FormatLine(const LocalTime& time, std::string_view message);

  private:
    std::filesystem::path logsDir_;
    std::filesystem::path file_;
    const Clock* clock_ = nullptr;
    std::uintmax_t maxBytes_ = kDefaultMaxBytes;
    std::mutex mutex_;
};

// The process-wide trace that screens write to. Until SetAppTrace is called (and after it is
// reset with nullptr) Trace() writes nothing. The trace must outlive its installation.
void SetAppTrace(TraceLog* trace) noexcept;
TraceLog* AppTrace() noexcept;
// Appends a line to the process-wide trace.
void Trace(std::string_view message) noexcept;

}  // namespace vendaro
