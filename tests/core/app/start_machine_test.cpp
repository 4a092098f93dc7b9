// The start state machine against real files, a real trace, a real exception logger and a host
// that records what the machine asked of the windows.
#include "core/app/start_machine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/app/data_folder.h"
#include "core/base/clock.h"
#include "core/base/text_file.h"
#include "support/test_support.h"

namespace vendaro {
namespace {

using ::vendaro::testing::ReadAll;
using ::vendaro::testing::ScriptedOperator;
using ::vendaro::testing::TempDir;
using ::vendaro::testing::WriteAll;

// Records every call to the windows and every change told to the screens as one word (with its
// argument where it has one), in one list, so that their order shows.
class RecordingHost : public StartHost, public RegisterChanges {
  public:
    // Calls and screen events share one list, so their interleaving can be checked.
    std::vector<std::string> calls;
    // The answer splashBeingDestroyed gives; a test sets it to check that the timer is not
    // re-armed.
    bool destroying = false;
    std::string throwAt;  // a call that throws std::runtime_error
    // Counted separately so a test can check that settings are delivered exactly once.
    int loads = 0;

    void stopTimer() override { record("stopTimer"); }
    // Bypasses record, because startTimer is noexcept and must never throw at throwAt. The
    // interval is recorded, so tests can tell 1, 1000 and 3000 apart.
    void startTimer(int intervalMs) noexcept override {
        calls.push_back("startTimer " + std::to_string(intervalMs));
    }
    bool splashBeingDestroyed() const noexcept override { return destroying; }
    void show(StartWindow window) override { record("show" + name(window)); }
    void hide(StartWindow window) override { record("hide" + name(window)); }
    void closeSplash() override { record("closeSplash"); }
    void selectSettingsEmailPage() override { record("selectSettingsEmailPage"); }
    void startUpdateCheck() override { record("startUpdateCheck"); }
    // Records itself, then runs firstRunAnswer to write the files that the owner's answers would
    // leave.
    void runFirstRun() override {
        record("runFirstRun");
        if (firstRunAnswer)
            firstRunAnswer();
    }
    std::function<void()> firstRunAnswer;  // what the owner's set-up leaves in the folder

    void accountChanged() override { record("accountChanged"); }
    void goodsChanged() override { record("goodsChanged"); }
    void settingsChanged() override { record("settingsChanged"); }
    void runEnded() override { record("runEnded"); }
    void loaded(const Settings&) override {
        ++loads;
        record("loaded");
    }

  private:
    // Maps each window to the suffix used in calls; "?" is returned only for a value outside the
    // enum.
    static std::string name(StartWindow window) {
        switch (window) {
            case StartWindow::Splash:
                return "Splash";
            case StartWindow::Sales:
                return "SalesScreen";
            case StartWindow::CustomerDisplay:
                return "CustomerDisplay";
            case StartWindow::Settings:
                return "SettingsScreen";
        }
        return "?";
    }
    // Records first and then throws, so the failing call still shows in calls when a test checks
    // the order.
    void record(const std::string& call) {
        calls.push_back(call);
        if (call == throwAt)
            throw std::runtime_error("failed at " + call);
    }
};

// A data folder, the parts the machine works with, and the machine.
class StartMachineTest : public ::testing::Test {
  protected:
    // Members are built in declaration order, matching this list: dir comes first so that the
    // logs, defaults, mail module and session can use its path, and machine comes last because it
    // is given all of them. host is passed in both host roles it implements. The clock is fixed at
    // 1715940000 seconds after the epoch, so the trace's time stamps do not depend on the real
    // clock.
    StartMachineTest()
        : clock(std::chrono::system_clock::time_point(std::chrono::seconds(1715940000))),
          trace(LogsFolder(dir.path()), clock),
          logger(LogsFolder(dir.path()), clock),
          settings(DefaultSettings(dir.path())),
          email(dir.path(), clock),
          session(dir.path(), settings, op, clock),
          machine(dir.path(), settings, email, session, trace, op, host, host, &logger) {}

    // A minimal Kasomat.cfg with a Global section, CRLF line ends and port 587; the server text
    // decides whether start-up asks the SMTP question.
    void writeConfig(const std::string& smtpServer) {
        WriteAll(dir / "Kasomat.cfg", "[Global]\r\nSMTPServer=" + smtpServer + "\r\nSMTPPort=587\r\n");
    }

    // Trace messages without their time stamps.
    std::vector<std::string> traceLines() const {
        std::vector<std::string> lines;
        for (const std::string& line : SplitLines(ReadAll(dir / "Logs" / "startup_trace.log")))
            lines.push_back(line.size() > 24 ? line.substr(24) : line);
        return lines;
    }
    // rfind(prefix, 0) can match only at position 0, so this is a starts-with test.
    std::vector<std::string> traceLinesStartingWith(const std::string& prefix) const {
        std::vector<std::string> out;
        for (const std::string& line : traceLines())
            if (line.rfind(prefix, 0) == 0)
                out.push_back(line);
        return out;
    }

    TempDir dir;
    FixedClock clock;
    TraceLog trace;
    TAppExceptionLogger logger;
    Settings settings;
    ScriptedOperator op;
    EmailModule email;
    till::SalesSession session;
    RecordingHost host;
    StartMachine machine;
};

// A single tick in START runs the whole start sequence and ends in RUN with a one-second interval.
// showSalesScreen appears twice, once before the account load and once after the screens are told
// of the account and goods.
TEST_F(StartMachineTest, StartBringsTheRegisterUpInOrderAndSwitchesToRun) {
    writeConfig("smtp.shop.example");

    machine.tick();

    EXPECT_EQ(machine.systemState(), "RUN");
    EXPECT_EQ(machine.intervalMs(), 1000);
    const std::vector<std::string> expectedCalls = {
        "stopTimer",       "showSplash",      "hideSalesScreen",  "hideCustomerDisplay",
        "loaded",          "showSalesScreen", "accountChanged",   "goodsChanged",
        "showSalesScreen", "hideSplash",      "startUpdateCheck", "startTimer 1000"};
    EXPECT_EQ(host.calls, expectedCalls);
    EXPECT_EQ(host.loads, 1);
    EXPECT_EQ(session.selectedAccount(), "1") << "open account 1 is selected";
    EXPECT_TRUE(op.log.empty()) << "a configured SMTP server must not be asked for";

    const std::vector<std::string> expectedTrace = {"timer: enter state=START",
                                                    "START: before configuration loader",
                                                    "START: config loaded",
                                                    "START: before showing Form2 to load startup data",
                                                    "START: Form2 startup data loaded",
                                                    "START: before account load",
                                                    "START: account loaded",
                                                    "START: first category loaded",
                                                    "START: smtp config read",
                                                    "START: before showing main form",
                                                    "START: main form shown",
                                                    "START: splash hidden",
                                                    "START: state switched to RUN"};
    // Keeps only the machine's own START and timer lines, since the configuration loader and other
    // parts write to the same trace.
    std::vector<std::string> machineLines;
    for (const std::string& line : traceLines())
        if (line.rfind("START:", 0) == 0 || line.rfind("timer:", 0) == 0)
            machineLines.push_back(line);
    EXPECT_EQ(machineLines, expectedTrace);

    // The configuration load runs at its place: between the two START lines around it.
    const auto lines = traceLines();
    // Iterators into one vector compare by position, so the EXPECT_LT checks below test the order
    // of the lines.
    const auto before = std::find(lines.begin(), lines.end(), "START: before configuration loader");
    const auto entered = std::find(lines.begin(), lines.end(), "Config: entered");
    const auto after = std::find(lines.begin(), lines.end(), "START: config loaded");
    ASSERT_NE(entered, lines.end());
    EXPECT_LT(before, entered);
    EXPECT_LT(entered, after);
    EXPECT_EQ(settings.SMTPServer, "smtp.shop.example");
    EXPECT_EQ(email.settings.port, 587);

    // START also creates the data subfolders.
    for (const char* folder : {"SkladoveKarty", "Kategorie", "Archiv", "SlideShow"})
        EXPECT_TRUE(std::filesystem::is_directory(dir / folder)) << folder;
}

TEST_F(StartMachineTest, AFolderWithoutConfigurationIsSetUpBeforeAnythingElseAndStartLoadsTheAnswers) {
    // The set-up writes a config whose SMTP server is empty, a value that SmtpQuestionTest shows
    // is not asked about.
    host.firstRunAnswer = [this] {
        WriteAll(dir / "Kasomat.cfg", "[Global]\r\nSMTPServer=\r\nUcetHlavickaRadek1=Pekárna\r\n");
    };

    machine.tick();

    // Without Kasomat.cfg the first-run set-up comes right after stopTimer, before the splash, and
    // START then loads what it wrote.
    ASSERT_GE(host.calls.size(), 3u);
    EXPECT_EQ(host.calls[1], "runFirstRun");
    EXPECT_EQ(host.calls[2], "showSplash") << "the set-up comes before the splash screen";
    EXPECT_EQ(settings.UcetHlavickaRadek1, "Pekárna");
    EXPECT_TRUE(op.log.empty()) << "a set-up without a mail server answered the SMTP question";
    EXPECT_EQ(machine.systemState(), "RUN");

    // The next start has the file: no set-up.
    host.calls.clear();
    // Setting the state back to START makes the next tick repeat the start sequence, now with the
    // file in place.
    machine.setSystemState(kStateStart);
    machine.tick();
    EXPECT_EQ(std::count(host.calls.begin(), host.calls.end(), "runFirstRun"), 0);
}

TEST_F(StartMachineTest, ASetUpClosedWithoutAnswersLeavesTheDefaultsAndComesAgain) {
    // With every confirmation answered no, the set-up writes nothing, the settings keep their
    // defaults, and the next start runs the set-up again because the file is still absent.
    op.confirmAnswers = {false, false};
    machine.tick();
    EXPECT_EQ(std::count(host.calls.begin(), host.calls.end(), "runFirstRun"), 1);
    EXPECT_EQ(settings.UcetHlavickaRadek1, "Firma, s.r.o.");
    EXPECT_FALSE(std::filesystem::exists(dir / "Kasomat.cfg"));

    machine.setSystemState(kStateStart);
    machine.tick();
    EXPECT_EQ(std::count(host.calls.begin(), host.calls.end(), "runFirstRun"), 2);
}

struct SmtpCase {
    const char* name;
    // asked says whether start-up must put kSmtpQuestion to the operator.
    const char* config;  // nullptr: no Kasomat.cfg
    bool asked;
};

class SmtpQuestionTest : public StartMachineTest, public ::testing::WithParamInterface<SmtpCase> {};

// The question is asked when the Global section gives no server (no file, another section only, or
// localhost). It is not asked when a server is set or the key is present but empty.
TEST_P(SmtpQuestionTest, AsksOnlyWhileTheServerIsTheDefault) {
    const SmtpCase& c = GetParam();
    if (c.config != nullptr)
        WriteAll(dir / "Kasomat.cfg", c.config);
    // One "no" is queued in case the question comes; RUN is reached either way.
    op.confirmAnswers = {false};

    machine.tick();

    const std::vector<std::string> asked = {std::string("confirm: ") + kSmtpQuestion};
    // op.log holds each question as "confirm: " followed by its text.
    EXPECT_EQ(op.log, c.asked ? asked : std::vector<std::string>{});
    EXPECT_EQ(machine.systemState(), "RUN");
}

INSTANTIATE_TEST_SUITE_P(
    Configurations, SmtpQuestionTest,
    ::testing::Values(SmtpCase{"NoConfigurationFile", nullptr, true},
                      SmtpCase{"ServerLocalhost", "[Global]\r\nSMTPServer=localhost\r\n", true},
                      SmtpCase{"ServerSet", "[Global]\r\nSMTPServer=mail.example.cz\r\n", false},
                      SmtpCase{"OtherSectionOnly", "[Jiny]\r\nSMTPServer=mail.example.cz\r\n", true},
                      SmtpCase{"EmptyServer", "[Global]\r\nSMTPServer=\r\n", false}),
    [](const ::testing::TestParamInfo<SmtpCase>& p) { return p.param.name; });

TEST_F(StartMachineTest, YesShowsTheSettingsScreenOnItsMailPageWithTheDefaultsAndNoPassword) {
    // A stale password, to show that the "yes" answer clears it.
    settings.SMTPPassWord = "old";
    op.confirmAnswers = {true};

    // A "yes" fills the mail fields with the maker's host, address and port 25, shows the settings
    // screen on its mail page and saves nothing.
    machine.tick();

    const auto& calls = host.calls;
    const auto show = std::find(calls.begin(), calls.end(), "showSettingsScreen");
    const auto changed = std::find(calls.begin(), calls.end(), "settingsChanged");
    const auto page = std::find(calls.begin(), calls.end(), "selectSettingsEmailPage");
    ASSERT_NE(show, calls.end());
    // Shown first (showing reloads the screen), then the fields, then the page.
    EXPECT_LT(show, changed);
    EXPECT_LT(changed, page);
    EXPECT_EQ(settings.SMTPServer, kMakerSmtpHost);
    EXPECT_EQ(settings.SMTPUserName, kMakerNoReplyAddress);
    EXPECT_EQ(settings.SMTPPort, 25);
    EXPECT_EQ(settings.SMTPPassWord, "");
    EXPECT_FALSE(std::filesystem::exists(dir / "Kasomat.cfg")) << "the answer must not be saved by start-up";
}

TEST_F(StartMachineTest, NoLeavesTheSettingsScreenHiddenWithTheDefaultsInItsFields) {
    // A non-default port, to show that the maker's port 25 replaces it.
    settings.SMTPPort = 2525;
    op.confirmAnswers = {false};

    // A "no" still fills the fields with the maker's defaults, including the maker's password,
    // through one settingsChanged, but shows no screen and saves nothing.
    machine.tick();

    const auto& calls = host.calls;
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "showSettingsScreen"), 0);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "selectSettingsEmailPage"), 0);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "settingsChanged"), 1);
    EXPECT_EQ(settings.SMTPServer, kMakerSmtpHost);
    EXPECT_EQ(settings.SMTPPort, 25);
    EXPECT_EQ(settings.SMTPPassWord, kMakerSmtpPassword);
    EXPECT_FALSE(std::filesystem::exists(dir / "Kasomat.cfg"));
}

TEST_F(StartMachineTest, StartRestoresTheLastReceiptOnlyWhenTheFileExists) {
    writeConfig("mail.example.cz");
    // The first start has no LastReceipt.txt, so the session's lines must stay as set here.
    session.setLastReceiptLines({"kept"});
    machine.tick();
    EXPECT_EQ(session.lastReceiptLines(), std::vector<std::string>{"kept"})
        << "a missing file leaves the last receipt unchanged";

    // A receipt left by a Czech Windows register (Windows-1250, CR LF).
    WriteAll(dir / "LastReceipt.txt", "Firma, s.r.o.\r\nCELKEM K \xDAHRAD\xCC: 12,5K\xE8\r\n");
    // A fresh machine starts in START, so its first tick runs the start sequence again with the
    // same settings, session and host. It must read the Windows-1250 CRLF file and give the lines
    // converted to the expected text, without their line ends.
    StartMachine again(dir.path(), settings, email, session, trace, op, host, host, &logger);
    again.tick();
    EXPECT_EQ(session.lastReceiptLines(),
              (std::vector<std::string>{"Firma, s.r.o.", "CELKEM K ÚHRADĚ: 12,5Kč"}));
}

TEST_F(StartMachineTest, RunTicksOnlyTraceAndRearmEverySecond) {
    writeConfig("mail.example.cz");
    machine.tick();
    host.calls.clear();

    // After START, each RUN tick only stops the timer, re-arms it at 1000 ms and writes its enter
    // line to the trace.
    machine.tick();
    machine.tick();

    EXPECT_EQ(host.calls,
              (std::vector<std::string>{"stopTimer", "startTimer 1000", "stopTimer", "startTimer 1000"}));
    EXPECT_EQ(traceLinesStartingWith("timer:"),
              (std::vector<std::string>{"timer: enter state=START", "timer: enter state=RUN",
                                        "timer: enter state=RUN"}));
}

TEST_F(StartMachineTest, EndSavesTheLastReceiptThenHaltClosesTheSplashScreen) {
    writeConfig("mail.example.cz");
    WriteAll(dir / "LastReceipt.txt", "old receipt\r\n");
    machine.tick();
    session.setLastReceiptLines({"Účtenka č. 7", "", "CELKEM K ÚHRADĚ: 10Kč"});
    email.EmailAdresy = {"shop@example.cz"};
    email.EmailJmena = {"Vendaro"};
    email.EmailPrilohy = {dir / "LastReceipt.txt"};
    // KONEC shows the splash, writes the session's last receipt, empties it, releases the mail
    // module's lists and switches to HALT with a 3000 ms interval.
    machine.setSystemState("KONEC");
    host.calls.clear();

    machine.tick();

    EXPECT_EQ(machine.systemState(), "HALT");
    EXPECT_EQ(machine.intervalMs(), 3000);
    EXPECT_EQ(host.calls,
              (std::vector<std::string>{"stopTimer", "showSplash", "runEnded", "startTimer 3000"}));
    // The old file is replaced, and the empty line is kept: three lines give three CRLF ends.
    EXPECT_EQ(ReadAll(dir / "LastReceipt.txt"), "Účtenka č. 7\r\n\r\nCELKEM K ÚHRADĚ: 10Kč\r\n");
    EXPECT_TRUE(session.lastReceiptLines().empty());
    EXPECT_TRUE(email.EmailAdresy.empty() && email.EmailJmena.empty() && email.EmailPrilohy.empty())
        << "the mail module's lists are released";

    host.calls.clear();
    // In HALT the tick closes the splash and does not re-arm, so this is the last tick.
    machine.tick();
    EXPECT_EQ(host.calls, (std::vector<std::string>{"stopTimer", "closeSplash"})) << "HALT is not re-armed";
    EXPECT_EQ(traceLinesStartingWith("timer:"),
              (std::vector<std::string>{"timer: enter state=START", "timer: enter state=KONEC",
                                        "timer: enter state=HALT"}));
}

TEST_F(StartMachineTest, AnUnknownStateOnlyTracesAndKeepsTicking) {
    // An unknown state only writes its enter line and re-arms at 1 ms.
    machine.setSystemState("PAUZA");
    machine.tick();
    EXPECT_EQ(host.calls, (std::vector<std::string>{"stopTimer", "startTimer 1"}));
    EXPECT_EQ(traceLinesStartingWith("timer:"), std::vector<std::string>{"timer: enter state=PAUZA"});
}

TEST_F(StartMachineTest, TheTimerIsNotRearmedWhileTheSplashScreenIsBeingDestroyed) {
    writeConfig("mail.example.cz");
    // With the splash being destroyed, no startTimer call is made, even after a successful start.
    host.destroying = true;
    machine.tick();
    EXPECT_EQ(std::count_if(host.calls.begin(), host.calls.end(),
                            [](const std::string& c) { return c.rfind("startTimer", 0) == 0; }),
              0);
}

// A failing branch: the exception reaches the caller; the timer is re-armed only while the logger
// has counted nothing (the logger stops a timer that raised, and a counted exception ends the
// program).
struct FailureCase {
    const char* name;
    // Whether the logger has already counted an exception before the tick.
    bool alreadyCounted;
    // Whether "startTimer 1" must appear after the failure.
    bool rearmed;
};

class BranchFailureTest : public StartMachineTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(BranchFailureTest, ExceptionEscapesAndTheLoggerCountDecidesTheRearm) {
    writeConfig("mail.example.cz");
    // HandleException with a null sender and an empty exception_ptr is enough to give the logger a
    // count.
    if (GetParam().alreadyCounted)
        logger.HandleException(nullptr, std::exception_ptr());
    // The host throws from the accountChanged event during START; the exception must leave tick
    // with the state still START.
    host.throwAt = "accountChanged";

    EXPECT_THROW(machine.tick(), std::runtime_error);

    EXPECT_EQ(machine.systemState(), "START");
    const bool rearmed = std::find(host.calls.begin(), host.calls.end(), "startTimer 1") != host.calls.end();
    EXPECT_EQ(rearmed, GetParam().rearmed);
}

INSTANTIATE_TEST_SUITE_P(Counts, BranchFailureTest,
                         ::testing::Values(FailureCase{"NothingCountedYet", false, true},
                                           FailureCase{"ExceptionAlreadyCounted", true, false}),
                         [](const ::testing::TestParamInfo<FailureCase>& p) { return p.param.name; });

TEST_F(StartMachineTest, ADataFolderThatCannotBeMadeStopsStartWithAnInputOutputError) {
    writeConfig("mail.example.cz");
    // A file named Kategorie blocks that folder. The tick throws InOutError after SkladoveKarty
    // has been made, stays in START and never shows the sales screen.
    WriteAll(dir / "Kategorie", "a file where the folder belongs");

    EXPECT_THROW(machine.tick(), InOutError);

    EXPECT_EQ(machine.systemState(), "START");
    EXPECT_TRUE(std::filesystem::is_directory(dir / "SkladoveKarty"));
    EXPECT_EQ(std::count(host.calls.begin(), host.calls.end(), "showSalesScreen"), 0);
}

TEST_F(StartMachineTest, AnUnwritableLastReceiptStopsTheEndBeforeHalt) {
    writeConfig("mail.example.cz");
    machine.tick();
    // A folder where LastReceipt.txt belongs makes the save throw WriteError; the state stays
    // KONEC and the session keeps its lines.
    std::filesystem::create_directory(dir / "LastReceipt.txt");
    session.setLastReceiptLines({"receipt"});
    machine.setSystemState("KONEC");

    EXPECT_THROW(machine.tick(), WriteError);

    EXPECT_EQ(machine.systemState(), "KONEC");
    EXPECT_EQ(session.lastReceiptLines(), std::vector<std::string>{"receipt"})
        << "the last receipt is emptied only after the save";
}

}  // namespace
}  // namespace vendaro
