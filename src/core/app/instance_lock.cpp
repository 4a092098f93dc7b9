/*
 * Guards a data folder with an exclusive, non-blocking flock on its lock file. If the lock is
 * taken, the descriptor is kept and this process's id is written into the file. If another process
 * holds it, that holder's id is read, the descriptor is closed and held() stays false. Any other
 * failure throws. The destructor closes the kept descriptor.
 */
#include "core/app/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "core/app/data_folder.h"

namespace vendaro {

namespace {

int OpenLockFile(const std::filesystem::path& file) {
    // No symlink followed, no blocking on a FIFO someone left under the name.
    constexpr int kFlags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
    int fd = ::open(file.c_str(), O_RDWR | O_CREAT | kFlags, 0644);
    if (fd < 0 && (errno == EACCES || errno == EROFS))
        fd = ::open(file.c_str(), O_RDONLY | kFlags);  // flock works on a read-only descriptor too
    return fd;
}

long ReadPid(int fd) {
    char text[32] = {};
    const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
    long pid = 0;
    // Only leading digits count, so "4711\n" gives 4711, while an empty file, a read error or a
    // non-digit start gives 0. The 100000000 bound stops the loop before the value can overflow a
    // long.
    for (ssize_t i = 0; i < n && text[i] >= '0' && text[i] <= '9' && pid < 100000000; ++i)
        pid = pid * 10 + (text[i] - '0');
    return pid;
}

void WritePid(int fd) {
    // Only for the message of a second start: not synced, and a failure changes nothing.
    const std::string text = std::to_string(static_cast<long>(::getpid())) + "\n";
    // Truncating first leaves no digits of an earlier, longer id behind the new one.
    if (::ftruncate(fd, 0) == 0) {
        [[maybe_unused]] const ssize_t n = ::pwrite(fd, text.data(), text.size(), 0);
    }
}

}  // namespace

InstanceLock::InstanceLock(const std::filesystem::path& dataDir) : file_(dataDir / kFileName) {
    fd_ = OpenLockFile(file_);
    if (fd_ < 0)
        throw InOutError("Zámek datové složky " + file_.string() + " nelze otevřít.");
    struct stat st {};
    // The check runs on the opened descriptor, so a directory or device that was opened read-only
    // is still refused.
    if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd_);
        fd_ = -1;
        throw InOutError("Zámek datové složky " + file_.string() + " není obyčejný soubor.");
    }
    int r = 0;
    do {
        r = ::flock(fd_, LOCK_EX | LOCK_NB);
    } while (r != 0 && errno == EINTR);
    if (r == 0) {
        held_ = true;
        WritePid(fd_);
        return;
    }
    // Saved before ReadPid and close can overwrite errno.
    const int error = errno;
    holderPid_ = ReadPid(fd_);
    ::close(fd_);
    fd_ = -1;
    if (error != EWOULDBLOCK)
        throw InOutError("Zámek datové složky " + file_.string() + " nelze získat.");
}

InstanceLock::~InstanceLock() {
    if (fd_ >= 0)
        ::close(fd_);  // closing the only descriptor releases the lock
}

std::string AlreadyRunningMessage(const std::filesystem::path& dataDir, long holderPid) {
    std::string text = "Pokladna Vendaro už běží nad datovou složkou " + dataDir.string();
    if (holderPid > 0)
        text += " (proces " + std::to_string(holderPid) + ")";
    return text +
           ".\rDvě pokladny nesmějí zapisovat do stejných souborů, proto se tato nespustí. "
           "Přepněte se do okna běžící pokladny.";
}

}  // namespace vendaro
