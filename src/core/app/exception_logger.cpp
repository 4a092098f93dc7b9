/*
 * Writes one line per exception to a per-day file under the logs folder. For escaped exceptions it
 * also counts them, stops a timer sender and requests termination. Describe and ClassNameOf turn
 * an exception into a class name and message, ComposeLine adds the time and sender text, and
 * append picks the file from the same clock reading and appends with plain open and write calls.
 * HandleException and LogHandled differ only in counting and in calling finish. A process-wide
 * atomic pointer holds the logger the screens use; it is stored and loaded, never owned.
 */
#include "core/app/exception_logger.h"

#include <cxxabi.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <system_error>
#include <typeinfo>

#include "core/base/errors.h"

namespace vendaro {

namespace {

// The pointer is not owned; the logger it points to must outlive every use through
// AppExceptionLogger.
std::atomic<TAppExceptionLogger*> gAppLogger{nullptr};

std::string Demangle(const char* mangled) {
    if (mangled == nullptr)
        return "Exception";
    // __cxa_demangle returns malloc'd text, hence std::free. A non-zero status falls back to the
    // raw mangled name.
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                std::free);
    return status == 0 && name ? std::string(name.get()) : std::string(mangled);
}

std::string ClassNameOf(const std::exception& e) {
    // Own Error types report their className, for example "EInOutError" for InOutError, instead of
    // the C++ type name.
    if (const auto* own = dynamic_cast<const Error*>(&e))
        return own->className();
    return Demangle(typeid(e).name());
}

// One exception is one line: a message that carries line breaks (for instance quoting a damaged
// file) must not start lines of its own.
std::string OneLine(std::string text) {
    // Replaced one for one, so "a\r\nb" becomes "a  b" with two spaces.
    for (char& c : text)
        if (c == '\r' || c == '\n')
            c = ' ';
    return text;
}

std::string TimeText(const LocalTime& t) {
    // 24 bytes hold the 19 characters plus terminator for four-digit years; snprintf truncates
    // longer output rather than overrun.
    char buf[24];
    std::snprintf(buf, sizeof buf, "%02d.%02d.%04d %02d:%02d:%02d", t.day, t.month, t.year, t.hour, t.minute,
                  t.second);
    return buf;
}

DescribedError Describe(std::exception_ptr error) {
    try {
        // Rethrowing is how the held exception is inspected. The pointer must be non-null, which
        // both callers check first.
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return {ClassNameOf(e), e.what()};
    } catch (...) {
        // A non-standard exception has no message, so the log shows only its type name.
        const std::type_info* type = abi::__cxa_current_exception_type();
        return {Demangle(type != nullptr ? type->name() : nullptr), std::string()};
    }
}

std::string ComposeLine(const LocalTime& time, const SenderInfo* sender, const DescribedError* error) {
    std::string line = TimeText(time);
    if (error != nullptr)
        line += " : " + error->className + " - " + OneLine(error->message) + " - ";
    else
        line += " : <nil exception> - ";
    line += TAppExceptionLogger::SenderText(sender);
    line += "\r\n";
    return line;
}

void AppendToFile(const std::filesystem::path& file, const std::string& bytes) {
    int fd;
    do {
        // O_APPEND puts each write at the current end even with other writers. The open is retried
        // when interrupted, and mode 0644 applies only when the file is created.
        fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    } while (fd < 0 && errno == EINTR);
    // A file that cannot be opened loses the line silently.
    if (fd < 0)
        return;
    std::string_view rest = bytes;
    // A write may take fewer bytes than asked, so the rest is written in turn. An error other than
    // EINTR abandons the line, possibly leaving part of it.
    while (!rest.empty()) {
        const ssize_t n = ::write(fd, rest.data(), rest.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        rest.remove_prefix(static_cast<std::size_t>(n));
    }
    ::close(fd);
}

}  // namespace

TAppExceptionLogger::TAppExceptionLogger(std::filesystem::path logsDir, const Clock& clock,
                                         std::function<void()> requestTerminate)
    : logsDir_(std::move(logsDir)), clock_(clock), requestTerminate_(std::move(requestTerminate)) {}

std::filesystem::path TAppExceptionLogger::FileFor(const LocalTime& t) const {
    char name[32];
    std::snprintf(name, sizeof name, "%04d.%02d.%02d_errors.log", t.year, t.month, t.day);
    // Year-month-day order makes the file names sort by day.
    return logsDir_ / name;
}

std::string TAppExceptionLogger::SenderText(const SenderInfo* sender) {
    if (sender == nullptr)
        return "Sender: <nil>";
    std::string text = "Sender class: " + sender->className;
    if (sender->name)
        text += ", name: " + *sender->name;
    return text;
}

std::string TAppExceptionLogger::FormatLine(const LocalTime& time, const SenderInfo* sender,
                                            std::exception_ptr error) {
    // A null pointer must not reach Describe, whose rethrow needs an exception.
    if (!error)
        return ComposeLine(time, sender, nullptr);
    const DescribedError d = Describe(error);
    return ComposeLine(time, sender, &d);
}

void TAppExceptionLogger::append(const SenderInfo* sender, const DescribedError* error) noexcept {
    try {
        // One reading of the clock names the file and stamps the line, so a line never lands in
        // the file of the neighbouring day.
        const LocalTime now = clock_.localNow();
        const std::string line = ComposeLine(now, sender, error);
        std::error_code ec;
        // The Logs folder is made here on every write, since no start-up step creates it. A
        // failure is ignored, and the open below then fails quietly.
        std::filesystem::create_directories(logsDir_, ec);
        AppendToFile(FileFor(now), line);
    } catch (...) {
        // Logging never raises.
    }
}

void TAppExceptionLogger::finish(const SenderInfo* sender) noexcept {
    try {
        // Each step has its own guard, so a timer stop that throws does not keep termination from
        // being requested.
        if (sender != nullptr && sender->disableTimer)
            sender->disableTimer();
    } catch (...) {
    }
    try {
        if (requestTerminate_)
            requestTerminate_();
    } catch (...) {
    }
}

void TAppExceptionLogger::HandleException(const SenderInfo* sender, std::exception_ptr error) noexcept {
    // The count rises before logging, so it includes exceptions whose line could not be written.
    FExceptionCount.fetch_add(1);
    if (!error) {
        append(sender, nullptr);
    } else {
        // Building the strings may throw. That loses the line, but finish still runs.
        try {
            const DescribedError d = Describe(error);
            append(sender, &d);
        } catch (...) {
        }
    }
    finish(sender);
}

void TAppExceptionLogger::HandleException(const SenderInfo* sender, const std::exception* error) noexcept {
    FExceptionCount.fetch_add(1);
    if (error == nullptr) {
        append(sender, nullptr);
    } else {
        try {
            const DescribedError d{ClassNameOf(*error), error->what()};
            append(sender, &d);
        } catch (...) {
        }
    }
    finish(sender);
}

void TAppExceptionLogger::LogHandled(const SenderInfo* sender, const std::exception& error) noexcept {
    try {
        const DescribedError d{ClassNameOf(error), error.what()};
        append(sender, &d);
    } catch (...) {
    }
}

void HandleCurrentException(TAppExceptionLogger& logger, const SenderInfo* sender) noexcept {
    // Outside a catch block current_exception is null, and the line reads "<nil exception>".
    logger.HandleException(sender, std::current_exception());
}

void SetAppExceptionLogger(TAppExceptionLogger* logger) noexcept {
    gAppLogger.store(logger);
}

TAppExceptionLogger* AppExceptionLogger() noexcept {
    return gAppLogger.load();
}

}  // namespace vendaro
