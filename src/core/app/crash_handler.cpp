/*
 * Writes a line to a dated log file when the process dies of a fault, an abort or an arithmetic
 * signal, using only calls that work inside a signal handler. InstallCrashHandler prepares
 * everything the handler needs ahead of time: the log folder's path, a table of UTC offsets so
 * local time can be found without localtime, a pipe for probing memory, an alternate stack, and
 * the handlers themselves. When a signal arrives, OnCrash writes a header line with the time, a
 * code for the signal, the instruction pointer and any faulting address. It then writes one line
 * per caller found by walking frame pointers, and finally dies of the same signal. State shared
 * with the handler lives in globals published through atomics, so a reinstall on one thread never
 * exposes a half-written value to a crash on another.
 */
#include "core/app/crash_handler.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <ucontext.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <ctime>

namespace vendaro {

namespace {

// The signals caught; CrashCodeForSignal maps each one to a 32-bit code.
constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
// At most this many caller lines are written per crash.
constexpr std::size_t kMaxCallers = 16;
constexpr std::uint32_t kAccessViolation = 0xC0000005u;

// ---- State prepared at installation, read by the handler -------------------------------------

// UTC offsets from a given second on; enough entries for ten years of daylight-saving changes.
struct OffsetTable {
    // offset is in seconds east of UTC and applies from the second from onwards.
    struct Entry {
        std::int64_t from;
        std::int32_t offset;
    };
    // Entries ascend by from. The first has from = INT64_MIN, so it covers every earlier moment.
    Entry entries[64];
    std::size_t count = 0;
};
// Two tables so a reinstallation never rewrites the one a crashing thread may be reading.
OffsetTable gTables[2];
// Stays -1 until the first installation; OffsetAt then reports 0, so the handler logs UTC.
std::atomic<int> gActiveTable{-1};

// Filled at installation; the handler reads only as many bytes as gLogsDirLength says.
char gLogsDir[PATH_MAX + 1];  // with a trailing '/'
// 0 means there is no folder and the handler writes nothing. The value is also 0 while
// installation rewrites the path.
std::atomic<std::size_t> gLogsDirLength{0};

// Created once. Both ends stay -1 when pipe2 fails, and ReadWords then has no fallback.
int gProbePipe[2] = {-1, -1};  // fallback reader of possibly unmapped memory
// When non-zero, the handler uses this Unix time instead of the real clock.
std::atomic<std::int64_t> gTestTime{0};

// ---- Async-signal-safe formatting ----------------------------------------------------------

template <std::size_t N>
struct Buffer {
    // A fixed array, so formatting in the handler allocates nothing.
    char data[N];
    std::size_t size = 0;
    // Characters past the capacity are dropped, so a text that is too long is cut off rather than
    // written beyond the array.
    void put(char c) {
        if (size < sizeof data)
            data[size++] = c;
    }
    void put(const char* s) {
        while (*s != '\0') put(*s++);
    }
    void put(const char* s, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) put(s[i]);
    }
    // Digits are collected least significant first and then zero-padded to width, which is only a
    // minimum. For example, decimal(7, 2) gives "07" and decimal(12345, 2) gives "12345".
    void decimal(std::uint64_t v, int width) {
        char digits[24];
        int n = 0;
        // do-while, so 0 still yields the single digit "0".
        do {
            digits[n++] = static_cast<char>('0' + v % 10);
            v /= 10;
        } while (v != 0);
        for (int i = n; i < width; ++i) put('0');
        while (n > 0) put(digits[--n]);
    }
    // Upper-case hexadecimal, at least 8 digits.
    void hex(std::uint64_t v) {
        // For example, 0x1F gives "0000001F", and a 64-bit address gives up to 16 digits.
        static const char kDigits[] = "0123456789ABCDEF";
        char digits[16];
        int n = 0;
        do {
            digits[n++] = kDigits[v & 0xF];
            v >>= 4;
        } while (v != 0);
        for (int i = n; i < 8; ++i) put('0');
        while (n > 0) put(digits[--n]);
    }
};

struct Civil {
    int year, month, day, hour, minute, second;
};

// Turns local seconds since 1970 into calendar fields. It counts 400-year eras of 146097 days,
// with years that start in March so the leap day falls last. Traced for s = 0: days 0, z 719468,
// era 4, doe 135080, yoe 369, doy 306, mp 10, which gives day 1, month 1 and year 369 + 1600 + 1 =
// 1970.
Civil CivilFromLocalSeconds(std::int64_t s) {
    std::int64_t days = s / 86400;
    std::int64_t rest = s % 86400;
    // Floor division for times before 1970: s = −1 gives days −1 and rest 86399, that is, 23:59:59
    // of the day before.
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    const std::int64_t z = days + 719468;
    // Subtracting 146096 for negative z makes the division round toward minus infinity.
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<std::uint64_t>(z - era * 146097);
    const std::uint64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::uint64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::uint64_t mp = (5 * doy + 2) / 153;
    Civil c{};
    c.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    c.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    c.year = static_cast<int>(static_cast<std::int64_t>(yoe) + era * 400 + (c.month <= 2));
    c.hour = static_cast<int>(rest / 3600);
    c.minute = static_cast<int>(rest / 60 % 60);
    c.second = static_cast<int>(rest % 60);
    return c;
}

// Keeps the last entry whose from is at or before t, scanning at most 64 entries.
std::int32_t OffsetAt(std::int64_t t) {
    // The acquire load pairs with the release in InstallCrashHandler, so the table's entries are
    // visible once its index is.
    const int active = gActiveTable.load(std::memory_order_acquire);
    if (active < 0)
        return 0;
    const OffsetTable& table = gTables[active];
    std::int32_t offset = table.count > 0 ? table.entries[0].offset : 0;
    for (std::size_t i = 0; i < table.count && table.entries[i].from <= t; ++i)
        offset = table.entries[i].offset;
    return offset;
}

// Reads two machine words without faulting on an unmapped address.
bool ReadWords(std::uintptr_t address, std::uintptr_t words[2]) {
    // process_vm_readv on the process's own pid reads through the kernel, so an unmapped address
    // yields an error instead of a second fault inside the handler.
    iovec local{words, 2 * sizeof(std::uintptr_t)};
    iovec remote{reinterpret_cast<void*>(address), 2 * sizeof(std::uintptr_t)};
    const ssize_t n = ::process_vm_readv(::getpid(), &local, 1, &remote, 1, 0);
    if (n == static_cast<ssize_t>(2 * sizeof(std::uintptr_t)))
        return true;
    // A short read fails, and so does any error other than ENOSYS or EPERM (such as EFAULT for an
    // unmapped address). Only those two errors fall back to the pipe.
    if (n >= 0 || (errno != ENOSYS && errno != EPERM))
        return false;
    // Without process_vm_readv: the kernel copies through a pipe and answers EFAULT instead.
    if (gProbePipe[1] < 0)
        return false;
    // write copies from the address inside the kernel, which answers EFAULT for an unmapped one.
    // The pipe is non-blocking, so neither end can hang the handler.
    if (::write(gProbePipe[1], reinterpret_cast<const void*>(address), 2 * sizeof(std::uintptr_t)) !=
        static_cast<ssize_t>(2 * sizeof(std::uintptr_t)))
        return false;
    // Reading back empties the pipe for the next probe.
    return ::read(gProbePipe[0], words, 2 * sizeof(std::uintptr_t)) ==
           static_cast<ssize_t>(2 * sizeof(std::uintptr_t));
}

template <std::size_t N>
void WriteAll(int fd, const Buffer<N>& b) {
    // Partial writes continue from where they stopped. EINTR retries, and any other error gives up
    // silently because nothing can be reported from here.
    std::size_t done = 0;
    while (done < b.size) {
        const ssize_t n = ::write(fd, b.data + done, b.size - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        done += static_cast<std::size_t>(n);
    }
}

void WriteCrashLog(int sig, const siginfo_t* info, const ucontext_t* context) {
    // The acquire load pairs with the release stores of installation, so the bytes of gLogsDir up
    // to this length are complete.
    const std::size_t dirLength = gLogsDirLength.load(std::memory_order_acquire);
    if (dirLength == 0)
        return;

    std::int64_t now = gTestTime.load();
    if (now == 0) {
        timespec ts{};
        ::clock_gettime(CLOCK_REALTIME, &ts);
        now = ts.tv_sec;
    }
    // Local time comes from the table built at installation, because localtime cannot be used in a
    // handler.
    const Civil c = CivilFromLocalSeconds(now + OffsetAt(now));

    // Room for the folder (at most PATH_MAX − 32 bytes, enforced at installation), the file name
    // "YYYY.MM.DD_errors.log" and the terminator.
    Buffer<PATH_MAX + 64> path;
    path.put(gLogsDir, dirLength);
    path.decimal(static_cast<std::uint64_t>(c.year), 4);
    path.put('.');
    path.decimal(static_cast<std::uint64_t>(c.month), 2);
    path.put('.');
    path.decimal(static_cast<std::uint64_t>(c.day), 2);
    path.put("_errors.log");
    path.put('\0');
    // The folder may have been removed since installation.
    path.data[dirLength - 1] = '\0';
    ::mkdir(path.data, 0755);
    // Restores the '/' that was replaced by '\0' so that mkdir saw the folder alone. mkdir's
    // failure on an existing folder is ignored.
    path.data[dirLength - 1] = '/';

    // O_APPEND, so each crash adds to the day's file.
    const int fd = ::open(path.data, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return;

    // si_code matters only for SIGFPE.
    const std::uint32_t code = CrashCodeForSignal(sig, info != nullptr ? info->si_code : 0);
    std::uintptr_t ip = 0;
    std::uintptr_t frame = 0;
#if defined(__x86_64__)
    // ip and frame come from the interrupted context: RIP/RBP on x86-64, pc/x29 on AArch64. Other
    // architectures leave both at 0, so no callers are listed.
    if (context != nullptr) {
        ip = static_cast<std::uintptr_t>(context->uc_mcontext.gregs[REG_RIP]);
        frame = static_cast<std::uintptr_t>(context->uc_mcontext.gregs[REG_RBP]);
    }
#elif defined(__aarch64__)
    if (context != nullptr) {
        ip = static_cast<std::uintptr_t>(context->uc_mcontext.pc);
        frame = static_cast<std::uintptr_t>(context->uc_mcontext.regs[29]);
    }
#else
    (void)context;
#endif
    // A faulting address is written only for SIGSEGV and SIGBUS, the signals mapped to
    // kAccessViolation; otherwise it is 0.
    const std::uintptr_t fault =
        code == kAccessViolation && info != nullptr ? reinterpret_cast<std::uintptr_t>(info->si_addr) : 0;

    // Day first: "DD.MM.YYYY HH:MM:SS UNHANDLED code=$… ip=$… fault=$…", ended by CR LF.
    Buffer<128> head;
    head.decimal(static_cast<std::uint64_t>(c.day), 2);
    head.put('.');
    head.decimal(static_cast<std::uint64_t>(c.month), 2);
    head.put('.');
    head.decimal(static_cast<std::uint64_t>(c.year), 4);
    head.put(' ');
    head.decimal(static_cast<std::uint64_t>(c.hour), 2);
    head.put(':');
    head.decimal(static_cast<std::uint64_t>(c.minute), 2);
    head.put(':');
    head.decimal(static_cast<std::uint64_t>(c.second), 2);
    head.put(" UNHANDLED code=$");
    head.hex(code);
    head.put(" ip=$");
    head.hex(ip);
    head.put(" fault=$");
    head.hex(fault);
    head.put("\r\n");
    WriteAll(fd, head);

    // Without a frame pointer only the header is written.
    if (frame != 0) {
        std::uintptr_t returns[kMaxCallers];
        const std::size_t count = WalkFramePointers(frame, returns, kMaxCallers);
        for (std::size_t i = 0; i < count; ++i) {
            Buffer<64> line;
            line.put("  caller[");
            line.decimal(i, 1);
            line.put("]=$");
            line.hex(returns[i]);
            line.put("\r\n");
            WriteAll(fd, line);
        }
    }
    ::close(fd);
}

void OnCrash(int sig, siginfo_t* info, void* context) {
    // errno is saved because the handler's own system calls overwrite it.
    const int savedErrno = errno;
    WriteCrashLog(sig, info, static_cast<const ucontext_t*>(context));
    // Die of the same signal: a fault re-executes and meets the default action, a raised signal
    // is delivered again as soon as the handler returns.
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    ::sigaction(sig, &dfl, nullptr);
    ::raise(sig);
    // Restored for any path on which the handler returns to the interrupted code.
    errno = savedErrno;
}

// ---- Installation ----------------------------------------------------------------------------

std::int32_t LocalOffset(std::time_t t) {
    // Runs only at installation; tm_gmtoff is the offset east of UTC, including daylight saving.
    std::tm tm{};
    localtime_r(&t, &tm);
    return static_cast<std::int32_t>(tm.tm_gmtoff);
}

void BuildOffsetTable(OffsetTable& table) {
    constexpr std::int64_t kDay = 86400;
    // 3700 daily samples. Two changes a year give about 20 entries, well inside the 64 available.
    constexpr std::int64_t kDays = 3700;  // about ten years ahead
    const std::int64_t start = static_cast<std::int64_t>(std::time(nullptr)) - kDay;
    table.count = 0;
    std::int32_t previous = LocalOffset(static_cast<std::time_t>(start));
    // The first entry covers all times before the start with the offset in force one day back.
    table.entries[table.count++] = {INT64_MIN, previous};
    // Stops early if the table fills; later changes are then not recorded.
    for (std::int64_t d = 1; d <= kDays && table.count < std::size(table.entries); ++d) {
        const std::int64_t t = start + d * kDay;
        const std::int32_t offset = LocalOffset(static_cast<std::time_t>(t));
        if (offset == previous)
            continue;
        // The change lies in (t - kDay, t]: find its first second.
        std::int64_t lo = t - kDay, hi = t;
        // Binary search keeps lo at the old offset and hi at the new one. When they differ by one
        // second, hi is the first second of the new offset.
        while (hi - lo > 1) {
            const std::int64_t mid = lo + (hi - lo) / 2;
            if (LocalOffset(static_cast<std::time_t>(mid)) == previous)
                lo = mid;
            else
                hi = mid;
        }
        table.entries[table.count++] = {hi, offset};
        previous = offset;
    }
}

// The handler needs its own stack to report a stack overflow. A stack that is already set (the
// sanitizers set one) is kept when it is large enough.
bool EnsureAlternateStack() {
    constexpr std::size_t kSize = std::size_t{128} * 1024;
    stack_t current{};
    // An enabled stack of at least 64 KiB is kept; otherwise a fresh 128 KiB mapping is installed.
    if (::sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE) == 0 &&
        current.ss_size >= std::size_t{64} * 1024)
        return true;
    void* memory = ::mmap(nullptr, kSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED)
        return false;
    stack_t stack{};
    stack.ss_sp = memory;
    stack.ss_size = kSize;
    stack.ss_flags = 0;
    // On failure the mapping is released again.
    if (::sigaltstack(&stack, nullptr) != 0) {
        ::munmap(memory, kSize);
        return false;
    }
    return true;
}

}  // namespace

// A signal outside the five caught ones gives 0. For SIGFPE, the code depends on si_code, and
// unknown values fall to the default case.
std::uint32_t CrashCodeForSignal(int signal, int siCode) noexcept {
    switch (signal) {
        case SIGSEGV:
        case SIGBUS:
            return kAccessViolation;
        case SIGILL:
            return 0xC000001Du;
        case SIGFPE:
            switch (siCode) {
                case FPE_INTOVF:
                    return 0xC0000095u;
                case FPE_FLTDIV:
                    return 0xC000008Eu;
                case FPE_FLTOVF:
                    return 0xC0000091u;
                case FPE_FLTUND:
                    return 0xC0000093u;
                case FPE_FLTRES:
                    return 0xC000008Fu;
                case FPE_FLTINV:
                    return 0xC0000090u;
                case FPE_FLTSUB:
                    return 0xC000008Cu;
                default:
                    return 0xC0000094u;  // integer divide, also a SIGFPE sent by a process
            }
        case SIGABRT:
            return 0x40000015u;
        default:
            return 0;
    }
}

// Each frame starts with the caller's frame pointer followed by the return address, and the walk
// follows that chain outward. At most maxFrames addresses are stored, and the count is returned.
std::size_t WalkFramePointers(std::uintptr_t frame, std::uintptr_t* returns, std::size_t maxFrames) noexcept {
    std::size_t count = 0;
    while (count < maxFrames) {
        std::uintptr_t words[2];
        if (!ReadWords(frame, words))
            break;
        const std::uintptr_t savedFrame = words[0];
        const std::uintptr_t returnAddress = words[1];
        // A zero return address marks the outermost frame.
        if (returnAddress == 0)
            break;
        returns[count++] = returnAddress;
        // Callers' frames lie at higher addresses, so a saved frame that is not above the current
        // one ends the walk; a corrupt chain cannot make it loop.
        if (savedFrame <= frame)
            break;
        frame = savedFrame;
    }
    return count;
}

// The alternate signal stack is per thread, so each thread other than the installing one calls
// this to have its own stack overflow reported.
bool PrepareCrashHandlerForThisThread() noexcept {
    return EnsureAlternateStack();
}

// Passing 0 makes the handler use the real clock again.
void SetCrashHandlerTimeForTesting(std::int64_t unixSeconds) noexcept {
    gTestTime.store(unixSeconds);
}

bool InstallCrashHandler(const std::filesystem::path& logsDir) noexcept {
    try {
        // absolute can throw, and the catch below keeps the function noexcept. Errors from
        // create_directories are ignored because the handler creates the folder too.
        std::filesystem::path dir = std::filesystem::absolute(logsDir);
        std::error_code ec;
        std::filesystem::create_directories(dir, ec);
        std::string text = dir.string();
        if (text.empty() || text.back() != '/')
            text += '/';
        // Leaves 32 bytes for the dated file name the handler appends.
        if (text.size() > PATH_MAX - 32)
            return false;

        // Builds the table not in use, then publishes its index with release, so a crash reading
        // the old table meanwhile is undisturbed. On the first install, -1 selects table 0.
        const int next = gActiveTable.load() == 0 ? 1 : 0;
        BuildOffsetTable(gTables[next]);
        gActiveTable.store(next, std::memory_order_release);

        // The length is set to 0 before the copy, so a crash during the copy writes nothing rather
        // than a half-written path.
        gLogsDirLength.store(0, std::memory_order_release);
        std::memcpy(gLogsDir, text.c_str(), text.size() + 1);
        gLogsDirLength.store(text.size(), std::memory_order_release);

        // The pipe is kept across reinstallations and created only the first time.
        if (gProbePipe[0] < 0) {
            if (::pipe2(gProbePipe, O_CLOEXEC | O_NONBLOCK) != 0)
                gProbePipe[0] = gProbePipe[1] = -1;
        }
        // The result is ignored: without the stack, crashes are still caught, except those that
        // overflow the stack.
        EnsureAlternateStack();

        struct sigaction action {};
        action.sa_sigaction = &OnCrash;
        // SA_ONSTACK runs the handler on the alternate stack and SA_RESETHAND restores the default
        // action after the first delivery. The filled mask blocks every other signal while the
        // handler runs.
        action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
        sigfillset(&action.sa_mask);
        bool ok = true;
        // Each signal is tried even after a failure, and the result is false if any of them
        // failed.
        for (int sig : kSignals)
            if (::sigaction(sig, &action, nullptr) != 0)
                ok = false;
        return ok;
    } catch (...) {
        return false;
    }
}

}  // namespace vendaro
