#include "core/base/atomic_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/base/errors.h"

namespace vendaro {

namespace fs = std::filesystem;

// Temporary files are named "." + target name + kTempMarker + 8 random letters. They are hidden and
// never end in a data file's extension, so no folder listing or reader takes one for data. The
// writer holds an exclusive flock on its temporary file until it has been renamed; a temporary
// file nobody holds a lock on was left by a writer that died, and the first write into that folder
// by a later process removes it.
const std::string_view kAtomicTempMarker = ".~tmp-";

namespace {
constexpr std::size_t kSuffixLength = 8;
}  // namespace

namespace {

class Fd {
  public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() { reset(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    void reset(int fd = -1) {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        fd_ = fd;
    }

  private:
    int fd_;
};

std::string RandomSuffix() {
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    thread_local std::mt19937_64 rng;
    thread_local pid_t seededFor = 0;
    if (seededFor != ::getpid()) {  // a forked child must not repeat its parent's names
        seededFor = ::getpid();
        rng.seed(std::random_device{}() ^ (static_cast<std::uint64_t>(seededFor) << 32u));
    }
    std::string s(kSuffixLength, ' ');
    for (char& c : s) {
        c = kLetters[rng() % (sizeof kLetters - 1)];
    }
    return s;
}

bool IsSuffixLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Removes temporary files of dead writers in dir. A file is removed only while we hold its lock
// and it is still the one under that name.
void SweepStaleTemps(const fs::path& dir) {
    DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
    if (d == nullptr) {
        return;
    }
    while (const dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        if (!IsAtomicTempName(name)) {
            continue;
        }
        const fs::path p = dir / name;
        Fd fd(::open(p.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
        if (fd.get() < 0 || ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
            continue;
        }
        struct stat byFd {};
        struct stat byName {};
        if (::fstat(fd.get(), &byFd) == 0 && ::lstat(p.c_str(), &byName) == 0 && S_ISREG(byFd.st_mode) &&
            byFd.st_ino == byName.st_ino && byFd.st_dev == byName.st_dev) {
            ::unlink(p.c_str());
        }
    }
    ::closedir(d);
}

// Leftovers can only come from a writer that died, which ended its process, so one sweep per
// folder and process finds them all.
void SweepOnce(const fs::path& dir) {
    static std::mutex mutex;
    static std::set<std::string> swept;
    {
        std::lock_guard lock(mutex);
        if (!swept.insert(dir.string()).second) {
            return;
        }
    }
    SweepStaleTemps(dir);
}

bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

bool SyncDirectory(const fs::path& dir) {
    return FlushFolder(dir);
}

enum class Attempt { Done, Failed, Retry };

Attempt TryWrite(const fs::path& target, std::string_view bytes, unsigned mode, bool flush) {
    const fs::path dir = target.parent_path();
    const std::string name = target.filename().string();
    fs::path temp;
    Fd fd;
    for (int tries = 0; tries < 100 && fd.get() < 0; ++tries) {
        temp = dir / ("." + name + std::string(kAtomicTempMarker) + RandomSuffix());
        fd.reset(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode & 07777));
        if (fd.get() < 0 && errno != EEXIST) {
            return Attempt::Failed;
        }
    }
    if (fd.get() < 0) {
        return Attempt::Failed;
    }
    ::flock(fd.get(), LOCK_EX);
    bool ok = true;
    struct stat old {};
    // lstat: a link under the name is replaced, and what it points to lends nothing to the file.
    if (::lstat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
        // The replacement keeps the old file's owner where we may set it (as root) and its mode.
        if (old.st_uid != ::geteuid() || old.st_gid != ::getegid()) {
            [[maybe_unused]] const int ignored = ::fchown(fd.get(), old.st_uid, old.st_gid);
        }
        ok = ::fchmod(fd.get(), old.st_mode & 07777) == 0;
    }
    ok = ok && WriteAll(fd.get(), bytes) && (!flush || FlushFile(fd.get(), temp));
    if (!ok) {
        ::unlink(temp.c_str());
        return Attempt::Failed;
    }
    if (::rename(temp.c_str(), target.c_str()) != 0) {
        // ENOENT: a sweeper in another process took our file between create and lock.
        const bool lost = errno == ENOENT;
        ::unlink(temp.c_str());
        return lost ? Attempt::Retry : Attempt::Failed;
    }
    fd.reset();
    return !flush || SyncDirectory(dir) ? Attempt::Done : Attempt::Failed;
}

fs::path Normal(const fs::path& p) {
    std::error_code ec;
    return fs::absolute(p, ec).lexically_normal();
}

bool IsBelow(const fs::path& file, const fs::path& folder) {
    auto f = file.begin();
    for (auto d = folder.begin(); d != folder.end(); ++d, ++f) {
        if (d->empty() && std::next(d) == folder.end()) {
            return true;  // a trailing separator
        }
        if (f == file.end() || *f != *d) {
            return false;
        }
    }
    return true;
}

std::mutex gRefusedMutex;
std::vector<std::pair<fs::path, std::string>> gRefused;  // folder, reason

DurableWriteObserver gDurableWriteObserver = nullptr;
WriteFailureInjector gWriteFailureInjector = nullptr;
std::atomic<DurableWriteGuard> gDurableWriteGuard{nullptr};
thread_local DeferFlushes* tCurrentDefer = nullptr;

}  // namespace

bool IsAtomicTempName(std::string_view name) {
    const std::size_t at = name.rfind(kAtomicTempMarker);
    // "." + a target name of at least one byte + the marker + the suffix, nothing after it.
    return at != std::string_view::npos && at >= 2 && name[0] == '.' &&
           name.size() == at + kAtomicTempMarker.size() + kSuffixLength &&
           std::all_of(name.end() - kSuffixLength, name.end(), IsSuffixLetter);
}

void RefuseWritesBelow(const fs::path& folder, std::string reason) {
    // The reason is shown and carried as a C string: it may quote bytes of a damaged record.
    for (char& c : reason) {
        const auto u = static_cast<unsigned char>(c);
        if ((u < 0x20 && c != '\r' && c != '\n') || u == 0x7F) {
            c = '?';
        }
    }
    const fs::path normal = Normal(folder);
    std::lock_guard lock(gRefusedMutex);
    for (auto& [f, r] : gRefused) {
        if (f == normal) {
            r = std::move(reason);
            return;
        }
    }
    gRefused.emplace_back(normal, std::move(reason));
}

void AllowWritesBelow(const fs::path& folder) {
    const fs::path normal = Normal(folder);
    std::lock_guard lock(gRefusedMutex);
    std::erase_if(gRefused, [&](const auto& entry) { return entry.first == normal; });
}

std::string WritesRefusedReason(const fs::path& file) {
    std::lock_guard lock(gRefusedMutex);
    if (gRefused.empty()) {
        return {};
    }
    const fs::path normal = Normal(file);
    for (const auto& [folder, reason] : gRefused) {
        if (IsBelow(normal, folder)) {
            return reason;
        }
    }
    return {};
}

std::string WriteFailureText(const WriteError& e, std::string_view what) {
    if (dynamic_cast<const WritesRefused*>(&e) != nullptr) {
        return e.what();
    }
    return std::string(what) + " se nepodařilo uložit: soubor " + e.path() +
           " nelze zapsat (plný disk, nebo datová složka jen pro čtení).\rData zůstala beze změny. "
           "Uvolněte místo na disku nebo povolte zápis do datové složky a zkuste to znovu.";
}

void SetDurableWriteObserver(DurableWriteObserver observer) {
    gDurableWriteObserver = observer;
}

void SetWriteFailureInjector(WriteFailureInjector injector) {
    gWriteFailureInjector = injector;
}

void WriteFileAtomic(const fs::path& file, std::string_view bytes, unsigned mode) {
    if (std::string reason = WritesRefusedReason(file); !reason.empty()) {
        throw WritesRefused(file.string(), std::move(reason));
    }
    if (gWriteFailureInjector != nullptr && gWriteFailureInjector(file)) {
        throw WriteError(file.string());
    }
    // The name itself is replaced: a symbolic link there becomes the file, its target is left alone.
    const fs::path& target = file;
    DeferFlushes* defer = DeferFlushes::Current();
    const bool flush = defer == nullptr || !defer->covers(file);
    if (const DurableWriteGuard guard = gDurableWriteGuard.load(); flush && guard != nullptr) {
        guard(file);
    }
    SweepOnce(target.parent_path());
    for (int attempt = 0; attempt < 3; ++attempt) {
        switch (TryWrite(target, bytes, mode, flush)) {
            case Attempt::Done:
                if (!flush) {
                    defer->wrote(file);
                }
                if (gDurableWriteObserver != nullptr) {
                    gDurableWriteObserver(file);
                }
                return;
            case Attempt::Failed:
                throw WriteError(file.string());
            case Attempt::Retry:
                break;
        }
    }
    throw WriteError(file.string());
}

DeferFlushes::DeferFlushes(const std::vector<fs::path>& files) : previous_(tCurrentDefer) {
    for (const fs::path& f : files) {
        files_.push_back(Normal(f));
    }
    tCurrentDefer = this;
}

DeferFlushes::~DeferFlushes() {
    tCurrentDefer = previous_;
}

bool DeferFlushes::covers(const fs::path& file) const {
    return std::find(files_.begin(), files_.end(), Normal(file)) != files_.end();
}

void DeferFlushes::wrote(const fs::path& file) {
    const fs::path normal = Normal(file);
    if (std::find(written_.begin(), written_.end(), normal) == written_.end()) {
        written_.push_back(normal);
    }
}

DeferFlushes* DeferFlushes::Current() {
    return tCurrentDefer;
}

void SetDurableWriteGuard(DurableWriteGuard guard) {
    gDurableWriteGuard.store(guard);
}

void AppendFileDurably(const fs::path& file, std::string_view bytes) {
    if (std::string reason = WritesRefusedReason(file); !reason.empty()) {
        throw WritesRefused(file.string(), std::move(reason));
    }
    if (gWriteFailureInjector != nullptr && gWriteFailureInjector(file)) {
        throw WriteError(file.string());
    }
    bool created = false;
    Fd fd(::open(file.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NOFOLLOW));
    if (fd.get() < 0 && errno == ENOENT) {
        fd.reset(::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644));
        created = fd.get() >= 0;
    }
    struct stat st {};
    if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        throw WriteError(file.string());
    }
    const bool ok = WriteAll(fd.get(), bytes) && FlushFile(fd.get(), file, true) &&
                    (!created || FlushFolder(file.parent_path()));
    if (!ok) {
        if (created) {
            ::unlink(file.c_str());
        } else if (::ftruncate(fd.get(), st.st_size) == 0) {
            FlushFile(fd.get(), file, true);
        }
        throw WriteError(file.string());
    }
    if (gDurableWriteObserver != nullptr) {
        gDurableWriteObserver(file);
    }
}

namespace {
std::atomic<FileReadObserver> gFileReadObserver{nullptr};
std::atomic<FlushHook> gFlushHook{nullptr};
std::atomic<unsigned long long> gFlushes{0};
}  // namespace

bool FlushFile(int fd, const fs::path& name, bool dataOnly) {
    gFlushes.fetch_add(1, std::memory_order_relaxed);
    const bool flushed = (dataOnly ? ::fdatasync(fd) : ::fsync(fd)) == 0;
    const int error = errno;
    if (const FlushHook hook = gFlushHook.load(std::memory_order_relaxed); hook != nullptr && flushed) {
        hook(name);
    }
    errno = error;
    return flushed;
}

bool FlushFolder(const fs::path& folder) {
    Fd fd(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() < 0) {
        return false;
    }
    // Some file systems cannot sync a folder; the rename is then as durable as they allow.
    return FlushFile(fd.get(), folder) || errno == EINVAL || errno == ENOTSUP;
}

bool FlushFileNamed(const fs::path& file) {
    Fd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    return fd.get() >= 0 && FlushFile(fd.get(), file);
}

unsigned long long FlushCount() {
    return gFlushes.load(std::memory_order_relaxed);
}

void SetFlushHook(FlushHook hook) {
    gFlushHook.store(hook);
}

void SetFileReadObserver(FileReadObserver observer) {
    gFileReadObserver.store(observer);
}

bool ReadFileBytes(const fs::path& file, std::string& bytes) {
    if (const FileReadObserver observer = gFileReadObserver.load(std::memory_order_relaxed)) {
        observer(file);
    }
    // Only regular files: a pipe or a device left under a data file's name must not hang or
    // flood the reader. O_NONBLOCK keeps the open of a pipe from waiting for a writer.
    Fd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (fd.get() < 0) {
        return false;
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        return false;
    }
    std::string out(static_cast<std::size_t>(st.st_size) + 1, '\0');  // +1 sees the end in one read
    std::size_t used = 0;
    for (;;) {
        if (used == out.size()) {
            out.resize(out.size() * 2);
        }
        const ssize_t n = ::read(fd.get(), out.data() + used, out.size() - used);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        if (n == 0) {
            break;
        }
        used += static_cast<std::size_t>(n);
    }
    out.resize(used);
    bytes = std::move(out);
    return true;
}

void RemoveQuietly(const std::filesystem::path& file) {
    std::error_code ec;
    std::filesystem::remove(file, ec);
}

void RemoveDurably(const std::filesystem::path& file) {
    if (const DurableWriteGuard guard = gDurableWriteGuard.load(); guard != nullptr) {
        guard(file);
    }
    std::error_code ec;
    if (std::filesystem::remove(file, ec)) {
        FlushFolder(file.parent_path());
    }
}

}  // namespace vendaro
