/*
 * These tests drive UpdateFlow against a local HTTPS file server that answers with an update
 * description, a scripted operator that logs every message and question, and a host that queues
 * posted tasks. A background check (startAutomatic) runs on a worker and posts its result to the
 * host. Nothing is shown until runPosted plays that task on the test thread. An on-demand check
 * (checkNow) tells the operator directly and posts nothing. stop() and destroying the flow both
 * make a result that is already posted be dropped, and after stop() no new check starts.
 */
#include "core/app/update_flow.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "core/app/local_instant.h"
#include "core/base/trace_log.h"
#include "core/base/waiting_window.h"
#include "core/config/settings.h"
#include "support/https_file_server.h"
#include "support/test_support.h"

namespace vendaro {
namespace {

using testing::HttpsFileServer;
using testing::ReadAll;
using testing::ScriptedOperator;
using testing::TempDir;
using testing::WriteAll;

// The user interface thread of the test: posted tasks wait until runPosted().
class TestHost : public UpdateHost {
  public:
    // Only queues the task under the lock, because the worker calls this from its own thread. The
    // test can therefore look at the state between the end of the check and the showing of its
    // result.
    void post(std::function<void()> task) override {
        std::lock_guard lock(mutex_);
        tasks_.push_back(std::move(task));
    }
    // Every case compares the remote version with this fixed value. Both 1.34 and 1.36 differ from
    // it, so both lead to a question.
    std::string localVersion() const override { return "1.35"; }
    // Records the path and reports startSucceeds; no process is started.
    bool startDetached(const std::filesystem::path& program) override {
        started.push_back(program);
        return startSucceeds;
    }
    void endProgram() override { ++ends; }

    // The queue is swapped out under the lock and the tasks run outside it, so a task that asks
    // the operator or posts again never holds the mutex. The count it returns tells a test whether
    // a result was posted at all.
    int runPosted() {
        std::vector<std::function<void()>> tasks;
        {
            std::lock_guard lock(mutex_);
            tasks.swap(tasks_);
        }
        for (auto& t : tasks) t();
        return static_cast<int>(tasks.size());
    }

    std::vector<std::filesystem::path> started;
    bool startSucceeds = true;
    int ends = 0;

  private:
    std::mutex mutex_;
    std::vector<std::function<void()>> tasks_;
};

class NoWaitingWindow : public WaitingWindow {
  public:
    void show(const std::string& title) override { titles.push_back(title); }
    void close() override {}
    std::vector<std::string> titles;
};

class UpdateFlowTest : public ::testing::Test {
  protected:
    TempDir dir;
    // The trace log gets its time from this fixed clock, not from the system clock.
    FixedClock clock{testing::LocalInstant(2024, 5, 17, 8, 0, 0, 0)};
    // traceText reads the startup trace that this log writes below the data folder.
    TraceLog trace{dir / "Logs", clock};
    HttpsFileServer server;
    ScriptedOperator op;
    NoWaitingWindow waiting;
    TestHost host;
    Settings settings;
    std::unique_ptr<UpdateFlow> flow;

    void SetUp() override {
        // Points the TLS certificate file at the test server's CA so its certificate can be
        // verified. It is set before the flow exists and before any check starts.
        setenv("SSL_CERT_FILE", HttpsFileServer::caFile().c_str(), 1);
        settings.AdresaAktualizaci = server.baseUrl();
        flow = std::make_unique<UpdateFlow>(dir.path(), settings, op, trace, waiting, &host);
        // The first value limits the connection (handshake included) and the second the wait for
        // the answer, as the silent-server tests show. Each is 2 s here.
        flow->setTimeouts(2000, 2000);
    }
    void TearDown() override {
        flow.reset();
        unsetenv("SSL_CERT_FILE");
    }
    // Lets the background check end; false when it did not within the limit.
    bool waitForBackground() const {
        // Polls for at most 1000 × 10 ms, about 10 s.
        for (int i = 0; i < 1000 && flow->running(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return !flow->running();
    }
    // The updater is looked for in the data folder under exactly this name.
    std::filesystem::path updater() const { return dir / "UpDate"; }
    std::string traceText() const { return ReadAll(dir / "Logs/startup_trace.log"); }
};

TEST_F(UpdateFlowTest, BackgroundCheckAsksOnTheInterfaceThreadOnlyWhenTheVersionDiffers) {
    struct Case {
        const char* description;
        bool asked;
    };
    const Case cases[] = {
        {"[UPDATE]\r\nVer=1.35\r\n", false},
        {"[UPDATE]\r\nVer=1.34\r\n", true},
        {"[UPDATE]\r\nVer=1.36\r\n", true},
        {"[UPDATE]\r\n", false},
    };
    for (const Case& c : cases) {
        op.log.clear();
        op.confirmAnswers = {false};
        // The answer for each case is set before the check starts, so the worker reads the
        // description of that case.
        server.answer(200, c.description);
        flow->startAutomatic();
        ASSERT_TRUE(waitForBackground()) << c.description;
        // Nothing was asked on the worker: the question waits for the interface thread.
        EXPECT_TRUE(op.log.empty()) << c.description;
        // One posted task exactly when the versions differ. No Ver line counts as no difference.
        EXPECT_EQ(host.runPosted(), c.asked ? 1 : 0) << c.description;
        if (c.asked) {
            ASSERT_EQ(op.log.size(), 1u) << c.description;
            // The prefix "[UPDATE]\r\nVer=" is 14 characters, so substr(14, 4) picks the remote
            // version, e.g. "1.34".
            EXPECT_EQ(op.log[0],
                      "confirm: Existuje nová verze, přejete si aktualizovat nyní?\rMístní verze: 1.35\r"
                      "Vzdálená verze: " +
                          std::string(c.description).substr(14, 4));
        } else {
            EXPECT_TRUE(op.log.empty()) << c.description;
        }
        EXPECT_TRUE(host.started.empty());
        EXPECT_EQ(host.ends, 0);
    }
}

TEST_F(UpdateFlowTest, BackgroundFailuresShowNothing) {
    const int statuses[] = {404, 500};
    // Unlike checkNow, which reports an HTTP 500 to the operator, a background failure posts
    // nothing.
    for (const int status : statuses) {
        server.answer(status, "[UPDATE]\r\nVer=1.36\r\n");
        flow->startAutomatic();
        ASSERT_TRUE(waitForBackground());
        EXPECT_EQ(host.runPosted(), 0);
    }
    // With no address the check only writes to the trace.
    settings.AdresaAktualizaci.clear();
    flow->startAutomatic();
    ASSERT_TRUE(waitForBackground());
    EXPECT_EQ(host.runPosted(), 0);
    EXPECT_TRUE(op.log.empty());
    EXPECT_NE(traceText().find("Update check: no update server set, no check"), std::string::npos);
}

TEST_F(UpdateFlowTest, ASilentServerNeitherHoldsTheCallerNorShowsAnything) {
    // The server accepts the request but never answers.
    server.beSilent();
    // The connection (TLS handshake included) may take its time on a busy machine; the answer
    // never comes, and that wait is short.
    flow->setTimeouts(10000, 300);
    flow->startAutomatic();
    // The caller goes on at once while the worker waits for the server.
    EXPECT_TRUE(flow->running());
    EXPECT_TRUE(server.waitForRequest(10000));
    ASSERT_TRUE(waitForBackground());
    EXPECT_EQ(host.runPosted(), 0);
    EXPECT_TRUE(op.log.empty());
    EXPECT_NE(traceText().find("neodpověděl včas"), std::string::npos);
}

TEST_F(UpdateFlowTest, EndingTheRegisterStopsTheCheckAndDropsItsResult) {
    // Stopped while waiting for a silent server: the worker gives up long before the time-out.
    server.beSilent();
    // With 60 s limits, ending within waitForBackground's 10 s can only come from stop().
    flow->setTimeouts(60000, 60000);
    flow->startAutomatic();
    ASSERT_TRUE(server.waitForRequest(10000));
    flow->stop();
    ASSERT_TRUE(waitForBackground());
    EXPECT_NE(traceText().find("Update check: cancelled"), std::string::npos);

    // A result already on its way to the interface thread is not shown after the end.
    HttpsFileServer answering;
    settings.AdresaAktualizaci = answering.baseUrl();
    answering.answer(200, "[UPDATE]\r\nVer=1.36\r\n");
    // A second flow on the same host and operator, pointing at a server that does answer.
    UpdateFlow second(dir.path(), settings, op, trace, waiting, &host);
    second.startAutomatic();
    for (int i = 0; i < 1000 && second.running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The result is already queued when stop() is called. The queued task still runs (one task)
    // but asks nothing.
    second.stop();
    EXPECT_EQ(host.runPosted(), 1);
    EXPECT_TRUE(op.log.empty());
    // And no new check starts once the register ends.
    second.startAutomatic();
    second.checkNow();
    EXPECT_FALSE(second.running());
    // Only the request of the first check reached this server.
    EXPECT_EQ(answering.requestsReceived(), 1);
}

TEST_F(UpdateFlowTest, ResultOfAFlowThatIsGoneIsDropped) {
    server.answer(200, "[UPDATE]\r\nVer=1.36\r\n");
    flow->startAutomatic();
    ASSERT_TRUE(waitForBackground());
    // The flow is destroyed while its result still waits in the host's queue. Running the task
    // afterwards must not touch the operator.
    flow.reset();
    EXPECT_EQ(host.runPosted(), 1);
    EXPECT_TRUE(op.log.empty());
}

TEST_F(UpdateFlowTest, CheckOnDemandTellsEveryOutcome) {
    struct Case {
        const char* address;  // nullptr: the test server
        int status;
        const char* description;
        const char* logged;
    };
    const Case cases[] = {
        {nullptr, 200, "[UPDATE]\r\nVer=1.35\r\n", "info: Používáte aktuální verzi 1.35."},
        {nullptr, 500, "", "error: Server aktualizací odpověděl chybou HTTP 500."},
        {"", 200, "",
         "info: Adresa serveru aktualizací není nastavena, aktualizace nelze zkontrolovat.\rZadejte ji v "
         "Nastavení."},
        {"http://127.0.0.1:1", 200, "",
         "error: Adresa serveru aktualizací „http://127.0.0.1:1“ musí začínat https:// (aktualizace se "
         "stahují jen šifrovaně)."},
        {nullptr, 200, "[UPDATE]\r\nVer=1.36\r\n",
         "confirm: Existuje nová verze, přejete si aktualizovat nyní?\rMístní verze: 1.35\rVzdálená verze: "
         "1.36"},
    };
    for (const Case& c : cases) {
        op.log.clear();
        op.confirmAnswers = {false};
        settings.AdresaAktualizaci = c.address != nullptr ? c.address : server.baseUrl();
        server.answer(c.status, c.description);
        flow->checkNow();
        ASSERT_EQ(op.log.size(), 1u) << c.logged;
        EXPECT_EQ(op.log[0], c.logged);
    }
    EXPECT_EQ(host.runPosted(), 0);
    EXPECT_TRUE(host.started.empty());
    // Five cases but four waiting windows: one case ends before any window is shown.
    EXPECT_EQ(waiting.titles, std::vector<std::string>(4, kUpdateWaitingTitle));
}

TEST_F(UpdateFlowTest, CheckOnDemandOfASilentServerEndsWithAMessage) {
    server.beSilent();
    flow->setTimeouts(10000, 300);  // a slow handshake is not the silence tested here
    flow->checkNow();
    ASSERT_EQ(op.log.size(), 1u);
    EXPECT_TRUE(op.log[0].starts_with("error: Server aktualizací neodpověděl včas")) << op.log[0];
    EXPECT_EQ(host.ends, 0);
}

TEST_F(UpdateFlowTest, YesStartsTheUpdaterOfTheDataFolderAndEndsTheRegister) {
    // The file only has to exist, because startDetached is faked.
    WriteAll(updater(), "#!/bin/sh\n");
    server.answer(200, "[UPDATE]\r\nVer=1.36\r\n");
    op.confirmAnswers = {true};
    flow->checkNow();
    ASSERT_EQ(host.started.size(), 1u);
    EXPECT_EQ(host.started[0], updater());
    EXPECT_EQ(host.ends, 1);
}

TEST_F(UpdateFlowTest, AnUpdaterThatIsMissingOrDoesNotStartIsToldAndTheRegisterGoesOn) {
    struct Case {
        bool present;
        bool starts;
        const char* message;
    };
    const Case cases[] = {
        {false, true, " nebyl nalezen.\rAktualizace neproběhla, pokladna pracuje dál."},
        {true, false, " nelze spustit.\rAktualizace neproběhla, pokladna pracuje dál."},
    };
    for (const Case& c : cases) {
        // Clears what the previous case left; remove on a missing path just returns false.
        std::filesystem::remove(updater());
        if (c.present)
            WriteAll(updater(), "#!/bin/sh\n");
        host.startSucceeds = c.starts;
        op.log.clear();
        EXPECT_FALSE(flow->startUpdater());
        ASSERT_EQ(op.log.size(), 1u);
        // The message is a prefix, the full updater path, then the case's own ending.
        EXPECT_EQ(op.log[0], "error: Program pro aktualizaci " + updater().string() + c.message);
        EXPECT_EQ(host.ends, 0);
    }
    // A folder of that name is no program either.
    std::filesystem::remove(updater());
    // A directory at the updater's path makes startUpdater fail too, and the register is not
    // ended.
    std::filesystem::create_directory(updater());
    EXPECT_FALSE(flow->startUpdater());
    EXPECT_EQ(host.ends, 0);
}

}  // namespace
}  // namespace vendaro
