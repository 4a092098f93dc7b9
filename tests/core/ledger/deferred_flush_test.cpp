// Deferred flushing: a sale or a removal flushes only its record (appended to the record log); its
// files are flushed together later. What a crash leaves before that flush is rolled forward from
// the log at the next start; a cut last entry is left out; a durable write of a file still waiting
// for its flush flushes it first; a failed write puts the files back and empties the log.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "core/base/atomic_file.h"
#include "core/base/profile_file.h"
#include "core/base/trace_log.h"
#include "core/ledger/transaction.h"
#include "core/register/finishing_fixture.h"

namespace vendaro {
namespace {

namespace fs = std::filesystem;
using testing::FinishingTest;
using testing::ReadAll;

class DeferredFlushing : public FinishingTest {
  protected:
    DeferredFlushing() { SetDeferredFlushing(dir.path(), true); }
    ~DeferredFlushing() override { SetDeferredFlushing(dir.path(), false); }

    fs::path log() const { return TransactionPath(dir.path()); }

    // Flushes made by f.
    template <typename F>
    unsigned long long flushesOf(F f) {
        const unsigned long long before = FlushCount();
        f();
        return FlushCount() - before;
    }
};

struct OperationRow {
    const char* name;
    bool removal;
};

class OneFlushPerOperation : public DeferredFlushing, public ::testing::WithParamInterface<OperationRow> {};

TEST_P(OneFlushPerOperation, OnlyTheRecordIsFlushedAndTheFilesFollowTogether) {
    sell("1");  // the first append makes the log, and flushes its folder too
    ASSERT_TRUE(FlushDataFolder(dir.path()));
    ASSERT_TRUE(fs::exists(log()));
    EXPECT_EQ(ReadAll(log()), kTransactionLogStart);  // kept empty for the next append
    for (int round = 0; round < 3; ++round) {
        const unsigned long long flushes =
            flushesOf([&] { GetParam().removal ? session.removeLine(0) : sell("2"); });
        EXPECT_EQ(flushes, 1u);
        EXPECT_TRUE(HasUnflushedWrites(dir.path()));
        EXPECT_GT(ReadAll(log()).size(), std::string_view(kTransactionLogStart).size());
        if (GetParam().removal) {
            sell("1");
        }
    }
    // Card, account: each flushed once, their folders once each, then the log emptied.
    EXPECT_GE(flushesOf([&] { EXPECT_TRUE(FlushDataFolder(dir.path())); }), 3u);
    EXPECT_FALSE(HasUnflushedWrites(dir.path()));
    EXPECT_EQ(ReadAll(log()), kTransactionLogStart);
    EXPECT_EQ(stock("111"), GetParam().removal ? "9" : "3");
    // Before the program ends the empty log goes.
    SetDeferredFlushing(dir.path(), false);
    EXPECT_FALSE(fs::exists(log()));
}

INSTANTIATE_TEST_SUITE_P(Operations, OneFlushPerOperation,
                         ::testing::Values(OperationRow{"Sale", false}, OperationRow{"Removal", true}),
                         [](const ::testing::TestParamInfo<OperationRow>& row) {
                             return std::string(row.param.name);
                         });

// A crash before the later flush, with the page cache lost: the disk holds the files as they were
// before the operations and the log of all of them. The start rolls every one forward.
TEST_F(DeferredFlushing, APowerCutBeforeTheFlushLosesNoOperationTheLogHolds) {
    sell("1");
    ASSERT_TRUE(FlushDataFolder(dir.path()));
    const std::string card = ReadAll(this->card("111"));
    const std::string account = ReadAll(this->account(1));
    sell("2");
    sell("3");
    session.removeLine(0);
    const std::string logged = ReadAll(log());
    const std::string cardAfter = ReadAll(this->card("111"));
    const std::string accountAfter = ReadAll(this->account(1));
    ASSERT_EQ(ParseTransactionLog(logged).records.size(), 3u);

    // The disk as it was: the files unflushed, the log flushed; nothing of this run is known.
    SetDeferredFlushing(dir.path(), false);
    WriteFileAtomic(this->card("111"), card);
    WriteFileAtomic(this->account(1), account);
    WriteFileAtomic(log(), logged);

    TraceLog trace(dir / "Logs", clock);
    const std::string repaired = RepairDataFolder(dir.path(), &trace);
    EXPECT_EQ(repaired.rfind("Oprava dat: dokončena přerušená operace Prodej", 0), 0u) << repaired;
    EXPECT_EQ(ReadAll(this->card("111")), cardAfter);
    EXPECT_EQ(ReadAll(this->account(1)), accountAfter);
    EXPECT_FALSE(fs::exists(log()));
}

constexpr long kAPageLost = -1;       // the second entry whole but for a part that never got there
constexpr long kAllButItsCheck = -2;  // up to its check line

struct LogRow {
    const char* name;
    long keep;  // bytes of the second entry that reached the disk, or one of the above
    std::size_t entries;
    bool cut;
};

class RecordLog : public ::testing::TestWithParam<LogRow> {};

TEST_P(RecordLog, ReadsItsWholeEntriesAndLeavesACutLastOneOut) {
    TransactionRecord first;
    first.operation = "Prodej";
    first.account = "Ucet1.dat";
    first.writes = {{"Ucet1.dat", "[Data]\r\nPolozek=1\r\n"}, {"SkladoveKarty/1.dat", "Skladem=4\n"}};
    TransactionRecord second = first;
    second.operation = "Odebrání";
    second.writes = {{"Ucet1.dat", "[Data]\r\nPolozek=0\r\n"}};
    const std::string one = SerializeTransactionLogEntry(first);
    std::string two = SerializeTransactionLogEntry(second);
    const LogRow& row = GetParam();
    if (row.keep == kAPageLost) {
        two[two.find("Polozek=0")] = '\0';
    } else if (row.keep == kAllButItsCheck) {
        two.resize(two.find("Kontrola"));
    } else {
        two.resize(std::min(static_cast<std::size_t>(row.keep), two.size()));
    }
    const TransactionLog log = ParseTransactionLog(kTransactionLogStart + one + two);
    EXPECT_FALSE(log.damaged);
    EXPECT_EQ(log.cutTail, row.cut);
    ASSERT_EQ(log.records.size(), row.entries);
    EXPECT_EQ(log.records[0].writes, first.writes);
    if (row.entries == 2) {
        EXPECT_EQ(log.records[1].writes, second.writes);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Tails, RecordLog,
    ::testing::Values(LogRow{"Whole", 100000, 2, false}, LogRow{"NoneOfTheSecond", 0, 1, false},
                      LogRow{"PartOfItsFirstLine", 7, 1, true}, LogRow{"HalfOfIt", 60, 1, true},
                      LogRow{"AllButItsCheck", kAllButItsCheck, 1, true},
                      LogRow{"APageLost", kAPageLost, 1, true}),
    [](const ::testing::TestParamInfo<LogRow>& row) { return std::string(row.param.name); });

TEST(RecordLogForms, ASingleRecordReadsAsBeforeAndOtherBytesAreDamaged) {
    TransactionRecord r;
    r.operation = "ZAPLACENO";
    r.receiptNumber = 7;
    const TransactionLog single = ParseTransactionLog(SerializeTransaction(r));
    ASSERT_EQ(single.records.size(), 1u);
    EXPECT_EQ(single.records[0].receiptNumber, 7);
    EXPECT_TRUE(ParseTransactionLog("nesmysl\n").damaged);
    EXPECT_TRUE(ParseTransactionLog(SerializeTransaction(r) + "navic").damaged);
    EXPECT_TRUE(ParseTransactionLog("").damaged);
    // The making of a log cut short; a log emptied after its flush.
    for (const std::string& bytes : {std::string(4096, '\0'), std::string("Vendaro tr")}) {
        const TransactionLog cut = ParseTransactionLog(bytes);
        EXPECT_FALSE(cut.damaged);
        EXPECT_TRUE(cut.cutTail);
        EXPECT_TRUE(cut.records.empty());
    }
    const TransactionLog empty = ParseTransactionLog(kTransactionLogStart);
    EXPECT_FALSE(empty.damaged || empty.cutTail || !empty.records.empty());
}

// A log whose only entry was cut: its operation never touched a file; the start removes it.
TEST_F(DeferredFlushing, AStartRemovesALogOfOnlyACutEntry) {
    SetDeferredFlushing(dir.path(), false);
    TransactionRecord r;
    r.operation = "Prodej";
    r.writes = {{"Ucet1.dat", "nic"}};
    const std::string entry = SerializeTransactionLogEntry(r);
    WriteFileAtomic(log(), kTransactionLogStart + entry.substr(0, entry.size() / 2));
    const auto before = files();
    const std::string repaired = RepairDataFolder(dir.path(), nullptr);
    EXPECT_NE(repaired.find("nedokončený zápis"), std::string::npos) << repaired;
    EXPECT_FALSE(fs::exists(log()));
    auto after = files();
    after[kTransactionFile] = before.at(kTransactionFile);
    EXPECT_EQ(after, before);
}

// A durable write of a file whose deferred bytes wait for their flush (a direct sale into the
// account, a payment) flushes what waits first, so that a repair never puts the older bytes back
// over it.
TEST_F(DeferredFlushing, ADurableWriteOfAWaitingFileFlushesItFirst) {
    sell("1");
    sell("1");
    ASSERT_TRUE(HasUnflushedWrites(dir.path()));
    ASSERT_TRUE(session.addDirectSale({"Prime", "25", "1", 0}));
    EXPECT_FALSE(HasUnflushedWrites(dir.path()));
    EXPECT_EQ(ReadAll(log()), kTransactionLogStart);
    sell("1");
    finishing.payAccount();
    EXPECT_FALSE(HasUnflushedWrites(dir.path()));
    EXPECT_FALSE(fs::exists(log()));  // a payment's own record replaced the log and was removed
    EXPECT_EQ(journalLines().size(), 1u);
}

int gFailAt = 0;
bool FailAccountWrite(const fs::path& file) {
    return file.filename() == "Ucet1.dat" && --gFailAt == 0;
}

// A sale whose account cannot be written: the card gets its level back, its entry is cut off the
// log (it must never roll the failed sale forward) while the earlier sale's entry stays for its
// flush, and the register sells again.
TEST_F(DeferredFlushing, AFailedWritePutsTheFilesBackAndEmptiesTheLog) {
    sell("1");
    const std::string card = ReadAll(this->card("111"));
    const std::string account = ReadAll(this->account(1));
    const std::string logged = ReadAll(log());
    gFailAt = 1;
    SetWriteFailureInjector(&FailAccountWrite);
    codeField = "111";
    quantityField = "2";
    EXPECT_FALSE(enterCode());
    SetWriteFailureInjector(nullptr);
    EXPECT_EQ(ReadAll(this->card("111")), card);
    EXPECT_EQ(ReadAll(this->account(1)), account);
    EXPECT_EQ(ReadAll(log()), logged);
    EXPECT_TRUE(HasUnflushedWrites(dir.path()));
    EXPECT_TRUE(UnsettledReason(dir.path()).empty());
    sell("1");
    EXPECT_EQ(stock("111"), "8");
}

}  // namespace
}  // namespace vendaro
