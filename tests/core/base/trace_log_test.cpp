/*
 * Checks TraceLog, an append-only log that adds one CRLF-terminated line per write, each stamped
 * from an injected clock, and keeps it as startup_trace.log under a folder it creates on the first
 * write. A size bound rotates the file into a single previous file. It also covers concurrent
 * writers, a folder that cannot be made, and the process-wide Trace call, which writes only while
 * SetAppTrace has installed a log.
 */
#include "core/base/trace_log.h"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <thread>
#include <vector>

#include "core/app/local_instant.h"
#include "support/test_support.h"

namespace vendaro {
namespace {

using testing::LocalInstant;
using testing::ReadAll;
using testing::TempDir;

// The stamp is day, month and four-digit year, then the time with zero-padded fields and
// three-digit milliseconds, one space, the message and CRLF. An empty message still keeps the
// space.
TEST(TraceLog, WritesTheExactLineFormat) {
    struct Case {
        Clock::TimePoint at;
        const char* message;
        const char* expected;
    };
    const Case cases[] = {
        {LocalInstant(2024, 5, 17, 8, 3, 9, 45), "Config: entered",
         "17.05.2024 08:03:09.045 Config: entered\r\n"},
        {LocalInstant(2024, 1, 2, 3, 4, 5, 6), "timer: enter state=RUN",
         "02.01.2024 03:04:05.006 timer: enter state=RUN\r\n"},
        {LocalInstant(2024, 12, 31, 23, 59, 59, 999), "", "31.12.2024 23:59:59.999 \r\n"},
    };
    // A fresh folder per case, so each file holds exactly one line.
    for (const Case& c : cases) {
        TempDir dir;
        FixedClock clock(c.at);
        TraceLog trace(dir / "Logs", clock);
        trace.write(c.message);
        EXPECT_EQ(ReadAll(dir / "Logs/startup_trace.log"), c.expected) << c.message;
    }
}

// The nested path checks that all missing parents are made. The first log is destroyed before the
// second opens the same path, so the second must append rather than truncate, and the clock
// advance keeps the two stamps apart.
TEST(TraceLog, FirstLineCreatesTheFolderAndALaterStartAppends) {
    TempDir dir;
    FixedClock clock(LocalInstant(2024, 5, 17, 8, 0, 0));
    const auto logs = dir / "data/nested/Logs";
    {
        TraceLog first(logs, clock);
        first.write("DPR: Application initialized");
    }
    clock.advance(std::chrono::seconds(1));
    TraceLog second(logs, clock);
    second.write("DPR: Application initialized");
    EXPECT_EQ(ReadAll(logs / "startup_trace.log"),
              "17.05.2024 08:00:00.000 DPR: Application initialized\r\n"
              "17.05.2024 08:00:01.000 DPR: Application initialized\r\n");
}

TEST(TraceLog, CzechTextIsUtf8WithoutByteOrderMark) {
    TempDir dir;
    FixedClock clock(LocalInstant(2024, 5, 17, 8, 0, 0));
    TraceLog trace(dir / "Logs", clock);
    trace.write("Účtenka Č");
    // U+00DA, "čtenka ", U+010C, as UTF-8; the file starts with the date, not a byte-order mark.
    EXPECT_EQ(ReadAll(dir / "Logs/startup_trace.log"),
              "17.05.2024 08:00:00.000 \xC3\x9A\xC4\x8Dtenka \xC4\x8C\r\n");
}

// Splits on LF only, so each line keeps its trailing CR. The pattern in the threads test expects
// that CR.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST(TraceLog, RotatesAtTheSizeBoundKeepingOnePreviousFile) {
    TempDir dir;
    FixedClock clock(LocalInstant(2024, 5, 17, 8, 0, 0));
    // Each line is 24 + 4 + 2 = 30 bytes: three fit in 100 bytes, the fourth starts a new file.
    TraceLog trace(dir / "Logs", clock, 100);
    // Rotation happens whenever the next 30-byte line would take the file past 100 bytes, that is
    // before writes 3, 6 and 9, and each rotation replaces the one previous file.
    for (int i = 0; i < 10; ++i) trace.write("L" + std::to_string(100 + i));

    const std::string current = ReadAll(trace.file());
    const std::string previous = ReadAll(trace.previousFile());
    EXPECT_LE(current.size(), 100u);
    EXPECT_LE(previous.size(), 100u);
    // Lines 0-5 were rotated away; 6-8 are the previous file and 9 the current one.
    const auto prevLines = Lines(previous);
    const auto curLines = Lines(current);
    ASSERT_EQ(prevLines.size(), 3u);
    ASSERT_EQ(curLines.size(), 1u);
    EXPECT_NE(prevLines[0].find("L106"), std::string::npos);
    EXPECT_NE(prevLines[2].find("L108"), std::string::npos);
    EXPECT_NE(curLines[0].find("L109"), std::string::npos);
    // No second generation of rotated file is made.
    EXPECT_FALSE(std::filesystem::exists(dir / "Logs/startup_trace.log.2"));
}

// Each line is 24 + 100 + 2 = 126 bytes, over the 40-byte bound on its own. It is still written
// whole, and the second write rotates the first into the previous file.
TEST(TraceLog, ALineLongerThanTheBoundIsStillWritten) {
    TempDir dir;
    FixedClock clock(LocalInstant(2024, 5, 17, 8, 0, 0));
    TraceLog trace(dir / "Logs", clock, 40);
    const std::string longText(100, 'x');
    trace.write(longText);
    trace.write(longText);
    EXPECT_NE(ReadAll(trace.file()).find(longText), std::string::npos);
    EXPECT_NE(ReadAll(trace.previousFile()).find(longText), std::string::npos);
}

// 8 threads of 200 lines must give exactly 1600 lines, so none is lost, and every line must match
// the full pattern, so no two writes interleave. The single \d after "thread" holds because t
// stays below 8.
TEST(TraceLog, LinesFromManyThreadsStayWhole) {
    TempDir dir;
    SystemClock clock;
    TraceLog trace(dir / "Logs", clock);
    constexpr int kThreads = 8, kLines = 200;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&trace, t] {
            for (int i = 0; i < kLines; ++i)
                trace.write("thread " + std::to_string(t) + " line " + std::to_string(i));
        });
    for (auto& th : threads) th.join();

    const std::regex whole(R"(\d\d\.\d\d\.\d{4} \d\d:\d\d:\d\d\.\d{3} thread \d line \d+\r)");
    const auto lines = Lines(ReadAll(trace.file()));
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(kThreads * kLines));
    for (const auto& line : lines) EXPECT_TRUE(std::regex_match(line, whole)) << line;
}

// A plain file stands where the Logs folder should be, so the folder cannot be made. The write
// drops the line and leaves that file's bytes unchanged.
TEST(TraceLog, AFolderThatCannotBeMadeIsSkippedSilently) {
    TempDir dir;
    testing::WriteAll(dir / "Logs", "a file where the folder should be");
    FixedClock clock(LocalInstant(2024, 5, 17, 8, 0, 0));
    TraceLog trace(dir / "Logs", clock);
    trace.write("lost");  // must neither throw nor crash
    EXPECT_EQ(ReadAll(dir / "Logs"), "a file where the folder should be");
}

// Trace goes through a process-wide pointer, and with none installed the message is dropped.
// Resetting the pointer to nullptr before the local log is destroyed stops later Trace calls from
// reaching a dead object.
TEST(TraceLog, TheProcessWideTraceWritesOnlyOnceInstalled) {
    TempDir dir;
    FixedClock clock(LocalInstant(2024, 5, 17, 8, 0, 0));
    TraceLog trace(dir / "Logs", clock);
    Trace("before");
    SetAppTrace(&trace);
    Trace("Form5.FormCreate: entered");
    SetAppTrace(nullptr);
    Trace("after");
    EXPECT_EQ(ReadAll(trace.file()), "17.05.2024 08:00:00.000 Form5.FormCreate: entered\r\n");
}

}  // namespace
}  // namespace vendaro
