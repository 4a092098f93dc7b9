// Writes that fail (a full disk, a read-only folder) in the middle of the register's operations:
// each is told in Czech, leaves the files as they were and the register goes on; an interrupted
// operation whose repair fails keeps every other write out of the folder until the repair
// succeeds.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include "core/base/atomic_file.h"
#include "core/base/trace_log.h"
#include "core/ledger/pending_receipts.h"
#include "core/ledger/transaction.h"
#include "core/reports/closing.h"
#include "finishing_fixture.h"

namespace vendaro {
namespace {

namespace fs = std::filesystem;
using testing::FinishingTest;
using testing::ReadAll;
using testing::WriteAll;

// Writes fail from the n-th one on (1: the next), as on a disk that filled up; 0: none fails.
int gFailFrom = 0;
int gWritesSeen = 0;

bool FailFromTheNth(const fs::path&) {
    ++gWritesSeen;
    return gFailFrom > 0 && gWritesSeen >= gFailFrom;
}

class WriteFailure : public FinishingTest {
  protected:
    WriteFailure() { SetWriteFailureInjector(&FailFromTheNth); }
    ~WriteFailure() override {
        SetWriteFailureInjector(nullptr);
        AllowWritesBelow(dir.path());
    }
    void diskFullFrom(int nth) {
        gWritesSeen = 0;
        gFailFrom = nth;
    }
    void diskFreed() { gFailFrom = 0; }
};

// Each operation on a disk that is full from its first, second ... write on: the operator hears
// what failed and what to do, and the data folder is byte for byte as before.
TEST_F(WriteFailure, EveryOperationStoppedByAFullDiskIsToldAndChangesNothing) {
    struct Row {
        const char* name;
        std::function<void()> run;
        const char* told;
    };
    const Row rows[] = {
        {"sale by code", [this] { session.sellCode("111", "2"); }, "Prodej se nepodařilo uložit"},
        {"goods button", [this] { session.sellGoodsButton(1); }, "Prodej se nepodařilo uložit"},
        {"direct sale",
         [this] {
             session.addDirectSale({"Káva", "30,00", "1,00", 0});
         },
         "Položku účtu se nepodařilo uložit"},
        {"removal", [this] { session.removeLine(0); }, "Odebrání položky se nepodařilo uložit"},
        {"Zrušit", [this] { finishing.emptyAccount(); }, "Zrušení účtu se nepodařilo uložit"},
        {"ZAPLACENO", [this] { finishing.payAccount(); }, "Účtenku nelze vydat"},
        {"STORNO", [this] { finishing.stornoAccount(); }, "Storno účtenku nelze vydat"},
    };
    sell("2");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto before = files();
        // Full from the first write: the operation's record cannot be written.
        op.log.clear();
        diskFullFrom(1);
        row.run();
        diskFreed();
        EXPECT_TRUE(toldThat(row.told)) << ::testing::PrintToString(op.log);
        // A full disk refuses the next scan too: told in a message box, even at the code field.
        EXPECT_TRUE(toldThat(std::string("error: ") + row.told)) << ::testing::PrintToString(op.log);
        EXPECT_TRUE(toldThat("nelze zapsat") || toldThat("nelze uložit")) << ::testing::PrintToString(op.log);
        EXPECT_EQ(files(), before);
        EXPECT_TRUE(printer.jobs.empty());
        EXPECT_TRUE(UnsettledReason(dir.path()).empty());
    }
    // The register goes on once the disk has room.
    sell("1");
    EXPECT_EQ(stock("111"), "7");
}

// Full after the record is written, at each later write of a sale, a removal and Zrušit: what
// was written is put back, the record goes, and the folder is as before.
TEST_F(WriteFailure, AWriteFailingAfterTheRecordPutsBackWhatWasWritten) {
    sell("2");
    struct Row {
        const char* name;
        std::function<void()> run;
    };
    const Row rows[] = {
        {"sale", [this] { session.sellCode("111", "2"); }},
        {"removal", [this] { session.removeLine(0); }},
        {"Zrušit", [this] { finishing.emptyAccount(); }},
    };
    for (const Row& row : rows) {
        for (int nth = 2; nth <= 3; ++nth) {
            SCOPED_TRACE(std::string(row.name) + ", full from write " + std::to_string(nth));
            const auto before = files();
            // Only the failing write itself fails: the undo finds room again (the file it
            // replaces was freed), as on a real disk.
            gWritesSeen = 0;
            gFailFrom = nth;
            SetWriteFailureInjector([](const fs::path&) { return ++gWritesSeen == gFailFrom; });
            op.log.clear();
            row.run();
            SetWriteFailureInjector(&FailFromTheNth);
            diskFreed();
            EXPECT_EQ(files(), before);
            EXPECT_FALSE(fs::exists(TransactionPath(dir.path())));
            EXPECT_TRUE(UnsettledReason(dir.path()).empty());
            EXPECT_EQ(op.log.size(), 1u) << ::testing::PrintToString(op.log);
        }
    }
}

// A sale puts back the very bytes it read, not what its reading of them would write: a card kept
// in Windows-1250 and an account with a byte order mark come back unchanged when a later write of
// the sale fails.
TEST_F(WriteFailure, AFailedSaleRestoresTheBytesItRead) {
    WriteAll(card("222"), "[Global]\r\nJmeno=Rohl\xedk \x9a\xe8\r\nCena=3,5\r\nSkladem=10\r\n");
    WriteAll(account(1), "\xef\xbb\xbf[Data]\nPolozek=0\n");
    for (int nth = 2; nth <= 3; ++nth) {
        SCOPED_TRACE("full from write " + std::to_string(nth));
        const auto before = files();
        gWritesSeen = 0;
        gFailFrom = nth;
        SetWriteFailureInjector([](const fs::path&) { return ++gWritesSeen == gFailFrom; });
        codeField = "222";
        EXPECT_FALSE(enterCode());
        SetWriteFailureInjector(&FailFromTheNth);
        diskFreed();
        EXPECT_EQ(files(), before);
        EXPECT_FALSE(fs::exists(TransactionPath(dir.path())));
    }
}

// A kill just after the receipt was issued, then a start on a full disk: the repair cannot
// finish, says so, and every operation that writes is refused with that reason (no second
// charge of the same goods, the record never overwritten) until the operator's retry succeeds.
TEST_F(WriteFailure, AFailedRepairRefusesEveryWriteUntilARetrySucceeds) {
    sell("2");
    // The record of a receipt issued and printed, as a kill before its archiving leaves it.
    TransactionRecord record;
    record.operation = "ZAPLACENO";
    record.account = "Ucet1.dat";
    record.receiptNumber = 57;
    record.moment = clock.localNow();
    record.archiveName = "Archiv/2024/03/15/101500";
    record.archiveAccount = ReadAll(account(1));
    record.receiptLines = {"Účtenka", "Číslo účtenky: 57"};
    AddWrite(dir.path(), account(1), EmptyAccountBytes(), record);
    ASSERT_TRUE(BeginTransaction(dir.path(), record));
    const std::string recordBytes = ReadAll(TransactionPath(dir.path()));

    diskFullFrom(1);
    TraceLog trace(dir / "Logs", clock);
    const std::string repaired = RepairDataFolder(dir.path(), &trace);
    EXPECT_NE(repaired.find("nelze dokončit"), std::string::npos) << repaired;
    const std::string reason = UnsettledReason(dir.path());
    EXPECT_NE(reason.find("Přerušenou operaci ZAPLACENO (Ucet1.dat), účtenka č. 57 se nepodařilo dokončit"),
              std::string::npos)
        << reason;
    EXPECT_NE(reason.find("stiskněte „Zkusit znovu“"), std::string::npos) << reason;

    // Space comes back, but nothing writes until the repair is tried again.
    diskFreed();
    const auto before = files();
    op.log.clear();
    EXPECT_FALSE(session.sellCode("111", "1").sold);
    session.addDirectSale({"Káva", "30,00", "1,00", 0});
    session.removeLine(0);
    EXPECT_FALSE(finishing.emptyAccount());
    EXPECT_FALSE(finishing.payAccount().composed);
    EXPECT_FALSE(finishing.stornoAccount().composed);
    // Nor is the day closed: the receipt belongs to this closing.
    EXPECT_EQ(CloseDay(ClosingContext{dir.path(), settings, clock, op, screens, printer, mail}).outcome,
              ClosingOutcome::NotGenerated);
    EXPECT_EQ(op.log.size(), 7u) << ::testing::PrintToString(op.log);
    for (const std::string& line : op.log) {
        EXPECT_EQ(line, "error: " + reason);
    }
    EXPECT_EQ(files(), before);
    EXPECT_EQ(ReadAll(TransactionPath(dir.path())), recordBytes);
    EXPECT_TRUE(printer.jobs.empty());

    // The retry finishes the receipt: archived and journalled once, the account emptied.
    RepairDataFolder(dir.path(), &trace);
    EXPECT_TRUE(UnsettledReason(dir.path()).empty());
    EXPECT_FALSE(fs::exists(TransactionPath(dir.path())));
    EXPECT_EQ(journalLines(), std::vector<std::string>{(archiveDay() / "101500.dat").string()});
    EXPECT_EQ(ProfileFile(account(1)).readInteger("Data", "Polozek", -1), 0);
    EXPECT_EQ(stock("111"), "8");
    // And the register sells again.
    sell("1");
    EXPECT_EQ(stock("111"), "7");
}

// A record left in the folder without a repair (the repair is what start-up runs) is finished
// before the next operation writes its own.
TEST_F(WriteFailure, ALeftRecordIsFinishedBeforeTheNextOperation) {
    sell("2");
    TransactionRecord record;
    record.operation = "Prodej";
    record.account = "Ucet1.dat";
    AddWrite(dir.path(), card("111"), ReadAll(card("111")), record);
    AddWrite(dir.path(), account(1), EmptyAccountBytes(), record);
    ASSERT_TRUE(BeginTransaction(dir.path(), record));
    sell("1");
    EXPECT_EQ(ProfileFile(account(1)).readInteger("Data", "Polozek", -1), 1);
    EXPECT_FALSE(fs::exists(TransactionPath(dir.path())));
}

// An account linked to a file outside the data folder: the sale writes the shop's own account in
// its place and the linked file keeps its bytes.
TEST_F(WriteFailure, ASaleReplacesALinkedAccountAndLeavesItsTarget) {
    sell("2");
    const fs::path outside = dir / "elsewhere.dat";
    fs::rename(account(1), outside);
    const std::string outsideBytes = ReadAll(outside);
    fs::create_symlink(outside, account(1));
    sell("1");
    EXPECT_FALSE(fs::is_symlink(account(1)));
    EXPECT_EQ(ProfileFile(account(1)).readInteger("Data", "Polozek", -1), 2);
    EXPECT_EQ(ReadAll(outside), outsideBytes);
}

}  // namespace
}  // namespace vendaro
