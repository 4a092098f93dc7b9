// The closing: the small report, its print on the receipt printer, the mail's files in their
// order, the time of the closing and the emptied journal, and what a failure leaves.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include "core/base/atomic_file.h"
#include "core/base/clock.h"
#include "core/base/profile_file.h"
#include "core/base/waiting_window.h"
#include "core/eet/eet_queue.h"
#include "core/ledger/action_record.h"
#include "core/ledger/cancelled_accounts.h"
#include "core/ledger/transaction.h"
#include "core/mail/email_module.h"
#include "core/receipt/receipt_output.h"
#include "core/reports/closing.h"
#include "report_fixture.h"
#include "support/escpos_reader.h"
#include "support/recording_printer.h"

namespace vendaro {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono;
using testing::CopyShop;
using testing::CrLfLines;
using testing::Golden;
using testing::ReadAll;
using testing::RecordingPrinter;
using testing::ScriptedOperator;
using testing::ShopSettings;
using testing::TempDir;
using testing::WriteAll;

// 05.03.2024 20:15:00 in Prague.
const Clock::TimePoint kEvening = sys_days{year{2024} / 3 / 5} + hours{19} + minutes{15};

// Each close notes how many messages the operator had seen by then.
class RecordingWaiting final : public WaitingWindow {
  public:
    explicit RecordingWaiting(const std::vector<std::string>& messages) : messages_(messages) {}
    std::vector<std::string> events;
    std::vector<std::size_t> closedAfter;
    void show(const std::string& title) override { events.push_back("show: " + title); }
    void close() override {
        events.push_back("close");
        closedAfter.push_back(messages_.size());
    }

  private:
    const std::vector<std::string>& messages_;
};

class ClosingTest : public ::testing::Test {
  protected:
    ClosingTest() : clock_(kEvening), mail_(dir_.path(), clock_) {
        CopyShop(dir_.path());
        settings_ = ShopSettings(dir_.path());
        // Nothing listens there: the mail fails at once, and the closing goes on.
        mail_.settings.host = "127.0.0.1";
        mail_.settings.port = 1;
        mail_.settings.userName = "";
        mail_.settings.password = "";
    }

    ClosingResult Close() {
        return CloseDay(ClosingContext{dir_.path(), settings_, clock_, op_, waiting_, printer_, mail_});
    }
    std::string Predchozi() const {
        return ReadProfileString(dir_ / kClosingRecordFile, "Global", "Predchozi", "<none>");
    }
    fs::path Stem() const { return dir_ / "Reports/2024/03/05/20-15-00"; }

    TempDir dir_;
    FixedClock clock_;
    Settings settings_;
    ScriptedOperator op_;
    RecordingWaiting waiting_{op_.log};
    RecordingPrinter printer_;
    EmailModule mail_;
};

TEST_F(ClosingTest, ClosesInTheOrderOfItsSteps) {
    const std::string archivedBefore = ReadAll(dir_ / "Archiv/2024/03/05/090703.dat");
    const ClosingResult result = Close();
    ASSERT_EQ(result.outcome, ClosingOutcome::Closed);

    // The small report, printed as one job of receipt lines on the receipt printer.
    EXPECT_EQ(result.smallReport, Golden("MalyReportTisk.txt", dir_.path()));
    ASSERT_EQ(printer_.jobs.size(), 1u);
    EXPECT_EQ(printer_.jobs[0].title, kSmallReportJobTitle);
    // Wrapped at CharsPerLine (30) as receipt lines are: the rule, one word longer than a line,
    // after an empty printed line.
    EXPECT_EQ(printer_.jobs[0].lines, Golden("MalyReportTisk.printed", dir_.path()));

    // Asked, printed, then mailed (the mail failed, told, and the closing went on).
    ASSERT_EQ(op_.log.size(), 3u);
    EXPECT_EQ(op_.log[0], std::string("confirm: ") + kClosingQuestion);
    EXPECT_EQ(op_.log[1], "prompt: E-Mail");
    EXPECT_EQ(op_.log[2].rfind("error: Zpráva NEBYLA odeslána! \rChyba: ", 0), 0u) << op_.log[2];
    EXPECT_FALSE(result.mailed);
    EXPECT_EQ(waiting_.events, (std::vector<std::string>{"show: Probíhá tisk...", "close",
                                                         "show: Probíhá odesílání e-mailu...", "close"}));

    // The mail's files were written beside the closing's stem.
    EXPECT_EQ(CrLfLines(fs::path(Stem()).concat("-MalyReportTisk.txt")),
              Golden("MalyReportTisk.txt", dir_.path()));
    for (const char* name : {"PohybZbozi", "ReportZbozi", "ReportTrzeb"}) {
        for (const char* ext : {".csv", ".xlsx", ".rtf"}) {
            EXPECT_GT(fs::file_size(fs::path(Stem()).concat(std::string("-") + name + ext)), 0u)
                << name << ext;
        }
    }

    // The closing's mail names the files it kept: sent again after the closing, it carries the
    // closing's reports, not the empty ones generated after it.
    ASSERT_TRUE(result.mail);
    ASSERT_EQ(result.mail->attachments.size(), 10u);
    for (const fs::path& file : result.mail->attachments) EXPECT_EQ(file.parent_path(), Stem().parent_path());
    EXPECT_EQ(CrLfLines(result.mail->attachments.front()), Golden("MalyReportTisk.txt", dir_.path()));

    // The time recorded, the journal emptied and the reports generated again from nothing; the
    // archive untouched; no transaction left.
    EXPECT_EQ(Predchozi(), "05.03.2024 20:15:00");
    EXPECT_EQ(ReadAll(JournalPath(dir_.path())), "");
    EXPECT_EQ(CrLfLines(dir_ / kMovementReportFile), Golden("empty/Grid2.csv", dir_.path()));
    ASSERT_TRUE(result.reports);
    EXPECT_EQ(result.reports->labels.Uctenky, "Účtenek: 0");
    EXPECT_EQ(ReadAll(dir_ / "Archiv/2024/03/05/090703.dat"), archivedBefore);
    EXPECT_FALSE(fs::exists(TransactionPath(dir_.path())));
}

// With payments entered: a day of cash (rounded), card, QR, a storno given back in cash and an
// account archived before payments were recorded (cash): the kinds add up to the total takings,
// and the drawer's count against the expected cash is in the small report, in the record of the
// closing and in the sales report.
TEST_F(ClosingTest, PaymentsAddUpAndTheCashCountIsReportedAndRecorded) {
    struct Case {
        std::deque<std::string> answers;  // the count (asked again after an error); the mail's default
        std::vector<std::string> countRows;
        const char* counted;
        const char* difference;
        std::size_t errors;
    };
    const Case cases[] = {
        {{"2056"}, {"Hotovost napočítaná: 2056Kč", "Rozdíl hotovosti: -1Kč"}, "2056", "-1", 0},
        {{"dva tisíce", "2057.5"},
         {"Hotovost napočítaná: 2057,5Kč", "Rozdíl hotovosti: 0,5Kč"},
         "2057,5",
         "0,5",
         1},
        {{""}, {"Hotovost napočítaná: nepočítáno"}, "", "", 0},
    };
    for (const Case& c : cases) {
        TempDir dir;
        CopyShop(dir.path());
        const fs::path day = dir / "Archiv/2024/03/05";
        // 78,9 in cash, 100 received; 59 by card; the account at 10:10:10 (no lines) has no payment.
        WriteAll(day / "090703.dat",
                 ReadAll(day / "090703.dat") +
                     "[Platba]\r\nTyp=Hotove\r\nCastka=79\r\nZaokrouhleni=0,1\r\nPrijato=100\r\n");
        WriteAll(day / "092815.dat",
                 ReadAll(day / "092815.dat") + "[Platba]\r\nTyp=Karta\r\nCastka=59\r\nZaokrouhleni=0\r\n");
        // 20 by QR, and a storno of 21,9 whose 22 went back in cash (lines without a rate: the VAT
        // rows stay those of the shop).
        const std::string line = "[Data1]\r\nEAN=DIRECT\r\nJmeno=Dárek\r\nDPH=0\r\nDateTime=1709650000\r\n";
        WriteAll(day / "110000.dat", "[Data]\r\nPolozek=1\r\n" + line + "Kusu=1\r\nCena=20\r\n" +
                                         "[Platba]\r\nTyp=QR\r\nCastka=20\r\nZaokrouhleni=0\r\n");
        WriteAll(day / "120000.dat", "[Data]\r\nPolozek=1\r\n" + line + "Kusu=-1\r\nCena=21,9\r\n" +
                                         "[Platba]\r\nTyp=Hotove\r\nCastka=-22\r\nZaokrouhleni=-0,1\r\n");
        for (const char* name : {"110000", "120000"}) {
            WriteAll(day / (std::string(name) + ".txt"), "Účtenka\r\n");
            WriteAll(JournalPath(dir.path()), ReadAll(JournalPath(dir.path())) +
                                                  fs::absolute(day / (std::string(name) + ".dat")).string() +
                                                  "\r\n");
        }
        Settings settings = ShopSettings(dir.path());
        settings.ZadavatPrijatouCastku = true;
        settings.PocatecniHotovost = "2000";

        const GenerationResult before = GenerateReports(dir.path(), settings);
        ASSERT_TRUE(before.reports);
        const PaymentTakings& t = before.reports->takings;
        EXPECT_EQ(t.of(PaymentKind::Cash) + t.of(PaymentKind::Card) + t.of(PaymentKind::Qr),
                  before.reports->totalAmount);
        const std::vector<std::string>& sales = before.reports->salesText;
        ASSERT_GE(sales.size(), 4u);
        EXPECT_EQ(std::vector<std::string>(sales.end() - 4, sales.end()),
                  (std::vector<std::string>{";;Tržba hotově:;;;57", ";;Tržba kartou:;;;59",
                                            ";;Tržba QR platbou:;;;20", ";;Zaokrouhlení hotovosti:;;;0"}));

        ScriptedOperator op;
        op.promptAnswers = c.answers;
        RecordingWaiting waiting(op.log);
        RecordingPrinter printer;
        const ClosingResult result =
            CloseDay(ClosingContext{dir.path(), settings, clock_, op, waiting, printer, mail_});
        ASSERT_EQ(result.outcome, ClosingOutcome::Closed);
        std::vector<std::string> expected = Golden("MalyReportTisk.txt", dir.path());
        expected[4] = "Celková tržba: 136Kč";
        expected[5] = "Počet účtenek: 6ks";
        expected[6] = "Počet Položek: 10ks";
        const std::vector<std::string> rows = {
            "Tržba hotově: 57Kč",          "Tržba kartou: 59Kč",         "Tržba QR platbou: 20Kč",
            "Zaokrouhlení hotovosti: 0Kč", "Počáteční hotovost: 2000Kč", "Hotovost má být: 2057Kč",
        };
        expected.insert(expected.end(), rows.begin(), rows.end());
        expected.insert(expected.end(), c.countRows.begin(), c.countRows.end());
        expected.push_back(std::string(52, '_'));
        EXPECT_EQ(result.smallReport, expected);
        ASSERT_EQ(printer.jobs.size(), 1u);
        EXPECT_EQ(CrLfLines(dir / "Reports/2024/03/05/20-15-00-MalyReportTisk.txt"), expected);

        std::size_t errors = 0;
        for (const std::string& entry : op.log) {
            errors += entry.rfind("error: Napočítaná hotovost", 0) == 0 ? 1 : 0;
        }
        EXPECT_EQ(errors, c.errors);

        const auto key = [&dir](const char* name) {
            return ReadProfileString(dir / kClosingRecordFile, "Global", name, "<none>");
        };
        EXPECT_EQ(key("Predchozi"), "05.03.2024 20:15:00");
        EXPECT_EQ(key("TrzbaHotove"), "57");
        EXPECT_EQ(key("TrzbaKartou"), "59");
        EXPECT_EQ(key("TrzbaQR"), "20");
        EXPECT_EQ(key("ZaokrouhleniHotove"), "0");
        EXPECT_EQ(key("PocatecniHotovost"), "2000");
        EXPECT_EQ(key("OcekavanaHotovost"), "2057");
        EXPECT_EQ(key("NapocitanaHotovost"), c.counted);
        EXPECT_EQ(key("RozdilHotovosti"), c.difference);
    }
}

// Without payments entered the closing asks nothing more and records only its time.
TEST_F(ClosingTest, WithoutPaymentsEnteredNothingIsCounted) {
    ASSERT_FALSE(settings_.ZadavatPrijatouCastku);
    const ClosingResult result = Close();
    ASSERT_EQ(result.outcome, ClosingOutcome::Closed);
    EXPECT_FALSE(result.cashCount);
    EXPECT_EQ(ReadProfileString(dir_ / kClosingRecordFile, "Global", "TrzbaHotove", "<none>"), "<none>");
    for (const std::string& line : op_.log) EXPECT_EQ(line.find(kCashCountPrompt), std::string::npos);
}

// On an ESC/POS receipt printer the small report is the same printed lines in the printer's code
// page, cut off, and no money moves: the drawer stays shut.
TEST_F(ClosingTest, OnAnEscPosPrinterTheSmallReportIsOneRawJobWithoutTheDrawer) {
    settings_.TypTiskarny = static_cast<int>(PrinterType::EscPos);
    settings_.EscPosZasuvka = true;
    const ClosingResult result = Close();
    ASSERT_EQ(result.outcome, ClosingOutcome::Closed);
    EXPECT_TRUE(printer_.jobs.empty());
    ASSERT_EQ(printer_.rawJobs.size(), 1u);
    EXPECT_EQ(printer_.rawJobs[0].title, kSmallReportJobTitle);
    const testing::EscPosReading read = testing::ReadEscPos(printer_.rawJobs[0].bytes, "CP852");
    ASSERT_EQ(read.problem, "");
    std::vector<std::string> printed;
    for (const auto& line : read.lines) {
        printed.push_back(line.text);
    }
    EXPECT_EQ(printed, Golden("MalyReportTisk.printed", dir_.path()));
    EXPECT_EQ(read.commands, (std::vector<std::string>{"init", "kanji off", "code table 18", "cut full"}));
}

TEST_F(ClosingTest, SecondClosingShowsTheFirstOnesTime) {
    fs::remove(dir_ / kClosingRecordFile);
    ASSERT_EQ(Close().outcome, ClosingOutcome::Closed);
    clock_.advance(hours{1});
    const ClosingResult second = Close();
    ASSERT_EQ(second.outcome, ClosingOutcome::Closed);
    // With an empty journal still printed, with zeros, and the time updated.
    EXPECT_EQ(second.smallReport[2], "Datum a čas: 05.03.2024 21:15:00");
    EXPECT_EQ(second.smallReport[3], "Předchozí uzávěrka: 05.03.2024 20:15:00");
    EXPECT_EQ(second.smallReport[4], "Celková tržba: 0Kč");
    EXPECT_EQ(second.smallReport[5], "Počet účtenek: 0ks");
    EXPECT_EQ(Predchozi(), "05.03.2024 21:15:00");
    EXPECT_EQ(printer_.jobs.size(), 2u);
}

// Sales EET has not confirmed (a damaged entry may be one) are counted; one confirmed and waiting
// only for its archive entry is not.
TEST_F(ClosingTest, UnsentEetSalesAreCountedBeforeTheLastRule) {
    auto sale = [](const std::string& number, char bkpDigit) {
        QueuedSale s;
        s.data.dic_popl = "CZ00000019";
        s.data.id_provoz = 11;
        s.data.id_pokl = "Kasa01";
        s.data.porad_cis = number;
        s.datTrzby = "2024-03-05T10:00:00+01:00";
        s.codes.pkp = std::string(342, 'A') + "==";
        s.codes.bkp = std::string(8, bkpDigit) + "-00000000-00000000-00000000-00000000";
        return s;
    };
    WriteQueueEntry(dir_.path(), sale("1", '1'));
    WriteQueueEntry(dir_.path(), sale("2", '2'));
    QueuedSale confirmed = sale("3", '3');
    confirmed.fik = "b3a09b52-7c87-4014-a496-4c7a53cf9125-ff";
    WriteQueueEntry(dir_.path(), confirmed);
    testing::WriteAll(dir_ / kEetQueueFolder / "damaged.dat", "x");

    const ClosingResult result = Close();
    ASSERT_EQ(result.outcome, ClosingOutcome::Closed);
    std::vector<std::string> expected = Golden("MalyReportTisk.txt", dir_.path());
    expected.insert(expected.end() - 1, "Neodeslané tržby EET: 3ks");
    EXPECT_EQ(result.smallReport, expected);
}

// Accounts cancelled with goods on them since the previous closing are counted with their amount;
// each closing counts only the cancels after the last one it saw. A line that is not a record
// still counts as a cancel, with nothing added to the amount.
TEST_F(ClosingTest, CancelledAccountsSinceThePreviousClosingAreCounted) {
    const auto cancel = [this](const char* account, std::int64_t lines, std::int64_t hellers) {
        const CancelledAccount c{clock_.localNow(), account, lines, Money::fromRaw(hellers * 100)};
        WriteAll(dir_ / kCancelledAccountsFile, CancelledAccountsWith(dir_.path(), c));
    };
    cancel("Ucet1.dat", 3, 12550);
    cancel("Ucet2.dat", 1, 2990);
    std::vector<std::string> expected = Golden("MalyReportTisk.txt", dir_.path());
    expected.insert(expected.end() - 1, "Zrušené účty: 2, částka 155,4Kč");
    ClosingResult result = Close();
    ASSERT_EQ(result.outcome, ClosingOutcome::Closed);
    EXPECT_EQ(result.smallReport, expected);
    EXPECT_EQ(ReadProfileString(dir_ / kClosingRecordFile, "Global", kCancelledCountedKey, ""), "2");

    // The next closing: nothing cancelled since, no row.
    clock_.advance(hours{1});
    result = Close();
    ASSERT_EQ(result.outcome, ClosingOutcome::Closed);
    EXPECT_EQ(std::count_if(result.smallReport.begin(), result.smallReport.end(),
                            [](const std::string& l) { return l.rfind("Zrušené účty", 0) == 0; }),
              0);

    cancel("Ucet3.dat", 2, 1000);
    WriteAll(dir_ / kCancelledAccountsFile, ReadAll(dir_ / kCancelledAccountsFile) + "poškozený řádek\r\n");
    clock_.advance(hours{1});
    result = Close();
    ASSERT_EQ(result.outcome, ClosingOutcome::Closed);
    EXPECT_EQ(result.smallReport[result.smallReport.size() - 2], "Zrušené účty: 2, částka 10Kč");
    EXPECT_EQ(ReadAll(dir_ / kCancelledAccountsFile).rfind("05.03.2024 20:15:00;Ucet1.dat;3;125,5\r\n", 0),
              0u);
}

// Cash put in and taken out since the previous closing: in the expected cash, on rows of their
// own, and the record's summary; the next closing counts only what came after.
TEST_F(ClosingTest, CashInAndOutCountInTheExpectedCashAndTheRecordIsSummarised) {
    settings_.ZadavatPrijatouCastku = true;
    settings_.PocatecniHotovost = "1000";
    const auto record = [this](SensitiveAction action, std::int64_t units, const char* approver) {
        RecordAction(dir_.path(),
                     {clock_.localNow(), "Petr", approver, action, Money::fromUnits(units), "důvod"});
    };
    record(SensitiveAction::CashIn, 200, "");
    record(SensitiveAction::CashOut, 500, "");
    record(SensitiveAction::Storno, -25, "Věra");
    op_.promptAnswers = {"900"};
    ClosingResult result = Close();
    ASSERT_EQ(result.outcome, ClosingOutcome::Closed);
    ASSERT_TRUE(result.cashCount);
    const auto has = [&result](const std::string& row) {
        return std::find(result.smallReport.begin(), result.smallReport.end(), row) !=
               result.smallReport.end();
    };
    for (const char* row : {"Storno: 1, částka -25Kč", "Vklad: 1, částka 200Kč", "Výběr: 1, částka 500Kč",
                            "Schváleno PIN jiné pokladní: 1", "Vklady: 200Kč", "Výběry: 500Kč",
                            // 1000 at the start, 137,9 taken in cash, 200 put in, 500 taken out
                            "Tržba hotově: 137,9Kč", "Hotovost má být: 837,9Kč"}) {
        EXPECT_TRUE(has(row)) << row;
    }
    EXPECT_EQ(ReadProfileString(dir_ / kClosingRecordFile, "Global", kActionsCountedKey, ""), "3");

    clock_.advance(hours{1});
    op_.promptAnswers = {""};
    result = Close();
    ASSERT_EQ(result.outcome, ClosingOutcome::Closed);
    EXPECT_FALSE(has("Vklady: 200Kč"));
    EXPECT_FALSE(has("Storno: 1, částka -25Kč"));
    EXPECT_EQ(result.cashCount->cashOut, Money());
}

// Receipts issued by cashiers: the closing and the sales report carry the takings of each.
TEST_F(ClosingTest, TakingsPerCashier) {
    const fs::path day = dir_ / "Archiv/2024/03/05";
    const auto issuedBy = [&day](const char* receipt, const char* cashier) {
        ProfileFile account(day / receipt);
        account.writeString("Data", "Pokladni", cashier);
        account.save();
    };
    issuedBy("090703.dat", "Jana");
    issuedBy("092815.dat", "Petr");
    const GenerationResult generated = GenerateReports(dir_.path(), settings_);
    ASSERT_TRUE(generated.reports);
    const std::vector<std::string>& sales = generated.reports->salesText;
    ASSERT_GE(sales.size(), 2u);
    EXPECT_EQ(std::vector<std::string>(sales.end() - 2, sales.end()),
              (std::vector<std::string>{";;Tržba pokladní Jana:;;;78,9", ";;Tržba pokladní Petr:;;;59"}));

    const ClosingResult result = Close();
    ASSERT_EQ(result.outcome, ClosingOutcome::Closed);
    std::vector<std::string> expected = Golden("MalyReportTisk.txt", dir_.path());
    expected.insert(expected.end() - 1, "Tržba pokladní Jana: 78,9Kč");
    expected.insert(expected.end() - 1, "Tržba pokladní Petr: 59Kč");
    EXPECT_EQ(result.smallReport, expected);
}

TEST_F(ClosingTest, FirstClosingOrUnreadableTimeShowsNow) {
    for (const char* stored : {"", "31.02.2024 10:00:00", "5.3.2024 25:00:00", "dnes"}) {
        SCOPED_TRACE(stored);
        WriteProfileString(dir_ / kClosingRecordFile, "Global", "Predchozi", stored);
        const LocalTime t = ReadPredchozi(dir_.path(), clock_);
        EXPECT_EQ(CzechDateTime(t), "05.03.2024 20:15:00");
    }
    WriteProfileString(dir_ / kClosingRecordFile, "Global", "Predchozi", "5.3.2024 7:05:09");
    EXPECT_EQ(CzechDateTime(ReadPredchozi(dir_.path(), clock_)), "05.03.2024 7:05:09");
}

TEST_F(ClosingTest, PrintFailureStopsBeforeTheTimeAndTheJournal) {
    const std::string journal = ReadAll(JournalPath(dir_.path()));
    printer_.closeFailure = "Tiskárna neodpovídá.";
    const ClosingResult failed = Close();
    EXPECT_EQ(failed.outcome, ClosingOutcome::NotPrinted);
    // Told once the waiting window has gone, and that the closing was not done.
    EXPECT_EQ(op_.log.back(),
              std::string("error: Tisk se nezdařil.\rTiskárna neodpovídá.") + kClosingNotDone);
    EXPECT_EQ(waiting_.closedAfter, std::vector<std::size_t>{op_.log.size() - 1});
    EXPECT_EQ(Predchozi(), "04.03.2024 18:30:00");
    EXPECT_EQ(ReadAll(JournalPath(dir_.path())), journal);
    EXPECT_FALSE(fs::exists(Stem().parent_path()));  // nothing mailed
    EXPECT_FALSE(failed.mail);
    EXPECT_EQ(waiting_.events, (std::vector<std::string>{"show: Probíhá tisk...", "close"}));
    // The reports stay generated from the journal.
    EXPECT_EQ(CrLfLines(dir_ / kSalesReportFile), Golden("Grid3.csv", dir_.path()));

    // Once the printer works, the closing runs again and includes the same receipts.
    printer_.closeFailure.clear();
    const ClosingResult again = Close();
    EXPECT_EQ(again.outcome, ClosingOutcome::Closed);
    EXPECT_EQ(again.smallReport, Golden("MalyReportTisk.txt", dir_.path()));
}

TEST_F(ClosingTest, NoOrUnusableRateChangesNothing) {
    const std::string journal = ReadAll(JournalPath(dir_.path()));
    op_.confirmAnswers = {false};
    EXPECT_EQ(Close().outcome, ClosingOutcome::Cancelled);
    EXPECT_FALSE(fs::exists(dir_ / kMovementReportFile));

    settings_.DPHSazba2 = "21,5";
    EXPECT_EQ(Close().outcome, ClosingOutcome::NotGenerated);
    EXPECT_EQ(op_.log.back(), "error: Sazba DPH 2 „21,5“ není celé číslo. Reporty nelze vytvořit.");
    EXPECT_TRUE(printer_.jobs.empty());
    EXPECT_EQ(Predchozi(), "04.03.2024 18:30:00");
    EXPECT_EQ(ReadAll(JournalPath(dir_.path())), journal);
}

TEST_F(ClosingTest, MailAttachesTheFilesInOrder) {
    const auto reports = GenerateReports(dir_.path(), settings_).reports;
    ASSERT_TRUE(reports);
    const MailJob job = ClosingMailJob(Stem(), settings_, *reports, {"řádek"});
    std::vector<std::string> names;
    for (const auto& file : job.attachments) {
        EXPECT_TRUE(fs::exists(file)) << file;
        names.push_back(file.filename().string());
    }
    EXPECT_EQ(names, (std::vector<std::string>{"20-15-00-MalyReportTisk.txt", "20-15-00-PohybZbozi.csv",
                                               "20-15-00-PohybZbozi.xlsx", "20-15-00-PohybZbozi.rtf",
                                               "20-15-00-ReportZbozi.csv", "20-15-00-ReportZbozi.xlsx",
                                               "20-15-00-ReportZbozi.rtf", "20-15-00-ReportTrzeb.csv",
                                               "20-15-00-ReportTrzeb.xlsx", "20-15-00-ReportTrzeb.rtf"}));
    EXPECT_EQ(job.recipient, "obchod@example.cz");
    EXPECT_TRUE(job.askRecipient);
    EXPECT_EQ(job.subject, "Report - Vendaro - UZÁVĚRKA");
    EXPECT_EQ(job.htmlText, "<b>V příloze naleznete VŠECHNY reporty po UZÁVĚRCE.</b>");
    // The CSV attachments are the grids' own export: UTF-16 with a byte-order mark.
    EXPECT_EQ(ReadAll(job.attachments[1]).substr(0, 2), "\xff\xfe");
}

// Each tab's mail: its texts, and its CSV, workbook and RTF in the data folder, in that order.
TEST_F(ClosingTest, ReportMailsCarryTheirTextsAndFiles) {
    const auto reports = GenerateReports(dir_.path(), settings_).reports;
    ASSERT_TRUE(reports);
    struct Case {
        ReportKind kind;
        const Grid* grid;
        const char* stem;
        const char* subject;
        const char* html;
        const char* plain;
        MailReport style;
    };
    const Case cases[] = {
        {ReportKind::Goods, &reports->goods, "Grid", "Report - Vendaro - ZBOŽÍ",
         "<b>V příloze naleznete report ZBOŽÍ.</b>", "V příloze naleznete report zboží.",
         MailReport::MessageBoxesNoSpace},
        {ReportKind::Movement, &reports->movement, "Grid2", "Report - Vendaro - Pohyb zboží",
         "<b>V příloze naleznete report pohybu zboží.</b>", "V příloze naleznete report tržeb.",
         MailReport::MessageBoxes},
        {ReportKind::Sales, &reports->sales, "Grid3", "Report - Vendaro - Report Tržeb",
         "<b>V příloze naleznete report tržeb.</b>", "V příloze naleznete report tržeb.",
         MailReport::MessageBoxes},
        {ReportKind::CategoryGoods, &reports->goods, "Report", "Report - Vendaro - ZBOŽÍ",
         "<b>V příloze naleznete report ZBOŽÍ.</b>", "V příloze naleznete report zboží.",
         MailReport::MessageBoxesNoSpace},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stem);
        const MailJob job = ReportMailJob(dir_.path(), settings_, c.kind, *c.grid);
        const std::string stem = c.stem;
        EXPECT_EQ(job.attachments, (std::vector<fs::path>{dir_ / (stem + ".csv"), dir_ / (stem + ".xlsx"),
                                                          dir_ / (stem + ".rtf")}));
        EXPECT_EQ(ReadAll(job.attachments[1]).substr(0, 2), "PK");
        EXPECT_EQ(ReadAll(job.attachments[2]).substr(0, 6), "{\\rtf1");
        EXPECT_EQ(job.subject, c.subject);
        EXPECT_EQ(job.htmlText, c.html);
        EXPECT_EQ(job.plainText, c.plain);
        EXPECT_EQ(job.recipient, "obchod@example.cz");
        EXPECT_TRUE(job.askRecipient);
        EXPECT_EQ(ReportMailStyle(c.kind), c.style);
    }
}

// A kill right after the closing's time is on disk: the start-up repair empties the journal, so
// its receipts are never counted in a second closing.
void StopAfterClosingRecord(const fs::path& file) {
    if (file.filename() == kClosingRecordFile) {
        ::_exit(42);
    }
}

TEST_F(ClosingTest, KillAfterTheTimeIsFinishedAtStart) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        SetDurableWriteObserver(&StopAfterClosingRecord);
        Close();
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 42);
    EXPECT_EQ(Predchozi(), "05.03.2024 20:15:00");
    EXPECT_NE(ReadAll(JournalPath(dir_.path())), "");  // the kill came before the journal change

    const std::string repaired = RepairDataFolder(dir_.path(), nullptr);
    EXPECT_NE(repaired.find("Uzávěrka"), std::string::npos) << repaired;
    EXPECT_EQ(ReadAll(JournalPath(dir_.path())), "");
    EXPECT_EQ(Predchozi(), "05.03.2024 20:15:00");
    EXPECT_FALSE(fs::exists(TransactionPath(dir_.path())));
}

}  // namespace
}  // namespace vendaro
