// Backup and restore of a data folder: what the archive holds, what a restore writes and changes,
// and the archives a restore refuses.
#include "core/app/backup.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "core/app/instance_lock.h"
#include "core/app/restore_in_place.h"
#include "core/base/atomic_file.h"
#include "support/test_support.h"

namespace vendaro {
namespace {

using testing::ReadAll;
using testing::TempDir;
using testing::WriteAll;
namespace fs = std::filesystem;

// One ustar member as another program could write it (uncompressed: the reader takes plain tar
// too).
std::string Member(const std::string& name, char type, const std::string& bytes) {
    // Builds one ustar member: a 512-byte header, then the bytes padded with zeros to a whole
    // number of 512-byte blocks. Names over 100 bytes are cut to the 100-byte name field, and each
    // numeric field is zero-padded octal ending in a NUL.
    std::string h(512, '\0');
    std::memcpy(h.data(), name.data(), std::min<std::size_t>(name.size(), 100));
    std::snprintf(h.data() + 100, 8, "%07o", 0644);
    std::snprintf(h.data() + 108, 8, "%07o", 0);
    std::snprintf(h.data() + 116, 8, "%07o", 0);
    // The size field takes 11 octal digits and a NUL; for example, 20 bytes are written as
    // "00000000024".
    std::snprintf(h.data() + 124, 12, "%011o", static_cast<unsigned>(bytes.size()));
    std::snprintf(h.data() + 136, 12, "%011o", 0);
    // While the sum is taken, the checksum field counts as eight spaces, as ustar requires, so
    // these bytes must be set before the loop.
    std::memset(h.data() + 148, ' ', 8);
    h[156] = type;
    std::memcpy(h.data() + 257, "ustar", 6);
    std::memcpy(h.data() + 263, "00", 2);
    unsigned sum = 0;
    for (char c : h) sum += static_cast<unsigned char>(c);
    // This writes six octal digits and a NUL, leaving the field's eighth byte the space set above.
    std::snprintf(h.data() + 148, 8, "%06o", sum);
    // The padding for 1 byte of content is 511 zeros; for 512 bytes it is (512 - 0) % 512 = 0, so
    // no empty block is added.
    return h + bytes + std::string((512 - bytes.size() % 512) % 512, '\0');
}

std::string Manifest() {
    // The hand-made bad archives below start with this member, so a restore that refuses them must
    // do so for a reason other than a missing manifest.
    return Member(kBackupManifest, '0', "Slozka=/jinde/obchod\n");
}

struct BackupTest : ::testing::Test {
    TempDir dir;
    fs::path shop() const { return dir / "obchod"; }
    fs::path archive() const { return dir / "zaloha.tar.gz"; }
    fs::path target() const { return dir / "obnova"; }

    // The shop holds two values that carry its own absolute path, a 0600 config, a card name
    // longer than the name field, an empty folder, the lock, and a half-written temporary file.
    void makeShop() {
        fs::create_directories(shop() / "Archiv" / "2026" / "12" / "13");
        fs::create_directories(shop() / "SlideShow");  // empty folders come back too
        WriteAll(shop() / "Kasomat.cfg",
                 "[Global]\r\nePor=7\r\nZakaznickyDisplejSlozka=" + (shop() / "SlideShow").string() +
                     "\r\nUcetHlavickaRadek1=" + shop().string() + "-like text stays\r\n");
        ::chmod((shop() / "Kasomat.cfg").c_str(), 0600);
        WriteAll(shop() / "Archiv" / "2026" / "12" / "13" / "101500.dat", "[Data]\r\nPolozek=0\r\n");
        WriteAll(shop() / "Reports" / "NextReport.dat",
                 (shop() / "Archiv" / "2026" / "12" / "13" / "101500.dat").string() + "\r\n");
        // The name is 120 'k' plus ".dat", which with "SkladoveKarty/" goes well past the 100-byte
        // ustar name field.
        WriteAll(shop() / "SkladoveKarty" / (std::string(120, 'k') + ".dat"), "[Global]\r\nSkladem=5\r\n");
        WriteAll(shop() / InstanceLock::kFileName, "4242\n");
        WriteAll(shop() / ".Ucet1.dat.~tmp-abcdefgh", "half");
    }
};

TEST_F(BackupTest, ARestoredFolderHoldsEveryFileWithItsOwnPaths) {
    makeShop();
    // With this third argument true, the output must not mention that the register was running;
    // the sale test passes false and expects that text.
    const BackupRun backup = BackupCommand(shop(), archive(), true);
    ASSERT_EQ(backup.exitCode, 0) << backup.err;
    EXPECT_EQ(backup.out.find("pokladna běžela"), std::string::npos);
    // There are four files: the config, the day file, the report and the card. The lock and the
    // temporary file are not counted.
    EXPECT_NE(backup.out.find(": 4 souborů"), std::string::npos) << backup.out;

    fs::create_directories(target());
    const BackupRun restore = RestoreCommand(target(), archive());
    ASSERT_EQ(restore.exitCode, 0) << restore.err;
    EXPECT_NE(restore.out.find(": 4 souborů"), std::string::npos) << restore.out;

    const std::string day = "Archiv/2026/12/13/101500.dat";
    EXPECT_EQ(ReadAll(target() / day), "[Data]\r\nPolozek=0\r\n");
    // The stored path names the folder restored into, not the one backed up.
    EXPECT_EQ(ReadAll(target() / "Reports" / "NextReport.dat"), (target() / day).string() + "\r\n");
    // The display folder is moved to the target, but the header line, whose text only begins with
    // the old path, is kept word for word.
    EXPECT_EQ(ReadAll(target() / "Kasomat.cfg"),
              "[Global]\r\nePor=7\r\nZakaznickyDisplejSlozka=" + (target() / "SlideShow").string() +
                  "\r\nUcetHlavickaRadek1=" + shop().string() + "-like text stays\r\n");
    struct stat st {};
    ASSERT_EQ(::stat((target() / "Kasomat.cfg").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u) << "the file holds passwords";
    EXPECT_EQ(ReadAll(target() / "SkladoveKarty" / (std::string(120, 'k') + ".dat")),
              "[Global]\r\nSkladem=5\r\n");
    EXPECT_TRUE(fs::is_directory(target() / "SlideShow"));
    EXPECT_FALSE(fs::exists(target() / InstanceLock::kFileName)) << "the lock is the running register's own";
    EXPECT_FALSE(fs::exists(target() / ".Ucet1.dat.~tmp-abcdefgh")) << "a write under way is no data";
}

// A sale between the reads of two files: a copy read once would hold the first file from before
// the sale and the second from after it.
fs::path saleFolder;
// Shared with the observer below, which is a plain function pointer and so cannot capture state.
int salesLeft = 0;
// Called after each file the backup reads. Every read of A.dat while sales remain rewrites both
// files with the same number, so A and B are equal only between sales.
void SellAfterRead(const fs::path& file) {
    if (file.filename() != "A.dat" || salesLeft == 0)
        return;
    --salesLeft;
    // The decrement comes first, so with 5 sales the files get 96, 97, 98, 99 and finally 100.
    const std::string n = std::to_string(100 - salesLeft);
    WriteFileAtomic(saleFolder / "A.dat", n);
    WriteFileAtomic(saleFolder / "B.dat", n);
}

TEST_F(BackupTest, ASaleWhileTheBackupReadsIsTakenWholeOrTheBackupGivesUp) {
    fs::create_directories(shop());
    WriteAll(shop() / "A.dat", "0");
    WriteAll(shop() / "B.dat", "0");
    saleFolder = shop();
    SetBackupReadObserver(&SellAfterRead);
    // The destructor clears the observer even when an ASSERT leaves the test early, so later tests
    // read without sales.
    struct Reset {
        ~Reset() { SetBackupReadObserver(nullptr); }
    } reset;

    struct Case {
        int sales;
        bool taken;
    };
    // A few sales must still end in a consistent archive. With 1000 the folder never holds still
    // long enough, and the backup must fail and leave no archive.
    for (const Case c : {Case{1, true}, Case{5, true}, Case{1000, false}}) {
        SCOPED_TRACE(c.sales);
        salesLeft = c.sales;
        // This removes the previous case's archive, so the failing case can show that nothing was
        // written.
        fs::remove(archive());
        const BackupRun run = BackupCommand(shop(), archive(), false);
        if (!c.taken) {
            EXPECT_EQ(run.exitCode, BackupRun::kFailed);
            EXPECT_NE(run.err.find("se během zálohy stále měnila"), std::string::npos) << run.err;
            EXPECT_FALSE(fs::exists(archive()));
            continue;
        }
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_NE(run.out.find("(pokladna běžela)"), std::string::npos);
        TempDir into;
        ASSERT_EQ(RestoreCommand(into.path(), archive()).exitCode, 0);
        // By now the sales have run out, so the shop's files hold the final number that the
        // archive must match.
        EXPECT_EQ(ReadAll(into / "A.dat"), ReadAll(shop() / "A.dat"));
        EXPECT_EQ(ReadAll(into / "B.dat"), ReadAll(shop() / "B.dat")) << "half a sale in the backup";
    }
}

TEST_F(BackupTest, ABackupIsNeverWrittenIntoTheFolderItSaves) {
    makeShop();
    // The archive path lies inside the folder being saved, which must be refused without creating
    // the file.
    const BackupRun run = BackupCommand(shop(), shop() / "zaloha.tar.gz", true);
    EXPECT_EQ(run.exitCode, BackupRun::kFailed);
    EXPECT_NE(run.err.find("nesmí ležet"), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(shop() / "zaloha.tar.gz"));
}

TEST_F(BackupTest, RestoreRefusesArchivesThatAreNotWholeBackupsAndWritesNothing) {
    makeShop();
    ASSERT_EQ(BackupCommand(shop(), archive(), true).exitCode, 0);
    const std::string good = ReadAll(archive());
    // Two zero blocks end a tar archive, so each hand-made case is otherwise well formed.
    const std::string end(1024, '\0');
    struct Case {
        const char* what;
        std::string bytes;
        const char* reason;
    };
    const Case cases[] = {
        {"cut short", good.substr(0, good.size() / 2), "není celá záloha"},
        {"not an archive", "Kód;Název\r\n", "není celá záloha"},
        {"no manifest", Member("Kasomat.cfg", '0', "[Global]\r\n") + end, "není celá záloha"},
        {"a member above the folder", Manifest() + Member("../utek.dat", '0', "x") + end,
         "mimo datovou složku"},
        {"an absolute member", Manifest() + Member("/tmp/utek.dat", '0', "x") + end, "mimo datovou složku"},
        {"a link", Manifest() + Member("odkaz", '2', "") + end, "kterou pokladna nezapisuje"},
        {"the lock", Manifest() + Member(InstanceLock::kFileName, '0', "1\n") + end, "mimo datovou složku"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir into;
        // The archive is plain tar, which the reader takes as well as gzip.
        WriteAll(dir / "zla.tar", c.bytes);
        const BackupRun run = RestoreCommand(into.path(), dir / "zla.tar");
        EXPECT_EQ(run.exitCode, BackupRun::kFailed);
        EXPECT_NE(run.err.find(c.reason), std::string::npos) << run.err;
        // Every refusal leaves the target folder empty, including the cases where early members
        // were valid.
        EXPECT_TRUE(fs::is_empty(into.path()));
    }
    // No member escaped above the test folder.
    EXPECT_FALSE(fs::exists(dir.path().parent_path() / "utek.dat"));
}

TEST_F(BackupTest, RestoreWritesOnlyIntoAnEmptyFolder) {
    makeShop();
    ASSERT_EQ(BackupCommand(shop(), archive(), true).exitCode, 0);
    fs::create_directories(target());
    // This lock file stands for the restoring program's own lock, which the emptiness check must
    // ignore.
    WriteAll(target() / InstanceLock::kFileName, "");  // the restoring program's own lock
    WriteAll(target() / "Poznamka.txt", "moje");
    const BackupRun run = RestoreCommand(target(), archive());
    EXPECT_EQ(run.exitCode, BackupRun::kFailed);
    EXPECT_NE(run.err.find("není prázdná"), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(target() / "Kasomat.cfg"));

    fs::remove(target() / "Poznamka.txt");
    EXPECT_EQ(RestoreCommand(target(), archive()).exitCode, 0) << "the lock alone does not count";
}

}  // namespace
}  // namespace vendaro

namespace vendaro {
namespace {

// The menu's restore over the running register's folder: the archive is checked by a restore
// beside the folder, which then swaps places with the folder; the old data are kept aside.
TEST_F(BackupTest, ARestoreOverTheFolderIsCheckedFirstAndKeepsTheOldData) {
    makeShop();
    ASSERT_EQ(BackupCommand(shop(), archive(), true).exitCode, 0);
    // The shop sells on after the backup.
    WriteAll(shop() / "Ucet1.dat", "[Data]\r\nPolozek=1\r\n");

    // The restore goes into a sibling folder named after the shop folder with ".obnova"; the live
    // folder is untouched.
    Outcome<PreparedRestore> prepared = PrepareRestore(shop(), archive());
    ASSERT_TRUE(prepared) << prepared.message();
    EXPECT_EQ(prepared->folder, dir / "obchod.obnova");
    EXPECT_NE(prepared->summary.find("obnovena"), std::string::npos) << prepared->summary;
    EXPECT_TRUE(fs::exists(shop() / "Ucet1.dat")) << "the folder is untouched until the swap";

    LocalTime now;
    now.year = 2026;
    now.month = 12;
    now.day = 14;
    now.hour = 9;
    now.minute = 5;
    now.second = 7;
    // Moving the old folder aside takes a name stamped with the time given; 2026-12-14 09:05:07
    // gives "-20261214-090507".
    const Outcome<fs::path> aside = SwapInRestore(shop(), *prepared, now);
    ASSERT_TRUE(aside) << aside.message();
    EXPECT_EQ(*aside, dir / "obchod.pred-obnovou-20261214-090507");
    EXPECT_EQ(ReadAll(*aside / "Ucet1.dat"), "[Data]\r\nPolozek=1\r\n");
    EXPECT_FALSE(fs::exists(shop() / "Ucet1.dat"));
    // The report path names the shop folder, not ".obnova", so paths are written for the folder
    // the data end up in.
    EXPECT_EQ(ReadAll(shop() / "Reports" / "NextReport.dat"),
              (shop() / "Archiv" / "2026" / "12" / "13" / "101500.dat").string() + "\r\n");
    EXPECT_FALSE(fs::exists(prepared->folder));

    // A second restore in the same second keeps both earlier folders.
    prepared = PrepareRestore(shop(), archive());
    ASSERT_TRUE(prepared);
    const Outcome<fs::path> again = SwapInRestore(shop(), *prepared, now);
    ASSERT_TRUE(again);
    // The name is taken, so "_2" is appended and the first folder set aside survives.
    EXPECT_EQ(*again, dir / "obchod.pred-obnovou-20261214-090507_2");
    EXPECT_TRUE(fs::exists(*aside / "Ucet1.dat"));
}

TEST_F(BackupTest, ADamagedArchiveIsRefusedBeforeAnythingChanges) {
    makeShop();
    // The manifest is 1024 bytes, header and one data block, so cutting it at 700 leaves its data
    // block incomplete.
    WriteAll(archive(), Manifest().substr(0, 700));
    const auto before = ReadAll(shop() / "Kasomat.cfg");
    const Outcome<PreparedRestore> prepared = PrepareRestore(shop(), archive());
    ASSERT_FALSE(prepared);
    EXPECT_NE(prepared.message().find("Nic nebylo změněno"), std::string::npos) << prepared.message();
    EXPECT_FALSE(fs::exists(dir / "obchod.obnova"));
    EXPECT_EQ(ReadAll(shop() / "Kasomat.cfg"), before);

    // A prepared folder left by an interrupted attempt is replaced, and one not wanted removed.
    ASSERT_EQ(BackupCommand(shop(), archive(), true).exitCode, 0);
    // This leaves a file in the prepared folder, as an interrupted attempt would, to check that
    // the next prepare starts it afresh.
    WriteAll(dir / "obchod.obnova" / "stale.dat", "x");
    const Outcome<PreparedRestore> fresh = PrepareRestore(shop(), archive());
    ASSERT_TRUE(fresh) << fresh.message();
    EXPECT_FALSE(fs::exists(fresh->folder / "stale.dat"));
    DiscardRestore(*fresh);
    EXPECT_FALSE(fs::exists(dir / "obchod.obnova"));
}

}  // namespace
}  // namespace vendaro
