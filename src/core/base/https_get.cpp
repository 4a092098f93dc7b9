/*
 * Runs one HTTPS GET into memory with libcurl. HttpsGet sets up an easy handle through
 * SetVerifiedHttps, gives a write callback and a progress callback the same Download through
 * libcurl's user pointer, and derives the time-outs from the request. PerformStoppable then drives
 * the transfer through a multi handle, so a stop request wakes its wait. The libcurl result code,
 * the Download's tooLarge flag and the stop token together pick the one HttpsGetResult outcome.
 * The Download lives on HttpsGet's stack, so the callbacks run only inside PerformStoppable.
 */
#include "core/base/https_get.h"

#include <algorithm>
#include <memory>

#include "core/base/curl_https.h"

namespace vendaro {

namespace {

struct Download {
    std::string body;
    std::size_t maxBytes = 0;
    bool tooLarge = false;
    std::stop_token stop;
};

// A chunk of size × count bytes that would take the body past maxBytes is refused whole: with
// maxBytes 1000, a body of 900 and a chunk of 200, the chunk is refused. tooLarge lets HttpsGet
// tell this write error from any other. With maxBytes 0, any non-empty body is refused.
std::size_t OnWrite(char* data, std::size_t size, std::size_t count, void* user) {
    auto* d = static_cast<Download*>(user);
    const std::size_t n = size * count;
    if (d->body.size() + n > d->maxBytes) {
        d->tooLarge = true;
        return 0;  // ends the transfer with a write error
    }
    d->body.append(data, n);
    return n;
}

int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<Download*>(user)->stop.stop_requested() ? 1 : 0;
}

// The transfer, ended at once by a stop request: the request wakes the wait for the network
// instead of being noticed at the next progress call, up to a second later.
CURLcode PerformStoppable(CURL* c, const std::stop_token& stop) {
    // A stop requested before the transfer starts returns at once, with the code a progress abort
    // would give, so nothing is connected.
    if (stop.stop_requested()) {
        return CURLE_ABORTED_BY_CALLBACK;
    }
    std::unique_ptr<CURLM, CurlMultiFree> multi(curl_multi_init());
    if (!multi) {
        return CURLE_OUT_OF_MEMORY;
    }
    curl_multi_add_handle(multi.get(), c);
    CURLcode result = CURLE_OK;
    {
        // The callback exists only inside this block. Leaving the block unregisters it, waiting
        // for a call already running, before the handle is removed and the multi handle is freed,
        // so a late wakeup never reaches a freed handle.
        std::stop_callback wake(stop, [m = multi.get()] { curl_multi_wakeup(m); });
        for (;;) {
            int running = 0;
            if (curl_multi_perform(multi.get(), &running) != CURLM_OK) {
                result = CURLE_FAILED_INIT;
                break;
            }
            if (stop.stop_requested()) {
                result = CURLE_ABORTED_BY_CALLBACK;
                break;
            }
            // With no transfer running, the transfer's own result comes from the done message, a
            // time-out or write error included.
            if (running == 0) {
                int left = 0;
                while (CURLMsg* msg = curl_multi_info_read(multi.get(), &left)) {
                    if (msg->msg == CURLMSG_DONE) {
                        result = msg->data.result;
                    }
                }
                break;
            }
            // Waits up to a second for socket activity or a wakeup. The limit lets perform run
            // libcurl's timers, and so its time-outs, even while the sockets stay silent.
            curl_multi_poll(multi.get(), nullptr, 0, 1000, nullptr);
        }
    }
    curl_multi_remove_handle(multi.get(), c);
    return result;
}

HttpsGetResult Outcome(HttpsGetResult::Outcome outcome, std::string error = {}) {
    HttpsGetResult r;
    r.outcome = outcome;
    r.error = std::move(error);
    return r;
}

}  // namespace

HttpsGetResult HttpsGet(const HttpsGetRequest& request, std::stop_token stop) {
    CurlGlobalInit();
    std::unique_ptr<CURL, CurlFree> curl(curl_easy_init());
    if (!curl) {
        return Outcome(HttpsGetResult::Outcome::Failed, "nelze vytvořit spojení.");
    }
    CURL* c = curl.get();
    char errorBuffer[CURL_ERROR_SIZE] = {};
    Download download;
    download.maxBytes = request.maxBytes;
    download.stop = stop;
    // Zero would mean no limit to libcurl.
    long connectMs = request.connectTimeoutMs > 0 ? request.connectTimeoutMs : 5000;
    const long readMs = request.readTimeoutMs > 0 ? request.readTimeoutMs : 5000;
    // The total is connect plus read unless totalTimeoutMs is smaller, and the connect time never
    // exceeds the total. The defaults give 5000 and 10000 ms; with totalTimeoutMs 3000, both
    // become 3000.
    long totalMs = connectMs + readMs;
    if (request.totalTimeoutMs > 0) {
        totalMs = std::min(totalMs, request.totalTimeoutMs);
        connectMs = std::min(connectMs, totalMs);
    }
    SetVerifiedHttps(c, request.url, request.caFile, errorBuffer);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, OnWrite);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &download);
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, OnProgress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &download);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, connectMs);
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, totalMs);

    const CURLcode rc = PerformStoppable(c, stop);
    // The token is checked again, so a stop that arrives while the transfer fails in some other
    // way is still reported as Stopped.
    if (rc == CURLE_ABORTED_BY_CALLBACK || stop.stop_requested()) {
        return Outcome(HttpsGetResult::Outcome::Stopped);
    }
    if (rc == CURLE_OPERATION_TIMEDOUT) {
        return Outcome(HttpsGetResult::Outcome::TimedOut);
    }
    if (rc == CURLE_WRITE_ERROR && download.tooLarge) {
        return Outcome(HttpsGetResult::Outcome::TooLarge);
    }
    if (rc != CURLE_OK) {
        return Outcome(HttpsGetResult::Outcome::Failed,
                       errorBuffer[0] != '\0' ? errorBuffer : curl_easy_strerror(rc));
    }
    HttpsGetResult r = Outcome(HttpsGetResult::Outcome::Done);
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &r.httpStatus);
    r.body = std::move(download.body);
    return r;
}

}  // namespace vendaro
