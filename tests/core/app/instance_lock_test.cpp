/*
 * Checks the single-instance lock on a data folder from outside, using forked children as rival
 * holders. Holder forks a child that builds an InstanceLock, sends one byte back through a pipe
 * and then sleeps until it is killed, so a live other process keeps the lock while the parent
 * probes it. Snapshot records every entry of the folder, so a test can show that a refused attempt
 * changed nothing. The tests cover refusal, takeover after SIGKILL, non-inheritance by a spawned
 * program, what may lie under the lock's name, a missing folder and the refusal message.
 */
#include "core/app/instance_lock.h"

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

#include "core/app/data_folder.h"
#include "support/test_support.h"

// posix_spawn is given this process's environment through environ.
extern char** environ;

namespace vendaro {
namespace {

using testing::ReadAll;
using testing::TempDir;
using testing::WriteAll;
namespace fs = std::filesystem;

// Every entry below a folder with its bytes (folders and other entries by kind), to show that
// nothing changed.
std::map<std::string, std::string> Snapshot(const fs::path& dir) {
    // Keys are paths relative to dir, and std::map keeps them sorted, so two snapshots compare
    // equal whatever order the iterator visits entries in.
    std::map<std::string, std::string> entries;
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
        const std::string name = fs::relative(e.path(), dir).string();
        // is_symlink is tested before is_regular_file, which follows links, so a link is recorded
        // by its target text; a dangling link is snapshotted without being read.
        if (e.is_symlink())
            entries[name] = "link -> " + fs::read_symlink(e.path()).string();
        else if (e.is_regular_file())
            entries[name] = ReadAll(e.path());
        else
            entries[name] = e.is_directory() ? "(folder)" : "(other)";
    }
    return entries;
}

// A child process that takes the lock of dir, reports whether it got it and then waits to be
// killed.
class Holder {
  public:
    // The answer comes through a pipe: the child writes 'y' if it holds the lock, 'n' if refused,
    // or 'e' if the InstanceLock constructor threw. The parent blocks in read until that byte
    // arrives, so held() is settled when the constructor returns. If pipe fails, no child is made,
    // pid_ stays -1 and answer_ stays '?'.
    explicit Holder(const fs::path& dir) {
        int fds[2];
        if (::pipe(fds) != 0)
            return;
        // If fork fails, pid_ is -1 and control goes to the parent branch; after closing the only
        // write end, read gets end of file and the answer is '?'.
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(fds[0]);
            // 'e' survives only when the constructor throws before answer is assigned.
            char answer = 'e';
            try {
                InstanceLock lock(dir);
                answer = lock.held() ? 'y' : 'n';
                [[maybe_unused]] const ssize_t n = ::write(fds[1], &answer, 1);
                // The child waits here while holding the lock and leaves only through the parent's
                // SIGKILL, so no destructor runs and the lock ends as a crashed register's would.
                for (;;) ::pause();
            } catch (...) {
                [[maybe_unused]] const ssize_t n = ::write(fds[1], &answer, 1);
            }
            ::_exit(0);
        }
        ::close(fds[1]);
        // A short read, e.g. from a child that died before writing, leaves '?', which held()
        // treats as not held.
        if (::read(fds[0], &answer_, 1) != 1)
            answer_ = '?';
        ::close(fds[0]);
    }
    // Killing in the destructor means a failed ASSERT still leaves no child alive and holding the
    // lock.
    ~Holder() { kill(); }
    bool held() const { return answer_ == 'y'; }
    pid_t pid() const { return pid_; }
    // SIGKILL, then waitpid: the child is reaped before kill() returns, so the process and any
    // lock it held are gone. Setting pid_ to -1 makes a second call do nothing.
    void kill() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            int status = 0;
            ::waitpid(pid_, &status, 0);
            pid_ = -1;
        }
    }

  private:
    // -1 means there is no child to kill.
    pid_t pid_ = -1;
    // Stays '?' until a child answers.
    char answer_ = '?';
};

TEST(InstanceLock, ASecondProcessIsRefusedWithoutAChangeAndAKilledHolderLeavesNoLock) {
    TempDir dir;
    // An unrelated data file that the refused attempts must leave as it is.
    WriteAll(dir / "Ucet1.dat", "[Data1]\r\nEAN=1\r\n");
    Holder first(dir.path());
    ASSERT_TRUE(first.held());
    // The holder's pid plus a newline, e.g. "12345\n".
    EXPECT_EQ(ReadAll(dir / InstanceLock::kFileName), std::to_string(first.pid()) + "\n");

    const auto before = Snapshot(dir.path());
    {
        // second is destroyed at the closing brace while refused; the later snapshot shows that
        // its destruction did not remove or rewrite the holder's file.
        InstanceLock second(dir.path());
        EXPECT_FALSE(second.held());
        // holderPid gives the pid of the process that holds the lock, here the first child.
        EXPECT_EQ(second.holderPid(), first.pid());
    }
    Holder third(dir.path());
    EXPECT_FALSE(third.held());
    EXPECT_EQ(Snapshot(dir.path()), before);

    // kill -9: no destructor, no clean-up; the lock file stays, the lock does not.
    first.kill();
    // third never held the lock; it is killed only so that no child is left behind.
    third.kill();
    // The killed holder's file is still there, yet the next lock is granted, so holding depends on
    // a live process and not on the file existing.
    ASSERT_TRUE(fs::exists(dir / InstanceLock::kFileName));
    InstanceLock next(dir.path());
    EXPECT_TRUE(next.held());
    // The new holder rewrites the file with its own pid.
    EXPECT_EQ(ReadAll(dir / InstanceLock::kFileName), std::to_string(::getpid()) + "\n");
    // A fresh child is refused, which shows that next really holds the lock.
    Holder after(dir.path());
    EXPECT_FALSE(after.held());
}

// The lock ends when its InstanceLock is destroyed, and a program started with posix_spawn while
// it was held does not keep it: the sleeper is still running when next tries.
TEST(InstanceLock, EndsWithItsHolderAndIsNotInheritedByAProgramItStarts) {
    TempDir dir;
    pid_t sleeper = -1;
    {
        InstanceLock lock(dir.path());
        ASSERT_TRUE(lock.held());
        // A second lock within the same process is refused too.
        InstanceLock again(dir.path());
        EXPECT_FALSE(again.held());
        // The refused second lock in the same process reports this process as the holder.
        EXPECT_EQ(again.holderPid(), ::getpid());

        // The updater is started like this while the register holds the lock.
        char program[] = "/bin/sleep";
        char seconds[] = "60";
        char* argv[] = {program, seconds, nullptr};
        // Default spawn attributes and file actions; the sleeper lives for 60 seconds, well past
        // the end of this scope.
        ASSERT_EQ(::posix_spawn(&sleeper, program, nullptr, nullptr, argv, environ), 0);
    }
    // Tried from a separate child after lock and again are destroyed, while the spawned program is
    // still alive.
    Holder next(dir.path());
    EXPECT_TRUE(next.held()) << "the started program kept the lock";
    ::kill(sleeper, SIGKILL);
    // Reaps the killed sleeper so that it does not outlive the test.
    int status = 0;
    ::waitpid(sleeper, &status, 0);
}

// Whatever is left under the lock's name: a stale lock file is taken over, anything that is not
// a regular file is refused with a message and left as it is.
TEST(InstanceLock, TakesOverAStaleFileAndRefusesWhatIsNotAFile) {
    // Each case prepares the folder with leave and says whether the constructor must throw.
    struct Case {
        const char* what;
        std::function<void(const fs::path& dir)> leave;
        bool refused;
    };
    const Case cases[] = {
        {"stale lock file of a crashed run",
         [](const fs::path& d) { WriteAll(d / InstanceLock::kFileName, "999999\n"); }, false},
        {"empty lock file", [](const fs::path& d) { WriteAll(d / InstanceLock::kFileName, ""); }, false},
        {"folder", [](const fs::path& d) { fs::create_directory(d / InstanceLock::kFileName); }, true},
        {"named pipe", [](const fs::path& d) { ::mkfifo((d / InstanceLock::kFileName).c_str(), 0644); },
         true},
        {"link to a file elsewhere",
         [](const fs::path& d) {
             WriteAll(d / "Kasomat.cfg", "[Global]\r\n");
             fs::create_symlink(d / "Kasomat.cfg", d / InstanceLock::kFileName);
         },
         true},
        {"dangling link",
         [](const fs::path& d) { fs::create_symlink(d / "nikde", d / InstanceLock::kFileName); }, true},
    };
    for (const Case& c : cases) {
        // A fresh TempDir for each case, so no case sees another's leftovers.
        TempDir dir;
        c.leave(dir.path());
        const auto before = Snapshot(dir.path());
        // Refused cases must throw InOutError whose message contains the Czech prefix followed by
        // the full lock path. The snapshot must show that the folder, pipe, link or linked file
        // was left untouched.
        if (c.refused) {
            try {
                InstanceLock lock(dir.path());
                // Reached only if the constructor returned instead of throwing.
                ADD_FAILURE() << c.what << ": no error";
            } catch (const InOutError& e) {
                EXPECT_NE(std::string(e.what()).find("Zámek datové složky " +
                                                     (dir / InstanceLock::kFileName).string()),
                          std::string::npos)
                    << c.what << ": " << e.what();
            }
            EXPECT_EQ(Snapshot(dir.path()), before) << c.what;
        } else {
            // Taken-over cases: the stale pid 999999, or the empty file, is replaced by this
            // process's pid and a newline.
            InstanceLock lock(dir.path());
            EXPECT_TRUE(lock.held()) << c.what;
            EXPECT_EQ(ReadAll(dir / InstanceLock::kFileName), std::to_string(::getpid()) + "\n") << c.what;
        }
    }
}

TEST(InstanceLock, AMissingDataFolderIsAnInOutError) {
    TempDir dir;
    // The lock does not create the data folder: construction throws, and the path still does not
    // exist afterwards.
    EXPECT_THROW(InstanceLock(dir / "chybi"), InOutError);
    EXPECT_FALSE(fs::exists(dir / "chybi"));
}

TEST(InstanceLock, TheMessageNamesTheFolderAndTheHolder) {
    // Sentences are joined by a bare carriage return; the pid appears in brackets after the
    // folder.
    EXPECT_EQ(AlreadyRunningMessage("/srv/obchod", 4242),
              "Pokladna Vendaro už běží nad datovou složkou /srv/obchod (proces 4242).\rDvě pokladny "
              "nesmějí zapisovat do stejných souborů, proto se tato nespustí. Přepněte se do okna běžící "
              "pokladny.");
    // A pid of 0 leaves out the whole "(proces N)" part.
    EXPECT_EQ(AlreadyRunningMessage("/srv/obchod", 0).find("proces"), std::string::npos);
}

}  // namespace
}  // namespace vendaro
