#pragma once
// The daily error log: Logs/yyyy.mm.dd_errors.log below the data folder, one line per exception
// that escaped an event handler, written in UTF-8 before the program ends:
//   "dd.mm.yyyy hh:nn:ss : <class name> - <message> - <sender text>" CR LF
//   "dd.mm.yyyy hh:nn:ss : <nil exception> - <sender text>" CR LF
// The sender text is "Sender: <nil>", or "Sender class: <class>" followed by ", name: <name>" when
// the sender is a named component.
//
// The screens hand an escaped exception over from their QApplication::notify override with
// HandleCurrentException(); the logger writes the line and asks the application to terminate.
#include <atomic>
#include <cstddef>
#include <exception>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/base/clock.h"

namespace vendaro {

// An exception as the log names it.
struct DescribedError {
    std::string className;
    std::string message;
};

// Who raised the event whose handler threw; the screens fill it from the QObject.
struct SenderInfo {
    std::string className;            // e.g. "QPushButton"
    std::optional<std::string> name;  // component name (objectName); none for a non-component
    // Set when the sender is a timer: the logger stops it so it cannot fire into a dying program.
    std::function<void()> disableTimer;
};

class TAppExceptionLogger {
  public:
    // The clock must outlive the logger. requestTerminate asks the application to end once the
    // current event returns (the screens pass a queued quit); it may be empty in tests.
    TAppExceptionLogger(std::filesystem::path logsDir, const Clock& clock,
                        std::function<void()> requestTerminate = {});

    TAppExceptionLogger(const TAppExceptionLogger&) = delete;
    TAppExceptionLogger& operator=(const TAppExceptionLogger&) = delete;

    // Counts, logs (failures to write are swallowed), stops a timer sender and asks the
    // application to terminate. sender and error may each be null. Never throws.
    void HandleException(const SenderInfo* sender, const std::exception* error) noexcept;
    // The same for an exception caught as std::exception_ptr (any type, or null for none).
    void HandleException(const SenderInfo* sender, std::exception_ptr error) noexcept;
    // No exception object: HandleException(sender, nullptr).
    void HandleException(const SenderInfo* sender, std::nullptr_t) noexcept {
        HandleException(sender, std::exception_ptr());
    }

    // Logs the exception like HandleException, without counting it or ending anything: for an
    // error the program has told the operator about and goes on after (a write that failed).
    void LogHandled(const SenderInfo* sender, const std::exception& error) noexcept;

    // Exceptions handed over since start.
    int ExceptionCount() const noexcept { return FExceptionCount.load(); }

    // Logs/yyyy.mm.dd_errors.log for the given local day.
    std::filesystem::path FileFor(const LocalTime& time) const;

    // The text of one line without its CR LF (exposed for the screens' own diagnostics).
    static std::string SenderText(const SenderInfo* sender);
    // className/message of an exception as logged: vendaro::Error gives its className(), other
    // standard exceptions their C++ type name, a non-standard exception its type name and an
    // empty message. Line breaks in the message become spaces, so one exception stays one line.
    static std::string FormatLine(const LocalTime& time, const SenderInfo* sender, std::exception_ptr error);

  private:
    // Writes the line (error may be null: no exception object); swallows every failure.
    void append(const SenderInfo* sender, const DescribedError* error) noexcept;
    // Stops a timer sender and asks the application to end.
    void finish(const SenderInfo* sender) noexcept;

    std::filesystem::path logsDir_;
    const Clock& clock_;
    std::function<void()> requestTerminate_;
    std::atomic<int> FExceptionCount{0};
};

// For a catch block (typically `catch (...)` in QApplication::notify): hands the exception being
// handled to the logger. Must be called while an exception is being handled. Never throws.
void HandleCurrentException(TAppExceptionLogger& logger, const SenderInfo* sender) noexcept;

// The process-wide logger the screens use; null until SetAppExceptionLogger is called.
void SetAppExceptionLogger(TAppExceptionLogger* logger) noexcept;
TAppExceptionLogger* AppExceptionLogger() noexcept;

}  // namespace vendaro
