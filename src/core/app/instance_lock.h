#pragma once
// One register per data folder. Two registers on one folder would write the same accounts, cards
// and receipt numbers, so the program takes this lock as soon as it knows its data folder and
// keeps it for its whole life.
//
// The lock is an advisory flock() on the file .vendaro.lock in the data folder, not the mere
// existence of a file: the kernel drops it when the holder ends in any way (exit, crash,
// kill -9), so it never stays stuck. The descriptor is close-on-exec, so a program the register
// starts (the updater) does not inherit it. The holder writes its process id into the file for the
// message of a second start; the file itself may stay behind and means nothing on its own.
#include <filesystem>
#include <string>

namespace vendaro {

class InstanceLock {
  public:
    static constexpr const char* kFileName = ".vendaro.lock";

    // Tries to take the lock of dataDir (which must exist). held() tells whether it was taken;
    // when another process holds it nothing is written. InOutError when the lock file cannot be
    // opened or is not a regular file.
    explicit InstanceLock(const std::filesystem::path& dataDir);
    // Releases the lock.
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    bool held() const { return held_; }
    // The process id the holder wrote, when the lock is held elsewhere; 0 when unknown.
    long holderPid() const { return holderPid_; }
    const std::filesystem::path& file() const { return file_; }

  private:
    std::filesystem::path file_;
    int fd_ = -1;
    bool held_ = false;
    long holderPid_ = 0;
};

// The Czech message of a second start on dataDir; holderPid 0 leaves the process id out.
std::string AlreadyRunningMessage(const std::filesystem::path& dataDir, long holderPid);

}  // namespace vendaro
