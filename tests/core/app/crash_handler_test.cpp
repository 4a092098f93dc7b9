/*
 * Tests the crash handler by crashing forked children and then parsing the error log each one
 * leaves. CrashInChild installs the handler in a fresh process under a fixed clock and returns its
 * wait status. The DayFile and LineTime helpers rebuild the expected file name and time stamp from
 * the same instant with the C library's local time. ParseCrashLog checks one head line and then
 * the numbered caller lines. Further tests cover the signal-to-code table and the frame-pointer
 * walk on hand-built fake stacks.
 */
#include "core/app/crash_handler.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <functional>
#include <regex>
#include <sstream>
#include <thread>
#include <vector>

#include "support/test_support.h"

namespace vendaro {
namespace {

using testing::ReadAll;
using testing::TempDir;

// Runs body in a child process that has installed the crash handler; returns the wait status.
int CrashInChild(const std::filesystem::path& logs, std::int64_t fixedTime,
                 const std::function<void()>& body) {
    // Flushing before fork keeps text still buffered in the parent from being copied into the
    // child as well.
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        // A zero core-size limit keeps each deliberate crash from leaving a core dump.
        const rlimit noCore{0, 0};
        ::setrlimit(RLIMIT_CORE, &noCore);
        // The handler stamps the crash with this fixed instant, so the parent can compute the same
        // file name and time line.
        SetCrashHandlerTimeForTesting(fixedTime);
        // Exit code 90 marks a failed installation and 91 a body that returned; the assertion on
        // WIFSIGNALED prints either one.
        if (!InstallCrashHandler(logs))
            ::_exit(90);
        body();
        ::_exit(91);  // the body was meant to crash
    }
    // The caller decodes this with WIFSIGNALED and WTERMSIG, so a child that crashed is told apart
    // from one that exited.
    int status = 0;
    ::waitpid(pid, &status, 0);
    return status;
}

// localtime_r is used instead of localtime so the result is not held in a shared static buffer.
std::tm Local(std::int64_t t) {
    const auto tt = static_cast<std::time_t>(t);
    std::tm tm{};
    ::localtime_r(&tt, &tm);
    return tm;
}

// The C library's local time is the oracle for the handler's own arithmetic.
std::string DayFile(std::int64_t t) {
    const std::tm tm = Local(t);
    char buf[64];
    // For 17 May 2024 this gives "2024.05.17_errors.log".
    std::strftime(buf, sizeof buf, "%Y.%m.%d_errors.log", &tm);
    return buf;
}

std::string LineTime(std::int64_t t) {
    const std::tm tm = Local(t);
    char buf[64];
    // For the same day at 08:03:09 this gives "17.05.2024 08:03:09", the form the head regex
    // captures as time.
    std::strftime(buf, sizeof buf, "%d.%m.%Y %H:%M:%S", &tm);
    return buf;
}

std::string Hex8(std::uintptr_t v) {
    char buf[32];
    // %08lX pads to at least eight uppercase hex digits, and wider addresses print in full,
    // matching the 8 to 16 digit fields of the log regexes.
    std::snprintf(buf, sizeof buf, "%08lX", static_cast<unsigned long>(v));
    return buf;
}

// The fields keep the captured hex text, not numbers; error stays empty when every line parsed.
struct CrashLog {
    std::string time, code, ip, fault;
    std::vector<std::string> callers;
    std::string error;  // what did not parse
};

CrashLog ParseCrashLog(const std::string& text) {
    CrashLog log;
    std::istringstream in(text);
    std::string line;
    // Every pattern ends in \r because getline splits only at \n and the log lines end in CRLF.
    const std::regex head(
        R"((\d\d\.\d\d\.\d{4} \d\d:\d\d:\d\d) UNHANDLED code=\$([0-9A-F]{8}) ip=\$([0-9A-F]{8,16}) fault=\$([0-9A-F]{8,16})\r)");
    const std::regex caller(R"(  caller\[(\d+)\]=\$([0-9A-F]{8,16})\r)");
    std::smatch m;
    if (!std::getline(in, line) || !std::regex_match(line, m, head)) {
        log.error = "head: " + line;
        return log;
    }
    log.time = m[1];
    log.code = m[2];
    log.ip = m[3];
    log.fault = m[4];
    while (std::getline(in, line)) {
        // Caller indices must run 0, 1, 2 and so on with no gaps; the first line that breaks this
        // stops parsing and is kept as the error.
        if (!std::regex_match(line, m, caller) || m[1] != std::to_string(log.callers.size())) {
            log.error = "caller: " + line;
            return log;
        }
        log.callers.push_back(m[2]);
    }
    return log;
}

// ---- Ways to die ---------------------------------------------------------------------------

void* gNoAccessPage = nullptr;

// The volatile write cannot be dropped, so it always reaches the PROT_NONE page.
void TouchForbiddenPage() {
    *static_cast<volatile char*>(gNoAccessPage) = 1;
}

void DivideByZero() {
#if defined(__x86_64__)
    // In assembly, so that the sanitizer's own division check does not get there first.
    int dividend = 7;
    const int zero = 0;
    // cltd sign-extends eax into edx, then idivl divides edx:eax by a register holding zero, which
    // raises SIGFPE.
    asm volatile("cltd\n\tidivl %1" : "+a"(dividend) : "r"(zero) : "edx", "cc");
#else
    ::raise(SIGFPE);
#endif
}

void ReadBeyondTheEndOfAMappedFile() {
    char name[] = "/tmp/vendaro-sigbus-XXXXXX";
    // mkstemp creates an empty file; unlinking its name leaves the file alive through fd until the
    // process dies.
    const int fd = ::mkstemp(name);
    ::unlink(name);
    // Mapping the empty file succeeds, but the read below touches a page past the end of the file
    // and raises SIGBUS; the global is set only inside the child.
    void* map = ::mmap(nullptr, 4096, PROT_READ, MAP_SHARED, fd, 0);
    gNoAccessPage = map;
    (void)*static_cast<volatile char*>(map);
}

int Recurse(int depth) {
    if (depth < 0)
        return 0;  // never: keeps the compiler from calling the recursion infinite
    // Each level takes a 4096-byte volatile buffer so the stack runs out after few calls, and
    // adding pad[0] after the call keeps the call from becoming a tail call.
    volatile char pad[4096];
    pad[0] = static_cast<char>(depth);
    return Recurse(depth + 1) + pad[0];
}

TEST(CrashHandler, LogsTheSignalAsItsCodeAndDiesOfIt) {
    // The page is mapped before any fork, so every child inherits it at the same address and the
    // parent can compare that address with the logged fault.
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    gNoAccessPage =
        ::mmap(nullptr, static_cast<std::size_t>(pageSize), PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(gNoAccessPage, MAP_FAILED);
    struct Case {
        const char* what;
        std::function<void()> crash;
        int signal;
        const char* code;
        bool faultIsThePage;
    };
    // Each case names its crash, the signal the child must die of, the code string the log must
    // show, and whether the fault address is the mapped page.
    const Case cases[] = {
        {"access violation", TouchForbiddenPage, SIGSEGV, "C0000005", true},
        {"integer divide by zero", DivideByZero, SIGFPE, "C0000094", false},
        {"abort", [] { std::abort(); }, SIGABRT, "40000015", false},
        {"illegal instruction", [] { __builtin_trap(); }, SIGILL, "C000001D", false},
        {"bus error", ReadBeyondTheEndOfAMappedFile, SIGBUS, "C0000005", true},
        {"stack overflow", [] { Recurse(0); }, SIGSEGV, "C0000005", false},
        {"stack overflow on another thread",
         [] {
             std::thread worker([] {
                 // Only this worker thread calls the preparation before it overflows its own
                 // stack, so this case checks the handler on a thread other than the one that
                 // installed it.
                 PrepareCrashHandlerForThisThread();
                 Recurse(0);
             });
             worker.join();
         },
         SIGSEGV, "C0000005", false},
    };
    // One instant serves all cases; each child is fixed to it, so the expected file and time line
    // follow from it.
    const std::int64_t now = static_cast<std::int64_t>(std::time(nullptr));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh folder per case keeps each log limited to the crash of that case.
        TempDir dir;
        const int status = CrashInChild(dir / "Logs", now, c.crash);
        ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << (WIFEXITED(status) ? WEXITSTATUS(status) : -1);
        EXPECT_EQ(WTERMSIG(status), c.signal);

        const CrashLog log = ParseCrashLog(ReadAll(dir / "Logs" / DayFile(now)));
        ASSERT_EQ(log.error, "");
        EXPECT_EQ(log.time, LineTime(now));
        EXPECT_EQ(log.code, c.code);
        // Only the head's ip must be non-zero; its exact value depends on where the crash
        // happened.
        EXPECT_NE(log.ip, "00000000");
        // The two page cases must log a non-zero fault, and the SIGSEGV one the exact page; other
        // codes than C0000005 must log zero, while the stack overflow cases leave the fault
        // unchecked.
        if (c.faultIsThePage) {
            // The bus-error case mapped its own page; the child's address is in the log only.
            if (c.signal == SIGSEGV) {
                EXPECT_EQ(log.fault, Hex8(reinterpret_cast<std::uintptr_t>(gNoAccessPage)));
            }
            EXPECT_NE(log.fault, "00000000");
        } else if (std::string(c.code) != "C0000005") {
            EXPECT_EQ(log.fault, "00000000");
        }
        // The handler records at most sixteen callers.
        EXPECT_LE(log.callers.size(), 16u);
    }
    ::munmap(gNoAccessPage, static_cast<std::size_t>(pageSize));
}

TEST(CrashHandler, WalksTheCallersOfAFaultInOwnCode) {
    TempDir dir;
    const std::int64_t now = static_cast<std::int64_t>(std::time(nullptr));
    gNoAccessPage = ::mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    // The wait status is ignored here; the first test already checks how the child dies, and this
    // one reads only the caller list.
    CrashInChild(dir / "Logs", now, TouchForbiddenPage);
    const CrashLog log = ParseCrashLog(ReadAll(dir / "Logs" / DayFile(now)));
    ASSERT_EQ(log.error, "");
    // TouchForbiddenPage <- CrashInChild <- this test <- gtest ...: the frame chain holds them.
    EXPECT_GE(log.callers.size(), 2u);
    ::munmap(gNoAccessPage, 4096);
}

TEST(CrashHandler, NamesTheFileAndLineByTheLocalDate) {
    // Local midnight between two days, and dates in both halves of the year (summer and winter
    // time), checked against the C library's own local time.
    std::time_t base = std::time(nullptr) + 2 * 86400;
    // Midnight is taken two days ahead of now, and tm_isdst of -1 lets mktime decide on summer or
    // winter time for that date itself.
    std::tm tm{};
    ::localtime_r(&base, &tm);
    tm.tm_hour = 0;
    tm.tm_min = 0;
    tm.tm_sec = 0;
    tm.tm_isdst = -1;
    const std::int64_t midnight = std::mktime(&tm);
    // The four instants are the last second before midnight, midnight itself, 100 days later plus
    // 3723 s (01:02:03) and 200 days later plus 45296 s (12:34:56), about six months apart.
    const std::int64_t times[] = {midnight - 1, midnight, midnight + 100 * 86400 + 3723,
                                  midnight + 200 * 86400 + 45296};
    for (const std::int64_t t : times) {
        SCOPED_TRACE(LineTime(t));
        TempDir dir;
        // abort is the simplest crash; only the file name and the time line are checked.
        CrashInChild(dir / "Logs", t, [] { std::abort(); });
        const auto file = dir / "Logs" / DayFile(t);
        ASSERT_TRUE(std::filesystem::exists(file));
        const CrashLog log = ParseCrashLog(ReadAll(file));
        ASSERT_EQ(log.error, "");
        EXPECT_EQ(log.time, LineTime(t));
    }
}

TEST(CrashHandler, AppendsToTheDaysLogAndRecreatesARemovedFolder) {
    TempDir dir;
    const std::int64_t now = static_cast<std::int64_t>(std::time(nullptr));
    const auto file = dir / "Logs" / DayFile(now);
    // The body deletes the Logs folder after the handler was installed, so the handler must create
    // it again when it writes.
    CrashInChild(dir / "Logs", now, [&] {
        std::filesystem::remove_all(file.parent_path());
        std::abort();
    });
    ASSERT_TRUE(std::filesystem::exists(file));
    const std::string first = ReadAll(file);
    CrashInChild(dir / "Logs", now, [] { std::abort(); });
    const std::string both = ReadAll(file);
    // The first log must be an unchanged prefix of the second, so the second crash appended to the
    // day's file instead of replacing it.
    EXPECT_EQ(both.substr(0, first.size()), first);
    EXPECT_GT(both.size(), first.size());
}

TEST(CrashHandler, MapsSignalsToExceptionCodes) {
    struct Case {
        int signal, siCode;
        std::uint32_t code;
    };
    // The table checks the code for each signal and si_code pair, including a user-sent SIGFPE,
    // which gets the same code as an integer division by zero.
    const Case cases[] = {
        {SIGSEGV, SEGV_MAPERR, 0xC0000005u}, {SIGSEGV, SEGV_ACCERR, 0xC0000005u},
        {SIGBUS, BUS_ADRERR, 0xC0000005u},   {SIGILL, ILL_ILLOPC, 0xC000001Du},
        {SIGFPE, FPE_INTDIV, 0xC0000094u},   {SIGFPE, FPE_INTOVF, 0xC0000095u},
        {SIGFPE, FPE_FLTDIV, 0xC000008Eu},   {SIGFPE, FPE_FLTOVF, 0xC0000091u},
        {SIGFPE, FPE_FLTUND, 0xC0000093u},   {SIGFPE, FPE_FLTRES, 0xC000008Fu},
        {SIGFPE, FPE_FLTINV, 0xC0000090u},   {SIGFPE, FPE_FLTSUB, 0xC000008Cu},
        {SIGFPE, SI_USER, 0xC0000094u},      {SIGABRT, SI_TKILL, 0x40000015u},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CrashCodeForSignal(c.signal, c.siCode), c.code) << c.signal << "/" << c.siCode;
}

// Frames laid out upwards in one array, as a real stack grows down from its callers.
struct FakeStack {
    // Forty-eight words give 24 frames of two words each, the saved frame pointer followed by the
    // return address.
    alignas(16) std::uintptr_t words[2 * 24] = {};
    // frame(i) is the address of word 2i, so a larger index is a higher address, the way callers
    // sit above their callees.
    std::uintptr_t frame(std::size_t i) const { return reinterpret_cast<std::uintptr_t>(&words[2 * i]); }
    void set(std::size_t i, std::uintptr_t savedFrame, std::uintptr_t returnAddress) {
        words[2 * i] = savedFrame;
        words[2 * i + 1] = returnAddress;
    }
};

TEST(CrashHandler, WalkingTheFrameChainStopsWhereTheChainEnds) {
    void* forbidden = ::mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(forbidden, MAP_FAILED);
    const auto unreadable = reinterpret_cast<std::uintptr_t>(forbidden);
    struct Case {
        const char* what;
        std::function<void(FakeStack&)> build;
        std::vector<std::uintptr_t> expected;
    };
    const Case cases[] = {
        {"two frames, the last saving a lower pointer",
         [](FakeStack& s) {
             // Frame 1 saves a zero frame pointer, so the walk ends after its return address.
             s.set(0, s.frame(1), 0x1111);
             s.set(1, 0, 0x2222);
         },
         {0x1111, 0x2222}},
        {"zero return address ends the walk",
         [](FakeStack& s) {
             s.set(0, s.frame(1), 0x1111);
             s.set(1, s.frame(2), 0);
         },
         {0x1111}},
        {"a frame pointing at itself", [](FakeStack& s) { s.set(0, s.frame(0), 0x1111); }, {0x1111}},
        {"an unreadable caller frame",
         [unreadable](FakeStack& s) { s.set(0, unreadable, 0x1111); },
         {0x1111}},
        {"a long chain gives sixteen callers",
         [](FakeStack& s) {
             // Twenty-three linked frames give more return addresses than the buffer of sixteen,
             // so only the first sixteen come back.
             for (std::size_t i = 0; i < 23; ++i) s.set(i, s.frame(i + 1), 0x1000 + i);
         },
         {0x1000, 0x1001, 0x1002, 0x1003, 0x1004, 0x1005, 0x1006, 0x1007, 0x1008, 0x1009, 0x100A, 0x100B,
          0x100C, 0x100D, 0x100E, 0x100F}},
    };
    for (const Case& c : cases) {
        FakeStack stack;
        c.build(stack);
        std::uintptr_t returns[16];
        // The walk starts at frame 0, writes at most 16 return addresses and returns how many it
        // wrote.
        const std::size_t n = WalkFramePointers(stack.frame(0), returns, 16);
        EXPECT_EQ(std::vector<std::uintptr_t>(returns, returns + n), c.expected) << c.what;
    }
    std::uintptr_t returns[16];
    // Starting at an unreadable address or at zero gives no callers at all.
    EXPECT_EQ(WalkFramePointers(unreadable, returns, 16), 0u);
    EXPECT_EQ(WalkFramePointers(0, returns, 16), 0u);
    ::munmap(forbidden, 4096);
}

}  // namespace
}  // namespace vendaro
