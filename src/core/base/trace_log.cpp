/*
 * Appends timestamped lines to a log file under a size bound, and keeps a process-wide pointer
 * that the free functions write through. Each write formats its line outside the lock. Under the
 * mutex it then makes sure the folder exists, opens the file for append, rotates it to the .1 name
 * when the line would push it past maxBytes_, and writes the whole line before closing.
 * SetAppTrace, AppTrace and Trace share one atomic pointer, and Trace does nothing while that
 * pointer is null.
 */
#include "core/base/trace_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <system_error>

namespace vendaro {

namespace {

// Null until SetAppTrace installs a trace; the atomic load and store let any thread call Trace
// while another installs or resets it.
std::atomic<TraceLog*> gAppTrace{nullptr};

// Loops because write() may take fewer bytes than asked: if 100 of 150 bytes are written, the last
// 50 go in the next pass. EINTR retries; any other error gives false.
bool WriteAllBytes(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

int OpenForAppend(const std::filesystem::path& file) {
    int fd;
    do {
        fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

}  // namespace

TraceLog::TraceLog(std::filesystem::path logsDir, const Clock& clock, std::uintmax_t maxBytes)
    : logsDir_(std::move(logsDir)), file_(logsDir_ / kFileName), clock_(&clock), maxBytes_(maxBytes) {}

std::filesystem::path TraceLog::previousFile() const {
    if (file_.empty())
        return {};
    auto p = file_;
    p += ".1";
    return p;
}

// For in-range fields the head is 24 characters plus the terminator, which fits the 32-byte
// buffer; snprintf cuts anything longer.
std::string TraceLog::FormatLine(const LocalTime& t, std::string_view message) {
    char head[32];
    std::snprintf(head, sizeof head, "%02d.%02d.%04d %02d:%02d:%02d.%03d ", t.day, t.month, t.year, t.hour,
                  t.minute, t.second, t.millisecond);
    std::string line(head);
    line.append(message);
    line.append("\r\n");
    return line;
}

void TraceLog::write(std::string_view message) noexcept {
    if (clock_ == nullptr)
        return;
    try {
        const std::string line = FormatLine(clock_->localNow(), message);
        std::lock_guard lock(mutex_);
        std::error_code ec;
        if (!std::filesystem::is_directory(logsDir_, ec))
            std::filesystem::create_directories(logsDir_, ec);

        int fd = OpenForAppend(file_);
        if (fd < 0)
            return;
        struct stat st {};
        // Rotate before the line that would cross the bound; an empty file always takes the line,
        // so a line longer than the bound still gets written.
        if (::fstat(fd, &st) == 0 && st.st_size > 0 &&
            static_cast<std::uintmax_t>(st.st_size) + line.size() > maxBytes_) {
            ::close(fd);
            ::rename(file_.c_str(), previousFile().c_str());
            fd = OpenForAppend(file_);
            if (fd < 0)
                return;
        }
        WriteAllBytes(fd, line);
        ::close(fd);
    } catch (...) {
        // A trace line that cannot be written is skipped.
    }
}

void SetAppTrace(TraceLog* trace) noexcept {
    gAppTrace.store(trace);
}

TraceLog* AppTrace() noexcept {
    return gAppTrace.load();
}

void Trace(std::string_view message) noexcept {
    if (TraceLog* t = gAppTrace.load())
        t->write(message);
}

}  // namespace vendaro
