// The update check through the real windows: the start machine's START tick starts it in the
// background, the menu runs it on demand, Yes starts UpDate of the data folder (a real program)
// and ends the register. The server is a real HTTPS server on 127.0.0.1.
// Core headers come first: Qt defines "slots" and "signals" as macros.
#include "core/app/data_folder.h"

#include <QAction>
#include <QCoreApplication>
#include <QTest>

#include <chrono>
#include <filesystem>
#include <memory>

#include "core/app/update_flow.h"
#include "support/https_file_server.h"
#include "support/test_support.h"
#include "support/widget_lookup.h"
#include "ui/app/shell.h"
#include "ui/register/sales_screen.h"

using namespace vendaro;
using namespace vendaro::ui;
using vendaro::testing::HttpsFileServer;
using vendaro::testing::ReadAll;
using vendaro::testing::ScriptedOperator;
using vendaro::testing::TempDir;
using vendaro::testing::WidgetNamed;
using vendaro::testing::WriteAll;

// Each test slot builds its own data folder, clock, trace, scripted operator and HTTPS server in
// init(), and cleanup() tears them down again, so no test sees another's files, answers or server
// script.
class UpdateCheckTest : public QObject {
    Q_OBJECT

  private:
    std::unique_ptr<TempDir> dir_;
    std::unique_ptr<FixedClock> clock_;
    std::unique_ptr<TraceLog> trace_;
    // Records each question or message it is shown as one log line prefixed "confirm: " or "error:
    // ", and answers confirmations from confirmAnswers in order.
    std::unique_ptr<ScriptedOperator> op_;
    std::unique_ptr<HttpsFileServer> server_;
    std::unique_ptr<Shell> shell_;

    CashRegister& reg() { return shell_->cashRegister(); }
    SalesScreen* sales() { return shell_->screens().salesScreen.get(); }
    // The stub updater runs `pwd > marker`, so this file appears in whatever folder the updater
    // was started in.
    std::filesystem::path marker() const { return dir_->path() / "marker"; }

    // The register on a data folder whose configuration names the test server.
    void makeShell(long connectMs = 5000, long readMs = 5000) {
        // Written before the Shell is constructed, with CRLF line ends, so the register starts on
        // a configuration whose AdresaAktualizaci is the test server's base URL.
        WriteAll(
            dir_->path() / "Kasomat.cfg",
            "[Global]\r\nSMTPServer=mail.example.cz\r\nAdresaAktualizaci=" + server_->baseUrl() + "\r\n");
        shell_ = std::make_unique<Shell>(dir_->path(), *op_, *trace_, *clock_);
        QVERIFY(shell_->CreateScreens());
        // Timeouts are in milliseconds; the silent-server tests pass 300 to fail fast, or 60000 to
        // prove that quitting does not wait them out.
        reg().updates().setTimeouts(connectMs, readMs);
    }
    // The START tick: start-up ends with the background check.
    void startUp() {
        // One tick takes the machine from START to RUN; it must return while the background check
        // may still be waiting on the server.
        reg().machine().tick();
        QCOMPARE(reg().machine().systemState(), std::string("RUN"));
    }
    // The worker posts what it brings up before it stops running, so once it has stopped,
    // delivering the posted events brings up whatever it would.
    void waitForBackground() {
        // Bounded at 20 s so a hung worker fails the test instead of stalling it; the two event
        // calls then deliver the question or message the worker posted.
        QTRY_VERIFY_WITH_TIMEOUT(!reg().updates().running(), 20000);
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
    // An updater that notes the folder it was started in.
    void writeUpdater() {
        const auto program = dir_->path() / "UpDate";
        WriteAll(program, "#!/bin/sh\npwd > marker\n");
        // owner_all gives the owner read, write and execute, which is all the register needs to
        // run the script.
        std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    }
    // Builds the expected log line, with \r between lines; for example, question("1.36") ends in
    // "Vzdálená verze: 1.36" after a local version of 1.35.
    static std::string question(const char* remote) {
        return std::string(
                   "confirm: Existuje nová verze, přejete si aktualizovat nyní?\rMístní verze: 1.35"
                   "\rVzdálená verze: ") +
               remote;
    }

  private slots:
    void init() {
        dir_ = std::make_unique<TempDir>();
        // A fixed instant keeps anything time-stamped the same on every run.
        clock_ = std::make_unique<FixedClock>(
            std::chrono::system_clock::time_point(std::chrono::seconds(1715940000)));
        trace_ = std::make_unique<TraceLog>(LogsFolder(dir_->path()), *clock_);
        op_ = std::make_unique<ScriptedOperator>();
        server_ = std::make_unique<HttpsFileServer>();
        // Points TLS verification at the test CA, so the client accepts the certificate of the
        // local server.
        qputenv("SSL_CERT_FILE", QByteArray::fromStdString(HttpsFileServer::caFile().string()));
    }
    void cleanup() {
        // The shell goes first because it holds references to the operator, trace and clock passed
        // in at construction.
        shell_.reset();
        server_.reset();
        trace_.reset();
        op_.reset();
        clock_.reset();
        dir_.reset();
        qunsetenv("SSL_CERT_FILE");
    }

    void startUpAsksOnlyWhenThePublishedVersionDiffers_data() {
        QTest::addColumn<QString>("published");
        QTest::addColumn<bool>("asked");
        // Any difference asks, so an older published version asks just as a newer one does; only
        // an equal one stays silent.
        QTest::newRow("equal") << "1.35" << false;
        QTest::newRow("older") << "1.34" << true;
        QTest::newRow("newer") << "1.36" << true;
    }
    void startUpAsksOnlyWhenThePublishedVersionDiffers() {
        QFETCH(QString, published);
        QFETCH(bool, asked);
        server_->answer(200, "[UPDATE]\r\nVer=" + published.toStdString() + "\r\n");
        makeShell();
        // A single No queued; if no question comes, the answer is simply never used.
        op_->confirmAnswers = {false};
        startUp();
        waitForBackground();
        if (asked) {
            QTRY_COMPARE(op_->log.size(), std::size_t{1});
            QCOMPARE(op_->log[0], question(published.toUtf8().constData()));
        } else {
            QVERIFY(op_->log.empty());
        }
        // No: the register goes on.
        QCOMPARE(reg().machine().systemState(), std::string("RUN"));
        QVERIFY(sales()->isVisible());
        // The server's description is stored byte for byte whether or not a question was asked.
        QCOMPARE(ReadAll(dir_->path() / "UpDate.dat"), "[UPDATE]\r\nVer=" + published.toStdString() + "\r\n");
    }

    void aSilentServerDoesNotHoldStartUpAndShowsNothing() {
        server_->beSilent();
        makeShell(300, 300);
        startUp();
        // START is over while the worker still waits for the server.
        QVERIFY(server_->waitForRequest(10000));
        QVERIFY(reg().updates().running());
        waitForBackground();
        QVERIFY(op_->log.empty());
        QCOMPARE(reg().machine().systemState(), std::string("RUN"));
        // A failed fetch leaves no stored description behind.
        QVERIFY(!std::filesystem::exists(dir_->path() / "UpDate.dat"));
    }

    void konecStopsACheckThatWaitsForTheServer() {
        server_->beSilent();
        makeShell(60000, 60000);
        startUp();
        QVERIFY(server_->waitForRequest(10000));
        // Quitting must end the check in well under 10 s, although the worker was given 60 s to
        // wait.
        sales()->quit();
        QCOMPARE(reg().machine().systemState(), std::string("KONEC"));
        // Far below the minute the server would be waited for.
        QTRY_VERIFY_WITH_TIMEOUT(!reg().updates().running(), 10000);
        QVERIFY(op_->log.empty());
    }

    void yesStartsTheUpdaterInTheDataFolderAndEndsTheRegister() {
        writeUpdater();
        server_->answer(200, "[UPDATE]\r\nVer=1.36\r\n");
        makeShell();
        op_->confirmAnswers = {true};
        startUp();
        waitForBackground();
        // Polled because the register ends only after the posted Yes has been handled.
        QTRY_COMPARE(reg().machine().systemState(), std::string("KONEC"));
        QVERIFY(!sales()->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(std::filesystem::exists(marker()), 10000);
        // Compared with the canonical folder path plus the newline pwd writes.
        const std::string folder = std::filesystem::canonical(dir_->path()).string() + "\n";
        QTRY_COMPARE(ReadAll(marker()), folder);
    }

    void yesWithoutAnUpdaterSaysSoAndTheRegisterGoesOn() {
        server_->answer(200, "[UPDATE]\r\nVer=1.36\r\n");
        makeShell();
        op_->confirmAnswers = {true};
        startUp();
        waitForBackground();
        // The first line is the question; the second is the error about the missing updater.
        QTRY_COMPARE(op_->log.size(), std::size_t{2});
        QCOMPARE(op_->log[1], "error: Program pro aktualizaci " + (dir_->path() / "UpDate").string() +
                                  " nebyl nalezen.\rAktualizace neproběhla, pokladna pracuje dál.");
        QCOMPARE(reg().machine().systemState(), std::string("RUN"));
        QVERIFY(sales()->isVisible());
    }

    void theMenuChecksOnDemandAndAFailureIsOnlyAMessage() {
        makeShell();
        startUp();
        waitForBackground();  // an empty description offers nothing
        QVERIFY(op_->log.empty());
        // Only the on-demand check sees the 500; the trigger runs synchronously, so the message is
        // already logged when it returns.
        server_->answer(500, "");
        QVERIFY(WidgetNamed<QAction>(sales(), "Zkontrolovataktualizace1")->isEnabled());
        WidgetNamed<QAction>(sales(), "Zkontrolovataktualizace1")->trigger();
        QCOMPARE(op_->log.size(), std::size_t{1});
        QCOMPARE(op_->log[0], std::string("error: Server aktualizací odpověděl chybou HTTP 500."));
        QCOMPARE(reg().machine().systemState(), std::string("RUN"));
    }

    void theUpdaterItemStartsTheUpdater() {
        writeUpdater();
        makeShell();
        startUp();
        waitForBackground();
        QVERIFY(WidgetNamed<QAction>(sales(), "AktualizaceUpDate1")->isEnabled());
        WidgetNamed<QAction>(sales(), "AktualizaceUpDate1")->trigger();
        // The register ends at once; the updater's marker appears later, so it is polled.
        QCOMPARE(reg().machine().systemState(), std::string("KONEC"));
        QTRY_VERIFY_WITH_TIMEOUT(std::filesystem::exists(marker()), 10000);
    }
};

// Builds the application and runs every private slot, wrapping each in init() and cleanup().
QTEST_MAIN(UpdateCheckTest)
#include "update_check_test.moc"
