// The three ways an account ends, compared step by step, and their edge cases.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>

#include "core/account/account_file.h"
#include "core/base/common_routines.h"
#include "core/base/text_file.h"
#include "core/ledger/cancelled_accounts.h"
#include "core/ledger/last_receipt.h"
#include "core/ledger/pending_archive.h"
#include "core/ledger/transaction.h"
#include "core/receipt/receipt_text.h"
#include "finishing_fixture.h"

namespace vendaro {
namespace {

namespace fs = std::filesystem;
using testing::FinishingTest;
using testing::ReadAll;
using testing::WriteAll;

enum class Way { Zaplaceno, Storno, Zrusit };

struct WayRow {
    const char* name;
    Way way;
    bool stornoBefore;
    bool stornoAfter;
    bool receipt;        // composed, shown and printed (printing on, no copy)
    bool stornoReceipt;  // with the storno banner and a negative total
    bool mailed;         // receipt e-mail (PosilatUctenkyEmailem on)
    const char* stock;   // the card after 2 were entered from 10
    int archivedLines;   // -1: nothing archived
    int journalLines;
    int ePorAfter;     // stored and shown; 57 before
    double pageStock;  // what the goods page shows: rebuilt by STORNO only
};

class FinishingWays : public FinishingTest, public ::testing::WithParamInterface<WayRow> {};

TEST_P(FinishingWays, FollowTheComparisonRowByRow) {
    const WayRow& row = GetParam();
    settings.PosilatUctenkyEmailem = true;
    settings.AdresaEmailemUctenky = "archiv@example.cz";
    sell("2");
    ASSERT_EQ(stock("111"), "8");

    switch (row.way) {
        case Way::Zaplaceno:
            finishing.payAccount();
            break;
        case Way::Storno:
            finishing.stornoAccount();
            break;
        case Way::Zrusit:
            finishing.emptyAccount();
            break;
    }

    // The last receipt issued is what the hidden EET sending sends again.
    EXPECT_EQ(finishing.lastIssued() && finishing.lastIssued()->storno(), row.stornoAfter);
    EXPECT_EQ(finishing.lastIssued().has_value(), row.receipt);
    // Receipt composed, shown, printed.
    ASSERT_EQ(printer.jobs.size(), row.receipt ? 1u : 0u);
    EXPECT_EQ(fs::exists(dir / kLastReceiptFile), row.receipt);
    EXPECT_FALSE(screens.receiptVisible);
    if (row.receipt) {
        const std::vector<std::string>& printed = printer.jobs[0].lines;
        EXPECT_EQ(screens.shownReceipt, LoadLastReceipt(dir.path()));
        EXPECT_EQ(printed, LoadLastReceipt(dir.path()));
        EXPECT_EQ(session.lastReceiptLines(), printed);
        const bool banner = std::find(printed.begin(), printed.end(), kStornoBanner) != printed.end();
        EXPECT_EQ(banner, row.stornoReceipt);
        EXPECT_EQ(testing::FinishingTest::receiptNumberLine(printed), "Číslo účtenky: 57");
    }
    // E-mail: tried (and failed on the closed port) only after a paid receipt; the sale went on.
    EXPECT_EQ(mailOutcomes, row.mailed ? std::vector<bool>{false} : std::vector<bool>{});
    // Stock.
    EXPECT_EQ(stock("111"), row.stock);
    // Account lines: the selected account is empty in every case.
    EXPECT_EQ(lineKey(1, 1, "EAN"), "");
    EXPECT_EQ(ProfileFile(account(1)).readInteger("Data", "Polozek", -1), 0);
    EXPECT_TRUE(session.account().items.empty());
    // Archive and journal.
    const fs::path archived = archiveDay() / "103000.dat";
    ASSERT_EQ(fs::exists(archived), row.archivedLines >= 0);
    if (row.archivedLines >= 0) {
        EXPECT_EQ(ProfileFile(archived).readInteger("Data", "Polozek", -1), row.archivedLines);
        // A storno keeps its lines with the quantities negated: the reports count the refund.
        EXPECT_EQ(ProfileFile(archived).readString("Data1", "Kusu", ""), row.stornoReceipt ? "-2" : "2");
        EXPECT_EQ(ReadAll(archiveDay() / "103000.txt"), ReadAll(dir / kLastReceiptFile));
        EXPECT_EQ(journalLines(),
                  std::vector<std::string>{fs::absolute(archived).lexically_normal().string()});
    } else {
        EXPECT_FALSE(fs::exists(dir / "Archiv"));
        EXPECT_FALSE(fs::exists(journal()));
    }
    // Receipt number without EET.
    EXPECT_EQ(storedReceiptNumber(), row.ePorAfter);
    EXPECT_EQ(settings.ePor, row.ePorAfter);
    // Goods page.
    EXPECT_EQ(session.goodsPage().buttons[0].Skladem, row.pageStock);
    // Nothing else was said to the operator.
    EXPECT_TRUE(op.log.empty()) << ::testing::PrintToString(op.log);
}

INSTANTIATE_TEST_SUITE_P(
    Table, FinishingWays,
    ::testing::Values(
        //      name         way           before after  receipt storno mailed stock archived journal ePor
        //      page
        WayRow{"Zaplaceno", Way::Zaplaceno, true, false, true, false, true, "8", 1, 1, 58, 10},
        // Without EET a storno takes a number of its own too, so no two receipts share one.
        WayRow{"Storno", Way::Storno, false, true, true, true, false, "12", 1, 1, 58, 12},
        WayRow{"Zrusit", Way::Zrusit, true, false, false, false, false, "10", -1, 0, 57, 10}),
    [](const ::testing::TestParamInfo<WayRow>& row) { return std::string(row.param.name); });

TEST_F(FinishingTest, StornoAfterAPaidReceiptPrintsTheNextNumberAndLeavesTheOneAfter) {
    sell("1");
    finishing.payAccount();
    ASSERT_EQ(printer.jobs.size(), 1u);
    EXPECT_EQ(receiptNumberLine(printer.jobs[0].lines), "Číslo účtenky: 57");
    EXPECT_EQ(storedReceiptNumber(), 58);
    EXPECT_EQ(settings.ePor, 58);

    sell("1");
    clock.advance(std::chrono::seconds(1));
    finishing.stornoAccount();
    ASSERT_EQ(printer.jobs.size(), 2u);
    EXPECT_EQ(receiptNumberLine(printer.jobs[1].lines), "Číslo účtenky: 58");
    EXPECT_EQ(storedReceiptNumber(), 59);
    EXPECT_EQ(settings.ePor, 59);

    sell("1");
    clock.advance(std::chrono::seconds(1));
    finishing.payAccount();
    EXPECT_EQ(receiptNumberLine(printer.jobs[2].lines), "Číslo účtenky: 59");
    EXPECT_EQ(journalLines().size(), 3u);
}

// A payment entered at the till is printed after the total and archived with the account; a
// storno with how its money went back; without one the archive holds the account as it was. A
// payment asked for another total than the account's is made again for the account's.
TEST_F(FinishingTest, APaymentIsPrintedAndArchivedWithItsAccount) {
    struct Case {
        ReceiptKind kind;
        std::optional<Payment> payment;
        const char* printed;  // the payment line, or nothing
        const char* typ;      // Platba/Typ archived, "" for none
        const char* castka;
        const char* prijato;
    };
    // 3 Rohlíky at 3,5: 10,5, in cash 11; stock for every sale of the table.
    testing::WriteCard(dir.path(), "111",
                       {{"Jmeno", "Rohlík"}, {"Cena", "3,5"}, {"SazbaDPH", "1"}, {"Skladem", "100"}});
    const Money total = Money::fromRaw(105000);
    Payment cash = PaymentFor(PaymentKind::Cash, total);
    cash.received = Money::fromUnits(20);
    const Case cases[] = {
        {ReceiptKind::Paid, cash, "Placeno: hotově", "Hotove", "11", "20"},
        {ReceiptKind::Paid, PaymentFor(PaymentKind::Card, total), "Placeno: kartou", "Karta", "10,5", ""},
        {ReceiptKind::Paid, PaymentFor(PaymentKind::Qr, Money::fromUnits(99)), "Placeno: QR platbou", "QR",
         "10,5", ""},
        {ReceiptKind::Storno, PaymentFor(PaymentKind::Cash, -total), "Vráceno: hotově", "Hotove", "-11", ""},
        {ReceiptKind::Paid, std::nullopt, nullptr, "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typ);
        sell("3");
        printer.jobs.clear();
        clock.advance(std::chrono::seconds(1));
        const till::FinishOutcome out = finishing.issue(c.kind, c.payment);
        ASSERT_TRUE(out.archived.has_value());
        ASSERT_EQ(printer.jobs.size(), 1u);
        const auto& lines = printer.jobs[0].lines;
        const bool printed = std::any_of(lines.begin(), lines.end(), [&c](const std::string& l) {
            return c.printed != nullptr && l.rfind(c.printed, 0) == 0;
        });
        EXPECT_EQ(printed, c.printed != nullptr);
        const ProfileFile archived(out.archived->account);
        EXPECT_EQ(archived.readString("Platba", "Typ", ""), c.typ);
        EXPECT_EQ(archived.readString("Platba", "Castka", ""), c.castka);
        EXPECT_EQ(archived.readString("Platba", "Prijato", ""), c.prijato);
        EXPECT_EQ(archived.hasSection("Platba"), c.payment.has_value());
        ASSERT_TRUE(out.receipt);
        EXPECT_EQ(out.receipt->paidIn(), c.payment ? c.payment->kind : PaymentKind::Cash);
    }
}

struct SliderRow {
    bool tisk;
    bool kopie;
    std::size_t jobs;
};

class PrintingSliders : public FinishingTest, public ::testing::WithParamInterface<SliderRow> {};

// Printing off still composes, saves, archives and numbers the receipt; the copy needs printing on.
TEST_P(PrintingSliders, DecideHowOftenTheReceiptIsPrinted) {
    settings.TiskUctenky = GetParam().tisk;
    settings.KopieUctenky = GetParam().kopie;
    sell("2");
    const till::FinishOutcome out = finishing.payAccount();
    ASSERT_EQ(printer.jobs.size(), GetParam().jobs);
    for (const auto& job : printer.jobs) EXPECT_EQ(job.lines, LoadLastReceipt(dir.path()));
    EXPECT_EQ(out.printed, static_cast<int>(GetParam().jobs));
    EXPECT_FALSE(screens.receiptVisible);
    EXPECT_TRUE(out.archived.has_value());
    EXPECT_EQ(storedReceiptNumber(), 58);
    EXPECT_FALSE(LoadLastReceipt(dir.path()).empty());
}

INSTANTIATE_TEST_SUITE_P(Table, PrintingSliders,
                         ::testing::Values(SliderRow{false, false, 0}, SliderRow{false, true, 0},
                                           SliderRow{true, false, 1}, SliderRow{true, true, 2}));

TEST_F(FinishingTest, PaidEmptyAccountPrintsAReceiptWithoutGoodsAndArchivesAnEmptyAccount) {
    const till::FinishOutcome out = finishing.payAccount();
    ASSERT_EQ(printer.jobs.size(), 1u);
    const auto& lines = printer.jobs[0].lines;
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) { return l.find(" = ") != std::string::npos; }),
              0);
    ASSERT_TRUE(out.archived.has_value());
    EXPECT_EQ(ProfileFile(out.archived->account).readInteger("Data", "Polozek", -1), 0);
    EXPECT_EQ(journalLines().size(), 1u);
    EXPECT_EQ(storedReceiptNumber(), 58);
}

TEST_F(FinishingTest, StornoOfAnEmptyAccountPrintsAStornoReceiptAndArchivesAnEmptyAccount) {
    const till::FinishOutcome out = finishing.stornoAccount();
    ASSERT_EQ(printer.jobs.size(), 1u);
    const auto& lines = printer.jobs[0].lines;
    EXPECT_NE(std::find(lines.begin(), lines.end(), kStornoBanner), lines.end());
    ASSERT_TRUE(out.archived.has_value());
    EXPECT_EQ(ProfileFile(out.archived->account).readInteger("Data", "Polozek", -1), 0);
    EXPECT_EQ(stock("111"), "10");
    EXPECT_TRUE(op.log.empty());
}

TEST_F(FinishingTest, CancellingAnEmptyAccountChangesNothing) {
    // A missing account file stays missing ...
    fs::remove(account(1));
    EXPECT_FALSE(finishing.emptyAccount());
    EXPECT_FALSE(fs::exists(account(1)));
    // ... and an existing one keeps its bytes.
    WriteAll(account(1), "[Data]\r\nPolozek=0\r\n; poznámka\r\n");
    EXPECT_FALSE(finishing.emptyAccount());
    EXPECT_EQ(ReadAll(account(1)), "[Data]\r\nPolozek=0\r\n; poznámka\r\n");
    EXPECT_FALSE(fs::exists(dir / "Archiv"));
    EXPECT_TRUE(printer.jobs.empty());
    EXPECT_TRUE(op.log.empty());
}

TEST_F(FinishingTest, CancellingReturnsAFractionalQuantity) {
    sell("1,5");
    ASSERT_EQ(stock("111"), "8,5");
    EXPECT_TRUE(finishing.emptyAccount());
    EXPECT_EQ(stock("111"), "10");
    EXPECT_TRUE(session.account().items.empty());
    EXPECT_EQ(ProfileFile(account(1)).readInteger("Data", "Polozek", -1), 0);
    EXPECT_FALSE(fs::exists(dir / "Archiv"));
    EXPECT_EQ(storedReceiptNumber(), 57);
}

// Every cancel of an account with lines leaves its line (time, account, lines, amount) in
// ZruseneUcty.dat with the rest of it. With PotvrzovatZruseni the operator is asked first and No
// changes nothing; an empty account asks nothing and records nothing.
TEST_F(FinishingTest, CancellingIsRecordedAndAskedFirstWhenTheSettingSaysSo) {
    struct Case {
        const char* name;
        bool ask;
        bool answer;
        bool emptied;
    };
    for (const Case c : {Case{"without the question", false, true, true},
                         Case{"asked, Yes", true, true, true}, Case{"asked, No", true, false, false}}) {
        SCOPED_TRACE(c.name);
        fs::remove(dir / kCancelledAccountsFile);
        fs::remove(account(1));
        testing::WriteCard(dir.path(), "111",
                           {{"Jmeno", "Rohlík"}, {"Cena", "3,5"}, {"SazbaDPH", "1"}, {"Skladem", "10"}});
        session.showSelectedAccount();
        settings.PotvrzovatZruseni = c.ask;
        sell("1");
        sell("2");
        op.log.clear();
        op.confirmAnswers = {c.answer};
        const auto before = files();
        EXPECT_EQ(finishing.emptyAccount(), c.emptied);
        if (c.ask) {
            EXPECT_EQ(op.log, std::vector<std::string>{"confirm: " + till::CancelQuestion("1", 2, "10,5Kč")});
        } else {
            EXPECT_TRUE(op.log.empty());
        }
        if (c.emptied) {
            EXPECT_EQ(stock("111"), "10");
            EXPECT_EQ(ReadAll(dir / kCancelledAccountsFile), "15.03.2024 10:30:00;Ucet1.dat;2;10,5\r\n");
        } else {
            EXPECT_EQ(files(), before);
        }
    }
    // The account the operator kept, and then another: each cancel adds its line. An empty
    // account adds none and asks nothing.
    sell("3");
    op.log.clear();
    EXPECT_TRUE(finishing.emptyAccount());
    sell("1");
    EXPECT_TRUE(finishing.emptyAccount());
    EXPECT_FALSE(finishing.emptyAccount());
    EXPECT_EQ(op.log.size(), 2u);
    EXPECT_EQ(ReadAll(dir / kCancelledAccountsFile),
              "15.03.2024 10:30:00;Ucet1.dat;3;21\r\n15.03.2024 10:30:00;Ucet1.dat;1;3,5\r\n");
}

// A direct sale line has no card: its restock is told, the other lines are returned, the
// operation finishes.
TEST_F(FinishingTest, LinesWithoutACardAreToldAndTheOthersGoBack) {
    sell("2");
    ASSERT_TRUE(session.addDirectSale({"Káva", "25", "1", 0}));
    sell("1");
    ASSERT_EQ(stock("111"), "7");

    finishing.stornoAccount();
    EXPECT_EQ(stock("111"), "13");
    EXPECT_EQ(op.log, std::vector<std::string>{"info: " + till::GoodsNotFoundMessage("DIRECT")});
    EXPECT_TRUE(fs::exists(archiveDay() / "103000.dat"));

    op.log.clear();
    sell("1");
    ASSERT_TRUE(session.addDirectSale({"Káva", "25", "1", 0}));
    finishing.emptyAccount();
    EXPECT_EQ(stock("111"), "13");
    EXPECT_EQ(op.log, std::vector<std::string>{"info: " + till::GoodsNotFoundMessage("DIRECT")});
    EXPECT_TRUE(session.account().items.empty());
}

TEST_F(FinishingTest, APrintingFailureIsToldOnceAndTheSaleGoesOn) {
    settings.KopieUctenky = true;
    printer.openFailure = "Tiskárna Pokladna je zastavena.";
    sell("2");
    const till::FinishOutcome out = finishing.payAccount();
    EXPECT_EQ(op.log, std::vector<std::string>{"error: Tisk se nezdařil.\rTiskárna Pokladna je zastavena."});
    EXPECT_EQ(out.printed, 0);
    ASSERT_TRUE(out.archived.has_value());
    EXPECT_EQ(ProfileFile(out.archived->account).readInteger("Data", "Polozek", -1), 1);
    EXPECT_EQ(journalLines().size(), 1u);
    EXPECT_EQ(storedReceiptNumber(), 58);
    EXPECT_TRUE(session.account().items.empty());
    // The receipt stays the last receipt, to be printed again once the printer is back.
    EXPECT_EQ(session.lastReceiptLines(), LoadLastReceipt(dir.path()));
}

TEST_F(FinishingTest, AMailFailureDoesNotStopTheSale) {
    settings.PosilatUctenkyEmailem = true;
    settings.AdresaEmailemUctenky = "archiv@example.cz";
    sell("2");
    const till::FinishOutcome out = finishing.payAccount();
    EXPECT_EQ(out.mailed, std::optional<bool>(false));
    EXPECT_EQ(mailOutcomes, std::vector<bool>{false});
    EXPECT_FALSE(mail.EmailStav.empty());
    EXPECT_NE(mail.EmailStav.rfind("OK:", 0), 0u) << mail.EmailStav;
    // No message box: the receipt mail reports through the settings screen's button.
    EXPECT_TRUE(op.log.empty());
    EXPECT_TRUE(out.archived.has_value());
    EXPECT_EQ(storedReceiptNumber(), 58);
    // The mail went out after printing and before archiving, behind the waiting window.
    const std::vector<std::string> expected = {
        "receipt shown", "receipt hidden", std::string("waiting: ") + kMailWaitingTitle, "waiting closed"};
    EXPECT_EQ(screens.log, expected);
}

// A receipt that cannot be composed stops everything before any change.
TEST_F(FinishingTest, ACompositionErrorLeavesAccountStockAndNumberAlone) {
    sell("2");
    settings.DPHSazba1 = "patnáct";
    const std::string before = ReadAll(account(1));
    // The configuration holds passwords: giving the number back keeps it readable by its owner only.
    fs::permissions(ConfigFilePath(dir.path()), fs::perms::owner_read | fs::perms::owner_write);

    for (const bool storno : {false, true}) {
        const till::FinishOutcome out = storno ? finishing.stornoAccount() : finishing.payAccount();
        EXPECT_FALSE(out.composed);
        ASSERT_EQ(op.log.size(), 1u);
        EXPECT_NE(op.log[0].find("Účtenku nelze vytvořit."), std::string::npos) << op.log[0];
        op.log.clear();
    }
    EXPECT_EQ(ReadAll(account(1)), before);
    EXPECT_EQ(stock("111"), "8");
    EXPECT_TRUE(printer.jobs.empty());
    EXPECT_FALSE(fs::exists(dir / "Archiv"));
    EXPECT_FALSE(fs::exists(dir / kLastReceiptFile));
    EXPECT_EQ(storedReceiptNumber(), 57);
    EXPECT_EQ(fs::status(ConfigFilePath(dir.path())).permissions(),
              fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(settings.ePor, 57);
}

// The receipt is issued once printed: an archive that cannot be written keeps it in the data
// folder for the next sale, and its account is closed all the same (never paid twice). A storno
// is recorded the same way and its goods go back.
TEST_F(FinishingTest, AnArchiveFailureKeepsTheIssuedReceiptPendingAndClosesTheAccount) {
    const fs::path pending = dir / kPendingArchiveFolder;
    for (const bool storno : {false, true}) {
        SCOPED_TRACE(storno ? "storno" : "paid");
        fs::remove_all(dir / "Archiv");
        fs::remove_all(dir / "Reports");
        fs::remove_all(pending);
        WriteAll(dir / "Archiv", "not a folder");
        printer.jobs.clear();
        op.log.clear();
        sell("2");
        const std::string accountBefore = ReadAll(account(1));
        const std::string stockBefore = stock("111");

        const till::FinishOutcome out = storno ? finishing.stornoAccount() : finishing.payAccount();

        ASSERT_EQ(printer.jobs.size(), 1u);
        EXPECT_FALSE(out.archived.has_value());
        EXPECT_TRUE(out.pendingArchive);
        ASSERT_EQ(op.log.size(), 1u);
        EXPECT_EQ(
            op.log[0].rfind(storno ? "error: Storno účtenka byla vydána" : "error: Účtenka byla vydána", 0),
            0u)
            << op.log[0];
        EXPECT_NE(op.log[0].find("Nelze vytvořit složku archivu"), std::string::npos) << op.log[0];
        EXPECT_NE(op.log[0].find("znovu jej neúčtujte"), std::string::npos) << op.log[0];
        EXPECT_EQ(ProfileFile(account(1)).readInteger("Data", "Polozek", -1), 0);
        EXPECT_TRUE(session.account().items.empty());
        EXPECT_EQ(stock("111"), storno ? std::to_string(std::stoi(stockBefore) + 4) : stockBefore);
        const fs::path keptAccount = pending / "20240315-103000.dat";
        // The account as it was (a storno's quantities negated), with the receipt's sums added.
        EXPECT_EQ(ReadAll(keptAccount),
                  storno
                      ? ReplaceAll(accountBefore, "Kusu=2", "Kusu=-2") +
                            "[Castky]\r\nCelkem=-7\r\nObrat1=-7\r\nZaklad1=-6,09\r\nDPH1=-0,91\r\n"
                      : accountBefore + "[Castky]\r\nCelkem=7\r\nObrat1=7\r\nZaklad1=6,09\r\nDPH1=0,91\r\n");
        EXPECT_EQ(ReadTextLines(pending / "20240315-103000.txt"), printer.jobs[0].lines);

        // The next sale archives the waiting receipt first, under its own time, then its own.
        fs::remove(dir / "Archiv");
        op.log.clear();
        sell("1");
        clock.advance(std::chrono::seconds(5));
        const till::FinishOutcome next = finishing.payAccount();
        ASSERT_TRUE(next.archived.has_value());
        EXPECT_TRUE(op.log.empty()) << op.log[0];
        const fs::path day = fs::absolute(archiveDay()).lexically_normal();
        EXPECT_EQ(journalLines(),
                  (std::vector<std::string>{(day / "103000.dat").string(), next.archived->account.string()}));
        EXPECT_EQ(ReadTextLines(archiveDay() / "103000.txt"), printer.jobs[0].lines);
        EXPECT_TRUE(fs::is_empty(pending));
        clock.advance(-std::chrono::seconds(5));
    }
    EXPECT_EQ(storedReceiptNumber(), 61);
}

// A start finds what an earlier run left waiting: whole entries go to the archive under their own
// day and time, the half of an interrupted keep is dropped.
TEST_F(FinishingTest, ReceiptsLeftPendingAreArchivedAtTheNextStart) {
    const fs::path pending = dir / kPendingArchiveFolder;
    const std::string account = "[Data]\r\nPolozek=1\r\n[Data1]\r\nKusu=1\r\nEAN=111\r\nCena=3,5\r\n";
    WriteAll(pending / "20240314-180000.txt", "Účtenka 1\r\n");
    WriteAll(pending / "20240314-180000.dat", account);
    WriteAll(pending / "20240314-170000_2.txt", "Účtenka 0\r\n");
    WriteAll(pending / "20240314-170000_2.dat", "[Data]\r\nPolozek=0\r\n");
    WriteAll(pending / "20240314-190000.txt", "nedopsaná\r\n");

    till::SaleFinishing atStart{session, settings, printer, mail, screens, screens, op, clock};

    const fs::path day = fs::absolute(dir / "Archiv/2024/03/14").lexically_normal();
    EXPECT_EQ(journalLines(),
              (std::vector<std::string>{(day / "170000.dat").string(), (day / "180000.dat").string()}));
    EXPECT_EQ(ReadAll(day / "180000.dat"), account);
    EXPECT_EQ(ReadAll(day / "180000.txt"), "Účtenka 1\r\n");
    EXPECT_TRUE(fs::is_empty(pending));
    EXPECT_TRUE(op.log.empty());
}

// When even the pending copy cannot be written, nothing of the account changes, and the account
// is locked for this run: no second payment, storno or cancel, until a later attempt records the
// receipt; then its close is finished (for a storno the goods go back only then).
TEST_F(FinishingTest, AReceiptThatCannotBeRecordedLocksItsAccount) {
    for (const bool storno : {false, true}) {
        SCOPED_TRACE(storno ? "storno" : "paid");
        fs::remove_all(dir / "Archiv");
        WriteAll(dir / "Archiv", "not a folder");
        WriteAll(dir / kPendingArchiveFolder, "not a folder");
        printer.jobs.clear();
        op.log.clear();
        sell("2");
        const std::string accountBefore = ReadAll(account(1));
        const std::string stockBefore = stock("111");

        storno ? finishing.stornoAccount() : finishing.payAccount();
        ASSERT_EQ(printer.jobs.size(), 1u);
        ASSERT_EQ(op.log.size(), 1u);
        EXPECT_NE(op.log[0].find("Nelze ji odložit ani k pozdějšímu archivování"), std::string::npos)
            << op.log[0];
        EXPECT_EQ(ReadAll(account(1)), accountBefore);
        EXPECT_EQ(stock("111"), stockBefore);

        for (int way = 0; way < 3; ++way) {
            op.log.clear();
            if (way == 0) {
                EXPECT_FALSE(finishing.payAccount().composed);
            } else if (way == 1) {
                EXPECT_FALSE(finishing.stornoAccount().composed);
            } else {
                EXPECT_FALSE(finishing.emptyAccount());
            }
            EXPECT_EQ(op.log, std::vector<std::string>{std::string("error: ") + till::kAccountLocked});
        }
        EXPECT_EQ(printer.jobs.size(), 1u);
        EXPECT_EQ(ReadAll(account(1)), accountBefore);
        EXPECT_EQ(stock("111"), stockBefore);

        // Once the data folder takes it, the receipt is archived and the account closed.
        fs::remove(dir / "Archiv");
        fs::remove(dir / kPendingArchiveFolder);
        op.log.clear();
        EXPECT_FALSE(finishing.payAccount().composed);
        EXPECT_EQ(op.log, std::vector<std::string>{std::string("info: ") + till::kLockedAccountClosed});
        EXPECT_EQ(printer.jobs.size(), 1u);
        EXPECT_EQ(ProfileFile(account(1)).readInteger("Data", "Polozek", -1), 0);
        EXPECT_EQ(stock("111"), storno ? std::to_string(std::stoi(stockBefore) + 4) : stockBefore);
        const std::vector<std::string> journal = journalLines();
        ASSERT_FALSE(journal.empty());
        const fs::path archived = journal.back();
        EXPECT_EQ(ProfileFile(archived).readInteger("Data", "Polozek", -1), 1);
        EXPECT_EQ(ProfileFile(archived).readString("Data1", "Kusu", ""), storno ? "-2" : "2");
        EXPECT_EQ(ReadTextLines(fs::path(archived).replace_extension(".txt")), printer.jobs[0].lines);
        // The account takes sales again.
        sell("1");
        EXPECT_TRUE(finishing.emptyAccount());
    }
}

// Nothing goes into or out of a locked account by any way of selling or removing, and the
// refusal changes no file. Once the folder takes writes again, the next sale first records the
// earlier receipt (its lines leave the account) and then goes into the emptied account: the
// next ZAPLACENO charges the new goods alone, and the archive and the stock agree.
TEST_F(FinishingTest, NothingIsSoldIntoALockedAccountAndItsPaidLinesLeaveIt) {
    fs::remove_all(dir / "Archiv");
    WriteAll(dir / "Archiv", "not a folder");
    WriteAll(dir / kPendingArchiveFolder, "not a folder");
    sell("2");
    finishing.payAccount();
    ASSERT_EQ(printer.jobs.size(), 1u);
    ASSERT_TRUE(toldThat("Účet je uzamčen"));
    const std::string accountBefore = ReadAll(account(1));
    const std::string stockBefore = stock("111");

    struct Attempt {
        const char* name;
        std::function<void()> run;
    };
    const Attempt attempts[] = {
        {"code field", [&] { codeField = "111", enterCode(); }},
        {"Přidat do účtu", [&] { codeField = "111", addCode(); }},
        {"goods button", [&] { session.sellGoodsButton(1); }},
        {"direct sale",
         [&] {
             session.addDirectSale({"Káva", "30", "1", 0});
         }},
        {"Odebrat", [&] { session.removeLine(0); }},
    };
    for (const Attempt& attempt : attempts) {
        SCOPED_TRACE(attempt.name);
        op.log.clear();
        attempt.run();
        EXPECT_EQ(op.log, std::vector<std::string>{std::string("error: ") + till::kAccountLockedForSale});
        EXPECT_EQ(ReadAll(account(1)), accountBefore);
        EXPECT_EQ(stock("111"), stockBefore);
    }
    // Another account sells as usual.
    session.selectAccount(2);
    op.log.clear();
    sell("1");
    EXPECT_TRUE(op.log.empty());
    session.selectAccount(1);

    // Space freed: the scan records the earlier receipt and sells into the emptied account.
    fs::remove(dir / "Archiv");
    fs::remove(dir / kPendingArchiveFolder);
    op.log.clear();
    sell("1");
    EXPECT_TRUE(op.log.empty()) << op.log.front();
    ASSERT_EQ(journalLines().size(), 1u);
    EXPECT_EQ(ProfileFile(journalLines()[0]).readString("Data1", "Kusu", ""), "2");
    EXPECT_EQ(lineKey(1, 1, "Kusu"), "1");
    EXPECT_EQ(ProfileFile(account(1)).readInteger("Data", "Polozek", -1), 1);

    const till::FinishOutcome second = finishing.payAccount();
    ASSERT_TRUE(second.archived.has_value());
    EXPECT_EQ(ProfileFile(second.archived->account).readInteger("Data", "Polozek", -1), 1);
    EXPECT_EQ(ProfileFile(second.archived->account).readString("Data1", "Kusu", ""), "1");
    // 10 in stock: 2 paid first, 1 paid second, 1 open in account 2.
    EXPECT_EQ(stock("111"), "6");
}

// An account changed behind the register's back while its receipt waited: once the receipt is
// recorded, exactly its lines leave the account and the others stay for their own receipt.
TEST_F(FinishingTest, ARecordedReceiptTakesItsOwnLinesFromAnAccountChangedMeanwhile) {
    fs::remove_all(dir / "Archiv");
    WriteAll(dir / "Archiv", "not a folder");
    WriteAll(dir / kPendingArchiveFolder, "not a folder");
    sell("2");
    finishing.payAccount();
    ASSERT_TRUE(toldThat("Účet je uzamčen"));
    // A line appended by another program, after the paid one.
    ProfileFile changed(account(1));
    till::AppendAccountLine(changed, {"111", "Rohlík", Money::fromUnits(3), Money::fromUnits(5), 1, 0});
    changed.save();

    fs::remove(dir / "Archiv");
    fs::remove(dir / kPendingArchiveFolder);
    op.log.clear();
    EXPECT_FALSE(finishing.payAccount().composed);
    EXPECT_TRUE(toldThat("její položky byly z účtu odebrány; ostatní položky v účtu zůstávají."));
    EXPECT_EQ(ProfileFile(account(1)).readInteger("Data", "Polozek", -1), 1);
    EXPECT_EQ(lineKey(1, 1, "Kusu"), "5");
    const till::FinishOutcome next = finishing.payAccount();
    ASSERT_TRUE(next.archived.has_value());
    EXPECT_EQ(ProfileFile(next.archived->account).readString("Data1", "Kusu", ""), "5");
    EXPECT_EQ(journalLines().size(), 2u);
}

// A number the configuration does not keep would be issued again after a restart: the receipt is
// not issued, the account stays open and nothing changes.
TEST_F(FinishingTest, ANumberThatCannotBeStoredStopsTheReceipt) {
    sell("2");
    fs::remove(ConfigFilePath(dir.path()));
    fs::create_directories(ConfigFilePath(dir.path()));
    const std::string accountBefore = ReadAll(account(1));
    const till::FinishOutcome out = finishing.payAccount();
    EXPECT_FALSE(out.composed);
    EXPECT_FALSE(out.archived.has_value());
    ASSERT_EQ(op.log.size(), 1u);
    EXPECT_EQ(op.log[0].rfind("error: Číslo příští účtenky nelze uložit do konfigurace.", 0), 0u)
        << op.log[0];
    EXPECT_NE(op.log[0].find("Účtenka nebyla vydána, účet zůstává otevřený."), std::string::npos)
        << op.log[0];
    EXPECT_EQ(settings.ePor, 57);
    EXPECT_TRUE(printer.jobs.empty());
    EXPECT_EQ(ReadAll(account(1)), accountBefore);
    EXPECT_FALSE(fs::exists(TransactionPath(dir.path())));
    EXPECT_FALSE(fs::exists(dir / "Archiv/2024"));
}

// A register that must register sales and has no EET step finishes nothing.
TEST_F(FinishingTest, WithEetOnAndNoStepNothingIsFinished) {
    settings.PouzivatEET = true;
    sell("2");
    const std::string accountBefore = ReadAll(account(1));
    for (int way = 0; way < 2; ++way) {
        const till::FinishOutcome out = way == 0 ? finishing.payAccount() : finishing.stornoAccount();
        EXPECT_FALSE(out.composed);
    }
    EXPECT_EQ(op.log, std::vector<std::string>(2, std::string("error: ") + till::kEetMissing));
    EXPECT_FALSE(finishing.lastIssued().has_value());
    EXPECT_EQ(ReadAll(account(1)), accountBefore);
    EXPECT_EQ(stock("111"), "8");
    EXPECT_TRUE(printer.jobs.empty());
    EXPECT_TRUE(screens.log.empty());
    EXPECT_FALSE(fs::exists(dir / kLastReceiptFile));
    EXPECT_FALSE(fs::exists(dir / "Archiv"));
    EXPECT_EQ(storedReceiptNumber(), 57);
}

// Takes the number the way the real step does and answers with fixed codes.
class NumberingEet final : public EetStep {
  public:
    explicit NumberingEet(fs::path dataDir) : dataDir_(std::move(dataDir)) {}
    std::vector<bool> stornos;
    std::vector<double> totals;

    EetCodes registerSale(Settings& settings, ReceiptSums& sums, bool storno) override {
        stornos.push_back(storno);
        totals.push_back(sums.Zakl_dan1);
        settings.ePor = AdvanceReceiptNumber(dataDir_).issued;
        return {"fik-0001", "bkp-0001", "pkp", false};
    }

  private:
    fs::path dataDir_;
};

// With EET the step numbers every receipt; finishing adds no number step of its own.
TEST_F(FinishingTest, WithEetTheStepRegistersAndNumbersEachReceipt) {
    settings.PouzivatEET = true;
    NumberingEet eet(dir.path());
    finishing.setEetStep(&eet);
    sell("2");
    const till::FinishOutcome paid = finishing.payAccount();
    EXPECT_FALSE(paid.number.has_value());
    sell("1");
    clock.advance(std::chrono::seconds(1));
    finishing.stornoAccount();

    EXPECT_EQ(eet.stornos, (std::vector<bool>{false, true}));
    EXPECT_EQ(eet.totals, (std::vector<double>{7.0, -3.5}));
    ASSERT_EQ(printer.jobs.size(), 2u);
    EXPECT_EQ(receiptNumberLine(printer.jobs[0].lines), "Číslo účtenky: 57");
    EXPECT_EQ(receiptNumberLine(printer.jobs[1].lines), "Číslo účtenky: 58");
    EXPECT_NE(std::find(printer.jobs[0].lines.begin(), printer.jobs[0].lines.end(), "FIK: fik-0001"),
              printer.jobs[0].lines.end());
    EXPECT_EQ(storedReceiptNumber(), 59);
    ASSERT_TRUE(finishing.lastIssued() && finishing.lastIssued()->eet);
    EXPECT_EQ(finishing.lastIssued()->eet->FIK, "fik-0001");
    EXPECT_EQ(finishing.lastIssued()->number, 58);
    EXPECT_TRUE(op.log.empty());
}

// A line whose price or quantity cannot be read would print one amount and register another: it
// is shown as damaged, and neither ZAPLACENO nor STORNO goes on (nothing changes) until it is
// removed; then the account is finished with the lines that can be read.
TEST_F(FinishingTest, ADamagedLineStopsTheAccountUntilItIsRemoved) {
    struct Case {
        const char* key;
        const char* value;
        const char* damage;
    };
    const Case cases[] = {
        {"Cena", "1.5", "cenu „1.5“ nelze přečíst"},
        {"Cena", "1e400", "cenu „1e400“ nelze přečíst"},
        {"Kusu", "abc", "množství „abc“ nelze přečíst"},
        {"Cena", "-2", "cenu „-2“ nelze přečíst"},
        {"Kusu", "922337203685477", "částka (množství × cena) je mimo rozsah, který pokladna sečte"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + "=" + c.value);
        fs::remove_all(dir / "Archiv");
        printer.jobs.clear();
        sell("2");
        {
            ProfileFile account1(account(1));
            till::AppendAccountLine(account1,
                                    {"DIRECT", "Zlato", Money::fromUnits(1000), Money::fromUnits(2), 1, 0});
            account1.writeString("Data2", c.key, c.value);
            account1.save();
        }
        session.showSelectedAccount();
        ASSERT_EQ(session.account().items.size(), 2u);
        EXPECT_NE(session.account().items[1].find("POŠKOZENÁ POLOŽKA"), std::string::npos);
        EXPECT_EQ(session.account().CelkovaCena, "7Kč");  // the line that can be read
        const std::string accountBefore = ReadAll(account(1));
        const std::string stockBefore = stock("111");

        for (const bool storno : {false, true}) {
            op.log.clear();
            const till::FinishOutcome out = storno ? finishing.stornoAccount() : finishing.payAccount();
            EXPECT_FALSE(out.composed);
            EXPECT_EQ(op.log, std::vector<std::string>{
                                  std::string("error: Položka 2 účtu („Zlato“) je poškozená: ") + c.damage +
                                  ".\rÚčet nelze zaplatit ani stornovat, dokud tuto položku "
                                  "neodeberete."});
        }
        EXPECT_TRUE(printer.jobs.empty());
        EXPECT_EQ(ReadAll(account(1)), accountBefore);
        EXPECT_EQ(stock("111"), stockBefore);
        EXPECT_EQ(storedReceiptNumber(), 57);
        EXPECT_FALSE(fs::exists(dir / "Archiv"));

        session.removeLine(1);  // a direct sale line: told that it has no card
        op.log.clear();
        ASSERT_TRUE(finishing.payAccount().composed);
        ASSERT_EQ(printer.jobs.size(), 1u);
        const std::vector<std::string>& lines = printer.jobs[0].lines;
        EXPECT_EQ(
            std::count_if(lines.begin(), lines.end(),
                          [](const std::string& l) { return l.find(" = 7Kč [15%]") != std::string::npos; }),
            1);
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                [](const std::string& l) {
                                    return l.rfind("CELKEM K ÚHRADĚ:", 0) == 0 && l.ends_with(" 7Kč");
                                }),
                  1);
        WriteProfileString(ConfigFilePath(dir.path()), "Global", "ePor", "57");
        settings.ePor = 57;
    }
}

// The printed line, the total and the registered amounts come from the same values, also for a
// stored text that is not in the writer's own form.
TEST_F(FinishingTest, TheReceiptLineTheTotalAndTheRegistrationAgree) {
    settings.PouzivatEET = true;
    NumberingEet eet(dir.path());
    finishing.setEetStep(&eet);
    WriteAll(account(1),
             "[Data]\r\nPolozek=1\r\n[Data1]\r\nKusu=2,50\r\nEAN=111\r\nJmeno=Rohlík\r\nCena=0003,50\r\nDPH="
             "1\r\n");
    session.showSelectedAccount();
    EXPECT_EQ(session.account().CelkovaCena, "8,75Kč");
    ASSERT_TRUE(finishing.payAccount().composed);
    ASSERT_EQ(printer.jobs.size(), 1u);
    const std::vector<std::string>& lines = printer.jobs[0].lines;
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) {
                                return l.rfind("2,5xRohlík", 0) == 0 &&
                                       l.ends_with(" (2,5x3,5Kč) = 8,75Kč [15%]");
                            }),
              1)
        << ::testing::PrintToString(lines);
    EXPECT_EQ(eet.totals, std::vector<double>{8.75});
}

// A damaged stored number continues after the highest receipt number archived, with a message,
// and the numbers go on from there without a second message.
TEST_F(FinishingTest, ADamagedReceiptNumberContinuesAfterTheArchive) {
    for (const char* stored : {"abc", "99999999999", "2147483647"}) {
        SCOPED_TRACE(stored);
        fs::remove_all(dir / "Archiv");
        fs::remove(journal());
        WriteProfileString(ConfigFilePath(dir.path()), "Global", "ePor", "1");
        for (int i = 0; i < 3; ++i) {
            clock.advance(std::chrono::seconds(1));
            ASSERT_TRUE(finishing.payAccount().composed);  // receipts 1, 2, 3
        }
        WriteProfileString(ConfigFilePath(dir.path()), "Global", "ePor", stored);
        printer.jobs.clear();
        op.log.clear();
        for (int i = 0; i < 2; ++i) {
            clock.advance(std::chrono::seconds(1));
            sell("1");
            ASSERT_TRUE(finishing.payAccount().composed);
        }
        EXPECT_EQ(op.log, std::vector<std::string>{
                              std::string("error: Pořadové číslo účtenky v konfiguraci („") + stored +
                              "“) je poškozené. Číslování pokračuje číslem 4, následujícím po "
                              "nejvyšším čísle v archivu účtenek."});
        ASSERT_EQ(printer.jobs.size(), 2u);
        EXPECT_EQ(receiptNumberLine(printer.jobs[0].lines), "Číslo účtenky: 4");
        EXPECT_EQ(receiptNumberLine(printer.jobs[1].lines), "Číslo účtenky: 5");
        EXPECT_EQ(storedReceiptNumber(), 6);
    }
}

// No number left after the highest archived one: nothing is issued.
TEST_F(FinishingTest, WithoutAReceiptNumberLeftNothingIsIssued) {
    WriteAll(archiveDay() / "090000.txt", "Číslo účtenky: 2147483646\r\n");
    WriteProfileString(ConfigFilePath(dir.path()), "Global", "ePor", "abc");
    sell("2");
    const std::string accountBefore = ReadAll(account(1));
    EXPECT_FALSE(finishing.payAccount().composed);
    ASSERT_EQ(op.log.size(), 1u);
    EXPECT_NE(op.log[0].find("už žádné další číslo není"), std::string::npos) << op.log[0];
    EXPECT_TRUE(printer.jobs.empty());
    EXPECT_EQ(ReadAll(account(1)), accountBefore);
    EXPECT_FALSE(fs::exists(journal()));
}

}  // namespace
}  // namespace vendaro
