// The register's real windows on a data folder of their own register paid and cancelled sales
// with the EET test server over HTTPS on 127.0.0.1: the taxpayer's PKCS#12 file and the trust
// anchors (the test authority that signs the server's answers, as DER) lie in the data folder,
// Kasomat.cfg points the playground address at the server. The cashier scans codes and presses
// F12 (ZAPLACENO) or Ctrl+F11 (STORNO); printing is off and the receipt is read from
// LastReceipt.txt and the archive.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "core/app/data_folder.h"
#include "core/base/clock.h"
#include "core/base/profile_file.h"
#include "core/base/trace_log.h"
#include "core/config/config_file.h"
#include "core/eet/register_eet_step.h"
#include "core/receipt/receipt_text.h"
#include "integration/common/register_driver.h"
#include "support/eet_test_server.h"
#include "support/test_support.h"
#include "support/widget_lookup.h"
#include "ui/app/shell.h"
#include "ui/app/splash_screen.h"
#include "ui/app/waiting_window.h"
#include "ui/base/touch_style.h"
#include "ui/config/settings_screen.h"
#include "ui/register/money_edit.h"
#include "ui/register/sales_panel.h"
#include "ui/register/sales_screen.h"

using namespace vendaro;
using namespace vendaro::ui;
using vendaro::testing::ReadAll;
using vendaro::testing::ScriptedOperator;
using vendaro::testing::TempDir;
using vendaro::testing::WriteAll;
namespace eet = vendaro::testing::eet;
using eet::Server;
using vendaro::testing::kMleko;
using vendaro::testing::kRohlik;
using vendaro::testing::WidgetNamed;
namespace fs = std::filesystem;

namespace {

// 2024-03-15 10:30:00 in Prague.
Clock::TimePoint SaleTime() {
    using namespace std::chrono;
    // sys_days counts in UTC, so this is 09:30 UTC; Prague is one hour ahead on this day, which is
    // why dat_trzby later reads 10:30:00+01:00.
    return sys_days{year{2024} / March / 15} + hours{9} + minutes{30};
}

// A loopback address where nothing listens.
std::string UnreachableUrl() {
    // The address is copied while the server still listens; once the function returns the server
    // is destroyed, so the port in the returned address has no listener and a sale sent there
    // fails to connect.
    eet::Server gone;
    const std::string url = gone.url();
    return url;  // the server stops with this scope
}

// Gives, in order, what follows the prefix on each line that begins with it; rfind with position 0
// only matches at the start. For example, "FIK: abc" with prefix "FIK: " yields "abc". The result
// is empty when no line matches.
std::vector<std::string> LinesStarting(const std::vector<std::string>& lines, const std::string& prefix) {
    std::vector<std::string> found;
    for (const std::string& l : lines)
        if (l.rfind(prefix, 0) == 0)
            found.push_back(l.substr(prefix.size()));
    return found;
}

// Five groups of eight uppercase hexadecimal digits joined by hyphens; used with regex_match, so
// the whole BKP must have this form.
const std::regex kBkp("[0-9A-F]{8}(-[0-9A-F]{8}){4}");

}  // namespace

// One server serves every test slot, while init gives each slot a fresh data folder, clock, trace
// log and operator; start builds the Shell, so the screen accessors below are valid only after
// start has run.
class EetEndToEnd : public QObject {
    Q_OBJECT

    QTemporaryDir userSettings_;
    // Created once in initTestCase; its request list keeps growing across tests, so tests compare
    // counts against a value taken at their start.
    std::unique_ptr<eet::Server> server_;
    std::unique_ptr<TempDir> dir_;
    std::unique_ptr<FixedClock> clock_;
    std::unique_ptr<TraceLog> trace_;
    std::unique_ptr<ScriptedOperator> op_;
    std::unique_ptr<Shell> shell_;
    // Set by the progress hook installed in start and reset in init.
    bool waitingShownWhileSending_ = false;

    fs::path data(const std::string& rel) const { return dir_->path() / rel; }
    // Dereferences shell_, so it needs start to have run in the current test.
    SalesScreen* form() const { return shell_->screens().salesScreen.get(); }
    SettingsScreen* settingsScreen() const { return shell_->screens().settingsScreen.get(); }
    SalesPanel* panel() const { return form()->panel(); }
    std::vector<std::string> receipt() const { return LoadLastReceipt(dir_->path()); }
    // Counts requests over the whole run, not just this test; see the before and toPlayground
    // values.
    std::size_t sent() const { return server_->requests().size(); }
    // Reads the attribute from the Data element of the newest request, so at least one request
    // must have arrived.
    std::string lastData(const std::string& attribute) const {
        return eet::AttributeOf(server_->requests().back().body, "Data", attribute);
    }

    // The shop with EET on: certificates under Cert/, the playground address given.
    void start(const std::string& url) {
        // Each test has a fresh folder, so these copies never meet an existing file.
        fs::create_directories(data("Cert"));
        fs::copy_file(eet::CertDir() / "root-ca.der", data(kEetRootCertFile));
        fs::copy_file(eet::CertDir() / "intermediate-ca.der", data(kEetTrustedCertFile));
        fs::copy_file(eet::CertDir() / "taxpayer.p12", data("Cert/pokladna.p12"));
        // ePor=57 is the number the next receipt gets. Testovaci=1 with Ostry=0 sends to
        // EETAdresaTestovaci, the given URL. TiskUctenky=0 turns printing off.
        WriteAll(data("Kasomat.cfg"),
                 "[Global]\r\n"
                 "PouzivatEET=1\r\n"
                 "EETCertUser=" +
                     data("Cert/pokladna.p12").string() +
                     "\r\n"
                     "EETCertUserPass=" +
                     eet::CertPassword() +
                     "\r\n"
                     "EETDic=CZ00000019\r\n"
                     "EETIDProvozovny=11\r\n"
                     "EETIDPokladny=Kasa01\r\n"
                     "Testovaci=1\r\n"
                     "Ostry=0\r\n"
                     "EETAdresaTestovaci=" +
                     url +
                     "\r\n"
                     "EETCertifikatServeru=" +
                     eet::Server::caFile().string() +
                     "\r\n"
                     "ePor=57\r\n"
                     "TiskUctenky=0\r\n"
                     "KopieUctenky=0\r\n"
                     "CharsPerLine=45\r\n"
                     "PouzitDPH=1\r\n"
                     "BezDPH=0\r\n"
                     "SMTPServer=127.0.0.1\r\n");
        vendaro::testing::WriteTwoGoodsShop(dir_->path());

        // Built only after the folder is filled, so bring-up reads the certificates, Kasomat.cfg
        // and the goods written above.
        shell_ = std::make_unique<Shell>(dir_->path(), *op_, *trace_, *clock_);
        QVERIFY(vendaro::testing::BringUpAsMainDoes(*shell_));

        // Watch the waiting window while the sale is on its way.
        RegisterEetStep& step = shell_->cashRegister().eetStep();
        // The existing progress handler is kept and called first, so the step's own progress
        // reporting still runs.
        auto shown = step.progress;
        // Captures the step by reference; it belongs to shell_, so the hook is only valid while
        // that Shell lives. The popup's visibility is sampled when resultText is "sending...2",
        // which is while the sale is being sent.
        step.progress = [this, &step, shown] {
            if (shown)
                shown();
            if (step.resultText == "sending...2")
                waitingShownWhileSending_ = shell_->screens().waitingPopup.get()->isVisible();
        };
    }

    void sell(const std::string& code, const QString& quantity = {}) {
        vendaro::testing::SellByCode(panel(), code, quantity);
    }
    void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QVERIFY(vendaro::testing::PressOnSalesScreen(form(), key, modifiers));
    }

    // The day folder follows from the fixed clock. A .txt there must equal LastReceipt.txt byte
    // for byte. Then Ucet1.dat must show zero items, meaning the open account was emptied. The -1
    // default makes a missing key fail the comparison.
    void expectArchived(const std::vector<std::string>& lines) {
        const fs::path day = data("Archiv/2024/03/15");
        bool found = false;
        // directory_iterator throws if the day folder was never made, which fails the test.
        for (const auto& entry : fs::directory_iterator(day))
            if (entry.path().extension() == ".txt" &&
                ReadAll(entry.path()) == ReadAll(data(kLastReceiptFile)))
                found = true;
        QVERIFY2(found, "the receipt is not in the day's archive");
        QVERIFY(!lines.empty());
        QCOMPARE(ProfileFile(data("Ucet1.dat")).readInteger("Data", "Polozek", -1), std::int64_t{0});
    }

  private slots:
    // QSettings for both formats is pointed at a temporary folder, so the windows' user settings
    // never touch the real ones.
    void initTestCase() {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, userSettings_.path());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, userSettings_.path());
        ApplyTouchStyle(*qApp);
        server_ = std::make_unique<eet::Server>();
    }
    void cleanupTestCase() { server_.reset(); }
    // The scenario is reset to Confirm so a test never inherits another's server behaviour; the
    // clock stays at SaleTime for the whole test.
    void init() {
        server_->setScenario(eet::Scenario::Confirm);
        dir_ = std::make_unique<TempDir>();
        clock_ = std::make_unique<FixedClock>(SaleTime());
        // The trace log writes into the new folder's logs through the fixed clock, so it must be
        // created after dir_ and clock_.
        trace_ = std::make_unique<TraceLog>(LogsFolder(dir_->path()), *clock_);
        op_ = std::make_unique<ScriptedOperator>();
        waitingShownWhileSending_ = false;
    }
    // The reverse of construction: the Shell holds references to the operator, trace log and
    // clock, and the trace log holds the clock. The folder goes last, after everything that writes
    // into it.
    void cleanup() {
        shell_.reset();
        trace_.reset();
        op_.reset();
        clock_.reset();
        dir_.reset();
    }

    void paidAndCancelledSalesCarryTheFik() {
        start(server_->url());
        const std::size_t before = sent();

        // Two rolls at 3.50 and one milk make 28.90. At 15 %, 28.90 / 1.15 = 25.13 base and 28.90
        // − 25.13 = 3.77 tax, as checked below.
        sell(kRohlik, QStringLiteral("2"));
        sell(kMleko);
        press(Qt::Key_F12);

        // One signed request for receipt 57 with the account's amounts: rate 1 is 15 %, the first
        // reduced rate, whose fields are zakl_dan2 and dan2.
        QCOMPARE(sent(), before + 1);
        // The server's own reports are the failure messages, so a bad signature or schema says
        // why.
        QVERIFY2(server_->requests().back().signatureValid,
                 server_->requests().back().signatureReport.c_str());
        QVERIFY2(server_->requests().back().schemaValid, server_->requests().back().schemaReport.c_str());
        QCOMPARE(lastData("porad_cis"), std::string("57"));
        QCOMPARE(lastData("celk_trzba"), std::string("28.90"));
        QCOMPARE(lastData("zakl_dan2"), std::string("25.13"));
        QCOMPARE(lastData("dan2"), std::string("3.77"));
        QCOMPARE(lastData("zakl_dan1"), std::string("0.00"));
        QCOMPARE(lastData("rezim"), std::string("0"));
        // The fixed clock's instant is rendered in local time with its offset.
        QCOMPARE(lastData("dat_trzby"), std::string("2024-03-15T10:30:00+01:00"));

        // The receipt carries the FIK and the BKP, and receipt number 57; 58 is stored.
        std::vector<std::string> lines = receipt();
        QCOMPARE(LinesStarting(lines, "FIK: "), std::vector<std::string>{eet::Server::kFik});
        // When a FIK was obtained the receipt carries no PKP line.
        QVERIFY(LinesStarting(lines, "PKP: ").empty());
        const std::vector<std::string> bkp = LinesStarting(lines, "BKP: ");
        QCOMPARE(bkp.size(), std::size_t{1});
        QVERIFY(std::regex_match(bkp[0], kBkp));
        QCOMPARE(LinesStarting(lines, "Číslo účtenky: "), std::vector<std::string>{"57"});
        // The stored counter moves past the issued number, while the live settings' ePor still
        // reads 57.
        QCOMPARE(ReadReceiptNumber(dir_->path()), 58);
        QCOMPARE(shell_->cashRegister().settings().ePor, 57);
        expectArchived(lines);

        // The splash screen and the settings screen's EET page show the codes.
        SettingsScreen* s = settingsScreen();
        const std::optional<Receipt>& issued = shell_->cashRegister().finishing().lastIssued();
        QVERIFY(issued && issued->eet);
        QCOMPARE(issued->eet->FIK, std::string(eet::Server::kFik));
        QCOMPARE(issued->eet->BKP, bkp[0]);
        QCOMPARE(issued->number, 57);
        QCOMPARE(WidgetNamed<QLabel>(s, "FIK")->text(), QString::fromLatin1(eet::Server::kFik));
        QCOMPARE(WidgetNamed<QLabel>(s, "BKP")->text().toStdString(), bkp[0]);
        // The hidden result fields of the EET page are filled from the same sale.
        QCOMPARE(WidgetNamed<QLabel>(s, "lRes")->text(), QStringLiteral("OK"));
        QVERIFY(WidgetNamed<QPlainTextEdit>(s, "mInfo")
                    ->toPlainText()
                    .startsWith(QStringLiteral("Init OK\nUserCertValidFrom: 01.01.2024\n")));

        // The waiting window was up while the sale was sent, and is gone.
        WaitingPopup* waiting = shell_->screens().waitingPopup.get();
        QVERIFY(waitingShownWhileSending_);
        QVERIFY(!waiting->isVisible());
        // Geometry, flags and title font of the waiting window are checked after it has closed.
        QCOMPARE(waiting->size(), QSize(484, 95));
        QVERIFY(waiting->windowFlags().testFlag(Qt::FramelessWindowHint));
        QVERIFY(waiting->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        const QLabel* title = WidgetNamed<QLabel>(waiting, "Titulek");
        QCOMPARE(title->text(), QStringLiteral("Čekáme na EET..."));
        QVERIFY(title->font().bold());
        QCOMPARE(title->font().pixelSize(), 32);
        // An empty operator log means no message was put to the cashier; on failure the first
        // message is shown.
        QVERIFY2(op_->log.empty(), op_->log.empty() ? "" : op_->log.front().c_str());

        // STORNO of one roll: the negative sale under the next number.
        sell(kRohlik);
        // Ctrl+F11 is STORNO. One roll reversed: −3.50 / 1.15 = −3.04 base and −0.46 tax.
        press(Qt::Key_F11, Qt::ControlModifier);
        QCOMPARE(sent(), before + 2);
        QCOMPARE(lastData("porad_cis"), std::string("58"));
        QCOMPARE(lastData("celk_trzba"), std::string("-3.50"));
        QCOMPARE(lastData("zakl_dan2"), std::string("-3.04"));
        QCOMPARE(lastData("dan2"), std::string("-0.46"));
        lines = receipt();
        // kStornoBanner must appear as a whole line of its own.
        QVERIFY(std::find(lines.begin(), lines.end(), std::string(kStornoBanner)) != lines.end());
        QCOMPARE(LinesStarting(lines, "FIK: "), std::vector<std::string>{eet::Server::kFik});
        QCOMPARE(LinesStarting(lines, "Číslo účtenky: "), std::vector<std::string>{"58"});
        // Each sent receipt, the storno included, advances the stored counter by one.
        QCOMPARE(ReadReceiptNumber(dir_->path()), 59);
        QVERIFY2(op_->log.empty(), op_->log.empty() ? "" : op_->log.front().c_str());
    }

    // The EET page edits a copy of the settings: once saved, the next sale goes out with them.
    void eetPageActsOnTheNextSaleOnceSaved() {
        // A second server, whose address is typed in as the production address; it stops when the
        // test returns.
        Server production;
        start(server_->url());
        SettingsScreen* s = settingsScreen();
        const Settings& live = shell_->cashRegister().settings();
        QCOMPARE(WidgetNamed<QLineEdit>(s, "EETDic")->text(), QStringLiteral("CZ00000019"));
        QVERIFY(WidgetNamed<QRadioButton>(s, "Testovaci")->isChecked());
        QVERIFY(!WidgetNamed<QRadioButton>(s, "Ostry")->isChecked());
        QVERIFY(WidgetNamed<QCheckBox>(s, "PouzivatEET")->isChecked());
        QCOMPARE(WidgetNamed<QSpinBox>(s, "EETIDProvozovny")->value(), 11);
        QCOMPARE(WidgetNamed<QLineEdit>(s, "EETCertUserPass")->echoMode(), QLineEdit::Password);
        // The working fields are there, hidden, in their initial states.
        for (QWidget* hidden : std::initializer_list<QWidget*>{
                 WidgetNamed<QCheckBox>(s, "Overeni"), WidgetNamed<QCheckBox>(s, "OFFLine"),
                 WidgetNamed<QCheckBox>(s, "Prvni_zaslani"), WidgetNamed<QCheckBox>(s, "BeznyRezim"),
                 WidgetNamed<QPushButton>(s, "InitPoplatnika"), WidgetNamed<QPushButton>(s, "OdeslatPrimo"),
                 WidgetNamed<QLabel>(s, "lRes"), WidgetNamed<QLabel>(s, "FIK"), WidgetNamed<QLabel>(s, "BKP"),
                 WidgetNamed<QLabel>(s, "PKP"), WidgetNamed<QPlainTextEdit>(s, "mInfo")})
            QVERIFY2(hidden->isHidden(), qPrintable(hidden->objectName()));
        // Of the hidden check boxes only Prvni_zaslani starts checked.
        QVERIFY(!WidgetNamed<QCheckBox>(s, "Overeni")->isChecked());
        QVERIFY(!WidgetNamed<QCheckBox>(s, "OFFLine")->isChecked());
        QVERIFY(WidgetNamed<QCheckBox>(s, "Prvni_zaslani")->isChecked());

        // The screen is shown and the EET tab made current before any typing or clicking.
        s->show();
        WidgetNamed<QTabWidget>(s, "TABPager")->setCurrentWidget(WidgetNamed<QWidget>(s, "EETTab"));
        // Selecting all first makes the typed keys replace the old text instead of appending to
        // it.
        WidgetNamed<QLineEdit>(s, "EETDic")->selectAll();
        QTest::keyClicks(WidgetNamed<QLineEdit>(s, "EETDic"), QStringLiteral("CZ1212121218"));
        WidgetNamed<QLineEdit>(s, "EETIDPokladny")->selectAll();
        QTest::keyClicks(WidgetNamed<QLineEdit>(s, "EETIDPokladny"), QStringLiteral("Kasa02"));
        WidgetNamed<QSpinBox>(s, "EETIDProvozovny")->setValue(273);
        WidgetNamed<QLineEdit>(s, "EETAdresaOstry")->selectAll();
        QTest::keyClicks(WidgetNamed<QLineEdit>(s, "EETAdresaOstry"),
                         QString::fromStdString(production.url()));
        QTest::mouseClick(WidgetNamed<QRadioButton>(s, "Ostry"), Qt::LeftButton, {},
                          QPoint(8, WidgetNamed<QRadioButton>(s, "Ostry")->height() / 2));
        QTest::mouseClick(WidgetNamed<QCheckBox>(s, "BezDPH"), Qt::LeftButton, {},
                          QPoint(8, WidgetNamed<QCheckBox>(s, "BezDPH")->height() / 2));
        // The screen edits its own copy of the settings: edited() already has the new DIČ while
        // the live settings still hold the old one.
        QCOMPARE(s->edited().EETDic, std::string("CZ1212121218"));
        QCOMPARE(live.EETDic, std::string("CZ00000019"));  // not before the save
        // Saving copies the edits into the live settings and closes the screen, as the next lines
        // check.
        QTest::mouseClick(WidgetNamed<QPushButton>(s, "UlozitKonfiguraci"), Qt::LeftButton);
        QCOMPARE(live.EETDic, std::string("CZ1212121218"));
        QCOMPARE(live.EETIDPokladny, std::string("Kasa02"));
        QCOMPARE(live.EETIDProvozovny, 273);
        QVERIFY(live.Ostry);
        QVERIFY(!live.Testovaci);
        QVERIFY(live.BezDPH);
        QVERIFY(!s->isVisible());

        const std::size_t toPlayground = sent();
        sell(kRohlik);
        press(Qt::Key_F12);
        // With Ostry chosen, the playground server gets nothing new and the production server gets
        // exactly one request.
        QCOMPARE(sent(), toPlayground);
        QCOMPARE(production.requests().size(), std::size_t{1});
        const std::string body = production.requests().back().body;
        QCOMPARE(eet::AttributeOf(body, "Data", "dic_popl"), std::string("CZ1212121218"));
        QCOMPARE(eet::AttributeOf(body, "Data", "id_pokl"), std::string("Kasa02"));
        QCOMPARE(eet::AttributeOf(body, "Data", "id_provoz"), std::string("273"));
        // BezDPH is on, so the whole 3.50 goes out with no tax split and dan1 is 0.00.
        QCOMPARE(eet::AttributeOf(body, "Data", "celk_trzba"), std::string("3.50"));
        QCOMPARE(eet::AttributeOf(body, "Data", "dan1"), std::string("0.00"));
        const std::vector<std::string> lines = receipt();
        QCOMPARE(LinesStarting(lines, "FIK: "), std::vector<std::string>{eet::Server::kFik});
        QCOMPARE(LinesStarting(lines, "DIČ poplatníka: "), std::vector<std::string>{"CZ1212121218"});
        // With BezDPH the receipt carries this line.
        QVERIFY(std::find(lines.begin(), lines.end(), std::string("Nejsme plátce DPH")) != lines.end());

        // Switched off, the register sends nothing and the receipt has no EET block.
        s->show();
        WidgetNamed<QTabWidget>(s, "TABPager")->setCurrentWidget(WidgetNamed<QWidget>(s, "EETTab"));
        // Unchecking PouzivatEET and saving turns EET off for the following sale.
        QTest::mouseClick(WidgetNamed<QCheckBox>(s, "PouzivatEET"), Qt::LeftButton, {},
                          QPoint(8, WidgetNamed<QCheckBox>(s, "PouzivatEET")->height() / 2));
        QTest::mouseClick(WidgetNamed<QPushButton>(s, "UlozitKonfiguraci"), Qt::LeftButton);
        QVERIFY(!live.PouzivatEET);
        sell(kRohlik);
        press(Qt::Key_F12);
        // Still the one earlier request: the sale with EET off sent nothing.
        QCOMPARE(production.requests().size(), std::size_t{1});
        QVERIFY(LinesStarting(receipt(), "BKP: ").empty());
        QVERIFY2(op_->log.empty(), op_->log.empty() ? "" : op_->log.front().c_str());
    }

    void unreachableServiceLeavesPkpAndBkpOnTheReceipt() {
        // Nothing listens at this address, so sending the sale fails.
        start(UnreachableUrl());

        sell(kMleko);
        press(Qt::Key_F12);

        const std::vector<std::string> lines = receipt();
        // Without an answer there is no FIK, and the receipt falls back to a single PKP line
        // together with the BKP.
        QVERIFY(LinesStarting(lines, "FIK: ").empty());
        const std::vector<std::string> pkp = LinesStarting(lines, "PKP: ");
        QCOMPARE(pkp.size(), std::size_t{1});
        QCOMPARE(pkp[0].size(), std::size_t{344});
        const std::vector<std::string> bkp = LinesStarting(lines, "BKP: ");
        QCOMPARE(bkp.size(), std::size_t{1});
        QVERIFY(std::regex_match(bkp[0], kBkp));
        QCOMPARE(LinesStarting(lines, "Číslo účtenky: "), std::vector<std::string>{"57"});
        // The sale is archived and the number used up.
        expectArchived(lines);
        // The number is used up even though the service was not reached.
        QCOMPARE(ReadReceiptNumber(dir_->path()), 58);
        SettingsScreen* s = settingsScreen();
        // The EET page reports the failure and shows the same PKP as the receipt.
        QCOMPARE(WidgetNamed<QLabel>(s, "lRes")->text(), QStringLiteral("NOT ok"));
        QCOMPARE(WidgetNamed<QLabel>(s, "PKP")->text().toStdString(), pkp[0]);
        QVERIFY(WidgetNamed<QLabel>(s, "FIK")->text().isEmpty());
        const std::optional<Receipt>& issued = shell_->cashRegister().finishing().lastIssued();
        QVERIFY(issued && issued->eet);
        QVERIFY(issued->eet->FIK.empty());
        QCOMPARE(issued->eet->PKP, pkp[0]);
        // The waiting window is closed after a failed attempt too.
        QVERIFY(!shell_->screens().waitingPopup.get()->isVisible());
        QVERIFY2(op_->log.empty(), op_->log.empty() ? "" : op_->log.front().c_str());
    }
};

// Creates the QApplication and runs every private slot, with init and cleanup around each test
// slot.
QTEST_MAIN(EetEndToEnd)
#include "core/ledger/last_receipt.h"
#include "eet_e2e_test.moc"
