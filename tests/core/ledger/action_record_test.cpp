// The record of sensitive actions: lines, growth only, the closing's summary.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/base/atomic_file.h"
#include "core/base/money.h"
#include "core/ledger/action_record.h"
#include "core/ledger/closing_record.h"
#include "support/test_support.h"

namespace vendaro {
namespace {

using testing::ReadAll;
using testing::TempDir;
using testing::WriteAll;

// Shared moment for every recorded action; its first six fields are what the expected lines print
// as the day and 9:07:03, and the remaining fields do not appear in the record text.
const LocalTime kTime{2026, 12, 14, 9, 7, 3, 0, 1, 3600};

// Whole-unit amounts; the summary test also uses Money::fromRaw(1505000), which the rows print as
// 150,5, so 10000 raw steps make one unit.
Money Kc(std::int64_t units) {
    return Money::fromUnits(units);
}

TEST(ActionRecord, LinesKeepTheirFieldsAndTheFileOnlyGrows) {
    TempDir dir;
    WriteAll(dir / kActionRecordFile, "earlier line");  // no line end: the new line goes below
    RecordAction(dir.path(), {kTime, "Petr", "Věra", SensitiveAction::Storno, Kc(-25), ""});
    // The semicolon in the name and the CR, LF and semicolon in the note each become a space in
    // the expected line, so no field can split a line or add a column; CashOut is written as
    // Výběr.
    RecordAction(dir.path(), {kTime, "Pe;tr", "", SensitiveAction::CashOut, Kc(500), "banka\r\n;x"});
    EXPECT_EQ(ReadAll(dir / kActionRecordFile),
              "earlier line\r\n"
              "14.12.2026 9:07:03;Petr;Věra;Storno;-25;\r\n"
              "14.12.2026 9:07:03;Pe tr;;Výběr;500;banka   x\r\n");
}

TEST(ActionRecord, AFailedWriteLeavesTheFileAsItWas) {
    TempDir dir;
    RecordAction(dir.path(), {kTime, "", "", SensitiveAction::DrawerOpening, Money(), ""});
    const std::string before = ReadAll(dir / kActionRecordFile);
    // An injector that returns true for every path makes RecordAction throw WriteError, and the
    // file must still equal the earlier snapshot, so a failed append leaves no partial line.
    SetWriteFailureInjector([](const std::filesystem::path&) { return true; });
    EXPECT_THROW(RecordAction(dir.path(), {kTime, "", "", SensitiveAction::CashIn, Kc(100), ""}), WriteError);
    // Reset so that the following tests write normally.
    SetWriteFailureInjector(nullptr);
    EXPECT_EQ(ReadAll(dir / kActionRecordFile), before);
}

TEST(ActionRecord, SummaryCountsTheLinesAfterThePreviousClosing) {
    TempDir dir;
    RecordAction(dir.path(), {kTime, "Jana", "", SensitiveAction::CashOut, Kc(900), "counted before"});
    // UkonyUzavreno=1 marks the first line as already taken by a closing, so the 900 cash-out
    // before it is left out of every total below.
    WriteAll(dir / kClosingRecordFile, "[Global]\r\nUkonyUzavreno=1\r\n");
    RecordAction(dir.path(), {kTime, "Petr", "Věra", SensitiveAction::Storno, Kc(-25), ""});
    RecordAction(dir.path(), {kTime, "Petr", "Věra", SensitiveAction::Storno, Kc(-10), ""});
    RecordAction(dir.path(), {kTime, "Petr", "", SensitiveAction::CashIn, Kc(200), "drobné"});
    RecordAction(dir.path(), {kTime, "Jana", "", SensitiveAction::CashOut, Money::fromRaw(1505000), "banka"});
    // One line with too few fields and one empty line; linesInFile is 6 (five recorded and the
    // damaged one, but not the empty one), while the damaged line adds to no total.
    WriteAll(dir / kActionRecordFile, ReadAll(dir / kActionRecordFile) + "damaged;line\r\n\r\n");

    const ActionSummary s = SummarizeActions(dir.path());
    EXPECT_EQ(s.linesInFile, 6u);
    EXPECT_EQ(s.byAction.at(SensitiveAction::Storno).count, 2u);
    EXPECT_EQ(s.byAction.at(SensitiveAction::Storno).amount, Kc(-35));
    // Only the two Storno lines carry a second name, so only they count as approved.
    EXPECT_EQ(s.approved, 2u);
    EXPECT_EQ(s.cashIn, Kc(200));
    EXPECT_EQ(s.cashOut, Money::fromRaw(1505000));
    // Rows come in the order Storno, Vklad, Výběr, then approvals; the raw 1505000 prints as 150,5
    // with a decimal comma and no trailing zero.
    EXPECT_EQ(ActionSummaryRows(s, "Kč"),
              (std::vector<std::string>{"Storno: 2, částka -35Kč", "Vklad: 1, částka 200Kč",
                                        "Výběr: 1, částka 150,5Kč", "Schváleno PIN jiné pokladní: 2"}));
}

TEST(ActionRecord, ACountBeyondTheFileCountsFromItsStart) {
    TempDir dir;
    RecordAction(dir.path(), {kTime, "", "", SensitiveAction::CashIn, Kc(50), ""});
    // A count of 7 is larger than the file's single line; the summary then starts from the first
    // line instead of skipping everything, so the 50 deposit still counts.
    WriteAll(dir / kClosingRecordFile, "[Global]\r\nUkonyUzavreno=7\r\n");
    EXPECT_EQ(SummarizeActions(dir.path()).cashIn, Kc(50));
    TempDir empty;
    // A folder with no action file gives a summary with no rows at all.
    EXPECT_TRUE(ActionSummaryRows(SummarizeActions(empty.path()), "Kč").empty());
}

}  // namespace
}  // namespace vendaro
