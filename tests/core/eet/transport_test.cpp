// The libcurl transport against the test server: what goes on the wire, and which TLS peers it
// refuses.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

#include "core/eet/eet_message.h"
#include "core/eet/eet_transport.h"
#include "support/eet_test_server.h"

namespace vendaro {
namespace {

using namespace vendaro::testing::eet;

EetHttpRequest Request(const std::string& url, const std::string& caFile) {
    EetHttpRequest r;
    r.url = url;
    r.soapAction = kEetSoapAction;
    r.body = "<?xml version=\"1.0\"?><zkouška/>";
    r.caFile = caFile;
    r.connectTimeoutMs = 2000;
    r.sendTimeoutMs = 2000;
    r.receiveTimeoutMs = 2000;
    return r;
}

TEST(CurlEetTransport, PostsTheBodyWithTheSoapHeadersAndReturnsAnyStatus) {
    Server server(Scenario::HttpNotFound);
    CurlEetTransport transport;
    const EetHttpResponse response = transport.Post(Request(server.url(), Server::caFile().string()));
    EXPECT_EQ(response.status, 404);
    EXPECT_EQ(response.body, "Not Found");
    ASSERT_EQ(server.requests().size(), 1u);
    const ReceivedRequest req = server.requests()[0];
    EXPECT_EQ(req.method, "POST");
    EXPECT_EQ(req.path, Server::kPath);
    EXPECT_EQ(req.soapAction, "\"http://fs.mfcr.cz/eet/OdeslaniTrzby\"");
    EXPECT_EQ(req.contentType, "text/xml; charset=utf-8");
    EXPECT_EQ(req.body, "<?xml version=\"1.0\"?><zkouška/>");
}

TEST(CurlEetTransport, RefusesPeersItCannotTrust) {
    Server server(Scenario::HttpNotFound);
    const std::string path = Server::kPath;
    const std::string port = std::to_string(server.port());
    struct Case {
        const char* name;
        std::string url;
        std::string caFile;
    };
    const Case cases[] = {
        // The system store does not know the test authority.
        {"system store", server.url(), ""},
        {"another authority", server.url(), (CertDir() / "rogue-ca.pem").string()},
        // The certificate names 127.0.0.1 only.
        {"other host name", "https://localhost:" + port + path, Server::caFile().string()},
        // Plain HTTP would carry the taxpayer's data in clear.
        {"plain http", "http://127.0.0.1:" + port + path, Server::caFile().string()},
    };
    CurlEetTransport transport;
    for (const auto& c : cases) {
        try {
            transport.Post(Request(c.url, c.caFile));
            ADD_FAILURE() << c.name << ": accepted";
        } catch (const EetTransportError& e) {
            EXPECT_EQ(std::string(e.what()).rfind("Chyba komunikace se serverem EET: ", 0), 0u) << e.what();
        }
    }
    EXPECT_TRUE(server.requests().empty());
    // The same server with its own authority is fine.
    EXPECT_EQ(transport.Post(Request(server.url(), Server::caFile().string())).status, 404);
}

TEST(CurlEetTransport, ASilentServerIsLeftAfterTheReceiveTimeOut) {
    Server server(Scenario::Silence);
    server.setSilence(std::chrono::seconds(30));
    EetHttpRequest request = Request(server.url(), Server::caFile().string());
    // Generous connect and send limits: the receive limit is the one that must end the call.
    request.connectTimeoutMs = 5000;
    request.sendTimeoutMs = 5000;
    request.receiveTimeoutMs = 200;
    CurlEetTransport transport;
    try {
        transport.Post(request);
        ADD_FAILURE() << "an answer from a silent server";
    } catch (const EetTransportError& e) {
        EXPECT_STREQ(e.what(),
                     "Chyba komunikace se serverem EET: vypršel časový limit příjmu odpovědi (200 ms).");
    }
    EXPECT_EQ(server.waitForRequests(1), 1u);
}

// The program's own limits (2 s to connect, 3 s to receive), each counted from the start of its
// phase: a server 0,3 s inside a limit is waited for, one 0,3 s beyond it is given up.
TEST(CurlEetTransport, EachLimitCountsFromTheStartOfItsPhase) {
    struct Case {
        const char* name;
        bool lateHandshake;  // false: the answer is late
        std::chrono::milliseconds delay;
        const char* refusal;  // nullptr: the answer is taken
    };
    using std::chrono::milliseconds;
    const Case cases[] = {
        {"connect inside", true, milliseconds(1700), nullptr},
        {"connect beyond", true, milliseconds(2300),
         "Chyba komunikace se serverem EET: vypršel časový limit připojení (2000 ms)."},
        {"receive inside", false, milliseconds(2700), nullptr},
        {"receive beyond", false, milliseconds(3300),
         "Chyba komunikace se serverem EET: vypršel časový limit příjmu odpovědi (3000 ms)."},
    };
    Server server(Scenario::HttpNotFound);
    CurlEetTransport transport;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<LateFront> front;
        if (c.lateHandshake) {
            front.emplace(server.port(), c.delay);
            server.setAnswerDelay(milliseconds(0));
        } else {
            server.setAnswerDelay(c.delay);
        }
        EetHttpRequest request = Request(front ? front->url() : server.url(), Server::caFile().string());
        request.connectTimeoutMs = 2000;
        request.sendTimeoutMs = 3000;
        request.receiveTimeoutMs = 3000;
        try {
            const EetHttpResponse response = transport.Post(request);
            EXPECT_EQ(c.refusal, nullptr) << "accepted";
            EXPECT_EQ(response.status, 404);
        } catch (const EetTransportError& e) {
            ASSERT_NE(c.refusal, nullptr) << e.what();
            EXPECT_STREQ(e.what(), c.refusal);
        }
    }
}

}  // namespace
}  // namespace vendaro
