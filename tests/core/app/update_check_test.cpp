/*
 * Tests the update check against a local HTTPS server that gives a chosen answer or none at all.
 * The pure helpers come first: version comparison, the question text and the address of the
 * description file. The fixture pins the clock to a Prague local time, keeps the trace in the temp
 * folder, and builds requests for that server with its test CA and the local version 1.35. The
 * cases cover the published version, no server set, HTTP errors, time-outs, stop requests,
 * untrusted or plain HTTP servers and an oversized answer, each with whether UpDate.dat is left in
 * the folder.
 */
#include "core/app/update_check.h"

#include <gtest/gtest.h>

#include <thread>

#include "core/app/local_instant.h"
#include "core/base/trace_log.h"
#include "support/https_file_server.h"
#include "support/test_support.h"

namespace vendaro {
namespace {

using testing::HttpsFileServer;
using testing::ReadAll;
using testing::TempDir;
using testing::WriteAll;

TEST(UpdateVersions, CompareAsDottedNumbers) {
    struct Case {
        const char* a;
        const char* b;
        int expected;
    };
    const Case cases[] = {
        {"1.35", "1.35", 0},   {"1.36", "1.35", 1},   {"1.34", "1.35", -1},
        {"1.100", "1.35", 1},  {"2", "1.99", 1},      {"1.35.1", "1.35", 1},
        {"1.35.0", "1.35", 0}, {"1.35", "1.35b", -1}, {"", "1.35", -1},
    };
    // Each pair is checked both ways, so the result must flip sign. Parts compare as numbers
    // (1.100 beats 1.35), a trailing .0 changes nothing, 1.35b sorts after 1.35, and the empty
    // string sorts first.
    for (const Case& c : cases) {
        EXPECT_EQ(CompareVersions(c.a, c.b), c.expected) << c.a << " vs " << c.b;
        EXPECT_EQ(CompareVersions(c.b, c.a), -c.expected) << c.b << " vs " << c.a;
    }
}

TEST(UpdateVersions, QuestionNamesBothVersionsOnLinesOfTheirOwn) {
    // The lines are joined by a bare carriage return.
    EXPECT_EQ(UpdateQuestion("1.35", "1.36"),
              "Existuje nová verze, přejete si aktualizovat nyní?\rMístní verze: 1.35\rVzdálená verze: 1.36");
}

TEST(UpdateVersions, AddressOfTheDescriptionFile) {
    EXPECT_EQ(UpdateFileUrl("aktualizace.example.cz"), "https://aktualizace.example.cz/kasomat/UpDate.dat");
    EXPECT_EQ(UpdateFileUrl(" https://example.cz/ "), "https://example.cz/kasomat/UpDate.dat");
    EXPECT_EQ(UpdateFileUrl("https://127.0.0.1:8443"), "https://127.0.0.1:8443/kasomat/UpDate.dat");
}

class UpdateCheck : public ::testing::Test {
  protected:
    TempDir dir;
    // A fixed local instant, so the trace's time stamps do not depend on the real clock.
    FixedClock clock{testing::LocalInstant(2024, 5, 17, 8, 0, 0, 0)};
    TraceLog trace{dir / "Logs", clock};
    HttpsFileServer server;

    // 5000 ms connect and read time-outs unless a test shortens them; the local version is 1.35 in
    // every request built here.
    UpdateCheckRequest request(long connectMs = 5000, long readMs = 5000) const {
        return {server.baseUrl(), "1.35", dir.path(), HttpsFileServer::caFile(), connectMs, readMs};
    }
    std::string traceText() const { return ReadAll(dir / "Logs/startup_trace.log"); }
    bool updateFileExists() const { return std::filesystem::exists(dir / "UpDate.dat"); }
};

TEST_F(UpdateCheck, PublishedVersionDecidesWhetherTheUpdateIsOffered) {
    struct Case {
        const char* description;
        UpdateStatus status;
        const char* remote;
        bool newer;
    };
    const Case cases[] = {
        {"[UPDATE]\r\nVer=1.35\r\n", UpdateStatus::UpToDate, "1.35", false},
        {"[UPDATE]\r\nVer=1.36\r\n", UpdateStatus::UpdateOffered, "1.36", true},
        // An older published version is offered too: it may replace a withdrawn one.
        {"[Update]\nver = 1.34\n", UpdateStatus::UpdateOffered, "1.34", false},
        {"[UPDATE]\r\nJine=1\r\n", UpdateStatus::UpToDate, "1.35", false},
        {"[UPDATE]\r\nVer=\r\n", UpdateStatus::UpToDate, "1.35", false},
        {"<html>not found</html>", UpdateStatus::UpToDate, "1.35", false},
    };
    // The answer is saved to UpDate.dat as received. Without a usable Ver key, or for text that is
    // not INI, the remote version falls back to the local 1.35 and the result is up to date.
    // Section and key match regardless of case, and spaces around = are ignored.
    for (const Case& c : cases) {
        server.answer(200, c.description);
        const UpdateCheckResult r = CheckForUpdate(request(), trace);
        EXPECT_EQ(r.status, c.status) << c.description << r.message;
        EXPECT_EQ(r.remoteVersion, c.remote) << c.description;
        EXPECT_EQ(r.remoteIsNewer, c.newer) << c.description;
        EXPECT_EQ(ReadAll(dir / "UpDate.dat"), c.description);
    }
    EXPECT_EQ(server.lastPath(), "/kasomat/UpDate.dat");
    EXPECT_NE(traceText().find("Update check: local version 1.35, published version 1.36, update offered"),
              std::string::npos)
        << traceText();
}

TEST_F(UpdateCheck, NoServerAddressChecksNothingAndSaysSoInTheTrace) {
    WriteAll(dir / "UpDate.dat", "[UPDATE]\r\nVer=1.30\r\n");
    UpdateCheckRequest r = request();
    // An address of spaces counts as none, so no request reaches the server.
    r.serverAddress = "  ";
    EXPECT_EQ(CheckForUpdate(r, trace).status, UpdateStatus::NotConfigured);
    EXPECT_EQ(server.requestsReceived(), 0);
    EXPECT_NE(traceText().find("Update check: no update server set, no check"), std::string::npos);
}

TEST_F(UpdateCheck, FailuresLeaveNoDescriptionAndSayWhyInCzech) {
    struct Case {
        int status;
        const char* message;
    };
    const Case cases[] = {
        {500, "Server aktualizací odpověděl chybou HTTP 500."},
        {404, "Server aktualizací odpověděl chybou HTTP 404."},
        {302, "Server aktualizací odpověděl chybou HTTP 302."},
    };
    // Every non-200 status, a redirect included, is a failure that removes the UpDate.dat left by
    // an earlier check.
    for (const Case& c : cases) {
        WriteAll(dir / "UpDate.dat", "[UPDATE]\r\nVer=1.36\r\n");  // from an earlier check
        server.answer(c.status, "[UPDATE]\r\nVer=1.36\r\n");
        const UpdateCheckResult r = CheckForUpdate(request(), trace);
        EXPECT_EQ(r.status, UpdateStatus::Failed);
        EXPECT_EQ(r.message, c.message);
        EXPECT_FALSE(updateFileExists()) << c.status;
    }
    EXPECT_NE(traceText().find("Update check: failed: Server aktualizací odpověděl chybou HTTP 500."),
              std::string::npos);
}

TEST_F(UpdateCheck, ASilentServerEndsTheCheckAtTheTimeOut) {
    server.beSilent();
    WriteAll(dir / "UpDate.dat", "[UPDATE]\r\nVer=1.36\r\n");
    // Short 500 ms and 700 ms time-outs end the wait while the server still holds the request.
    const UpdateCheckResult r = CheckForUpdate(request(500, 700), trace);
    EXPECT_EQ(r.status, UpdateStatus::Failed);
    EXPECT_NE(r.message.find("neodpověděl včas"), std::string::npos) << r.message;
    // The server is still holding the request: the check did not wait for it.
    EXPECT_EQ(server.requestsReceived(), 1);
    EXPECT_EQ(server.requestsAnswered(), 0);
    EXPECT_FALSE(updateFileExists());
}

TEST_F(UpdateCheck, AStopRequestEndsAWaitingCheck) {
    server.beSilent();
    std::stop_source stop;
    // The stopper requests the stop only after the server has the request, so the stop lands
    // during the wait; with 30-second time-outs, Cancelled can only come from the stop.
    std::thread stopper([&] {
        if (server.waitForRequest(30000)) {
            stop.request_stop();
        }
    });
    const UpdateCheckResult r = CheckForUpdate(request(30000, 30000), trace, stop.get_token());
    stopper.join();
    EXPECT_EQ(r.status, UpdateStatus::Cancelled);
    EXPECT_EQ(server.requestsAnswered(), 0);
    EXPECT_FALSE(updateFileExists());
}

TEST_F(UpdateCheck, AStopBeforeTheStartAsksNothing) {
    server.answer(200, "[UPDATE]\r\nVer=1.36\r\n");
    std::stop_source stop;
    stop.request_stop();
    // A stop requested before the call ends the check before any request is sent.
    EXPECT_EQ(CheckForUpdate(request(), trace, stop.get_token()).status, UpdateStatus::Cancelled);
    EXPECT_EQ(server.requestsReceived(), 0);
    EXPECT_FALSE(updateFileExists());
}

TEST_F(UpdateCheck, AServerThatIsNotTrustedOrNotEncryptedIsRefused) {
    server.answer(200, "[UPDATE]\r\nVer=1.36\r\n");
    UpdateCheckRequest untrusted = request();
    untrusted.caFile.clear();  // the system's trust store does not know the test CA
    // Without the test CA file the server's certificate is not trusted; the answer is refused with
    // a Czech message.
    const UpdateCheckResult refused = CheckForUpdate(untrusted, trace);
    EXPECT_EQ(refused.status, UpdateStatus::Failed);
    EXPECT_NE(refused.message.find("Dostupnost aktualizací nelze zjistit"), std::string::npos)
        << refused.message;

    UpdateCheckRequest plain = request();
    plain.serverAddress = "http://127.0.0.1:" + std::to_string(server.port());
    const UpdateCheckResult r = CheckForUpdate(plain, trace);
    EXPECT_EQ(r.status, UpdateStatus::Failed);
    EXPECT_NE(r.message.find("musí začínat https://"), std::string::npos) << r.message;
    EXPECT_EQ(server.requestsReceived(), 0);
    EXPECT_FALSE(updateFileExists());
}

TEST_F(UpdateCheck, AnOversizedAnswerIsRefused) {
    // An answer just over 100 KiB is refused, and nothing is saved.
    server.answer(200, "[UPDATE]\r\nVer=1.36\r\n" + std::string(100 * 1024, 'x'));
    const UpdateCheckResult r = CheckForUpdate(request(), trace);
    EXPECT_EQ(r.status, UpdateStatus::Failed);
    EXPECT_FALSE(updateFileExists());
}

}  // namespace
}  // namespace vendaro
