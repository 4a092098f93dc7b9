#include "core/app/update_check.h"

#include <curl/curl.h>

#include <charconv>
#include <cstdlib>
#include <memory>
#include <mutex>

#include "core/base/atomic_file.h"
#include "core/base/errors.h"
#include "core/base/no_proxy.h"
#include "core/base/profile_file.h"
#include "core/base/trace_log.h"
#include "core/base/trim.h"

namespace vendaro {

namespace {

constexpr std::size_t kMaxDescriptionBytes = 64 * 1024;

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
    if (d->body.size() + n > kMaxDescriptionBytes) {
        d->tooLarge = true;
        return 0;  // ends the transfer with a write error
    }
    d->body.append(data, n);
    return n;
}

int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<Download*>(user)->stop.stop_requested() ? 1 : 0;
}

struct MultiFree {
    void operator()(CURLM* m) const { curl_multi_cleanup(m); }
};

// The transfer, ended at once by a stop request: the request wakes the wait for the network
// instead of being noticed at the next progress call, up to a second later.
CURLcode PerformStoppable(CURL* c, const std::stop_token& stop) {
    if (stop.stop_requested()) {
        return CURLE_ABORTED_BY_CALLBACK;
    }
    std::unique_ptr<CURLM, MultiFree> multi(curl_multi_init());
    if (!multi) {
        return CURLE_OUT_OF_MEMORY;
    }
    curl_multi_add_handle(multi.get(), c);
    CURLcode result = CURLE_OK;
    {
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
            if (running == 0) {
                int left = 0;
                while (CURLMsg* msg = curl_multi_info_read(multi.get(), &left)) {
                    if (msg->msg == CURLMSG_DONE) {
                        result = msg->data.result;
                    }
                }
                break;
            }
            curl_multi_poll(multi.get(), nullptr, 0, 1000, nullptr);
        }
    }
    curl_multi_remove_handle(multi.get(), c);
    return result;
}

UpdateCheckResult Fail(TraceLog& trace, std::string message) {
    trace.write("Update check: failed: " + message);
    UpdateCheckResult r;
    r.status = UpdateStatus::Failed;
    r.message = std::move(message);
    return r;
}

}  // namespace

int CompareVersions(std::string_view a, std::string_view b) {
    while (!a.empty() || !b.empty()) {
        const auto dotA = a.find('.');
        const auto dotB = b.find('.');
        const std::string_view partA = a.substr(0, dotA);
        const std::string_view partB = b.substr(0, dotB);
        a = dotA == std::string_view::npos ? std::string_view{} : a.substr(dotA + 1);
        b = dotB == std::string_view::npos ? std::string_view{} : b.substr(dotB + 1);
        unsigned long long x = 0;
        unsigned long long y = 0;
        const bool numA =
            partA.empty() || (std::from_chars(partA.data(), partA.data() + partA.size(), x).ptr ==
                              partA.data() + partA.size());
        const bool numB =
            partB.empty() || (std::from_chars(partB.data(), partB.data() + partB.size(), y).ptr ==
                              partB.data() + partB.size());
        if (numA && numB) {
            if (x != y) {
                return x < y ? -1 : 1;
            }
        } else if (const int c = partA.compare(partB); c != 0) {
            return c < 0 ? -1 : 1;
        }
    }
    return 0;
}

std::string UpdateQuestion(std::string_view localVersion, std::string_view remoteVersion) {
    return "Existuje nová verze, přejete si aktualizovat nyní?\rMístní verze: " + std::string(localVersion) +
           "\rVzdálená verze: " + std::string(remoteVersion);
}

std::string UpdateFileUrl(std::string_view serverAddress) {
    std::string url(Trim(serverAddress, kLineBlanks));
    if (url.find("://") == std::string::npos) {
        url = "https://" + url;
    }
    while (!url.empty() && url.back() == '/') {
        url.pop_back();
    }
    return url + std::string(kUpdatePath);
}

UpdateCheckResult CheckForUpdate(const UpdateCheckRequest& request, TraceLog& trace, std::stop_token stop) {
    if (Trim(request.serverAddress, kLineBlanks).empty()) {
        trace.write("Update check: no update server set, no check");
        return {};
    }
    const auto file = request.dataDir / kUpdateFileName;
    std::error_code ec;
    std::filesystem::remove(file, ec);

    const std::string url = UpdateFileUrl(request.serverAddress);
    if (!url.starts_with("https://")) {
        return Fail(trace, "Adresa serveru aktualizací „" +
                               std::string(Trim(request.serverAddress, kLineBlanks)) +
                               "“ musí začínat https:// (aktualizace se stahují jen šifrovaně).");
    }

    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    std::unique_ptr<CURL, CurlFree> curl(curl_easy_init());
    if (!curl) {
        return Fail(trace, "Dostupnost aktualizací nelze zjistit: nelze vytvořit spojení.");
    }
    CURL* c = curl.get();
    char errorBuffer[CURL_ERROR_SIZE] = {};
    Download download;
    download.stop = stop;
    // Zero would mean no limit: the check must always end.
    const long connectMs = request.connectTimeoutMs > 0 ? request.connectTimeoutMs : 5000;
    const long readMs = request.readTimeoutMs > 0 ? request.readTimeoutMs : 5000;
    const std::string noProxy = NoProxyList();
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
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

    const CURLcode rc = PerformStoppable(c, stop);
    if (rc == CURLE_ABORTED_BY_CALLBACK || stop.stop_requested()) {
        trace.write("Update check: cancelled");
        UpdateCheckResult r;
        r.status = UpdateStatus::Cancelled;
        return r;
    }
    if (rc == CURLE_OPERATION_TIMEDOUT) {
        return Fail(trace, "Server aktualizací neodpověděl včas (" +
                               std::to_string((connectMs + readMs) / 1000) +
                               " s). Zkuste to prosím později.");
    }
    if (rc == CURLE_WRITE_ERROR && download.tooLarge) {
        return Fail(trace, "Server aktualizací poslal místo popisu verze příliš velký soubor.");
    }
    if (rc != CURLE_OK) {
        return Fail(trace, "Dostupnost aktualizací nelze zjistit: " +
                               std::string(errorBuffer[0] != '\0' ? errorBuffer : curl_easy_strerror(rc)));
    }
    long status = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    if (status != 200) {
        return Fail(trace, "Server aktualizací odpověděl chybou HTTP " + std::to_string(status) + ".");
    }
    try {
        WriteFileAtomic(file, download.body);
    } catch (const Error&) {
        return Fail(trace, "Popis aktualizace nelze uložit do souboru " + file.string() + ".");
    }

    UpdateCheckResult r;
    // A missing or empty version offers nothing.
    r.remoteVersion =
        std::string(Trim(ProfileFile(file).readString("UPDATE", "Ver", request.localVersion), kLineBlanks));
    if (r.remoteVersion.empty()) {
        r.remoteVersion = request.localVersion;
    }
    r.status = r.remoteVersion == request.localVersion ? UpdateStatus::UpToDate : UpdateStatus::UpdateOffered;
    r.remoteIsNewer = CompareVersions(r.remoteVersion, request.localVersion) > 0;
    trace.write("Update check: local version " + request.localVersion + ", published version " +
                r.remoteVersion + (r.status == UpdateStatus::UpToDate ? ", no update" : ", update offered"));
    return r;
}

}  // namespace vendaro
