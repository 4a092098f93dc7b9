// Operations across several files, stopped after each durable write as a kill would stop them,
// and the start-up repair that follows: the folder is consistent again and the trace says what
// was repaired.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "core/base/atomic_file.h"
#include "core/base/profile_file.h"
#include "core/base/text_file.h"
#include "core/base/trace_log.h"
#include "core/ledger/cancelled_accounts.h"
#include "core/ledger/pending_receipts.h"
#include "core/ledger/transaction.h"
#include "core/receipt/receipt_text.h"
#include "core/register/finishing_fixture.h"

namespace vendaro {
namespace {

namespace fs = std::filesystem;
using testing::FinishingTest;
using testing::ReadAll;

int gWritesLeft = 0;

// The process ends right after the n-th durable write, as SIGKILL would leave it.
void StopAfterWrites(const fs::path&) {
    if (--gWritesLeft == 0) {
        ::_exit(42);
    }
}

enum class Op { Zaplaceno, Storno, Zrusit, Removal, Sale };

struct StepRow {
    const char* name;
    Op op;
};

class KilledInEachStep : public FinishingTest, public ::testing::WithParamInterface<StepRow> {
  protected:
    // Runs the operation in a child stopped after `writes` durable writes. True when it was
    // stopped there, false when it finished first.
    bool runStopped(int writes) {
        const pid_t child = ::fork();
        if (child == 0) {
            gWritesLeft = writes;
            SetDurableWriteObserver(&StopAfterWrites);
            switch (GetParam().op) {
                case Op::Zaplaceno:
                    finishing.payAccount();
                    break;
                case Op::Storno:
                    finishing.stornoAccount();
                    break;
                case Op::Zrusit:
                    finishing.emptyAccount();
                    break;
                case Op::Removal:
                    session.removeLine(0);
                    break;
                case Op::Sale:
                    session.sellCode("111", "3");
                    break;
            }
            ::_exit(0);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        return WIFEXITED(status) && WEXITSTATUS(status) == 42;
    }

    std::vector<fs::path> archived(const char* extension) const {
        std::vector<fs::path> files;
        if (fs::exists(dir / "Archiv")) {
            for (const auto& e : fs::recursive_directory_iterator(dir / "Archiv")) {
                if (e.is_regular_file() && e.path().extension() == extension)
                    files.push_back(e.path());
            }
        }
        return files;
    }
};

TEST_P(KilledInEachStep, StartUpRepairsTheFolderAndSaysSo) {
    const Op operation = GetParam().op;
    sell("2");  // stock 8, one line of 2
    const fs::path origin = dir / "origin";
    fs::create_directories(origin);
    for (const char* f : {"Ucet1.dat", "Kasomat.cfg", "SkladoveKarty/111.dat"}) {
        fs::create_directories((origin / f).parent_path());
        fs::copy_file(dir / f, origin / f);
    }
    int killed = 0;
    for (int writes = 1; writes < 40; ++writes) {
        SCOPED_TRACE("stopped after write " + std::to_string(writes));
        for (const char* f : {"Ucet1.dat", "Kasomat.cfg", "SkladoveKarty/111.dat"}) {
            fs::copy_file(origin / f, dir / f, fs::copy_options::overwrite_existing);
        }
        for (const char* f :
             {"Archiv", "Reports", "Logs", "LastReceipt.txt", "Nearchivovano", "ZruseneUcty.dat"}) {
            fs::remove_all(dir / f);
        }
        if (!runStopped(writes)) {
            break;
        }
        ++killed;
        const bool interrupted = fs::exists(TransactionPath(dir.path()));

        TraceLog trace(dir / "Logs", clock);
        const std::string repaired = RepairDataFolder(dir.path(), &trace);
        ArchivePendingReceipts(dir.path());
        EXPECT_FALSE(fs::exists(TransactionPath(dir.path())));
        if (interrupted) {
            EXPECT_EQ(repaired.rfind("Oprava dat: ", 0), 0u) << repaired;
            EXPECT_NE(ReadAll(trace.file()).find(repaired), std::string::npos);
        } else {
            EXPECT_TRUE(repaired.empty());
        }

        // Either nothing happened or all of it did: never a part.
        const auto lines = ProfileFile(account(1)).readInteger("Data", "Polozek", -1);
        const std::string level = stock("111");
        const std::vector<fs::path> texts = archived(".txt");
        const std::vector<fs::path> copies = archived(".dat");
        EXPECT_EQ(texts.size(), copies.size());
        const int number = storedReceiptNumber();
        switch (operation) {
            case Op::Zaplaceno:
            case Op::Storno: {
                const bool done = lines == 0;
                EXPECT_EQ(level, done ? (operation == Op::Storno ? "12" : "8") : "8");
                EXPECT_EQ(copies.size(), done ? 1u : 0u);
                EXPECT_EQ(journalLines().size(), done ? 1u : 0u);
                if (done) {
                    // The archived receipt carries the number taken; the next one is beyond it.
                    EXPECT_NE(ReadAll(texts[0]).find("Číslo účtenky: 57"), std::string::npos);
                    EXPECT_EQ(number, 58);
                    EXPECT_FALSE(ReadAll(copies[0]).empty());
                } else {
                    EXPECT_EQ(lines, 1);
                    EXPECT_GE(number, 57);  // a gap at most
                    if (interrupted && number == 58) {
                        EXPECT_NE(repaired.find("mezera"), std::string::npos) << repaired;
                    }
                }
                break;
            }
            case Op::Zrusit:
                // The cancel's own record goes with it: there exactly when the account was emptied.
                EXPECT_EQ(ReadTextLines(dir / kCancelledAccountsFile).size(), lines == 0 ? 1u : 0u);
                [[fallthrough]];
            case Op::Removal:
                EXPECT_TRUE((lines == 0 && level == "10") || (lines == 1 && level == "8"))
                    << lines << " " << level;
                break;
            case Op::Sale:
                EXPECT_TRUE((lines == 2 && level == "5") || (lines == 1 && level == "8"))
                    << lines << " " << level;
                break;
        }
    }
    EXPECT_GE(killed, 2);
}

INSTANTIATE_TEST_SUITE_P(Operations, KilledInEachStep,
                         ::testing::Values(StepRow{"Zaplaceno", Op::Zaplaceno}, StepRow{"Storno", Op::Storno},
                                           StepRow{"Zrusit", Op::Zrusit}, StepRow{"Removal", Op::Removal},
                                           StepRow{"Sale", Op::Sale}),
                         [](const ::testing::TestParamInfo<StepRow>& row) {
                             return std::string(row.param.name);
                         });

// A refund of an issued receipt stopped after each of its durable writes: after the start-up
// repair it is either absent (the goods and the original receipt as before) or whole (archived and
// journalled once, the goods back once, the refunded quantity kept with the original).
TEST_F(FinishingTest, ARefundStoppedAfterEachWriteIsWholeOrAbsentAfterTheRepair) {
    sell("3");  // stock 7
    const till::FinishOutcome paid = finishing.payAccount();
    ASSERT_TRUE(paid.archived);
    const fs::path original = fs::path(paid.archived->account).replace_extension();
    const till::RefundChoice choice{original, {{1, Money::fromUnits(2)}}};
    clock.advance(std::chrono::minutes(1));
    testing::TempDir saved;
    fs::copy(dir.path(), saved.path(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    const auto archived = [this](bool refunds) {
        std::vector<fs::path> found;
        for (const auto& e : fs::recursive_directory_iterator(dir / "Archiv")) {
            if (e.path().extension() == ".dat" &&
                ProfileFile(e.path()).value("Data", "VracenoKUctence").has_value() == refunds)
                found.push_back(e.path());
        }
        return found;
    };
    int killed = 0;
    for (int writes = 1; writes < 40; ++writes) {
        SCOPED_TRACE("stopped after write " + std::to_string(writes));
        for (const auto& e : fs::directory_iterator(dir.path())) fs::remove_all(e.path());
        fs::copy(saved.path(), dir.path(), fs::copy_options::recursive);
        const pid_t child = ::fork();
        if (child == 0) {
            gWritesLeft = writes;
            SetDurableWriteObserver(&StopAfterWrites);
            finishing.issue(choice);
            ::_exit(0);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        if (!(WIFEXITED(status) && WEXITSTATUS(status) == 42)) {
            break;
        }
        ++killed;
        const bool interrupted = fs::exists(TransactionPath(dir.path()));
        const std::string repaired = RepairDataFolder(dir.path(), nullptr);
        ArchivePendingReceipts(dir.path());
        EXPECT_FALSE(fs::exists(TransactionPath(dir.path())));
        if (interrupted) {
            EXPECT_NE(repaired.find("VRÁCENÍ"), std::string::npos) << repaired;
        }

        const std::string refunded =
            ProfileFile(fs::path(original).concat(".dat")).readString("Data1", "Vraceno", "");
        const bool done = refunded == "2";
        EXPECT_TRUE(done || refunded.empty()) << refunded;
        EXPECT_EQ(stock("111"), done ? "9" : "7");
        EXPECT_EQ(archived(true).size(), done ? 1u : 0u);
        EXPECT_EQ(archived(false).size(), 1u);
        EXPECT_EQ(journalLines().size(), done ? 2u : 1u);
        EXPECT_FALSE(fs::exists(dir / "Nearchivovano") && !fs::is_empty(dir / "Nearchivovano"));
        if (done) {
            const std::string text = ReadAll(fs::path(archived(true)[0]).replace_extension(".txt"));
            EXPECT_NE(text.find("Vráceno k účtence č. 57"), std::string::npos);
            EXPECT_NE(text.find("Číslo účtenky: 58"), std::string::npos);
        }
        EXPECT_GE(storedReceiptNumber(), 58);
    }
    EXPECT_GE(killed, 4);
}

// A pending receipt whose journal line was written when the run stopped is archived once.
TEST_F(FinishingTest, APendingReceiptStoppedAfterItsJournalLineIsArchivedOnce) {
    ASSERT_TRUE(KeepPendingReceipt(
        dir.path(), PendingReceipt{EmptyAccountBytes(), {"Účtenka", "Číslo účtenky: 57"}, clock.localNow()}));
    for (int writes = 1; writes < 10; ++writes) {
        const pid_t child = ::fork();
        if (child == 0) {
            gWritesLeft = writes;
            SetDurableWriteObserver(&StopAfterWrites);
            ArchivePendingReceipts(dir.path());
            ::_exit(0);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        RepairDataFolder(dir.path(), nullptr);
        ArchivePendingReceipts(dir.path());
        EXPECT_EQ(journalLines().size(), 1u) << "stopped after write " << writes;
        if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
            break;
        fs::remove_all(dir / "Archiv");
        fs::remove_all(dir / "Reports");
        ASSERT_TRUE(KeepPendingReceipt(
            dir.path(),
            PendingReceipt{EmptyAccountBytes(), {"Účtenka", "Číslo účtenky: 57"}, clock.localNow()}));
    }
}

// A record that is not whole is never acted on: set aside, said so, the data stay.
TEST_F(FinishingTest, ADamagedRecordIsSetAsideAndNothingChanges) {
    sell("2");
    const std::string before = ReadAll(account(1));
    for (const std::string& bytes :
         {std::string(), std::string("Vendaro transakce 1\nOperace Prodej\n"),
          std::string("Vendaro transakce 1\nSoubor 5\n../xx\nObsah 0\n\nKonec\n")}) {
        testing::WriteAll(TransactionPath(dir.path()), bytes);
        const std::string text = RepairDataFolder(dir.path(), nullptr);
        EXPECT_NE(text.find("nelze přečíst"), std::string::npos) << text;
        EXPECT_FALSE(fs::exists(TransactionPath(dir.path())));
        EXPECT_TRUE(fs::exists(dir / "Transakce.dat.poskozeny"));
        EXPECT_EQ(ReadAll(account(1)), before);
        EXPECT_EQ(stock("111"), "8");
    }
}

// The record keeps any bytes and reads back exactly.
// A record's keys are set into the file as it is when the record is rolled forward: what another
// writer put there since the record was written (the FIK of the sale) stays; a file that is not
// there is not made.
TEST(TransactionRecord, RollingForwardSetsOnlyItsKeys) {
    testing::TempDir dir;
    const std::string original = "Archiv/2024/03/15/101500.dat";
    testing::WriteAll(dir / original, "[Data]\r\nPolozek=2\r\n[Data1]\r\nKusu=2\r\n[Data2]\r\nKusu=1\r\n");
    TransactionRecord r;
    r.operation = "VRÁCENÍ";
    r.keys = {{original, {"Data1", "Vraceno", "1"}},
              {original, {"Data2", "Vraceno", "1"}},
              {"Archiv/2024/03/15/gone.dat", {"Data1", "Vraceno", "1"}}};
    ProfileFile withFik(dir / original);
    withFik.writeString("EET", "FIK", "b3a09b52-7c87-4014-a496-4c7a53cf9125-ff");
    withFik.save();
    for (int pass = 0; pass < 2; ++pass) {  // the repair may run it twice
        ASSERT_TRUE(RollForward(dir.path(), r)) << pass;
        const ProfileFile back(dir / original);
        EXPECT_EQ(back.readString("EET", "FIK", ""), "b3a09b52-7c87-4014-a496-4c7a53cf9125-ff");
        EXPECT_EQ(back.readString("Data1", "Vraceno", ""), "1");
        EXPECT_EQ(back.readString("Data2", "Vraceno", ""), "1");
        EXPECT_EQ(back.readString("Data1", "Kusu", ""), "2");
        EXPECT_FALSE(std::filesystem::exists(dir / "Archiv/2024/03/15/gone.dat"));
    }
}

TEST(TransactionRecord, ReadsBackAsWritten) {
    TransactionRecord r;
    r.operation = "STORNO";
    r.account = "Ucet2.dat";
    r.receiptNumber = 99;
    r.moment.year = 2024;
    r.moment.month = 3;
    r.archiveName = "Archiv/2024/03/15/103000_2";
    r.archiveAccount = std::string("[Data]\r\nPolozek=0\r\n\n\0x", 23);
    r.receiptLines = {"", "Konec\n", "Číslo účtenky: 99"};
    r.writes = {{"SkladoveKarty/a b.dat", "Skladem=1\r\nKonec\n"}, {"Ucet2.dat", ""}};
    r.keys = {{"Archiv/2024/03/15/101500.dat", {"Data1", "Vraceno", "1,5"}},
              {"Archiv/2024/03/15/101500.dat", {"Data 2", "Vraceno", "Konec\n"}}};
    const auto back = ParseTransaction(SerializeTransaction(r));
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(SerializeTransaction(*back), SerializeTransaction(r));
    EXPECT_EQ(back->writes, r.writes);
    EXPECT_EQ(back->keys, r.keys);
    // A key of a file outside the data folder makes no record.
    r.keys = {{"../Archiv/x.dat", {"Data1", "Vraceno", "1"}}};
    EXPECT_FALSE(ParseTransaction(SerializeTransaction(r)).has_value());
    r.keys.clear();
    EXPECT_EQ(back->archiveAccount, r.archiveAccount);
    const std::string whole = SerializeTransaction(r);
    EXPECT_FALSE(ParseTransaction(whole.substr(0, whole.size() - 1)).has_value());
}

}  // namespace
}  // namespace vendaro
