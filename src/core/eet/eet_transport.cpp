#include "core/eet/eet_transport.h"

#include <chrono>
#include <memory>

#include "core/base/curl_https.h"

namespace vendaro {

namespace {

constexpr std::size_t kMaxAnswerBytes = std::size_t{4} * 1024 * 1024;
const char* const kErrorPrefix = "Chyba komunikace se serverem EET: ";

struct Received {
    std::string body;
    bool tooLarge = false;
};

size_t OnWrite(char* data, size_t size, size_t count, void* user) {
    auto* r = static_cast<Received*>(user);
    const size_t n = size * count;
    if (r->body.size() + n > kMaxAnswerBytes) {
        r->tooLarge = true;
        return 0;  // makes curl stop with a write error
    }
    r->body.append(data, n);
    return n;
}

// The three limits, each measured from the start of its own phase: connecting (TCP and TLS) from
// the start of the call, sending from the moment the connection stands, receiving from the moment
// the whole request has gone out. The transfer is driven in short polls, so a limit is noticed
// within one poll interval of passing.
class PhaseClock {
  public:
    using Clock = std::chrono::steady_clock;

    PhaseClock(long connectMs, long sendMs, long receiveMs, curl_off_t bodyBytes)
        : connectMs_(connectMs), sendMs_(sendMs), receiveMs_(receiveMs), bodyBytes_(bodyBytes) {
        phaseStart_ = Clock::now();
    }

    // Moves to the next phase when its event has happened; returns the reason when the current
    // phase has run out of time, empty otherwise.
    std::string check(CURL* c) {
        const auto now = Clock::now();
        if (phase_ == Phase::Connect) {
            curl_off_t appConnect = 0;
            curl_easy_getinfo(c, CURLINFO_APPCONNECT_TIME_T, &appConnect);
            if (appConnect != 0) {
                phase_ = Phase::Send;
                phaseStart_ = now;
            }
        }
        if (phase_ == Phase::Send) {
            curl_off_t uploaded = 0;
            curl_easy_getinfo(c, CURLINFO_SIZE_UPLOAD_T, &uploaded);
            if (uploaded >= bodyBytes_) {
                phase_ = Phase::Receive;
                phaseStart_ = now;
            }
        }
        const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(now - phaseStart_).count();
        switch (phase_) {
            case Phase::Connect:
                return elapsed > connectMs_
                           ? "vypršel časový limit připojení (" + std::to_string(connectMs_) + " ms)."
                           : std::string();
            case Phase::Send:
                return elapsed > sendMs_
                           ? "vypršel časový limit odeslání požadavku (" + std::to_string(sendMs_) + " ms)."
                           : std::string();
            case Phase::Receive:
                return elapsed > receiveMs_
                           ? "vypršel časový limit příjmu odpovědi (" + std::to_string(receiveMs_) + " ms)."
                           : std::string();
        }
        return {};
    }

  private:
    enum class Phase { Connect, Send, Receive };
    long connectMs_;
    long sendMs_;
    long receiveMs_;
    curl_off_t bodyBytes_;
    Phase phase_ = Phase::Connect;
    Clock::time_point phaseStart_;
};

// How often the limits are looked at while nothing happens on the connection.
constexpr int kPollMs = 20;

struct SlistFree {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

}  // namespace

EetHttpResponse CurlEetTransport::Post(const EetHttpRequest& request) {
    CurlGlobalInit();
    std::unique_ptr<CURL, CurlFree> curl(curl_easy_init());
    std::unique_ptr<CURLM, CurlMultiFree> multi(curl_multi_init());
    if (!curl || !multi) {
        throw EetTransportError(std::string(kErrorPrefix) + "nelze vytvořit spojení.");
    }
    CURL* c = curl.get();
    char errorBuffer[CURL_ERROR_SIZE] = {};
    Received received;
    // Zero would mean "no limit": a call must always end.
    const long connectMs = request.connectTimeoutMs > 0 ? request.connectTimeoutMs : 2000;
    const long sendMs = request.sendTimeoutMs > 0 ? request.sendTimeoutMs : 3000;
    const long receiveMs = request.receiveTimeoutMs > 0 ? request.receiveTimeoutMs : 3000;

    curl_slist* raw = nullptr;
    raw = curl_slist_append(raw, "Content-Type: text/xml; charset=utf-8");
    raw = curl_slist_append(raw, ("SOAPAction: \"" + request.soapAction + "\"").c_str());
    raw = curl_slist_append(raw, "Expect:");  // no 100-continue round trip
    std::unique_ptr<curl_slist, SlistFree> headers(raw);

    // The request carries the taxpayer's data: HTTPS only, the peer and its name always checked.
    SetVerifiedHttps(c, request.url, request.caFile, errorBuffer);
    curl_easy_setopt(c, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
    curl_easy_setopt(c, CURLOPT_POST, 1L);
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, request.body.data());
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, OnWrite);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &received);
    // Only a safety net: the phases below end the call first.
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, connectMs + 1000);
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, connectMs + sendMs + receiveMs + 1000);

    if (request.stop.stop_requested()) {
        throw EetTransportError(std::string(kErrorPrefix) + "odesílání bylo přerušeno.");
    }
    curl_multi_add_handle(multi.get(), c);
    // A stop request wakes the wait for the network instead of being noticed a poll later.
    std::stop_callback wake(request.stop, [m = multi.get()] { curl_multi_wakeup(m); });
    bool stopped = false;
    PhaseClock phases(connectMs, sendMs, receiveMs, static_cast<curl_off_t>(request.body.size()));
    std::string timedOut;
    CURLcode rc = CURLE_OK;
    for (;;) {
        int running = 0;
        const CURLMcode mc = curl_multi_perform(multi.get(), &running);
        if (mc != CURLM_OK) {
            curl_multi_remove_handle(multi.get(), c);
            throw EetTransportError(kErrorPrefix + std::string(curl_multi_strerror(mc)));
        }
        if (running == 0) {
            int left = 0;
            rc = CURLE_RECV_ERROR;
            while (CURLMsg* msg = curl_multi_info_read(multi.get(), &left)) {
                if (msg->msg == CURLMSG_DONE && msg->easy_handle == c) {
                    rc = msg->data.result;
                }
            }
            break;
        }
        if (request.stop.stop_requested()) {
            stopped = true;
            break;
        }
        timedOut = phases.check(c);
        if (!timedOut.empty()) {
            break;
        }
        curl_multi_poll(multi.get(), nullptr, 0, kPollMs, nullptr);
    }
    curl_multi_remove_handle(multi.get(), c);

    if (stopped) {
        throw EetTransportError(std::string(kErrorPrefix) + "odesílání bylo přerušeno.");
    }
    if (!timedOut.empty()) {
        throw EetTransportError(kErrorPrefix + timedOut);
    }
    if (rc != CURLE_OK) {
        std::string detail;
        if (rc == CURLE_WRITE_ERROR && received.tooLarge) {
            detail = "odpověď je delší než 4 MiB.";
        } else {
            detail = errorBuffer[0] != '\0' ? errorBuffer : curl_easy_strerror(rc);
        }
        throw EetTransportError(kErrorPrefix + detail);
    }
    EetHttpResponse response;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &response.status);
    response.body = std::move(received.body);
    return response;
}

}  // namespace vendaro
