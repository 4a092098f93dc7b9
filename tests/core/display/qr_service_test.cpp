/*
 * Tests RefreshQrPicture, which decides from the settings and the total whether the picture is
 * Hidden, Made here, NoCode or to be fetched. It also tests DownloadQrPicture, which carries out
 * the fetch described by the returned QrRefresh. The download tests run against a local HTTPS file
 * server whose CA file Request puts into the request. They check the query sent, the stored file,
 * each failure with its Czech hint, the refusal of plain HTTP and of an untrusted certificate, and
 * an early end through a stop token. Deciding a fetch writes nothing; a download either stores the
 * picture or leaves no file at all.
 */
#include "core/display/qr_refresh.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "core/display/qr_payment.h"
#include "core/display/qr_png.h"
#include "support/https_file_server.h"
#include "support/test_support.h"

namespace vendaro {
namespace {

using testing::HttpsFileServer;
using testing::ReadAll;
using testing::TempDir;
using testing::WriteAll;

// Begins with the PNG signature, so it looks like a picture by its first bytes; each test checks
// that it is replaced or removed.
const std::string kOldPicture = std::string("\x89PNG\r\n\x1A\n", 8) + "old code";

// A real QR PNG for the server to return; the tests compare only its bytes.
std::string SomePng() {
    return QrPngBytes(*EncodeQr("SPD*1.0*ACC:CZ6508000000192000145399*AM:1.00"), 2);
}

// Enabled settings with an IBAN account and a message holding a space, '&' and diacritics, so URL
// encoding is exercised. The service address is passed in; an empty or blank one makes
// RefreshQrPicture build the code locally.
QrSettings ShopQr(std::string service) {
    QrSettings s;
    s.on = true;
    s.account = "CZ6508000000192000145399";
    s.message = "Děkujeme & na shledanou";
    s.serviceAddress = std::move(service);
    s.pixels = 150;
    return s;
}

// Takes the download request out of the decision and adds the test server's CA file and explicit
// time-outs. readMs lets the failure tests stop waiting for a silent server after 300 ms, and lets
// the stop test raise the read time-out to a minute.
QrDownloadRequest Request(const QrRefresh& r, long readMs = 2000) {
    QrDownloadRequest request = r.download;
    request.caFile = HttpsFileServer::caFile();
    request.connectTimeoutMs = 2000;
    request.readTimeoutMs = readMs;
    return request;
}

TEST(QrService, FetchSendsEveryValueUrlEncodedAndStoresThePicture) {
    HttpsFileServer server;
    const std::string png = SomePng();
    server.answer(200, png);
    TempDir dir;
    // Raw 1235000 appears in the query below as cena=123.5.
    const QrRefresh r = RefreshQrPicture(ShopQr(server.baseUrl()), Money::fromRaw(1235000), dir.path());
    ASSERT_EQ(r.kind, QrRefresh::Kind::Fetch);
    // Deciding touches nothing: the picture on disk is the previous one until the download.
    WriteAll(dir / "QRKod.png", kOldPicture);

    const Outcome<> result = DownloadQrPicture(Request(r));
    ASSERT_TRUE(result) << result.message();
    // Every value is percent-encoded: the space as %20, '&' as %26 and the accented letter as its
    // two UTF-8 bytes.
    EXPECT_EQ(server.lastTarget(),
              "/?ucet=CZ6508000000192000145399&cena=123.5&mena=CZK&okamzita=1"
              "&msg=D%C4%9Bkujeme%20%26%20na%20shledanou");
    EXPECT_EQ(ReadAll(dir / "QRKod.png"), png);
}

TEST(QrService, AFailedOrSlowFetchLeavesNoPictureAndSaysWhyInCzech) {
    struct Case {
        const char* name;
        int status;
        std::string body;
        bool silent;
        const char* hint;
    };
    // Each case makes the server fail one way. The too-large body is one byte over
    // kQrDownloadMaxBytes, and the silent case ends through the 300 ms read time-out passed to
    // Request.
    const Case cases[] = {
        {"server error", 500, SomePng(), false, "chybou HTTP 500"},
        {"not found", 404, "", false, "chybou HTTP 404"},
        {"not a picture", 200, "<html>QR</html>", false, "neposlala obrázek PNG"},
        {"too large", 200, std::string(kQrDownloadMaxBytes + 1, 'x'), false, "příliš velký"},
        {"silent", 200, "", true, "neodpověděla včas"},
    };
    for (const Case& c : cases) {
        HttpsFileServer server;
        server.answer(c.status, c.body);
        if (c.silent)
            server.beSilent();
        TempDir dir;
        // The old picture is on disk before deciding and downloading, so the exists check below
        // proves that a failed download removes it.
        WriteAll(dir / "QRKod.png", kOldPicture);
        const QrRefresh r = RefreshQrPicture(ShopQr(server.baseUrl()), Money::fromUnits(100), dir.path());
        const Outcome<> result = DownloadQrPicture(Request(r, 300));
        ASSERT_FALSE(result) << c.name;
        EXPECT_NE(result.message().find(c.hint), std::string::npos) << c.name << ": " << result.message();
        // No picture rather than the code of another amount.
        EXPECT_FALSE(std::filesystem::exists(dir / "QRKod.png")) << c.name;
    }
}

TEST(QrService, OnlyHttpsWithAVerifiedServerIsAsked) {
    HttpsFileServer server;
    server.answer(200, SomePng());
    TempDir dir;
    // Plain HTTP: a picture that anyone on the way could replace by another payee's code.
    QrRefresh plain = RefreshQrPicture(ShopQr("http://127.0.0.1:" + std::to_string(server.port())),
                                       Money::fromUnits(100), dir.path());
    Outcome<> result = DownloadQrPicture(Request(plain));
    ASSERT_FALSE(result);
    EXPECT_NE(result.message().find("https://"), std::string::npos) << result.message();
    // HTTPS with a certificate the client does not trust.
    const QrRefresh r = RefreshQrPicture(ShopQr(server.baseUrl()), Money::fromUnits(100), dir.path());
    QrDownloadRequest untrusted = Request(r);
    untrusted.caFile.clear();  // the system store, which does not know the test CA
    result = DownloadQrPicture(untrusted);
    EXPECT_FALSE(result);
    // No answered request shows the TLS handshake failed before any HTTP request was read, and no
    // file is written.
    EXPECT_EQ(server.requestsAnswered(), 0);
    EXPECT_FALSE(std::filesystem::exists(dir / "QRKod.png"));
}

TEST(QrService, AStopEndsAWaitingDownloadAtOnce) {
    HttpsFileServer server;
    server.beSilent();
    TempDir dir;
    const QrRefresh r = RefreshQrPicture(ShopQr(server.baseUrl()), Money::fromUnits(100), dir.path());
    std::stop_source stop;
    // The stopper waits, for at most 5 s, until the server has the request. The stop therefore
    // arrives while the download waits on its read, not before it starts.
    std::jthread stopper([&] {
        server.waitForRequest(5000);
        stop.request_stop();
    });
    const auto began = std::chrono::steady_clock::now();
    // With a one-minute read time-out, only the stop can end the call within the 30 s bound
    // checked below.
    const Outcome<> result = DownloadQrPicture(Request(r, 60000), stop.get_token());
    ASSERT_FALSE(result);
    EXPECT_NE(result.message().find("přerušeno"), std::string::npos) << result.message();
    // Far below the minute of the read time-out.
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(30));
}

TEST(QrRefreshDecision, LocalCodeHintOrNothing) {
    TempDir dir;
    const auto file = dir / "QRKod.png";
    QrSettings s = ShopQr("");
    // Switched off gives Hidden even with a valid account and an old picture on disk.
    s.on = false;
    WriteAll(file, kOldPicture);
    EXPECT_EQ(RefreshQrPicture(s, Money::fromUnits(100), dir.path()).kind, QrRefresh::Kind::Hidden);

    s.on = true;
    s.account = "19-2000145399/0800";  // a Czech account number becomes its IBAN
    QrRefresh r = RefreshQrPicture(s, Money::fromRaw(999000), dir.path());
    // Made means the code was composed and drawn locally, and r.address holds the payload
    // ComposeSpayd gives for the same values.
    ASSERT_EQ(r.kind, QrRefresh::Kind::Made) << r.hint;
    EXPECT_EQ(r.address, ComposeSpayd({s.account, Money::fromRaw(999000), s.message, false}).value());
    EXPECT_NE(ReadAll(file), kOldPicture);

    // An empty account: no code, and nothing to explain to the customer.
    r = RefreshQrPicture(s, Money{}, dir.path());
    EXPECT_EQ(r.kind, QrRefresh::Kind::NoCode);
    EXPECT_EQ(r.hint, "");
    EXPECT_FALSE(std::filesystem::exists(file));

    // A number neither in IBAN form nor converted to one gives NoCode with a hint that explains
    // it, and leaves no file.
    s.account = "123456789";
    r = RefreshQrPicture(s, Money::fromUnits(100), dir.path());
    EXPECT_EQ(r.kind, QrRefresh::Kind::NoCode);
    EXPECT_NE(r.hint.find("není platný IBAN"), std::string::npos) << r.hint;
    EXPECT_FALSE(std::filesystem::exists(file));

    // A blank service address is no address: the code is made here.
    s.account = "CZ6508000000192000145399";
    // Spaces only count as no service address, so the code is made locally instead of fetched.
    s.serviceAddress = "  ";
    EXPECT_EQ(RefreshQrPicture(s, Money::fromUnits(100), dir.path()).kind, QrRefresh::Kind::Made);
}

// With a service: a fetch for a total to pay; nothing to pay asks the service for nothing and
// leaves no picture of an earlier total.
TEST(QrRefreshDecision, ServiceOnlyForATotalToPay) {
    TempDir dir;
    const auto file = dir / "QRKod.png";
    // Only the decision is made here; no download is started, so the address need not answer.
    const QrSettings s = ShopQr("https://127.0.0.1:9/");
    EXPECT_EQ(RefreshQrPicture(s, Money::fromUnits(1), dir.path()).kind, QrRefresh::Kind::Fetch);
    // Both a zero and a negative total give NoCode with no hint, and the earlier picture written
    // before each call is removed.
    for (const Money total : {Money{}, -Money::fromUnits(10)}) {
        WriteAll(file, kOldPicture);
        const QrRefresh r = RefreshQrPicture(s, total, dir.path());
        EXPECT_EQ(r.kind, QrRefresh::Kind::NoCode) << total.raw();
        EXPECT_EQ(r.hint, "");
        EXPECT_FALSE(std::filesystem::exists(file));
    }
}

}  // namespace
}  // namespace vendaro
