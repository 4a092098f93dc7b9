#pragma once
// What every HTTPS call of the register sets on its libcurl handle, in one place: HTTPS only, no
// redirects, the server's certificate and host name always checked, loopback never through a
// proxy. The callers add their own transfer, limits and wording of the outcome.
#include <curl/curl.h>

#include <filesystem>
#include <string>

namespace vendaro {

// libcurl's global set-up, once per process, before the first handle.
void CurlGlobalInit();

struct CurlFree {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct CurlMultiFree {
    void operator()(CURLM* m) const { curl_multi_cleanup(m); }
};

// The hosts that never go through a proxy: loopback first, then whatever the environment
// (no_proxy, else NO_PROXY) excludes.
std::string NoProxyList();

// The request goes to url over verified HTTPS: the peer is checked against caFile (empty: the
// system's trust store). libcurl writes its error text into errorBuffer (CURL_ERROR_SIZE bytes),
// which must live as long as the handle is used.
void SetVerifiedHttps(CURL* c, const std::string& url, const std::filesystem::path& caFile,
                      char* errorBuffer);

}  // namespace vendaro
