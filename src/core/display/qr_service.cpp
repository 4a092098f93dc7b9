#include "core/display/qr_service.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>
#include <string_view>

#include "core/base/atomic_file.h"
#include "core/base/errors.h"
#include "core/base/no_proxy.h"

namespace vendaro {

namespace {

constexpr std::string_view kPngSignature("\x89PNG\r\n\x1A\n", 8);

struct CurlFree {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};

struct Download {
    std::string body;
    bool tooLarge = false;
    std::stop_token stop;
};

std::size_t OnWrite(char* data, std::size_t size, std::size_t count, void* user) {
    auto* d = static_cast<Download*>(user);
    const std::size_t n = size * count;
    if (d->body.size() + n > kQrDownloadMaxBytes) {
        d->tooLarge = true;
        return 0;  // ends the transfer with a write error
    }
    d->body.append(data, n);
    return n;
}

int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<Download*>(user)->stop.stop_requested() ? 1 : 0;
}

QrDownloadResult Fail(std::string problem) {
    return {false, std::move(problem)};
}

}  // namespace

QrDownloadResult DownloadQrPicture(const QrDownloadRequest& request, std::stop_token stop) {
    std::error_code ec;
    std::filesystem::remove(request.file, ec);
    if (!request.url.starts_with("https://")) {
        return Fail("Adresa služby QR kódů musí začínat https:// (QR kód se stahuje jen šifrovaně).");
    }

    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    std::unique_ptr<CURL, CurlFree> curl(curl_easy_init());
    if (!curl) {
        return Fail("QR kód nelze stáhnout: nelze vytvořit spojení.");
    }
    CURL* c = curl.get();
    char errorBuffer[CURL_ERROR_SIZE] = {};
    Download download;
    download.stop = stop;
    // Zero would mean no limit: a fetch must always end.
    const long connectMs = request.connectTimeoutMs > 0 ? request.connectTimeoutMs : 3000;
    const long readMs = request.readTimeoutMs > 0 ? request.readTimeoutMs : 5000;
    const std::string noProxy = NoProxyList();
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!request.caFile.empty()) {
        curl_easy_setopt(c, CURLOPT_CAINFO, request.caFile.c_str());
        curl_easy_setopt(c, CURLOPT_CAPATH, static_cast<char*>(nullptr));
    }
    curl_easy_setopt(c, CURLOPT_NOPROXY, noProxy.c_str());
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, OnWrite);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &download);
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, OnProgress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &download);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, connectMs);
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, connectMs + readMs);

    const CURLcode rc = curl_easy_perform(c);
    if (rc == CURLE_ABORTED_BY_CALLBACK || stop.stop_requested()) {
        return Fail("Stahování QR kódu bylo přerušeno.");
    }
    if (rc == CURLE_OPERATION_TIMEDOUT) {
        return Fail("Služba QR kódů neodpověděla včas.");
    }
    if (rc == CURLE_WRITE_ERROR && download.tooLarge) {
        return Fail("Služba QR kódů poslala místo obrázku příliš velký soubor.");
    }
    if (rc != CURLE_OK) {
        return Fail("QR kód nelze stáhnout: " +
                    std::string(errorBuffer[0] != '\0' ? errorBuffer : curl_easy_strerror(rc)));
    }
    long status = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    if (status != 200) {
        return Fail("Služba QR kódů odpověděla chybou HTTP " + std::to_string(status) + ".");
    }
    if (!std::string_view(download.body).starts_with(kPngSignature)) {
        return Fail("Služba QR kódů neposlala obrázek PNG.");
    }
    try {
        WriteFileAtomic(request.file, download.body);
    } catch (const Error&) {
        return Fail("QR kód nelze uložit do souboru " + request.file.string() + ".");
    }
    return {true, {}};
}

}  // namespace vendaro
