/*
 * Tests the logger that writes one line per caught exception into a daily log and then asks the
 * program to end. A fixture fixes the clock at 2024-05-17 08:03:09.500 and counts the terminate
 * requests made through the callback. Exceptions reach HandleException either as an exception_ptr
 * or as an error object, or through HandleCurrentException from inside a catch block. The sender
 * may stop itself through its callback, and the count, the log line and the terminate request must
 * still happen when writing fails.
 */
#include "core/app/exception_logger.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "core/app/local_instant.h"
#include "core/base/errors.h"
#include "support/test_support.h"

namespace vendaro {
namespace {

using testing::LocalInstant;
using testing::ReadAll;
using testing::TempDir;

struct LoggerFixture : ::testing::Test {
    TempDir dir;
    FixedClock clock{LocalInstant(2024, 5, 17, 8, 3, 9, 500)};
    int terminateRequests = 0;
    // Declared after dir and clock so it is built from both; each terminate request the logger
    // makes bumps the counter.
    TAppExceptionLogger logger{dir / "Logs", clock, [this] { ++terminateRequests; }};

    // The file name follows the fixture's fixed date.
    std::string todaysLog() { return ReadAll(dir / "Logs/2024.05.17_errors.log"); }
};

// Runs raise and returns what it threw as an exception_ptr, or nullptr if it threw nothing.
std::exception_ptr Thrown(auto&& raise) {
    try {
        raise();
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

TEST_F(LoggerFixture, WritesOneLinePerExceptionInTheExactFormat) {
    // A sender carries its class name, an optional object name and an optional stop callback.
    const SenderInfo button{"QPushButton", "PridatDoUctuBut", {}};
    const SenderInfo application{"QApplication", std::nullopt, {}};
    struct Case {
        const char* what;
        const SenderInfo* sender;
        std::exception_ptr error;
        const char* expected;
    };
    // Lines are "time : class - message - sender" ending in CRLF; the 500 ms of the clock are
    // dropped, and a missing object name drops the name part.
    const Case cases[] = {
        {"no sender, no exception", nullptr, nullptr,
         "17.05.2024 08:03:09 : <nil exception> - Sender: <nil>\r\n"},
        {"component sender", &button,
         Thrown([] { throw ConversionError("'x' is not a valid integer value"); }),
         "17.05.2024 08:03:09 : EConvertError - 'x' is not a valid integer value - Sender class: "
         "QPushButton, "
         "name: PridatDoUctuBut\r\n"},
        {"sender that is no component", &application, Thrown([] { throw std::runtime_error("boom"); }),
         "17.05.2024 08:03:09 : std::runtime_error - boom - Sender class: QApplication\r\n"},
        {"Czech message", nullptr, Thrown([] { throw WriteError("/data/Účty/Ucet1.dat"); }),
         "17.05.2024 08:03:09 : EIniFileException - Unable to write to /data/Účty/Ucet1.dat - Sender: "
         "<nil>\r\n"},
        {"own error without a class of its own", nullptr, Thrown([] { throw Error("chyba"); }),
         "17.05.2024 08:03:09 : Exception - chyba - Sender: <nil>\r\n"},
        {"not a standard exception", nullptr, Thrown([] { throw 42; }),
         "17.05.2024 08:03:09 : int -  - Sender: <nil>\r\n"},
        {"line breaks in the message", nullptr, Thrown([] { throw RangeError("a\r\nb\nc"); }),
         "17.05.2024 08:03:09 : ERangeError - a  b c - Sender: <nil>\r\n"},
    };
    // Each call appends one line, so the expected text grows with every case.
    std::string expected;
    for (const Case& c : cases) {
        logger.HandleException(c.sender, c.error);
        expected += c.expected;
        EXPECT_EQ(todaysLog(), expected) << c.what;
    }
    EXPECT_EQ(logger.ExceptionCount(), static_cast<int>(std::size(cases)));
    // Every handled exception asks for the end once, so the requests equal the cases.
    EXPECT_EQ(terminateRequests, static_cast<int>(std::size(cases)));
}

TEST_F(LoggerFixture, TheObjectOverloadWritesTheSameLine) {
    const ConversionError error("'1,2,3' is not a valid floating point value");
    // The pointer overload writes the same line as the exception_ptr form, with a null pointer
    // treated as no exception.
    logger.HandleException(nullptr, &error);
    logger.HandleException(nullptr, nullptr);
    EXPECT_EQ(todaysLog(),
              "17.05.2024 08:03:09 : EConvertError - '1,2,3' is not a valid floating point value - Sender: "
              "<nil>\r\n"
              "17.05.2024 08:03:09 : <nil exception> - Sender: <nil>\r\n");
    EXPECT_EQ(logger.ExceptionCount(), 2);
}

TEST(ExceptionLogger, ExceptionsAroundMidnightLandInTheFilesOfTheirOwnDays) {
    TempDir dir;
    // 23:59:59.900 plus 200 ms is 00:00:00.100 on the next day, so the second line goes into the
    // next day's and next year's file.
    FixedClock clock(LocalInstant(2024, 12, 31, 23, 59, 59, 900));
    TAppExceptionLogger logger(dir / "Logs", clock);
    const Error before("před půlnocí");
    const Error after("po půlnoci");
    logger.HandleException(nullptr, &before);
    clock.advance(std::chrono::milliseconds(200));
    logger.HandleException(nullptr, &after);
    EXPECT_EQ(ReadAll(dir / "Logs/2024.12.31_errors.log"),
              "31.12.2024 23:59:59 : Exception - před půlnocí - Sender: <nil>\r\n");
    EXPECT_EQ(ReadAll(dir / "Logs/2025.01.01_errors.log"),
              "01.01.2025 00:00:00 : Exception - po půlnoci - Sender: <nil>\r\n");
}

TEST_F(LoggerFixture, ATimerSenderIsStoppedAndTheProgramAskedToEnd) {
    bool timerStopped = false;
    // The stop callback of a timer sender must be called before the program is asked to end.
    const SenderInfo timer{"QTimer", "SystemovyTimer", [&] { timerStopped = true; }};
    const Error error("x");
    logger.HandleException(&timer, &error);
    EXPECT_TRUE(timerStopped);
    EXPECT_EQ(terminateRequests, 1);
    EXPECT_NE(todaysLog().find("Sender class: QTimer, name: SystemovyTimer"), std::string::npos);
}

TEST_F(LoggerFixture, HandsOverTheExceptionOfACatchBlock) {
    // What the screens' QApplication::notify override does.
    const SenderInfo sender{"QPushButton", "ZaplacenoBut", {}};
    try {
        throw RangeError("mimo rozsah");
    } catch (...) {
        // Inside the catch block the current exception is taken and logged with its own class and
        // message.
        HandleCurrentException(logger, &sender);
    }
    EXPECT_EQ(todaysLog(),
              "17.05.2024 08:03:09 : ERangeError - mimo rozsah - Sender class: QPushButton, name: "
              "ZaplacenoBut\r\n");
}

TEST(ExceptionLogger, ALogThatCannotBeWrittenStillCountsAndEndsTheProgram) {
    TempDir dir;
    // A file stands where the Logs folder should be, so the line cannot be written.
    testing::WriteAll(dir / "Logs", "a file where the folder should be");
    FixedClock clock(LocalInstant(2024, 5, 17, 8, 0, 0));
    bool terminated = false;
    TAppExceptionLogger logger(dir / "Logs", clock, [&] { terminated = true; });
    const Error error("x");
    logger.HandleException(nullptr, &error);
    EXPECT_EQ(logger.ExceptionCount(), 1);
    EXPECT_TRUE(terminated);
}

TEST(ExceptionLogger, AThrowingTerminateRequestDoesNotEscape) {
    TempDir dir;
    FixedClock clock(LocalInstant(2024, 5, 17, 8, 0, 0));
    // The exception from the terminate callback must be swallowed, and the count still rises.
    TAppExceptionLogger logger(dir / "Logs", clock, [] { throw std::runtime_error("quit failed"); });
    logger.HandleException(nullptr, std::exception_ptr());
    EXPECT_EQ(logger.ExceptionCount(), 1);
}

}  // namespace
}  // namespace vendaro
