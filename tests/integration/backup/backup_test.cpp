// vendaro --backup FILE and --restore FILE: the real program, without a window or a display. A
// shop sells in a child process that holds the folder's lock, as a running register does, while
// backups are taken; each backup restored into an empty folder opens as start-up opens a folder
// and passes the kill test's checks (stock, accounts, archive and journal agree).
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "core/app/instance_lock.h"
#include "core/ledger/archive.h"
#include "core/ledger/pending_archive.h"
#include "core/ledger/transaction.h"
#include "crash_shop.h"
#include "support/test_support.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace vendaro;
using vendaro::testing::ReadAll;
using vendaro::testing::TempDir;
using vendaro::testing::WriteAll;

struct Outcome {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// The program with args; no display, so that a window it tried to open would fail the run.
Outcome Program(const std::vector<std::string>& args, const fs::path& outDir) {
    const auto outFile = outDir / "stdout.txt";
    const auto errFile = outDir / "stderr.txt";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<std::string> argv = {VENDARO_PROGRAM};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> cargv;
    for (std::string& a : argv) cargv.push_back(a.data());
    cargv.push_back(nullptr);
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry(*e);
        if (!entry.starts_with("DISPLAY=") && !entry.starts_with("WAYLAND_DISPLAY=") &&
            !entry.starts_with("QT_QPA_PLATFORM="))
            env.push_back(entry);
    }
    std::vector<char*> cenv;
    for (std::string& e : env) cenv.push_back(e.data());
    cenv.push_back(nullptr);
    pid_t pid = 0;
    Outcome run;
    if (posix_spawn(&pid, cargv[0], &actions, nullptr, cargv.data(), cenv.data()) == 0) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    posix_spawn_file_actions_destroy(&actions);
    run.out = ReadAll(outFile);
    run.err = ReadAll(errFile);
    return run;
}

// A register selling on the folder until it is killed: the folder's lock taken first (told
// through the pipe), then sales, payments, storno receipts and removals without end, in bursts
// with a rest between them.
class SellingRegister {
  public:
    explicit SellingRegister(const fs::path& shop) {
        int ready[2];
        if (::pipe(ready) != 0)
            throw std::runtime_error("pipe");
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(ready[0]);
            InstanceLock lock(shop);
            const char held = lock.held() ? '1' : '0';
            [[maybe_unused]] const ssize_t n = ::write(ready[1], &held, 1);
            ::close(ready[1]);
            // Bursts of operations far faster than hands at a till, with the gaps any register has
            // between sales.
            crash_shop::RunChild(shop, 20261213u, 1, std::chrono::milliseconds(60), 8);
        }
        ::close(ready[1]);
        char held = '0';
        const ssize_t n = ::read(ready[0], &held, 1);
        ::close(ready[0]);
        lockHeld_ = n == 1 && held == '1';
    }
    ~SellingRegister() { stop(); }
    bool lockHeld() const { return lockHeld_; }
    void stop() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            int status = 0;
            ::waitpid(pid_, &status, 0);
            pid_ = -1;
        }
    }

  private:
    pid_t pid_ = -1;
    bool lockHeld_ = false;
};

std::vector<std::string> JournalLines(const fs::path& dir) {
    std::vector<std::string> lines;
    const std::string text = ReadAll(JournalPath(dir));
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = text.find("\r\n", start);
        lines.push_back(text.substr(start, end - start));
        start = end == std::string::npos ? text.size() : end + 2;
    }
    return lines;
}

TEST(Backup, TakenWhileARegisterSellsRestoresIntoAnEmptyFolderThatHoldsTogether) {
    TempDir dir;
    const fs::path shop = dir / "obchod";
    crash_shop::MakeShop(shop);
    constexpr int kBackups = 6;
    {
        SellingRegister selling(shop);
        ASSERT_TRUE(selling.lockHeld());
        for (int i = 0; i < kBackups; ++i) {
            // Each backup after a few more receipts.
            const std::size_t before = JournalLines(shop).size();
            for (int wait = 0; wait < 2000 && JournalLines(shop).size() < before + 2; ++wait) ::usleep(5000);
            const Outcome run =
                Program({"--backup", (dir / ("zaloha" + std::to_string(i) + ".tar.gz")).string(),
                         "--data-dir", shop.string()},
                        dir.path());
            ASSERT_EQ(run.exitCode, 0) << run.err;
            EXPECT_NE(run.out.find("(pokladna běžela)"), std::string::npos) << run.out;
            EXPECT_EQ(run.err, "");
        }
    }
    // The journal of a restored folder must name its own files, not those of the folder backed up.
    fs::remove_all(shop);

    int receipts = 0;
    for (int i = 0; i < kBackups; ++i) {
        SCOPED_TRACE("backup " + std::to_string(i));
        const fs::path restored = dir / ("obnova" + std::to_string(i));
        const Outcome run = Program({"--restore", (dir / ("zaloha" + std::to_string(i) + ".tar.gz")).string(),
                                     "--data-dir", restored.string()},
                                    dir.path());
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_NE(run.out.find("obnovena do " + restored.string()), std::string::npos) << run.out;
        for (const std::string& line : JournalLines(restored))
            EXPECT_TRUE(line.starts_with(restored.string() + "/")) << line;

        // Opened as start-up opens a folder, then checked as after a kill.
        RepairDataFolder(restored, nullptr);
        ArchivePendingReceipts(restored);
        crash_shop::Counts counts;
        crash_shop::Checker(restored).check(counts, true);
        EXPECT_EQ(counts.repeatedNumbers + counts.numbersBehind + counts.paidOpen + counts.stockMismatches +
                      counts.emptyArchiveFiles + counts.tornFiles + counts.journalFaults +
                      counts.recordsLeft + counts.paymentFaults,
                  0);
        receipts = counts.receipts;
    }
    EXPECT_GE(receipts, 2 * kBackups) << "the backups were taken while receipts were being issued";
}

TEST(Backup, WithoutARegisterTheBackupHoldsTheLockAndTheRestoreRefusesWhatItMustNot) {
    TempDir dir;
    const fs::path shop = dir / "obchod";
    crash_shop::MakeShop(shop);
    const fs::path archive = dir / "zaloha.tar.gz";
    const Outcome backup = Program({"--backup", archive.string(), "--data-dir", shop.string()}, dir.path());
    ASSERT_EQ(backup.exitCode, 0) << backup.err;
    EXPECT_EQ(backup.out.find("pokladna běžela"), std::string::npos) << backup.out;

    struct Case {
        const char* what;
        void (*prepare)(const fs::path& target, const fs::path& dir);
        int exitCode;
        const char* message;
    };
    const Case cases[] = {
        {"a folder that is not empty",
         [](const fs::path& target, const fs::path&) { WriteAll(target / "Kasomat.cfg", "[Global]\r\n"); }, 1,
         "není prázdná"},
        {"a file that is no archive",
         [](const fs::path&, const fs::path& d) { WriteAll(d / "zaloha.tar.gz", "nic\n"); }, 1,
         "není celá záloha"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir own;
        const fs::path target = own / "cil";
        fs::create_directories(target);
        fs::copy_file(archive, own / "zaloha.tar.gz");
        c.prepare(target, own.path());
        const auto before = ReadAll(target / "Kasomat.cfg");
        const Outcome run = Program(
            {"--restore", (own / "zaloha.tar.gz").string(), "--data-dir", target.string()}, own.path());
        EXPECT_EQ(run.exitCode, c.exitCode);
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("Nic nebylo změněno."), std::string::npos) << run.err;
        EXPECT_EQ(ReadAll(target / "Kasomat.cfg"), before);
        EXPECT_FALSE(fs::exists(target / "SkladoveKarty"));
    }

    // Into a folder a register works on: refused as every command is.
    TempDir busy;
    const InstanceLock lock(busy.path());
    ASSERT_TRUE(lock.held());
    const Outcome run =
        Program({"--restore", archive.string(), "--data-dir", busy.path().string()}, dir.path());
    EXPECT_EQ(run.exitCode, 3);
    EXPECT_FALSE(fs::exists(busy / "SkladoveKarty"));
}

}  // namespace
