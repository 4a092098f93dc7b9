// SendTrzba end to end: the real transport against the test EET server over HTTPS on 127.0.0.1.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <regex>
#include <stdexcept>
#include <string>

#include "comp_fixture.h"
#include "support/eet_test_server.h"
#include "support/test_support.h"

namespace vendaro {
namespace {

using namespace vendaro::testing::eet;
using vendaro::testing::ReadAll;
using vendaro::testing::TempDir;
using vendaro::testing::WriteAll;

// One Server is shared by the whole suite, created in SetUpTestSuite. SetUp resets it to Confirm
// and records how many requests it already holds in `before`, so sent() counts only this test's
// requests.
class SendTrzba : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { server = std::make_unique<Server>(); }
    static void TearDownTestSuite() { server.reset(); }
    void SetUp() override {
        server->setScenario(Scenario::Confirm);
        before = server->requests().size();
        ConfigureComp(comp, server->url());
        ASSERT_TRUE(comp.InitPoplatnik()) << comp.ResultData().ChybaPopis;
    }
    std::size_t sent() const { return server->requests().size() - before; }
    // Copies the newest request; at least one must have arrived.
    ReceivedRequest last() const { return server->requests().back(); }

    static std::unique_ptr<Server> server;
    std::size_t before = 0;
    TEET_Comp comp;
};
// Definition of the suite-wide server pointer, empty until SetUpTestSuite runs.
std::unique_ptr<Server> SendTrzba::server;

// One expected outcome. overeni is passed as SendTrzba's first argument and result is its expected
// return. The remaining fields are the expected values in ResultData.
struct AnswerCase {
    Scenario scenario;
    bool overeni;
    bool result;
    int errorCode;
    std::string chybaPopis;
    std::string fik;
    bool test;
    std::string varovani;
};

TEST_F(SendTrzba, EveryKindOfAnswerEndsWithItsOutcome) {
    const std::string fik = Server::kFik;
    const std::string badSignature = "Neplatný podpis odpovědi!";
    // Only a confirmation sets Test. An error answer gives code 4 whether signed or not, while an
    // unsigned, altered or foreign-signed confirmation is refused with -1. Verification mode
    // succeeds with an informational message and no FIK. A wrong uuid, a missing header or a
    // missing answer part return false with ErrorCode 0 and an empty message.
    const AnswerCase cases[] = {
        {Scenario::Confirm, false, true, 0, "", fik, true, ""},
        {Scenario::ConfirmUpperCaseUuid, false, true, 0, "", fik, true, ""},
        {Scenario::ConfirmWithWarnings, false, true, 0, "", fik, true,
         "DIČ poplatníka se neshoduje s certifikátem - kód 1\nDatum tržby je pozdější než datum přijetí - "
         "kód 5\n"},
        {Scenario::ErrorKod4, false, false, 4, "Chyba : 4 - Neplatný podpis SOAP zprávy", "", false, ""},
        {Scenario::ErrorKod4Unsigned, false, false, 4, "Chyba : 4 - Neplatný podpis SOAP zprávy", "", false,
         ""},
        {Scenario::VerificationKod0, true, true, 0, "Informace: Ověřovací zpráva byla zpracována", "", false,
         ""},
        {Scenario::ConfirmBrokenSignature, false, false, -1, badSignature, "", false, ""},
        {Scenario::ConfirmUnsigned, false, false, -1, badSignature, "", false, ""},
        {Scenario::ConfirmRogueSigner, false, false, -1, badSignature, "", false, ""},
        // The signature must cover the body that is read, not another one hidden elsewhere.
        {Scenario::ConfirmWrapped, false, false, -1, "Odpověď serveru musí mít právě jedno tělo SOAP.", "",
         false, ""},
        {Scenario::ConfirmWrongUuid, false, false, 0, "", "", false, ""},
        {Scenario::ConfirmWithoutHeader, false, false, 0, "", "", false, ""},
        {Scenario::NoAnswerPart, false, false, 0, "", "", false, ""},
        {Scenario::NotXml, false, false, -1, "Přijmutá odpoveď není XML", "", false, ""},
        {Scenario::SoapFault, false, false, -1, "Služba je dočasně nedostupná", "", false, ""},
        {Scenario::HttpNotFound, false, false, -1, "Server EET odpověděl chybou HTTP 404.", "", false, ""},
    };
    // The row number in the trace identifies which case failed.
    int row = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE("scenario row " + std::to_string(row++));
        server->setScenario(c.scenario);
        // The count is taken before each send, so the check below proves that exactly one request
        // was posted per case.
        const std::size_t count = server->requests().size();
        EXPECT_EQ(comp.SendTrzba(c.overeni, false), c.result);
        const TEET_ResultData& r = comp.ResultData();
        EXPECT_EQ(r.ErrorCode, c.errorCode);
        EXPECT_EQ(r.ChybaPopis, c.chybaPopis);
        EXPECT_EQ(r.FIK, c.fik);
        EXPECT_EQ(r.Test, c.test);
        EXPECT_EQ(r.Varovani, c.varovani);
        // Whatever the answer, the codes of the request stay for the receipt.
        ASSERT_EQ(server->requests().size(), count + 1);
        const ReceivedRequest req = last();
        // The server's own check of the request signature must pass for every scenario.
        EXPECT_TRUE(req.signatureValid) << req.signatureReport;
        EXPECT_EQ(r.PKP, TextOf(req.body, "pkp"));
        EXPECT_EQ(r.BKP, TextOf(req.body, "bkp"));
        EXPECT_EQ(r.PKP.size(), 344u);
        // The stored request and response are the exact texts exchanged.
        EXPECT_EQ(comp.RequestXML(), req.body);
        EXPECT_EQ(comp.ResponseXML(), server->lastAnswer());
    }
}

// Checks the HTTP method, path, quoted SOAPAction and content type of the single request.
TEST_F(SendTrzba, RequestIsASignedSchemaValidMessageWithVerifiableCodes) {
    ASSERT_TRUE(comp.SendTrzba(false, false)) << comp.ResultData().ChybaPopis;
    ASSERT_EQ(sent(), 1u);
    const ReceivedRequest req = last();
    EXPECT_EQ(req.method, "POST");
    EXPECT_EQ(req.path, Server::kPath);
    EXPECT_EQ(req.soapAction, "\"http://fs.mfcr.cz/eet/OdeslaniTrzby\"");
    EXPECT_EQ(req.contentType, "text/xml; charset=utf-8");
    EXPECT_TRUE(req.signatureValid) << req.signatureReport;

    // The Trzba element passes the published schema.
    TempDir tmp;
    // The Trzba element is cut out of the SOAP envelope and validated alone with xmllint against
    // the schema in the test fixtures.
    const std::string trzba = ExtractTrzba(req.body);
    ASSERT_FALSE(trzba.empty()) << req.body;
    WriteAll(tmp / "trzba.xml", trzba);
    const ToolResult lint =
        RunTool({"xmllint", "--noout", "--schema",
                 std::string(VENDARO_TEST_FIXTURES) + "/eet/EETXMLSchema.xsd", (tmp / "trzba.xml").string()});
    EXPECT_EQ(lint.exitCode, 0) << lint.output << trzba;

    // The values as sent.
    EXPECT_EQ(AttributeOf(trzba, "Data", "dat_trzby"), "2017-03-01T10:20:30+01:00");
    EXPECT_EQ(AttributeOf(trzba, "Data", "celk_trzba"), "154.00");
    // Amounts go out with two decimals: the fixture's 28.7 is sent as 28.70 and its 4.305 as 4.30.
    EXPECT_EQ(AttributeOf(trzba, "Data", "zakl_dan2"), "28.70");
    EXPECT_EQ(AttributeOf(trzba, "Data", "dan2"), "4.30");
    // Without DIC_Poverujiciho the attribute is read back as empty.
    EXPECT_EQ(AttributeOf(trzba, "Data", "dic_poverujiciho"), "");
    EXPECT_EQ(AttributeOf(trzba, "Hlavicka", "overeni"), "false");
    EXPECT_EQ(AttributeOf(trzba, "Hlavicka", "prvni_zaslani"), "true");

    // PKP over the control string rebuilt from what was sent; BKP recomputed from the PKP.
    const std::string control =
        AttributeOf(trzba, "Data", "dic_popl") + "|" + AttributeOf(trzba, "Data", "id_provoz") + "|" +
        AttributeOf(trzba, "Data", "id_pokl") + "|" + AttributeOf(trzba, "Data", "porad_cis") + "|" +
        AttributeOf(trzba, "Data", "dat_trzby") + "|" + AttributeOf(trzba, "Data", "celk_trzba");
    EXPECT_EQ(control, "CZ00000019|11|Kasa01|57|2017-03-01T10:20:30+01:00|154.00");
    std::string report;
    EXPECT_TRUE(OpensslVerifiesPkp(control, TextOf(trzba, "pkp"), &report)) << report;
    EXPECT_EQ(TextOf(trzba, "bkp"), OpensslBkp(TextOf(trzba, "pkp")));
    EXPECT_EQ(comp.ResultData().BKP, TextOf(trzba, "bkp"));
}

TEST_F(SendTrzba, EveryMessageHasItsOwnLowerCaseId) {
    ASSERT_TRUE(comp.SendTrzba(false, false));
    ASSERT_TRUE(comp.SendTrzba(false, false));
    ASSERT_EQ(sent(), 2u);
    const auto reqs = server->requests();
    const std::string a = AttributeOf(reqs[reqs.size() - 2].body, "Hlavicka", "uuid_zpravy");
    const std::string b = AttributeOf(reqs.back().body, "Hlavicka", "uuid_zpravy");
    // Lower-case UUID version 4: the third group starts with 4 and the fourth with 8, 9, a or b.
    const std::regex v4("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
    EXPECT_TRUE(std::regex_match(a, v4)) << a;
    EXPECT_TRUE(std::regex_match(b, v4)) << b;
    EXPECT_NE(a, b);
}

// After a successful send, a failing input check clears FIK, PKP and BKP and posts nothing, so a
// receipt cannot show the previous sale's codes.
TEST_F(SendTrzba, AFailedCheckLeavesNoCodesOfThePreviousSale) {
    ASSERT_TRUE(comp.SendTrzba(false, false));
    ASSERT_FALSE(comp.ResultData().FIK.empty());
    comp.Poplatnik.Id_Pokladny.clear();
    EXPECT_FALSE(comp.SendTrzba(false, false));
    const TEET_ResultData& r = comp.ResultData();
    EXPECT_EQ(r.ErrorCode, -1);
    EXPECT_EQ(r.ChybaPopis, "Nedefinovaná hodnota Id_Pokladny.");
    EXPECT_TRUE(r.FIK.empty());
    EXPECT_TRUE(r.PKP.empty());
    EXPECT_TRUE(r.BKP.empty());
    EXPECT_EQ(sent(), 1u);
}

TEST_F(SendTrzba, OfflineComputesTheCodesAndSendsNothing) {
    EXPECT_TRUE(comp.SendTrzba(false, true));
    EXPECT_EQ(comp.ResultData().ErrorCode, 0);
    EXPECT_EQ(comp.ResultData().PKP.size(), 344u);
    EXPECT_FALSE(comp.ResultData().BKP.empty());
    EXPECT_TRUE(comp.ResultData().FIK.empty());
    EXPECT_TRUE(comp.RequestXML().empty());
    EXPECT_EQ(sent(), 0u);
}

// A component that was never initialised fails online with -1 and the signer message before
// connecting. Offline, the same state leaves ErrorCode at 0, as codes_test shows.
TEST_F(SendTrzba, OnlineWithoutInitialisationFailsBeforeTheNetwork) {
    TEET_Comp fresh;
    ConfigureComp(fresh, server->url());
    EXPECT_FALSE(fresh.SendTrzba(false, false));
    EXPECT_EQ(fresh.ResultData().ErrorCode, -1);
    EXPECT_EQ(fresh.ResultData().ChybaPopis, "Signer není aktivován");
    EXPECT_TRUE(fresh.ResultData().PKP.empty());
    EXPECT_EQ(sent(), 0u);
}

TEST_F(SendTrzba, HooksSeeTheSignedRequestAndTheRawAnswer) {
    std::string beforeOp, beforeXml, afterOp, afterXml;
    // The before hook receives the operation name and the signed XML while the server count is
    // still unchanged, so it runs before posting.
    comp.OnBeforeSendRequest = [&](const std::string& op, const std::string& xml) {
        beforeOp = op;
        beforeXml = xml;
        EXPECT_EQ(server->requests().size(), before);  // not posted yet
    };
    comp.OnAfterSendRequest = [&](const std::string& op, const std::string& xml) {
        afterOp = op;
        afterXml = xml;
    };
    ASSERT_TRUE(comp.SendTrzba(false, false));
    EXPECT_EQ(beforeOp, "OdeslaniTrzby");
    EXPECT_EQ(afterOp, "OdeslaniTrzby");
    EXPECT_EQ(beforeXml, last().body);
    EXPECT_EQ(beforeXml, comp.RequestXML());
    EXPECT_EQ(afterXml, server->lastAnswer());
}

// An exception from either hook ends SendTrzba with -1 and the exception's text. The codes are
// already computed before the first hook runs.
TEST_F(SendTrzba, AHookThatFailsEndsTheCallWithItsMessage) {
    comp.OnBeforeSendRequest = [](const std::string&, const std::string&) {
        throw std::runtime_error("Odeslání zastaveno");
    };
    EXPECT_FALSE(comp.SendTrzba(false, false));
    EXPECT_EQ(comp.ResultData().ErrorCode, -1);
    EXPECT_EQ(comp.ResultData().ChybaPopis, "Odeslání zastaveno");
    EXPECT_FALSE(comp.ResultData().PKP.empty());
    // The first send stopped before posting, so the count is still 0.
    EXPECT_EQ(sent(), 0u);

    // Clearing the before hook lets the second send post; sent() then reaches 1, and the after
    // hook's exception leaves FIK empty even though the server answered.
    comp.OnBeforeSendRequest = nullptr;
    comp.OnAfterSendRequest = [](const std::string&, const std::string&) {
        throw std::runtime_error("Po odeslání");
    };
    EXPECT_FALSE(comp.SendTrzba(false, false));
    EXPECT_EQ(comp.ResultData().ErrorCode, -1);
    EXPECT_EQ(comp.ResultData().ChybaPopis, "Po odeslání");
    EXPECT_TRUE(comp.ResultData().FIK.empty());
    EXPECT_EQ(sent(), 1u);
}

// A loopback port that refuses connections: bound, then closed.
int ClosedPort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    close(fd);
    return ntohs(addr.sin_port);
}

// A loopback listener that never accepts: the TCP connection is made by the kernel, the TLS
// handshake never gets an answer.
class MuteListener {
  public:
    // listen with a backlog of 4 lets the kernel complete the TCP handshake without any accept.
    // The client's TLS hello therefore waits with no reply until a time-out ends it.
    MuteListener() {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Without a bound, listening socket the "no handshake" case would not test what it names.
        if (bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(fd_, 4) != 0) {
            throw std::runtime_error("listen failed");
        }
        socklen_t len = sizeof addr;
        getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
    }
    // Closing the socket releases the port when the test ends.
    ~MuteListener() { close(fd_); }
    int port() const { return port_; }

  private:
    int fd_ = -1;
    int port_ = 0;
};

// A refused connection, a TLS handshake with no reply and an HTTP request with no answer must each
// give a communication error. The PKP and BKP are kept so the receipt can still carry them.
TEST_F(SendTrzba, NetworkFailuresKeepTheCodesForTheReceipt) {
    MuteListener mute;
    Server silent(Scenario::Silence);
    silent.setSilence(std::chrono::seconds(20));
    struct Case {
        const char* name;
        std::string url;
    };
    const Case cases[] = {
        {"refused", "https://127.0.0.1:" + std::to_string(ClosedPort()) + "/eet/services/EETServiceSOAP/v3"},
        {"no handshake",
         "https://127.0.0.1:" + std::to_string(mute.port()) + "/eet/services/EETServiceSOAP/v3"},
        {"no answer", silent.url()},
    };
    // Lowered time-outs, so the mute listener and the 20 s silence end through the component's own
    // time-outs.
    comp.ConnectTimeout = 300;
    comp.SendTimeout = 300;
    comp.ReceiveTimeout = 300;
    for (const auto& c : cases) {
        comp.URL = c.url;
        EXPECT_FALSE(comp.SendTrzba(false, false)) << c.name;
        const TEET_ResultData& r = comp.ResultData();
        EXPECT_EQ(r.ErrorCode, -1) << c.name;
        // rfind with position 0 returns 0 only when the message starts with the prefix.
        EXPECT_EQ(r.ChybaPopis.rfind("Chyba komunikace se serverem EET: ", 0), 0u)
            << c.name << ": " << r.ChybaPopis;
        EXPECT_EQ(r.PKP.size(), 344u) << c.name;
        EXPECT_FALSE(r.BKP.empty()) << c.name;
        EXPECT_TRUE(r.FIK.empty()) << c.name;
    }
    EXPECT_EQ(silent.waitForRequests(1), 1u);  // the silent server did get the request
}

TEST_F(SendTrzba, AnEscapedReceiptNumberArrivesIntact) {
    // The receipt number holds '&', '<' and '"', which must be escaped in the XML attribute. They
    // must read back unchanged, and the signature must still verify.
    comp.TrzbaData.Porad_cislo = "57&<\"";
    comp.TrzbaData.Prvni_zaslani = false;
    comp.Poplatnik.DIC_Poverujiciho = "CZ1212121218";
    // The return value is not checked; only the request as received matters here.
    comp.SendTrzba(true, false);
    ASSERT_EQ(sent(), 1u);
    EXPECT_TRUE(last().signatureValid) << last().signatureReport;
    EXPECT_EQ(AttributeOf(last().body, "Data", "porad_cis"), "57&<\"");
    EXPECT_EQ(AttributeOf(last().body, "Data", "dic_poverujiciho"), "CZ1212121218");
    EXPECT_EQ(AttributeOf(last().body, "Hlavicka", "prvni_zaslani"), "false");
    EXPECT_EQ(AttributeOf(last().body, "Hlavicka", "overeni"), "true");
}

}  // namespace
}  // namespace vendaro
