/*
 * Checks that printing sends a receipt's lines to the default printer as one job, wrapped to the
 * line width, and that any failure reaches the operator as one error with no job recorded. It also
 * checks the test page and that a session keeps whatever it last printed, so it can reprint it.
 * RecordingPrinter keeps each accepted job and can be set to fail when the job is opened or
 * closed. ScriptedOperator keeps each message it was given in its log.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/clock.h"
#include "core/base/utf8.h"
#include "core/config/settings.h"
#include "core/receipt/line_wrap.h"
#include "core/receipt/receipt_printing.h"
#include "core/receipt/receipt_text.h"
#include "core/register/account_receipt.h"
#include "core/register/sales_session.h"
#include "support/recording_printer.h"
#include "support/test_support.h"

namespace vendaro {
namespace {

using testing::RecordingPrinter;
using testing::ScriptedOperator;
using testing::TempDir;

// At width 12 the long line breaks at spaces, and each piece keeps its trailing space: "2xRohlík "
// is 9 code points, "(2x3,5Kč) = " is 12, and "7Kč" is the rest. Empty lines pass through
// unchanged.
TEST(PrintReceipt, IsOneJobOfTheWrappedLinesOnTheDefaultPrinter) {
    RecordingPrinter printer;
    ScriptedOperator op;
    ASSERT_TRUE(PrintReceipt(printer, op, {"Firma", "2xRohlík (2x3,5Kč) = 7Kč", ""}, 12));
    ASSERT_EQ(printer.jobs.size(), 1u);
    EXPECT_EQ(printer.jobs[0].title, "Účtenka");
    EXPECT_EQ(printer.jobs[0].printer, "");
    EXPECT_EQ(printer.jobs[0].lines,
              (std::vector<std::string>{"Firma", "2xRohlík ", "(2x3,5Kč) = ", "7Kč", ""}));
    EXPECT_TRUE(op.log.empty());
}

TEST(PrintReceipt, AFailureIsToldToTheOperatorAndPrintsNothing) {
    struct Case {
        const char* name;
        std::string openFailure;
        std::string closeFailure;
    };
    const Case cases[] = {
        {"no printer", "Není nastavena výchozí tiskárna.", ""},
        {"job refused", "", "Tiskárna „Bon“ úlohu nepřijala: not accepting jobs"},
    };
    // One case fails when the job is opened and the other when it is closed. Either way no job is
    // kept and the operator gets a fixed text, a carriage return, then the printer's own reason.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingPrinter printer;
        printer.openFailure = c.openFailure;
        printer.closeFailure = c.closeFailure;
        ScriptedOperator op;
        EXPECT_FALSE(PrintReceipt(printer, op, {"účtenka"}, 45));
        EXPECT_TRUE(printer.jobs.empty());
        EXPECT_EQ(op.log,
                  std::vector<std::string>{"error: Tisk se nezdařil.\r" + c.openFailure + c.closeFailure});
    }
}

TEST(TestPage, RuleIsOneSeparatorLongerAndTheScalesAreSeventyCharacters) {
    Settings settings;
    settings.OddelujiciZnak = "=-";
    settings.OddZnaku = 3;
    const auto lines = TestPageLines(settings);
    ASSERT_EQ(lines.size(), 10u);
    for (std::size_t i : {0u, 2u, 7u}) {
        EXPECT_EQ(lines[i], "=-=-=-=-");
    }
    EXPECT_EQ(lines[1], "Test počtu znaků na řádek Vaší tiskárny.");
    EXPECT_EQ(lines[3], "Jak na to?");
    EXPECT_EQ(CodePointCount(lines[8]), 70u);
    EXPECT_EQ(lines[9].substr(0, 20), "---------1---------2");
    EXPECT_EQ(CodePointCount(lines[9]), 70u);
}

TEST(TestPage, IsPrintedWrappedLikeAReceipt) {
    RecordingPrinter printer;
    ScriptedOperator op;
    Settings settings;
    settings.CharsPerLine = 45;
    ASSERT_TRUE(PrintReceipt(printer, op, TestPageLines(settings), settings.CharsPerLine));
    ASSERT_EQ(printer.jobs.size(), 1u);
    // The printed job must equal the page wrapped at 45, so the printer applies the same wrapping
    // as WrapLines.
    EXPECT_EQ(printer.jobs[0].lines, WrapLines(TestPageLines(settings), 45));
    // The 70-character scales have no space: each follows an empty line, whole.
    const auto& printed = printer.jobs[0].lines;
    EXPECT_EQ(printed[printed.size() - 1],
              "---------1---------2---------3---------4---------5---------6---------7");
    EXPECT_EQ(printed[printed.size() - 2], "");
}

TEST(LastPrintedText, ReprintingPrintsWhateverWasPrintedLast) {
    TempDir dir;
    ScriptedOperator op;
    FixedClock clock{std::chrono::system_clock::time_point{}};
    Settings settings;
    settings.CharsPerLine = 45;
    till::SalesSession session(dir.path(), settings, op, clock);
    RecordingPrinter printer;

    // The session overloads take the settings and record the text they print as the session's last
    // printed text.
    ASSERT_TRUE(PrintReceipt(session, printer, op, {"účtenka 1", "", "konec"}, settings));
    ASSERT_TRUE(PrintReceipt(session, printer, op, TestPageLines(settings), settings));
    ASSERT_TRUE(PrintLastReceipt(session, printer, op, settings));

    ASSERT_EQ(printer.jobs.size(), 3u);
    EXPECT_EQ(printer.jobs[2].lines, printer.jobs[1].lines);  // the test page again, not the receipt

    // A failed print still becomes the last printed text.
    printer.openFailure = "Není nastavena výchozí tiskárna.";
    // The open failure makes this print fail, yet its lines replace the test page as the text that
    // is reprinted next.
    EXPECT_FALSE(PrintReceipt(session, printer, op, {"účtenka 2"}, settings));
    printer.openFailure.clear();
    ASSERT_TRUE(PrintLastReceipt(session, printer, op, settings));
    EXPECT_EQ(printer.jobs.back().lines, std::vector<std::string>{"účtenka 2"});
}

TEST(LastPrintedText, EmptyLinesInsideTheReceiptSurviveTheRoundTrip) {
    const std::vector<std::string> lines = {"a", "", "", "b"};
    // ReceiptText joins the lines and ReceiptLines splits them back, keeping consecutive empty
    // lines.
    EXPECT_EQ(ReceiptLines(ReceiptText(lines)), lines);
}

}  // namespace
}  // namespace vendaro
