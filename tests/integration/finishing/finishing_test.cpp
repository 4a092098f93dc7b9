// The register's real windows on a data folder of their own finish sales the way a cashier does:
// codes typed into the code field with Enter, then F12 (ZAPLACENO), Ctrl+F11 (STORNO) or Ctrl+F12
// (ZRUŠIT). Receipts go through a CUPS scheduler started by the test to a capture queue; receipt
// mails go to a local SMTP server (aiosmtpd) on 127.0.0.1.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/app/data_folder.h"
#include "core/base/clock.h"
#include "core/base/profile_file.h"
#include "core/base/text_file.h"
#include "core/base/trace_log.h"
#include "core/config/config_file.h"
#include "core/eet/register_eet_step.h"
#include "core/receipt/cups_printer.h"
#include "core/receipt/line_wrap.h"
#include "core/receipt/receipt_text.h"
#include "integration/common/register_driver.h"
#include "local_smtp_server.h"
#include "support/cups_fixture.h"
#include "support/test_support.h"
#include "support/widget_lookup.h"
#include "ui/app/shell.h"
#include "ui/app/splash_screen.h"
#include "ui/base/touch_style.h"
#include "ui/config/settings_screen.h"
#include "ui/receipt/receipt_window.h"
#include "ui/register/calculator_window.h"
#include "ui/register/money_edit.h"
#include "ui/register/sales_panel.h"
#include "ui/register/sales_screen.h"
#include "ui/reports/closing_screen.h"
#include "ui/reports/goods_report_screen.h"
#include "ui/stock/warehouse_screen.h"

using namespace vendaro;
using namespace vendaro::ui;
using vendaro::testing::CupsFixture;
using vendaro::testing::LocalSmtpServer;
using vendaro::testing::ReadAll;
using vendaro::testing::ScriptedOperator;
using vendaro::testing::TempDir;
using vendaro::testing::WriteAll;

using vendaro::testing::kMleko;
using vendaro::testing::kRohlik;
using vendaro::testing::WidgetNamed;
namespace fs = std::filesystem;

namespace {

// Name of the capture queue that each test adds to its own scheduler and makes the default with
// lpoptions -d; the test reads its print jobs back from this same queue.
const char* kQueue = "Pokladna";

// 2024-03-15 10:30:00 in Prague.
Clock::TimePoint SaleTime() {
    using namespace std::chrono;
    // Nine thirty UTC plus the one hour of Central European winter time gives 10:30 local, which
    // is why the archived account is named 103000.dat in every test.
    return sys_days{year{2024} / March / 15} + hours{9} + minutes{30};
}

// Expected file contents are read from the "finishing" folder under the VENDARO_TEST_FIXTURES
// root, so a golden file can be updated without touching the test.
std::string Golden(const std::string& name) {
    return ReadAll(fs::path(VENDARO_TEST_FIXTURES) / "finishing" / name);
}

// What the printer receives for receipt lines: each wrapped at the width, one "\n" after each.
std::string PrintedBytes(const std::vector<std::string>& lines, int width) {
    // Each logical line may become several printed lines once wrapped, and every printed line, the
    // last one included, ends with a single "\n".
    std::string out;
    for (const std::string& line : WrapLines(lines, width)) out += line + '\n';
    return out;
}

// Keys use CRLF line ends, and extra goes after the last fixed key, so each extra key must end in
// "\r\n" too. ePor=57 is the starting receipt number: the tests expect 58 after a finished sale,
// and a storno printed with 57.
std::string Config(const std::string& extra) {
    return "[Global]\r\n"
           "PouzivatEET=0\r\n"
           "ePor=57\r\n"
           "Tiskarna=0\r\n"
           "CharsPerLine=45\r\n"
           "UcetHlavickaRadek1=Pekárna U Lípy\r\n"
           "UcetHlavickaRadek2=Dlouhá 12\r\n"
           "UcetHlavickaRadek3=110 00 Praha 1\r\n"
           "UcetHlavickaRadek4=\r\n"
           "UcetPatickaRadek1=Děkujeme za Vaši návštěvu!\r\n"
           "PouzitDPH=1\r\n"
           "BezDPH=0\r\n"
           "UseD2=0\r\n"
           "SMTPServer=127.0.0.1\r\n"
           "SMTPUserName=pokladna@example.cz\r\n" +
           extra;
}

}  // namespace

// Each test slot gets a fresh data folder, a clock fixed at SaleTime, a trace log and a scripted
// operator in init(). The shell over them is built only in start(), after the config and shop
// files exist. cleanup() drops the shell before the objects it was handed by reference.
class FinishingEndToEnd : public QObject {
    Q_OBJECT

    QTemporaryDir userSettings_;
    // A new temporary data folder for each test, so receipt numbers, stock cards and archives
    // never carry over from the test before.
    std::unique_ptr<TempDir> dir_;
    // Fixed time, so archive paths and receipt headers match the golden files.
    std::unique_ptr<FixedClock> clock_;
    std::unique_ptr<TraceLog> trace_;
    // Records each prompt and message shown to the cashier in log, and answers prompts from
    // promptAnswers in order. An empty log means nothing was asked or reported.
    std::unique_ptr<ScriptedOperator> op_;
    // Built by start(); tests that inspect screens or the register go through it.
    std::unique_ptr<Shell> shell_;

    // Paths given as relative to the data folder, for example "Archiv/..." or "Ucet1.dat".
    fs::path data(const std::string& rel) const { return dir_->path() / rel; }
    SalesScreen* form() const { return shell_->screens().salesScreen.get(); }
    SalesPanel* panel() const { return form()->panel(); }
    // Stock as the stock card stores it, a decimal-comma string such as "8,5". "?" comes back when
    // the card or key is missing, so a missing card fails the comparison instead of passing by
    // chance.
    std::string stock(const std::string& code) const {
        return ProfileFile(data("SkladoveKarty/" + code + ".dat")).readString("Global", "Skladem", "?");
    }

    // libcups remembers its server per thread: the register's printer on this thread must talk to
    // this test's scheduler, not to the one of the test before.
    static void useScheduler(const CupsFixture& cups) { CupsPrinter pointer(cups.server()); }

    // Counts only regular files at any depth under Archiv. It returns 0 when the folder was never
    // created, as after a ZRUŠIT.
    int archivedFiles() const {
        int n = 0;
        std::error_code ec;
        if (!fs::exists(data("Archiv"), ec))
            return 0;
        for (const auto& entry : fs::recursive_directory_iterator(data("Archiv")))
            n += entry.is_regular_file() ? 1 : 0;
        return n;
    }

    // The shop, then the register brought up as main does, through the start machine's first tick.
    void start(const std::string& config) {
        // Config and goods are written before the Shell is made, so bring-up finds them on disk.
        WriteAll(data("Kasomat.cfg"), config);
        vendaro::testing::WriteTwoGoodsShop(dir_->path());
        // The operator, trace and clock are passed by reference. This is why cleanup() resets
        // shell_ first.
        shell_ = std::make_unique<Shell>(dir_->path(), *op_, *trace_, *clock_);
        QVERIFY(vendaro::testing::BringUpAsMainDoes(*shell_));
    }

    // An empty quantity leaves the quantity field untouched, which sells a single piece (kMleko
    // sold this way takes the stock from 5 to 4 below).
    void sell(const std::string& code, const QString& quantity = {}) {
        vendaro::testing::SellByCode(panel(), code, quantity);
    }
    // Keys go to the sales screen as shortcuts: F12 pays, Ctrl+F12 cancels, Ctrl+F11 stornos.
    void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QVERIFY(vendaro::testing::PressOnSalesScreen(form(), key, modifiers));
    }

  private slots:
    // User-scope QSettings in both formats point into a temporary folder for the whole run, so the
    // tests never read or write the real user's settings.
    void initTestCase() {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, userSettings_.path());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, userSettings_.path());
        ApplyTouchStyle(*qApp);
    }
    // Runs before each test slot. The Shell is not made here, because each test writes its own
    // config first.
    void init() {
        dir_ = std::make_unique<TempDir>();
        clock_ = std::make_unique<FixedClock>(SaleTime());
        trace_ = std::make_unique<TraceLog>(LogsFolder(dir_->path()), *clock_);
        op_ = std::make_unique<ScriptedOperator>();
    }
    // Reverse order of dependency: shell, then the log that uses the clock, then the operator and
    // clock, and last the folder they all write into.
    void cleanup() {
        shell_.reset();
        trace_.reset();
        op_.reset();
        clock_.reset();
        dir_.reset();
    }

    void paidSalePrintsThroughCupsArchivesAndNumbers() {
        CupsFixture cups;
        cups.addQueue(kQueue);
        cups.runOk({"lpoptions", "-d", kQueue});
        useScheduler(cups);
        // One receipt printed and no copy, so the queue should hold exactly one job.
        start(Config("TiskUctenky=1\r\nKopieUctenky=0\r\n"));

        sell(kRohlik, QStringLiteral("2"));
        sell(kMleko);
        // 2 × 3,5 + 21,9 = 28,9, where a roll is 3,5 and a milk 21,9, as the storno total below
        // confirms.
        QCOMPARE(WidgetNamed<QLabel>(panel(), "CelkovaCena")->text(), QStringLiteral("28,9Kč"));
        // Stock falls as soon as an item is sold (10 − 2 = 8), not when the sale is paid.
        QCOMPARE(stock(kRohlik), std::string("8"));
        press(Qt::Key_F12);

        // The receipt: saved, printed through CUPS, archived beside the account.
        const std::string receipt = ReadAll(data("LastReceipt.txt"));
        QCOMPARE(receipt, Golden("paid_receipt.txt"));
        const auto jobs = cups.waitForJobs(kQueue, 1);
        QCOMPARE(jobs.size(), std::size_t{1});
        // The job must equal the saved receipt wrapped at CharsPerLine=45, byte for byte.
        QCOMPARE(jobs[0], PrintedBytes(LoadLastReceipt(dir_->path()), 45));
        // The archive path is built from the fixed clock as year/month/day/HHMMSS. It is made
        // absolute and normalized because NextReport.dat stores the path in that form.
        const fs::path archived = fs::absolute(data("Archiv/2024/03/15/103000.dat")).lexically_normal();
        QVERIFY(fs::exists(archived));
        const ProfileFile account(archived);
        QCOMPARE(account.readInteger("Data", "Polozek", -1), std::int64_t{2});
        QCOMPARE(account.readString("Data1", "EAN", ""), kRohlik);
        QCOMPARE(account.readString("Data1", "Kusu", ""), std::string("2"));
        QCOMPARE(account.readString("Data2", "EAN", ""), kMleko);
        QCOMPARE(ReadAll(data("Archiv/2024/03/15/103000.txt")), receipt);
        // The report queue lists the archived account's path followed by CRLF.
        QCOMPARE(ReadAll(data("Reports/NextReport.dat")), archived.string() + "\r\n");
        // The number advanced by one; the account is empty, on disk and on screen.
        QCOMPARE(ReadReceiptNumber(dir_->path()), 58);
        QCOMPARE(shell_->cashRegister().settings().ePor, 58);
        QCOMPARE(ProfileFile(data("Ucet1.dat")).readInteger("Data", "Polozek", -1), std::int64_t{0});
        QCOMPARE(WidgetNamed<QLabel>(panel(), "CelkovaCena")->text(), QStringLiteral("0Kč"));
        // Paying does not touch stock again: it stays at the 8 left by the sale.
        QCOMPARE(stock(kRohlik), std::string("8"));
        // On failure, the message shows the first thing the operator was told.
        QVERIFY2(op_->log.empty(), op_->log.empty() ? "" : op_->log.front().c_str());
        // The receipt window held the receipt in a fixed-pitch font and is hidden after printing.
        ReceiptTextWindow* window = shell_->screens().receiptTextWindow.get();
        QVERIFY(!window->isVisible());
        QCOMPARE(window->lines(), LoadLastReceipt(dir_->path()));
        QVERIFY(QFontInfo(WidgetNamed<QPlainTextEdit>(window, "Ucet")->font()).fixedPitch());

        // "Tisk posl. účtenky" prints the same receipt again.
        QTest::mouseClick(WidgetNamed<QPushButton>(panel(), "TiskPosledniUctenkyBut"), Qt::LeftButton);
        const auto again = cups.waitForJobs(kQueue, 2);
        QCOMPARE(again[1], jobs[0]);
    }

    void stornoAndCancelThroughTheirShortcuts() {
        CupsFixture cups;
        cups.addQueue(kQueue);
        cups.runOk({"lpoptions", "-d", kQueue});
        useScheduler(cups);
        start(Config("TiskUctenky=1\r\nKopieUctenky=0\r\n"));

        // ZRUŠIT: the goods go back, nothing is printed or archived.
        sell(kRohlik, QStringLiteral("1,5"));
        QCOMPARE(stock(kRohlik), std::string("8,5"));
        // ZRUŠIT returns the goods (8,5 + 1,5 = 10) and leaves no archive file.
        press(Qt::Key_F12, Qt::ControlModifier);
        QCOMPARE(stock(kRohlik), std::string("10"));
        QCOMPARE(WidgetNamed<QLabel>(panel(), "CelkovaCena")->text(), QStringLiteral("0Kč"));
        QCOMPARE(archivedFiles(), 0);

        // STORNO: a storno receipt with the current number; the goods come back twice over.
        sell(kMleko, QStringLiteral("2"));
        QCOMPARE(stock(kMleko), std::string("3"));
        // STORNO returns the 2 sold and 2 more, so the stock reaches 7, not 5.
        press(Qt::Key_F11, Qt::ControlModifier);
        const auto jobs = cups.waitForJobs(kQueue, 1);
        QVERIFY(jobs[0].find(std::string(kStornoBanner) + "\n") != std::string::npos);
        // 2 × 21,9 = 43,8, shown negated on the storno receipt.
        QVERIFY(jobs[0].find("-43,8Kč\n") != std::string::npos);
        // The storno uses the current number, 57, and the number then advances to 58 as after a
        // paid sale.
        QVERIFY(jobs[0].find("Číslo účtenky: 57\n") != std::string::npos);
        QCOMPARE(stock(kMleko), std::string("7"));
        // The archived storno keeps its line with the quantity negated, so the reports take it off.
        QCOMPARE(ProfileFile(data("Archiv/2024/03/15/103000.dat")).readInteger("Data", "Polozek", -1),
                 std::int64_t{1});
        QCOMPARE(ProfileFile(data("Archiv/2024/03/15/103000.dat")).readString("Data1", "Kusu", ""),
                 std::string("-2"));
        QCOMPARE(ReadReceiptNumber(dir_->path()), 58);
        QVERIFY(shell_->cashRegister().finishing().lastIssued()->storno());
        // Nothing is left waiting and only the storno was printed, so the cancel sent no job.
        QCOMPARE(cups.pendingJobs(kQueue), std::size_t{0});
        QCOMPARE(cups.jobs(kQueue).size(), std::size_t{1});
        QVERIFY(op_->log.empty());
    }

    void receiptMailReachesTheServerAfterEachSale() {
        LocalSmtpServer smtp;
        // Printing is off, so no CUPS scheduler is needed. The SMTP port is the one the local
        // server actually bound.
        start(
            Config("TiskUctenky=0\r\nPosilatUctenkyEmailem=1\r\nAdresaEmailemUctenky=archiv@example.cz\r\n"
                   "SMTPPort=" +
                   std::to_string(smtp.port()) + "\r\n"));

        sell(kRohlik, QStringLiteral("2"));
        press(Qt::Key_F12);
        // The mail has arrived by the time the key press returns; the count is checked without
        // waiting.
        QCOMPARE(smtp.messageCount(), 1);
        const auto mail = smtp.lastMessage();
        QCOMPARE(mail.rcptTo, std::vector<std::string>{"archiv@example.cz"});
        QCOMPARE(mail.header("Subject"), std::string("Vendaro - ÚČTENKA"));
        bool attached = false;
        // The receipt must appear among the leaf MIME parts as an attachment named
        // LastReceipt.txt, whose content equals the saved file.
        for (const auto* part : mail.leaves()) {
            if (part->fileName == "LastReceipt.txt") {
                attached = true;
                QCOMPARE(part->body, ReadAll(data("LastReceipt.txt")));
            }
        }
        QVERIFY(attached);
        // The outcome of the sale's mail shows on the settings screen's button, even though that
        // screen was never opened.
        QCOMPARE(
            WidgetNamed<QPushButton>(shell_->screens().settingsScreen.get(), "OdeslatUcetEmailemBut")->text(),
            QStringLiteral("Test OK"));
        QVERIFY(fs::exists(data("Archiv/2024/03/15/103000.dat")));
        QVERIFY(op_->log.empty());

        // "Posl. účet e-mailem": the address is asked for and the outcome shown.
        op_->promptAnswers = {"zakaznik@example.cz"};
        // "Posl. účet e-mailem".
        QTest::mouseClick(WidgetNamed<QPushButton>(panel(), "AdvSmoothButton1"), Qt::LeftButton);
        QCOMPARE(smtp.messageCount(), 2);
        QCOMPARE(smtp.lastMessage().rcptTo, std::vector<std::string>{"zakaznik@example.cz"});
        // This mail's subject is the first receipt header line from the config, not the fixed
        // subject of the sale mail.
        QCOMPARE(smtp.lastMessage().header("Subject"), std::string("Pekárna U Lípy"));
        // The "\r" is part of the shown message text.
        QCOMPARE(op_->log, (std::vector<std::string>{
                               "prompt: E-Mail",
                               "info: Zpráva v pořádku odeslána. \rStav: OK: Příjemců: 1 Příloh: 1"}));
    }

    // The settings screen's tests send with its fields as typed, not with what was saved before.
    void settingsMailTestsUseTheFieldsAsTyped() {
        // The saved port comes from FreeLocalPort and is not the local server's, so only the typed
        // value can reach it.
        LocalSmtpServer smtp;
        start(Config("SMTPPort=" + std::to_string(vendaro::testing::FreeLocalPort()) +
                     "\r\n"
                     "EMail=majitel@example.cz\r\nAdresaEmailemUctenky=archiv@example.cz\r\n"));
        SettingsScreen* settings = shell_->screens().settingsScreen.get();
        settings->show();
        // Selecting all first makes the typed port replace the old one instead of being appended
        // to it.
        WidgetNamed<QLineEdit>(settings, "SMTPPortUser")->selectAll();
        QTest::keyClicks(WidgetNamed<QLineEdit>(settings, "SMTPPortUser"), QString::number(smtp.port()));
        const int savedPort = shell_->cashRegister().mail().port;
        QVERIFY(savedPort != smtp.port());

        // The test mail goes to EMail, with no attachment.
        QTest::mouseClick(WidgetNamed<QPushButton>(settings, "TestEmailuBut"), Qt::LeftButton);
        QCOMPARE(smtp.messageCount(), 1);
        QCOMPARE(smtp.lastMessage().rcptTo, std::vector<std::string>{"majitel@example.cz"});
        QCOMPARE(smtp.lastMessage().header("Subject"), std::string("Vendaro - TEST"));
        QCOMPARE(op_->log.back(),
                 std::string("info: Zpráva v pořádku odeslána. \rStav: OK: Příjemců: 1 Příloh: 0"));

        // The receipt test goes to AdresaEmailemUctenky instead.
        QTest::mouseClick(WidgetNamed<QPushButton>(settings, "OdeslatUcetEmailemBut"), Qt::LeftButton);
        QCOMPARE(smtp.messageCount(), 2);
        QCOMPARE(smtp.lastMessage().rcptTo, std::vector<std::string>{"archiv@example.cz"});
        QCOMPARE(WidgetNamed<QPushButton>(settings, "OdeslatUcetEmailemBut")->text(),
                 QStringLiteral("Test OK"));
        // The mail routine keeps what was saved until the configuration is saved again.
        QCOMPARE(shell_->cashRegister().mail().port, savedPort);

        // Typing the saved port back makes the next send fail. This shows the fields, not the
        // saved values, decide where mail goes.
        WidgetNamed<QLineEdit>(settings, "SMTPPortUser")->selectAll();
        QTest::keyClicks(WidgetNamed<QLineEdit>(settings, "SMTPPortUser"), QString::number(savedPort));
        QTest::mouseClick(WidgetNamed<QPushButton>(settings, "OdeslatUcetEmailemBut"), Qt::LeftButton);
        QCOMPARE(WidgetNamed<QPushButton>(settings, "OdeslatUcetEmailemBut")->text(),
                 QStringLiteral("Test KO!!"));
        // The failed send adds no message, so the count stays at 2.
        QCOMPARE(smtp.messageCount(), 2);
    }

    // Sklad, Uzávěrka and Report take the sales screen's place (made once, kept) and give it back
    // when closed; Nastavení likewise; the calculator opens beside it.
    void screenButtonsHandOverAndComeBack() {
        start(Config(""));
        Screens& s = shell_->screens();
        // These screens are created on first use, so they are null before any button is pressed.
        QVERIFY(!s.warehouseScreen && !s.closingScreen && !s.goodsReportScreen);
        struct Case {
            QPushButton* button;
            // The getter runs after the click, because the screen's pointer exists only after it.
            std::function<QWidget*()> window;
        };
        const std::vector<Case> cases = {{WidgetNamed<QPushButton>(panel(), "SkladBut"),
                                          [&s] { return static_cast<QWidget*>(s.warehouseScreen.get()); }},
                                         {WidgetNamed<QPushButton>(panel(), "UzaverkaBut"),
                                          [&s] { return static_cast<QWidget*>(s.closingScreen.get()); }},
                                         {WidgetNamed<QPushButton>(panel(), "ReportBut"),
                                          [&s] { return static_cast<QWidget*>(s.goodsReportScreen.get()); }},
                                         {WidgetNamed<QPushButton>(panel(), "NastaveniBut"),
                                          [&s] { return static_cast<QWidget*>(s.settingsScreen.get()); }}};
        // For each button: open the screen, check that it replaced the sales screen, close it, and
        // wait for the sales screen to come back. Opening again must give the same instance.
        for (const Case& c : cases) {
            QVERIFY(c.button->isEnabled());
            QTest::mouseClick(c.button, Qt::LeftButton);
            QWidget* first = c.window();
            QVERIFY(first != nullptr);
            QVERIFY(first->isVisible());
            QVERIFY(!form()->isVisible());
            first->close();
            // QTRY_VERIFY waits, because the sales screen may reappear after the close returns
            // rather than during it.
            QTRY_VERIFY(form()->isVisible());
            QTest::mouseClick(c.button, Qt::LeftButton);
            QCOMPARE(c.window(), first);
            first->close();
            QTRY_VERIFY(form()->isVisible());
        }
        // The menu's items do the same.
        WidgetNamed<QAction>(form(), "Sklad1")->trigger();
        QVERIFY(s.warehouseScreen->isVisible());
        QVERIFY(!form()->isVisible());
        s.warehouseScreen->close();
        QTRY_VERIFY(form()->isVisible());

        // The calculator opens without hiding the sales screen.
        QTest::mouseClick(WidgetNamed<QPushButton>(panel(), "KalkulackaBut"), Qt::LeftButton);
        QVERIFY(s.calculatorWindow->isVisible());
        QVERIFY(form()->isVisible());
        QVERIFY(op_->log.empty());
    }

    // Receipts are registered by the register's EET step, the one the settings screen's EET page shows.
    void finishingUsesTheRegistersEetStep() {
        // The pointers are compared, not their contents: finishing must hold the register's own
        // EET step.
        start(Config(""));
        EetStep* step = shell_->cashRegister().finishing().eetStep();
        QVERIFY(step != nullptr);
        QCOMPARE(step, static_cast<EetStep*>(&shell_->cashRegister().eetStep()));
    }
};

// Creates the application object and runs each private slot between init() and cleanup().
QTEST_MAIN(FinishingEndToEnd)
#include "core/ledger/last_receipt.h"
#include "finishing_test.moc"
