// The libcurl transport against the test server: what goes on the wire, and which TLS peers it
// refuses.
#include <gtest/gtest.h>

#include <chrono>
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
    EXPECT_EQ(server.requests().size(), 1u);
}

}  // namespace
}  // namespace vendaro
