#include "core/base/https_get.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stop_token>
#include <thread>

#include "support/https_file_server.h"

namespace vendaro {
namespace {

using testing::HttpsFileServer;

// The cap counts the whole body, also when it arrives in several pieces: a body of exactly the
// cap is read, one byte more is refused.
TEST(HttpsGet, BodyUpToTheCapIsReadOneByteMoreIsTooLarge) {
    struct Case {
        std::size_t maxBytes;
        std::size_t bodyBytes;
        HttpsGetResult::Outcome outcome;
    };
    constexpr std::size_t kSeveralPieces = 100 * 1024;  // far more than one TLS record
    const Case cases[] = {
        {0, 0, HttpsGetResult::Outcome::Done},
        {0, 1, HttpsGetResult::Outcome::TooLarge},
        {10, 10, HttpsGetResult::Outcome::Done},
        {10, 11, HttpsGetResult::Outcome::TooLarge},
        {kSeveralPieces, kSeveralPieces - 1, HttpsGetResult::Outcome::Done},
        {kSeveralPieces, kSeveralPieces, HttpsGetResult::Outcome::Done},
        {kSeveralPieces, kSeveralPieces + 1, HttpsGetResult::Outcome::TooLarge},
    };
    HttpsFileServer server;
    for (const Case& c : cases) {
        std::string body(c.bodyBytes, 'x');
        if (!body.empty()) {
            body.back() = 'z';  // the last byte must arrive too
        }
        server.answer(200, body);
        const HttpsGetResult r =
            HttpsGet({server.baseUrl() + "/f", HttpsFileServer::caFile(), 2000, 5000, c.maxBytes});
        const std::string name = std::to_string(c.bodyBytes) + " bytes, cap " + std::to_string(c.maxBytes);
        EXPECT_EQ(r.outcome, c.outcome) << name << ": " << r.error;
        if (c.outcome == HttpsGetResult::Outcome::Done) {
            EXPECT_EQ(r.httpStatus, 200) << name;
            EXPECT_EQ(r.body, body) << name;
        }
    }
}

// A server that takes the request and then says nothing: the total limit ends the call although
// the connect and read time-outs would wait far longer. (A stop after a minute keeps a broken
// limit from hanging the test: the call then ends as stopped, not timed out.)
TEST(HttpsGet, TotalLimitEndsTheCallWhateverTheServerDoes) {
    HttpsFileServer server;
    server.beSilent();
    std::stop_source safety;
    std::jthread guard([&safety](std::stop_token done) {
        std::mutex m;
        std::condition_variable_any cv;
        std::unique_lock lock(m);
        cv.wait_for(lock, done, std::chrono::minutes(1), [] { return false; });
        if (!done.stop_requested()) {
            safety.request_stop();
        }
    });
    HttpsGetRequest request{server.baseUrl() + "/f", HttpsFileServer::caFile(), 600000, 600000, 1024};
    request.totalTimeoutMs = 300;
    const HttpsGetResult r = HttpsGet(request, safety.get_token());
    EXPECT_EQ(r.outcome, HttpsGetResult::Outcome::TimedOut) << r.error;
}

}  // namespace
}  // namespace vendaro
