#pragma once
// A small HTTPS server on 127.0.0.1 (ephemeral port) in a thread of the test process, for clients
// that download a file: GET of any path answers with the status and body set, or, when silent,
// keeps the request waiting until the server stops. It uses the test certificates of the EET
// test server (a chain issued by the test root CA for 127.0.0.1).
#include <filesystem>
#include <memory>
#include <string>

namespace vendaro::testing {

class HttpsFileServer {
  public:
    HttpsFileServer();
    ~HttpsFileServer();
    HttpsFileServer(const HttpsFileServer&) = delete;
    HttpsFileServer& operator=(const HttpsFileServer&) = delete;

    void answer(int status, std::string body);
    // Every request from now on waits, unanswered, until the server stops.
    void beSilent();

    int port() const { return port_; }
    // https://127.0.0.1:<port>
    std::string baseUrl() const;
    // The CA file a client needs to trust the server.
    static std::filesystem::path caFile();

    int requestsReceived() const;
    int requestsAnswered() const;
    // The path of the last request, empty before the first.
    std::string lastPath() const;
    // The last request's target as sent: the path with its query, still percent-encoded.
    std::string lastTarget() const;
    // Blocks until a request has arrived (at most the given time); true when one has.
    bool waitForRequest(int timeoutMs) const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    int port_ = 0;
};

}  // namespace vendaro::testing
