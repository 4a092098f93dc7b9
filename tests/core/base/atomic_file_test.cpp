#include "core/base/atomic_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "core/base/errors.h"
#include "core/base/profile_file.h"
#include "support/test_support.h"

namespace vendaro {
namespace {

using testing::ReadAll;
using testing::TempDir;
using testing::WriteAll;

int CountTemps(const std::filesystem::path& dir) {
    int n = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
        if (e.path().filename().string().find(kAtomicTempMarker) != std::string::npos) {
            ++n;
        }
    }
    return n;
}

int FileCount(const std::filesystem::path& dir) {
    int n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir)) {
        ++n;
    }
    return n;
}

unsigned ModeOf(const std::filesystem::path& p) {
    struct stat st {};
    EXPECT_EQ(::stat(p.c_str(), &st), 0);
    return st.st_mode & 07777;
}

TEST(WriteFileAtomic, CreatesAndReplaces) {
    TempDir dir;
    const auto file = dir / "Ucet1.dat";
    WriteFileAtomic(file, std::string("first\0line", 10));
    EXPECT_EQ(ReadAll(file), std::string("first\0line", 10));
    WriteFileAtomic(file, "");
    EXPECT_EQ(ReadAll(file), "");
    EXPECT_EQ(FileCount(dir.path()), 1);
}

TEST(WriteFileAtomic, NewFileModeAndExistingFileKeepsItsMode) {
    TempDir dir;
    const auto file = dir / "secret.cfg";
    const mode_t old = ::umask(022);
    WriteFileAtomic(file, "a", 0600);
    EXPECT_EQ(ModeOf(file), 0600U);
    ::chmod(file.c_str(), 0640);
    WriteFileAtomic(file, "b");  // the default mode of new files does not apply
    EXPECT_EQ(ModeOf(file), 0640U);
    WriteFileAtomic(dir / "fresh", "c");
    EXPECT_EQ(ModeOf(dir / "fresh"), 0644U);
    ::umask(old);
}

// A data file linked to a place outside the data folder: the write replaces the link by the file
// and leaves the place it pointed to, its bytes and its mode, alone.
TEST(WriteFileAtomic, ReplacesASymbolicLinkAndLeavesItsTargetAlone) {
    TempDir dir;
    TempDir elsewhere;
    WriteAll(elsewhere / "real.cfg", "old");
    ::chmod((elsewhere / "real.cfg").c_str(), 0664);
    std::filesystem::create_symlink(elsewhere / "real.cfg", dir / "link.cfg");
    WriteFileAtomic(dir / "link.cfg", "new", 0600);
    EXPECT_FALSE(std::filesystem::is_symlink(dir / "link.cfg"));
    EXPECT_EQ(ReadAll(dir / "link.cfg"), "new");
    EXPECT_EQ(ModeOf(dir / "link.cfg"), 0600U);
    EXPECT_EQ(ReadAll(elsewhere / "real.cfg"), "old");
    EXPECT_EQ(ModeOf(elsewhere / "real.cfg"), 0664U);
}

// Only the names the writer gives its temporary files are swept: "." + a target name + the marker +
// eight letters or digits. A hidden data file that merely looks alike is data.
TEST(WriteFileAtomic, KnowsItsOwnTemporaryNamesOnly) {
    const std::string m(kAtomicTempMarker);
    struct Row {
        std::string name;
        bool ours;
    };
    const Row rows[] = {
        {".Ucet1.dat" + m + "aZ09bY18", true}, {"..x.dat" + m + "abcdefgh", true},
        {".x" + m + "abcd.dat", false},  // a card with the code ".x.~tmp-abcd"
        {".y" + m + "wxyz.dat", false},        {".x.dat" + m + "abcdefg", false},
        {".x.dat" + m + "abcdefghi", false},   {".x.dat" + m + "abcd-fgh", false},
        {"." + m + "abcdefgh", false},      // no target name
        {"x.dat" + m + "abcdefgh", false},  // not hidden
    };
    for (const Row& row : rows) {
        EXPECT_EQ(IsAtomicTempName(row.name), row.ours) << row.name;
    }
}

// While a folder refuses writes every write below it fails with the reason and changes nothing;
// other folders are written as ever.
TEST(WriteFileAtomic, AFolderThatRefusesWritesKeepsEveryFileBelowIt) {
    TempDir dir;
    TempDir other;
    std::filesystem::create_directory(dir / "SkladoveKarty");
    WriteAll(dir / "SkladoveKarty/1.dat", "old");
    RefuseWritesBelow(dir.path(), "Oprava čeká.");
    for (const auto& file : {dir / "SkladoveKarty/1.dat", dir / "Ucet1.dat"}) {
        try {
            WriteFileAtomic(file, "new");
            ADD_FAILURE() << "written: " << file;
        } catch (const WritesRefused& e) {
            EXPECT_STREQ(e.what(), "Oprava čeká.");
            EXPECT_EQ(e.path(), file.string());
        }
    }
    EXPECT_EQ(WritesRefusedReason(dir / "x/y.dat"), "Oprava čeká.");
    WriteFileAtomic(other / "a.dat", "free");
    EXPECT_EQ(ReadAll(other / "a.dat"), "free");
    AllowWritesBelow(dir.path());
    WriteFileAtomic(dir / "SkladoveKarty/1.dat", "new");
    EXPECT_EQ(ReadAll(dir / "SkladoveKarty/1.dat"), "new");
    EXPECT_FALSE(std::filesystem::exists(dir / "Ucet1.dat"));
}

TEST(WriteFileAtomic, FailureThrowsAndLeavesNoTrace) {
    TempDir dir;
    WriteAll(dir / "plain", "x");
    struct Case {
        std::filesystem::path target;
    };
    std::filesystem::create_directory(dir / "folder");
    WriteAll(dir / "folder/inside", "keep");
    for (const auto& target : {dir / "plain/sub.dat", dir / "missing/sub.dat", dir / "folder"}) {
        try {
            WriteFileAtomic(target, "data");
            ADD_FAILURE() << "no WriteError for " << target;
        } catch (const WriteError& e) {
            EXPECT_EQ(e.path(), target.string());
            EXPECT_EQ(std::string(e.what()), "Unable to write to " + target.string());
        }
    }
    EXPECT_EQ(ReadAll(dir / "plain"), "x");
    EXPECT_EQ(ReadAll(dir / "folder/inside"), "keep");
    EXPECT_EQ(CountTemps(dir.path()), 0);
}

TEST(WriteFileAtomic, RemovesStaleTemporariesButNotOnesInUse) {
    TempDir dir;
    const auto stale = dir / (".Kasomat.cfg" + std::string(kAtomicTempMarker) + "abcdefgh");
    const auto busy = dir / (".Ucet1.dat" + std::string(kAtomicTempMarker) + "ABCDEFGH");
    const auto lookalike = dir / "Kasomat.cfg.~tmp-abcdefgh";  // not hidden: not ours
    const auto hiddenCard = dir / ".x.~tmp-abcd.dat";          // a card, not a temporary file
    WriteAll(stale, "half");
    WriteAll(busy, "being written");
    WriteAll(lookalike, "user file");
    WriteAll(hiddenCard, "[Karta]");
    const int fd = ::open(busy.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);  // a live writer holds its lock

    WriteFileAtomic(dir / "Kasomat.cfg", "new");
    EXPECT_FALSE(std::filesystem::exists(stale));
    EXPECT_TRUE(std::filesystem::exists(busy));
    EXPECT_TRUE(std::filesystem::exists(lookalike));
    EXPECT_TRUE(std::filesystem::exists(hiddenCard));
    ::close(fd);
}

TEST(ReadFileBytes, ReadsWholeFilesAndReportsMissingOnes) {
    TempDir dir;
    std::string bytes = "untouched";
    EXPECT_FALSE(ReadFileBytes(dir / "missing", bytes));
    EXPECT_EQ(bytes, "untouched");
    EXPECT_FALSE(ReadFileBytes(dir.path(), bytes));
    const std::string big(300000, 'q');
    WriteAll(dir / "big", big);
    ASSERT_TRUE(ReadFileBytes(dir / "big", bytes));
    EXPECT_EQ(bytes, big);
    WriteAll(dir / "empty", "");
    ASSERT_TRUE(ReadFileBytes(dir / "empty", bytes));
    EXPECT_EQ(bytes, "");
}

TEST(ReadFileBytes, RefusesPipesAndDevicesInsteadOfWaiting) {
    TempDir dir;
    ASSERT_EQ(::mkfifo((dir / "Kasomat.cfg").c_str(), 0644), 0);
    std::string bytes;
    EXPECT_FALSE(ReadFileBytes(dir / "Kasomat.cfg", bytes));
    EXPECT_FALSE(ReadFileBytes("/dev/zero", bytes));
    // A profile there reads as empty and is not replaced by a save.
    ProfileFile profile(dir / "Kasomat.cfg");
    EXPECT_TRUE(profile.sections().empty());
    profile.writeString("Global", "A", "1");
    EXPECT_THROW(profile.save(), WriteError);
    EXPECT_TRUE(std::filesystem::is_fifo(dir / "Kasomat.cfg"));
}

// A profile file rewritten over and over by a process that is killed at a random moment is found
// whole every time: the old version or the new one, never a mix, an empty or a torn file.
// Temporary files left by a killed writer are removed by the next process that writes in that
// folder, so they do not pile up.
std::string Version(char tag) {
    std::string text = "[Global]\r\n";
    for (int i = 0; i < 200; ++i) {
        text += "Klic" + std::to_string(i) + "=" + std::string(40, tag) + std::to_string(i) + "\r\n";
    }
    return text;
}

[[noreturn]] void RewriteForever(const std::filesystem::path& file, int reportFd) {
    for (char tag = 'B';; tag = tag == 'A' ? 'B' : 'A') {
        ProfileFile profile(file);
        for (int i = 0; i < 200; ++i) {
            profile.writeString("Global", "Klic" + std::to_string(i),
                                std::string(40, tag) + std::to_string(i));
        }
        profile.save();
        const char done = 1;
        if (::write(reportFd, &done, 1) != 1) {
            ::_exit(1);
        }
    }
}

TEST(WriteFileAtomic, KilledWriterNeverLeavesATornFile) {
    TempDir dir;
    const auto file = dir / "Karta.dat";
    const std::string a = Version('A');
    const std::string b = Version('B');
    ASSERT_GT(a.size(), 8000U);
    WriteAll(file, a);

    std::mt19937 rng(12345);
    int seenA = 0;
    int seenB = 0;
    int maxTemps = 0;
    for (int round = 0; round < 150; ++round) {
        int report[2];
        ASSERT_EQ(::pipe(report), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(report[0]);
            RewriteForever(file, report[1]);
        }
        ::close(report[1]);
        // Let the child finish 0 to 2 saves, then kill it a random few hundred microseconds later,
        // which lands anywhere in the next save.
        const int saves = static_cast<int>(rng() % 3);
        for (int i = 0; i < saves; ++i) {
            char done = 0;
            ASSERT_EQ(::read(report[0], &done, 1), 1);
        }
        ::usleep(static_cast<useconds_t>(rng() % 1500));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ::close(report[0]);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer ended on its own";

        const std::string now = ReadAll(file);
        ASSERT_TRUE(now == a || now == b) << "round " << round << ": " << now.size() << " bytes";
        (now == a ? seenA : seenB)++;
        maxTemps = std::max(maxTemps, CountTemps(dir.path()));
    }
    EXPECT_GT(seenA, 0);
    EXPECT_GT(seenB, 0);
    // Each writer sweeps the leftovers of the ones before it when it starts writing.
    EXPECT_LE(maxTemps, 10);
    // This process has not written into the folder yet, so its first write sweeps as well.
    WriteFileAtomic(dir / "other.dat", "x");
    EXPECT_EQ(CountTemps(dir.path()), 0);
    EXPECT_EQ(FileCount(dir.path()), 2);
}

}  // namespace
}  // namespace vendaro
