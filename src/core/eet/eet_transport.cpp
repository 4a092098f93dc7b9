#include "core/eet/eet_transport.h"

#include <curl/curl.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <mutex>

namespace vendaro {

namespace {

constexpr std::size_t kMaxAnswerBytes = 4u * 1024u * 1024u;
const char* const kErrorPrefix = "Chyba komunikace se serverem EET: ";

void GlobalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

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

// Send and receive time-outs as idle limits: the request must keep moving while it is sent, and
// the answer must start (and keep) arriving once it is sent. The connect time-out is curl's own.
struct Idle {
    using Clock = std::chrono::steady_clock;
    CURL* curl = nullptr;
    long sendMs = 0;
    long receiveMs = 0;
    bool connected = false;
    bool sent = false;
    curl_off_t lastUp = -1;
    curl_off_t lastDown = -1;
    Clock::time_point lastMove{};
    std::string reason;
};

int OnProgress(void* user, curl_off_t /*dltotal*/, curl_off_t dlnow, curl_off_t ultotal, curl_off_t ulnow) {
    auto* p = static_cast<Idle*>(user);
    const auto now = Idle::Clock::now();
    if (!p->connected) {
        curl_off_t appConnect = 0;
        curl_easy_getinfo(p->curl, CURLINFO_APPCONNECT_TIME_T, &appConnect);
        if (appConnect == 0) {
            return 0;
        }
        p->connected = true;
        p->lastMove = now;
    }
    const auto idleMs = std::chrono::duration_cast<std::chrono::milliseconds>(now - p->lastMove).count();
    if (!p->sent) {
        if (ulnow != p->lastUp) {
            p->lastUp = ulnow;
            p->lastMove = now;
        } else if (idleMs > p->sendMs) {
            p->reason = "vypršel časový limit odeslání požadavku (" + std::to_string(p->sendMs) + " ms).";
            return 1;
        }
        if (ulnow >= ultotal) {
            p->sent = true;
            p->lastMove = now;
        }
        return 0;
    }
    if (dlnow != p->lastDown) {
        p->lastDown = dlnow;
        p->lastMove = now;
    } else if (idleMs > p->receiveMs) {
        p->reason = "vypršel časový limit příjmu odpovědi (" + std::to_string(p->receiveMs) + " ms).";
        return 1;
    }
    return 0;
}

struct CurlFree {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct SlistFree {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

std::string NoProxyList() {
    // Loopback never goes through a proxy; whatever else the environment excludes stays excluded.
    std::string list = "localhost,127.0.0.1,::1";
    const char* env = std::getenv("no_proxy");
    if (env == nullptr || *env == '\0') {
        env = std::getenv("NO_PROXY");
    }
    if (env != nullptr && *env != '\0') {
        list += ",";
        list += env;
    }
    return list;
}

}  // namespace

EetHttpResponse CurlEetTransport::Post(const EetHttpRequest& request) {
    GlobalInit();
    std::unique_ptr<CURL, CurlFree> curl(curl_easy_init());
    if (!curl) {
        throw EetTransportError(std::string(kErrorPrefix) + "nelze vytvořit spojení.");
    }
    CURL* c = curl.get();
    char errorBuffer[CURL_ERROR_SIZE] = {};
    Received received;
    // Zero would mean "no limit" to curl: a call must always end.
    const long connectMs = request.connectTimeoutMs > 0 ? request.connectTimeoutMs : 2000;
    const long sendMs = request.sendTimeoutMs > 0 ? request.sendTimeoutMs : 3000;
    const long receiveMs = request.receiveTimeoutMs > 0 ? request.receiveTimeoutMs : 3000;
    Idle idle;
    idle.curl = c;
    idle.sendMs = sendMs;
    idle.receiveMs = receiveMs;

    curl_slist* raw = nullptr;
    raw = curl_slist_append(raw, "Content-Type: text/xml; charset=utf-8");
    raw = curl_slist_append(raw, ("SOAPAction: \"" + request.soapAction + "\"").c_str());
    raw = curl_slist_append(raw, "Expect:");  // no 100-continue round trip
    std::unique_ptr<curl_slist, SlistFree> headers(raw);
    const std::string noProxy = NoProxyList();

    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_URL, request.url.c_str());
    // The request carries the taxpayer's data: HTTPS only, the peer and its name always checked.
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(c, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
    if (!request.caFile.empty()) {
        curl_easy_setopt(c, CURLOPT_CAINFO, request.caFile.c_str());
        curl_easy_setopt(c, CURLOPT_CAPATH, static_cast<char*>(nullptr));
    }
    curl_easy_setopt(c, CURLOPT_NOPROXY, noProxy.c_str());
    curl_easy_setopt(c, CURLOPT_POST, 1L);
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, request.body.data());
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, OnWrite);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &received);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, connectMs);
    // Hard cap: never longer than the three limits together.
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, connectMs + sendMs + receiveMs);
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, OnProgress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &idle);

    const CURLcode rc = curl_easy_perform(c);
    if (rc != CURLE_OK) {
        std::string detail;
        if (rc == CURLE_ABORTED_BY_CALLBACK && !idle.reason.empty()) {
            detail = idle.reason;
        } else if (rc == CURLE_WRITE_ERROR && received.tooLarge) {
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
