/*
 * Applies the register's shared libcurl settings. It runs the global set-up exactly once per
 * process and configures a handle for HTTPS only, with peer and host checks, no redirects, and
 * loopback kept off proxies.
 */
#include "core/base/curl_https.h"

#include <cstdlib>
#include <mutex>

namespace vendaro {

void CurlGlobalInit() {
    static std::once_flag once;
    // call_once makes concurrent first callers wait until curl_global_init has run exactly once.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::string NoProxyList() {
    std::string list = "localhost,127.0.0.1,::1";
    const char* env = std::getenv("no_proxy");
    // An empty no_proxy counts as unset, so NO_PROXY is consulted.
    if (env == nullptr || *env == '\0') {
        env = std::getenv("NO_PROXY");
    }
    if (env != nullptr && *env != '\0') {
        list += ",";
        list += env;
    }
    return list;
}

void SetVerifiedHttps(CURL* c, const std::string& url, const std::filesystem::path& caFile,
                      char* errorBuffer) {
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());  // libcurl keeps its own copies of texts
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!caFile.empty()) {
        curl_easy_setopt(c, CURLOPT_CAINFO, caFile.c_str());
        // Clearing CAPATH leaves caFile as the only source of trusted certificates.
        curl_easy_setopt(c, CURLOPT_CAPATH, static_cast<char*>(nullptr));
    }
    curl_easy_setopt(c, CURLOPT_NOPROXY, NoProxyList().c_str());
}

}  // namespace vendaro
