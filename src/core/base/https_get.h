#pragma once
// One HTTPS GET into memory, for the small files the register fetches (the update description, the
// QR payment picture): HTTPS only, the server's certificate and host name checked, no redirects,
// loopback never through a proxy, a cap on the size and time-outs so that it always ends. A stop
// request ends it at once. The callers word the outcome for the user.
#include <cstddef>
#include <filesystem>
#include <stop_token>
#include <string>

namespace vendaro {

struct HttpsGetRequest {
    std::string url;
    std::filesystem::path caFile;  // trust anchors of the server; empty: the system's
    long connectTimeoutMs = 5000;  // zero or less: 5 s, so that the call always ends
    long readTimeoutMs = 5000;     // after the connection, until the whole body is in; same default
    std::size_t maxBytes = 0;      // a longer body is not read
    long totalTimeoutMs = 0;       // positive: the whole call ends within it, whatever the phase
};

struct HttpsGetResult {
    enum class Outcome {
        Done,      // an answer came: httpStatus and body hold it, whatever the status
        Stopped,   // the stop token was triggered
        TimedOut,  // no connection or no whole answer within the time-outs
        TooLarge,  // the body was longer than maxBytes
        Failed,    // error says why
    };
    Outcome outcome = Outcome::Failed;
    long httpStatus = 0;
    std::string body;
    std::string error;  // libcurl's description of the failure ("nelze vytvořit spojení." without a handle)
};

// Never throws.
HttpsGetResult HttpsGet(const HttpsGetRequest& request, std::stop_token stop = {});

}  // namespace vendaro
