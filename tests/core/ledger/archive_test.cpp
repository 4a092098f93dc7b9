// Closing an account into the archive and the sales journal.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "core/base/clock.h"
#include "core/base/profile_file.h"
#include "core/config/settings.h"
#include "core/ledger/archive.h"
#include "core/register/account_receipt.h"
#include "core/register/sales_session.h"
#include "core/reports/report_generation.h"
#include "support/test_support.h"

namespace vendaro {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono;
using testing::ReadAll;
using testing::ScriptedOperator;
using testing::TempDir;
using testing::WriteAll;

// 05.03.2024 9:07:03 in Prague.
const Clock::TimePoint kClosed = sys_days{year{2024} / 3 / 5} + hours{8} + minutes{7} + seconds{3};

// Two items: Polozek holds the item count and each DataN section holds one item; the archived copy
// must equal these bytes, which come to under 200.
const std::string kAccount =
    "[Data]\r\nPolozek=2\r\n[Data1]\r\nKusu=2\r\nEAN=8594001021\r\nJmeno=Rohlík\r\nCena=3,5\r\nDPH=1\r\n"
    "DateTime=1709626023\r\n[Data2]\r\nKusu=1\r\nEAN=DIRECT\r\nJmeno=Mléko\r\nCena=21,9\r\nDPH=1\r\n"
    "DateTime=1709626024\r\n";
// The trailing empty string shows that every line, including an empty last one, is written with a
// CR LF after it, as the expected receipt text ending in two CR LFs confirms.
const std::vector<std::string> kReceipt = {"Firma, s.r.o.", "----", "CELKEM K ÚHRADĚ: 28,9Kč", ""};

// A remainder without a final CR LF is never returned as a line; the check on start fails the test
// in that case instead of dropping it silently.
std::vector<std::string> JournalLines(const fs::path& dataDir) {
    std::vector<std::string> lines;
    const std::string text = ReadAll(JournalPath(dataDir));
    std::size_t start = 0;
    for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
        lines.push_back(text.substr(start, end - start));
    }
    EXPECT_EQ(start, text.size()) << "journal lines end in CR LF";
    return lines;
}

std::size_t FilesBelow(const fs::path& folder) {
    std::size_t n = 0;
    std::error_code ec;
    // Errors go into ec, so a folder that is missing or unreadable counts as zero instead of
    // throwing; a failed increment also ends the loop.
    for (fs::recursive_directory_iterator it(folder, ec), end; it != end; it.increment(ec)) {
        n += it->is_regular_file() ? 1 : 0;
    }
    return n;
}

// Writes beyond the limit fail with EFBIG, even for root.
class FileSizeLimit {
  public:
    // SIGXFSZ is ignored first; otherwise going past the limit would kill the test process instead
    // of making the write fail. Only the soft limit is lowered, so the destructor can raise it
    // again.
    explicit FileSizeLimit(rlim_t bytes) {
        signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &old_);
        rlimit limited = old_;
        limited.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limited);
    }
    // Puts back the saved limits; copying is deleted so that only one object restores them.
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &old_); }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  private:
    rlimit old_{};
};

// Each test gets a fresh temporary data folder, an operator that collects its messages in log, and
// a clock fixed at kClosed, so every archive name comes from the same second.
class Archive : public ::testing::Test {
  protected:
    TempDir dir;
    ScriptedOperator op;
    FixedClock clock{kClosed};
    // The day folder under Archiv for kClosed, split into year, month and day.
    fs::path day() const { return dir / "Archiv/2024/03/05"; }
};

TEST_F(Archive, MovesTheAccountBesideItsReceiptAndJournalsTheFullPath) {
    WriteAll(dir / "Ucet1.dat", kAccount);
    WriteAll(JournalPath(dir.path()), "/earlier/Archiv/2024/03/04/180000.dat\r\n");
    Settings settings;
    till::SalesSession session(dir.path(), settings, op, clock);
    session.selectAccount(1);
    ASSERT_EQ(session.account().items.size(), 2u);

    // Archives the selected account, writes the receipt beside it, appends the archived path to
    // the journal and puts an empty account in its place.
    const auto archived = CloseSelectedAccount(session, kReceipt, clock, op);

    // On failure, the operator's last message explains why.
    ASSERT_TRUE(archived) << (op.log.empty() ? "" : op.log.back());
    // The name is the local time of the close, 090703 for 9:07:03, with .dat for the account and
    // .txt for the receipt.
    EXPECT_EQ(archived->account, dir / "Archiv/2024/03/05/090703.dat");
    EXPECT_EQ(archived->receipt, dir / "Archiv/2024/03/05/090703.txt");
    EXPECT_EQ(ReadAll(archived->account), kAccount);
    EXPECT_EQ(ReadAll(archived->receipt), "Firma, s.r.o.\r\n----\r\nCELKEM K ÚHRADĚ: 28,9Kč\r\n\r\n");
    // The new path goes after the journal's existing line, written in full.
    EXPECT_EQ(JournalLines(dir.path()), (std::vector<std::string>{"/earlier/Archiv/2024/03/04/180000.dat",
                                                                  archived->account.string()}));
    // An empty account takes the place of the archived one, and the screen shows it.
    const ProfileFile account(dir / "Ucet1.dat");
    EXPECT_EQ(account.readInteger("Data", "Polozek", -1), 0);
    EXPECT_FALSE(account.hasSection("Data1"));
    EXPECT_TRUE(session.account().items.empty());
    EXPECT_EQ(session.account().CelkovaCena, "0Kč");
    EXPECT_TRUE(op.log.empty());
}

// A path is bytes: a shop folder whose name is not UTF-8 is journalled exactly as the archive
// files are named, however many receipts follow, and the reports find every one of them.
TEST_F(Archive, AFolderNameThatIsNotUtf8IsJournalledByteForByte) {
    // \xED is a single byte that is not valid UTF-8 on its own; the journal must hold that same
    // byte rather than a re-encoded form.
    const fs::path shop = dir / "obchod_L\xEDpa";
    fs::create_directories(shop);
    std::vector<std::string> archivedPaths;
    for (int i = 0; i < 3; ++i) {
        WriteAll(shop / "Ucet1.dat", kAccount);
        const auto archived = ArchiveAccount(shop, shop / "Ucet1.dat", kReceipt, clock, op);
        ASSERT_TRUE(archived) << (op.log.empty() ? "" : op.log.back());
        archivedPaths.push_back(archived->account.string());
    }
    EXPECT_EQ(JournalLines(shop), archivedPaths);
    EXPECT_NE(archivedPaths[0].find("obchod_L\xEDpa/Archiv/2024/03/05/090703.dat"), std::string::npos);
    Settings settings;
    // GenerateReports reads the journal back. 3 receipts, 0 missing and 6 lines (two items times
    // three accounts) show that every journalled path opened its archived file.
    const GenerationResult result = GenerateReports(shop, settings);
    ASSERT_TRUE(result.reports) << result.problem;
    EXPECT_EQ(result.reports->receipts, 3u);
    EXPECT_EQ(result.reports->missing, 0u);
    EXPECT_EQ(result.reports->lines, 6u);
}

// Neither Archiv nor a journal exists beforehand; the archive makes the day folders and a journal
// holding only the new path.
TEST_F(Archive, CreatesEveryMissingFolderAndAnEmptyJournal) {
    WriteAll(dir / "Ucet2.dat", kAccount);
    const auto archived = ArchiveAccount(dir.path(), dir / "Ucet2.dat", kReceipt, clock, op);
    ASSERT_TRUE(archived);
    EXPECT_TRUE(fs::is_regular_file(archived->account));
    EXPECT_EQ(JournalLines(dir.path()), std::vector<std::string>{archived->account.string()});
}

// With the clock fixed, each later close in the same second gets the next suffix, _2 and then _3,
// instead of overwriting; each receipt keeps the same base name as its account.
TEST_F(Archive, AccountsClosedWithinOneSecondAllLand) {
    const std::string accounts[] = {kAccount, "[Data]\r\nPolozek=0\r\n",
                                    "[Data]\r\nPolozek=1\r\n[Data1]\r\nKusu=5\r\n"};
    std::vector<std::string> journal;
    for (int n = 0; n < 3; ++n) {
        const fs::path file = dir / ("Ucet" + std::to_string(n + 1) + ".dat");
        WriteAll(file, accounts[n]);
        const auto archived =
            ArchiveAccount(dir.path(), file, {"účtenka " + std::to_string(n + 1)}, clock, op);
        ASSERT_TRUE(archived);
        journal.push_back(archived->account.string());
    }
    const std::string names[] = {"090703", "090703_2", "090703_3"};
    for (int n = 0; n < 3; ++n) {
        SCOPED_TRACE(names[n]);
        EXPECT_EQ(journal[static_cast<std::size_t>(n)], (day() / (names[n] + ".dat")).string());
        EXPECT_EQ(ReadAll(day() / (names[n] + ".dat")), accounts[n]);
        EXPECT_EQ(ReadAll(day() / (names[n] + ".txt")), "účtenka " + std::to_string(n + 1) + "\r\n");
    }
    EXPECT_EQ(JournalLines(dir.path()), journal);
}

// A name counts as taken when either its .txt or its .dat path exists, whatever its type. Both
// cases must fall through to 090703_2 and leave what was already there unchanged.
TEST_F(Archive, ANameAlreadyTakenIsNeverOverwritten) {
    struct Case {
        const char* name;
        void (*squat)(const fs::path& day);
    };
    const Case cases[] = {
        {"receipt text without account",
         [](const fs::path& d) { WriteAll(d / "090703.txt", "cizí účtenka\r\n"); }},
        {"folder with the account's name",
         [](const fs::path& d) { fs::create_directories(d / "090703.dat"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty day folder, so the previous case's archive cannot hold a
        // name.
        fs::remove_all(dir / "Archiv");
        fs::create_directories(day());
        c.squat(day());
        WriteAll(dir / "Ucet1.dat", kAccount);

        const auto archived = ArchiveAccount(dir.path(), dir / "Ucet1.dat", kReceipt, clock, op);

        ASSERT_TRUE(archived);
        EXPECT_EQ(archived->account, day() / "090703_2.dat");
        EXPECT_EQ(ReadAll(archived->account), kAccount);
        // The first case leaves a receipt file and the second a folder, so the branch matches the
        // case.
        if (fs::is_regular_file(day() / "090703.txt")) {
            EXPECT_EQ(ReadAll(day() / "090703.txt"), "cizí účtenka\r\n");
        } else {
            EXPECT_TRUE(fs::is_directory(day() / "090703.dat"));
        }
    }
}

TEST_F(Archive, AMissingAccountFileIsArchivedAsAnEmptyAccount) {
    // With no account file, an empty account (Polozek=0) is archived and journalled, and the same
    // empty account is written at the account's own path.
    const auto archived = ArchiveAccount(dir.path(), dir / "Ucet3.dat", kReceipt, clock, op);
    ASSERT_TRUE(archived);
    const ProfileFile copy(archived->account);
    EXPECT_EQ(copy.readInteger("Data", "Polozek", -1), 0);
    EXPECT_EQ(JournalLines(dir.path()), std::vector<std::string>{archived->account.string()});
    EXPECT_EQ(ProfileFile(dir / "Ucet3.dat").readInteger("Data", "Polozek", -1), 0);
}

// Whatever fails, the account keeps its lines, the journal is as it was and no archive file is
// left behind; the operator is told why.
TEST_F(Archive, AFailedStepKeepsTheAccountAndLeavesNoTrace) {
    // 60 lines of 45 bytes make 2700 bytes. Rewriting the journal therefore goes past the
    // 2000-byte limit of the third case, while the account copy of under 200 bytes stays within
    // it.
    const std::string earlierJournal = [] {
        std::string text;
        for (int i = 0; i < 60; ++i) {
            text += "/pokladna/data/Archiv/2024/03/04/" + std::to_string(100000 + i) + ".dat\r\n";
        }
        return text;
    }();
    struct Case {
        const char* name;
        void (*prepare)(const fs::path& dataDir);
        rlim_t sizeLimit;     // 0: none
        std::string message;  // start of the message
    };
    // Each case breaks one step: a file where the Archiv folder goes, a 100-byte limit below the
    // account copy's size, a 2000-byte limit below the rewritten journal's size, and a folder
    // where the journal goes.
    const Case cases[] = {
        {"archive folder blocked by a file", [](const fs::path& d) { WriteAll(d / "Archiv", "soubor"); }, 0,
         "Nelze vytvořit složku archivu "},
        {"account copy cannot be written", [](const fs::path&) {}, 100, "Účet nelze uložit do archivu.\r"},
        {"journal cannot be rewritten", [](const fs::path&) {}, 2000,
         "Účet nelze zapsat do přehledu tržeb.\r"},
        {"journal is not a file",
         [](const fs::path& d) {
             // The journal file is replaced by a folder with the same name.
             fs::remove(JournalPath(d));
             fs::create_directories(JournalPath(d));
         },
         0, "Přehled tržeb "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Leftovers from the previous case are cleared, so each case meets only its own obstacle.
        fs::remove_all(dir / "Archiv");
        fs::remove_all(dir / "Reports");
        WriteAll(dir / "Ucet1.dat", kAccount);
        WriteAll(JournalPath(dir.path()), earlierJournal);
        c.prepare(dir.path());
        op.log.clear();

        std::optional<ArchivedAccount> archived;
        {
            // Cases without a limit use RLIM_INFINITY. The block ends the limit before the checks
            // read any files.
            FileSizeLimit limit(c.sizeLimit != 0 ? c.sizeLimit : RLIM_INFINITY);
            archived = ArchiveAccount(dir.path(), dir / "Ucet1.dat", kReceipt, clock, op);
        }

        EXPECT_FALSE(archived);
        ASSERT_EQ(op.log.size(), 1u);
        // ScriptedOperator prefixes errors with "error: ". The parts of the message are separated
        // by CR, and one of them says that the account stays open.
        EXPECT_EQ(op.log[0].rfind("error: " + c.message, 0), 0u) << op.log[0];
        EXPECT_NE(op.log[0].find("\rÚčet zůstává otevřený."), std::string::npos) << op.log[0];
        EXPECT_EQ(ReadAll(dir / "Ucet1.dat"), kAccount);
        // In the last case the journal is a folder, so its bytes are only compared when it is
        // still a regular file.
        if (fs::is_regular_file(JournalPath(dir.path()))) {
            EXPECT_EQ(ReadAll(JournalPath(dir.path())), earlierJournal);
        }
        // In the first case Archiv is a file, so the count only runs when Archiv is a folder; zero
        // files means no partial copy was left.
        if (fs::is_directory(dir / "Archiv")) {
            EXPECT_EQ(FilesBelow(dir / "Archiv"), 0u);
        }
    }
}

}  // namespace
}  // namespace vendaro
