// Receipts, test pages and the default printer through a private CUPS scheduler.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "core/config/settings.h"
#include "core/receipt/cups_printer.h"
#include "core/receipt/line_wrap.h"
#include "core/receipt/receipt_output.h"
#include "core/receipt/receipt_printing.h"
#include "support/cups_fixture.h"
#include "support/escpos_reader.h"
#include "support/test_support.h"
#include "support/worked_example.h"

namespace vendaro {
namespace {

using testing::CupsFixture;
using testing::ScriptedOperator;

// Drives receipt printing, printer listing and default-printer choice against the private CUPS
// scheduler of CupsFixture, through a CupsPrinter connected to that fixture's server.
// ScriptedOperator collects each message shown to the operator in op.log, and the tests check that
// log together with the jobs CUPS holds. Successful prints compare the job text with the wrapped
// lines. Failures check the Czech message and that no job reached any queue. Joined builds a job's
// expected text with a newline after every line, and LpstatDestinations gives the destinations in
// CUPS's own order.
std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& line : lines) {
        text += line + '\n';
    }
    return text;
}

// The destinations in the order CUPS itself lists them.
std::vector<std::string> LpstatDestinations(const CupsFixture& cups) {
    // lpstat -e prints one destination per line; empty lines are skipped, so a scheduler with no
    // queues gives an empty list.
    std::istringstream in(cups.runOk({"lpstat", "-e"}));
    std::vector<std::string> names;
    for (std::string name; std::getline(in, name);) {
        if (!name.empty()) {
            names.push_back(name);
        }
    }
    return names;
}

class CupsPrinting : public ::testing::Test {
  protected:
    CupsFixture cups;
    // Members are built in declaration order, so cups exists before its server() is passed to
    // printer.
    CupsPrinter printer{cups.server()};
    ScriptedOperator op;
};

TEST_F(CupsPrinting, ListsTheDestinationsInCupsOrderWithTheUserDefault) {
    // The names differ in case and are not added in sorted order, so matching lpstat's list shows
    // the enumeration keeps CUPS's order.
    for (const char* name : {"Pokladna", "archiv", "Bon_2", "bon"}) {
        cups.addQueue(name);
    }
    cups.runOk({"lpoptions", "-d", "archiv"});

    const PrinterChoice choice = EnumeratePrinters(printer);

    EXPECT_EQ(choice.names, LpstatDestinations(cups));
    ASSERT_EQ(choice.names.size(), 4u);
    // Checked before indexing, since -1 means no default, as the next test shows.
    ASSERT_GE(choice.defaultIndex, 0);
    EXPECT_EQ(choice.names[static_cast<std::size_t>(choice.defaultIndex)], "archiv");
}

TEST_F(CupsPrinting, NoDestinationsGiveAnEmptyListAndNoDefault) {
    const PrinterChoice choice = EnumeratePrinters(printer);
    EXPECT_TRUE(choice.names.empty());
    EXPECT_EQ(choice.defaultIndex, -1);
}

TEST_F(CupsPrinting, ReceiptIsOneTextJobOfTheWrappedLinesOnTheDefaultPrinter) {
    cups.addQueue("Pokladna");
    cups.addQueue("Kancelar");
    cups.runOk({"lpoptions", "-d", "Pokladna"});
    const std::vector<std::string> receipt = {
        "Firma, s.r.o.", "----------", "2xRohlík (2x3,5Kč) = 7Kč [15%]", "", "Děkujeme za Vaši návštěvu!",
    };

    // Width 20, counted in characters, not bytes: "2xRohlík (2x3,5Kč) = " is 20 characters plus
    // the space at which it breaks, while "Děkujeme za Vaši " cannot take "návštěvu!" without
    // passing 20; the empty line stays.
    ASSERT_TRUE(PrintReceipt(printer, op, receipt, 20));

    const auto jobs = cups.waitForJobs("Pokladna", 1);
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0],
              "Firma, s.r.o.\n"
              "----------\n"
              "2xRohlík (2x3,5Kč) = \n"  // the trailing space may pass the width
              "7Kč [15%]\n"
              "\n"
              "Děkujeme za Vaši \n"
              "návštěvu!\n");
    // Only the default queue got the job, and the operator saw no message.
    EXPECT_TRUE(cups.jobs("Kancelar").empty());
    EXPECT_TRUE(op.log.empty());
}

TEST_F(CupsPrinting, TestPageIsWrappedAtTheConfiguredWidth) {
    cups.addQueue("Pokladna");
    cups.runOk({"lpoptions", "-d", "Pokladna"});
    Settings settings;
    settings.CharsPerLine = 32;
    settings.OddZnaku = 40;
    settings.OddelujiciZnak = "=";

    ASSERT_TRUE(PrintReceipt(printer, op, TestPageLines(settings), settings.CharsPerLine));

    const auto jobs = cups.waitForJobs("Pokladna", 1);
    // The expected job is built the same way, from the same lines wrapped at 32 and joined, so the
    // check is that all of them go out as one job unchanged.
    EXPECT_EQ(jobs[0], Joined(WrapLines(TestPageLines(settings), 32)));
    // The 41-character rule has no space: it goes out whole after an empty line.
    EXPECT_EQ(jobs[0].substr(0, 43), "\n" + std::string(41, '=') + "\n");
}

TEST_F(CupsPrinting, TwoPrintsAreTwoJobs) {
    cups.addQueue("Pokladna");
    cups.runOk({"lpoptions", "-d", "Pokladna"});

    // Each call is its own job, and waitForJobs must return both in the order they were printed.
    ASSERT_TRUE(PrintReceipt(printer, op, {"originál"}, 45));
    ASSERT_TRUE(PrintReceipt(printer, op, {"kopie"}, 45));

    const auto jobs = cups.waitForJobs("Pokladna", 2);
    EXPECT_EQ(jobs, (std::vector<std::string>{"originál\n", "kopie\n"}));
}

TEST_F(CupsPrinting, ReceiptPrinterAndSystemPrinterBecomeTheUserDefault) {
    cups.addQueue("Bon");
    cups.addQueue("Laser");
    Settings settings;
    // Tiskarna and VychoziTiskarna are indexes into tiskarny: 0 is "Bon", 1 is "Laser".
    settings.tiskarny = printer.printers();
    ASSERT_EQ(settings.tiskarny, (std::vector<std::string>{"Bon", "Laser"}));
    settings.Tiskarna = 0;
    settings.VychoziTiskarna = 1;

    // Selecting makes the Tiskarna entry the user default in CUPS and in printer.defaultPrinter();
    // restoring then does the same with the VychoziTiskarna entry.
    ASSERT_TRUE(SelectReceiptPrinter(printer, op, settings));
    EXPECT_EQ(cups.userDefault(), "Bon");
    EXPECT_EQ(printer.defaultPrinter(), "Bon");

    ASSERT_TRUE(RestoreDefaultPrinter(printer, op, settings));
    EXPECT_EQ(cups.userDefault(), "Laser");
    EXPECT_EQ(printer.defaultPrinter(), "Laser");
    EXPECT_TRUE(op.log.empty());

    // The next receipt goes to the new default.
    ASSERT_TRUE(PrintReceipt(printer, op, {"na laser"}, 45));
    EXPECT_EQ(cups.waitForJobs("Laser", 1)[0], "na laser\n");
}

TEST_F(CupsPrinting, ChoosingWithoutASelectionOrAGonePrinterKeepsTheDefault) {
    cups.addQueue("Bon");
    cups.addQueue("Laser");
    cups.runOk({"lpoptions", "-d", "Laser"});
    Settings settings;
    settings.tiskarny = {"Bon", "Laser", "Odpojena"};

    struct Case {
        int selected;
        std::string message;
    };
    // -1 and 3 fall outside the three entries and give the "none selected" message; 2 is in the
    // list but has no queue in CUPS; the two message parts are joined by '\r'.
    const Case cases[] = {
        {-1, "error: Není vybrána žádná tiskárna."},
        {3, "error: Není vybrána žádná tiskárna."},
        {2, "error: Výchozí tiskárnu nelze nastavit.\rTiskárna „Odpojena“ není v systému."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.selected);
        // The log is cleared for each case, so each case expects exactly its one message and the
        // default stays "Laser".
        op.log.clear();
        settings.Tiskarna = c.selected;
        EXPECT_FALSE(SelectReceiptPrinter(printer, op, settings));
        EXPECT_EQ(op.log, std::vector<std::string>{c.message});
        EXPECT_EQ(cups.userDefault(), "Laser");
    }
}

TEST_F(CupsPrinting, ADefaultThatCannotBeStoredIsReportedAndChangesNothing) {
    cups.addQueue("Bon");
    cups.addQueue("Laser");
    // The user's CUPS options live in ~/.cups; a file in its place makes storing impossible.
    const std::filesystem::path blocker = std::filesystem::path(std::getenv("HOME")) / ".cups";
    // remove_all clears any existing ~/.cups so the file can take its place; it is removed again
    // right after the call so later tests can store options.
    std::filesystem::remove_all(blocker);
    testing::WriteAll(blocker, "not a folder");
    Settings settings;
    settings.tiskarny = printer.printers();
    settings.Tiskarna = 0;

    const bool changed = SelectReceiptPrinter(printer, op, settings);
    std::filesystem::remove(blocker);

    EXPECT_FALSE(changed);
    ASSERT_EQ(op.log.size(), 1u);
    EXPECT_EQ(
        op.log[0].rfind("error: Výchozí tiskárnu nelze nastavit.\rVolbu výchozí tiskárny nelze uložit: ", 0),
        0u)
        << op.log[0];
    // No default was ever set, so the failed store leaves the user default empty.
    EXPECT_EQ(cups.userDefault(), "");
}

TEST_F(CupsPrinting, ChoosingWithNoPrintersDoesNothing) {
    Settings settings;
    settings.tiskarny = {"Bon"};
    settings.Tiskarna = 0;
    // CUPS has no queue at all here: the call returns false without any message, unlike the
    // "Odpojena" case, where other printers existed.
    EXPECT_FALSE(SelectReceiptPrinter(printer, op, settings));
    EXPECT_TRUE(op.log.empty());
    EXPECT_EQ(cups.userDefault(), "");
}

// Each failure is told to the operator and reported, and nothing reaches any printer.
TEST_F(CupsPrinting, PrintingFailuresAreReportedAndPrintNothing) {
    struct Case {
        const char* name;
        void (*prepare)(const CupsFixture&);
        std::string message;
    };
    const Case cases[] = {
        {"no printer at all", [](const CupsFixture&) {},
         "Tisk se nezdařil.\rNení nastavena výchozí tiskárna."},
        {"no default printer", [](const CupsFixture& c) { c.addQueue("Bon"); },
         "Tisk se nezdařil.\rNení nastavena výchozí tiskárna."},
        {"default printer removed",
         [](const CupsFixture& c) {
             c.addQueue("Bon");
             c.addQueue("Stary");
             c.runOk({"lpoptions", "-d", "Stary"});
             c.removeQueue("Stary");
         },
         "Tisk se nezdařil.\rNení nastavena výchozí tiskárna."},
        {"printer stopped",
         [](const CupsFixture& c) {
             c.addQueue("Bon");
             c.runOk({"lpoptions", "-d", "Bon"});
             c.stopQueue("Bon");
         },
         "Tisk se nezdařil.\rTiskárna „Bon“ je zastavená."},
        {"printer refuses jobs",
         [](const CupsFixture& c) {
             c.addQueue("Bon");
             c.runOk({"lpoptions", "-d", "Bon"});
             c.rejectJobs("Bon");
         },
         "Tisk se nezdařil.\rTiskárna „Bon“ nepřijímá tiskové úlohy."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Removing every queue and clearing the default resets the scheduler, so no case sees the
        // previous case's queues.
        for (const auto& name : printer.printers()) {
            cups.removeQueue(name);
        }
        cups.clearUserDefault();
        c.prepare(cups);
        op.log.clear();

        EXPECT_FALSE(PrintReceipt(printer, op, {"účtenka"}, 45));

        EXPECT_EQ(op.log, std::vector<std::string>{"error: " + c.message});
        // Both finished and pending jobs are checked on every queue left, so a job held in a
        // stopped or refusing queue would also fail.
        for (const auto& name : printer.printers()) {
            EXPECT_TRUE(cups.jobs(name).empty()) << name;
            EXPECT_EQ(cups.pendingJobs(name), 0u) << name;
        }
    }
}

TEST_F(CupsPrinting, APrinterThatFailsIsStoppedAndTheNextReceiptSaysSo) {
    cups.addFailingQueue("Bon");
    cups.runOk({"lpoptions", "-d", "Bon"});
    // CUPS takes the first job; its device fails and CUPS stops the queue.
    ASSERT_TRUE(PrintReceipt(printer, op, {"první"}, 45));
    // The queue stops only after the scheduler has tried the first job, so the second print must
    // wait for it.
    cups.waitUntilStopped("Bon");

    EXPECT_FALSE(PrintReceipt(printer, op, {"druhá"}, 45));
    EXPECT_EQ(op.log, std::vector<std::string>{"error: Tisk se nezdařil.\rTiskárna „Bon“ je zastavená."});
    EXPECT_EQ(cups.pendingJobs("Bon"), 1u);  // only the first job waits for the printer
}

TEST_F(CupsPrinting, AJobRefusedAtSendingThrowsAndLeavesNothingQueued) {
    cups.addQueue("Bon");
    auto job = printer.openJob("Účtenka", "Bon");
    job->writeLine("účtenka");
    // The queue starts refusing only after the job was opened and written, so the refusal comes at
    // close, which throws PrintError.
    cups.rejectJobs("Bon");

    try {
        job->close();
        FAIL() << "the refused job was taken";
    } catch (const PrintError& e) {
        EXPECT_EQ(std::string(e.what()).rfind("Tiskárna „Bon“ úlohu nepřijala: ", 0), 0u) << e.what();
    }
    EXPECT_EQ(cups.pendingJobs("Bon"), 0u);
    EXPECT_TRUE(cups.jobs("Bon").empty());
}

TEST_F(CupsPrinting, AStoppedSchedulerIsReportedAsUnreachable) {
    // No scheduler listens on this socket path: printers() gives an empty list, and the message
    // names the path in parentheses.
    CupsPrinter gone((cups.root() / "no-such.sock").string());
    EXPECT_TRUE(gone.printers().empty());
    EXPECT_FALSE(PrintReceipt(gone, op, {"účtenka"}, 45));
    ASSERT_EQ(op.log.size(), 1u);
    EXPECT_EQ(op.log[0], "error: Tisk se nezdařil.\rTiskový systém CUPS není dostupný (" +
                             (cups.root() / "no-such.sock").string() + ").");

    Settings settings;
    settings.tiskarny = {"Bon"};
    settings.Tiskarna = 0;
    op.log.clear();
    EXPECT_FALSE(SelectReceiptPrinter(gone, op, settings));  // no printers known: nothing to do
    EXPECT_TRUE(op.log.empty());
}

// An ESC/POS receipt printer on a raw queue: the worked example arrives as the exact bytes, which
// read back to the text receipt's lines, and nothing of CUPS touches them.
TEST_F(CupsPrinting, AnEscPosReceiptIsOneRawJobOfTheExactBytes) {
    cups.addQueue("Bon");
    cups.addQueue("Kancelar");
    cups.runOk({"lpoptions", "-d", "Kancelar"});
    const Receipt receipt = testing::WorkedExampleReceipt();
    Settings settings;
    settings.TypTiskarny = static_cast<int>(PrinterType::EscPos);
    settings.EscPosZasuvka = true;
    settings.tiskarny = printer.printers();
    // Tiskarna is found as the index of "Bon" in the listed printers, so the test does not depend
    // on listing order; the user default stays "Kancelar".
    settings.Tiskarna = static_cast<int>(
        std::find(settings.tiskarny.begin(), settings.tiskarny.end(), "Bon") - settings.tiskarny.begin());
    PrintExtras extras;
    extras.doubleHeightLine = receipt.totalLine;
    extras.settlement = Settlement::Cash;

    ASSERT_TRUE(PrintOnReceiptPrinter(printer, op, settings, receipt.lines, extras));

    const auto jobs = cups.waitForJobs("Bon", 1);
    ASSERT_EQ(jobs.size(), 1u);
    const auto golden =
        std::filesystem::path(VENDARO_TEST_FIXTURES) / "receipt" / "worked_example_cp852.escpos";
    // The job must equal the stored file byte for byte; decoded as CP852, its text lines must
    // equal the receipt wrapped at settings.CharsPerLine.
    EXPECT_EQ(jobs[0], testing::ReadAll(golden));
    const testing::EscPosReading read = testing::ReadEscPos(jobs[0], "CP852");
    ASSERT_EQ(read.problem, "");
    std::vector<std::string> printed;
    for (const auto& line : read.lines) {
        printed.push_back(line.text);
    }
    EXPECT_EQ(printed, WrapLines(receipt.lines, settings.CharsPerLine));
    EXPECT_EQ(read.commands.back(), "drawer pin 2 50/500 ms");
    EXPECT_TRUE(cups.jobs("Kancelar").empty());
    EXPECT_TRUE(op.log.empty());

    // The drawer button: a job of its own holding only the pulse.
    ASSERT_TRUE(OpenCashDrawer(printer, op, settings));
    // The second job holds only init and the drawer pulse.
    const auto both = cups.waitForJobs("Bon", 2);
    EXPECT_EQ(testing::ReadEscPos(both[1], "CP852").commands,
              (std::vector<std::string>{"init", "drawer pin 2 50/500 ms"}));
}

}  // namespace
}  // namespace vendaro
