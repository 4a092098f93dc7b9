/*
 * Serves canned answers to GET requests over HTTPS from a thread started in the constructor. Tests
 * set the status and body, or silence, under the Impl mutex, and each handler reads them under the
 * same lock, records the request and notifies waiters. A silent handler sleeps on the same
 * condition variable until the destructor sets stopping, which happens before the server is
 * stopped and its thread joined.
 */
#include "support/https_file_server.h"

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "support/eet_test_server.h"

namespace vendaro::testing {

struct HttpsFileServer::Impl {
    httplib::SSLServer http;
    std::thread thread;
    mutable std::mutex mutex;
    mutable std::condition_variable wake;
    bool stopping = false;
    bool silent = false;
    int status = 200;
    std::string body;
    int received = 0;
    int answered = 0;
    std::string lastPath;
    std::string lastTarget;

    // Loads the certificate chain and key from the EET test certificate folder; is_valid reports a
    // load failure.
    Impl() : http((eet::CertDir() / "server-chain.pem").c_str(), (eet::CertDir() / "server.key").c_str()) {}

    // received counts every request, answered only those given an answer, so a silent request
    // raises just the first; the notify lets waitForRequest return.
    void handle(const httplib::Request& req, httplib::Response& res) {
        std::unique_lock lock(mutex);
        ++received;
        lastPath = req.path;
        lastTarget = req.target;
        wake.notify_all();
        if (silent) {
            wake.wait(lock, [this] { return stopping; });
            return;
        }
        ++answered;
        res.status = status;
        res.set_content(body, "text/plain; charset=utf-8");
    }
};

HttpsFileServer::HttpsFileServer() : impl_(std::make_unique<Impl>()) {
    if (!impl_->http.is_valid()) {
        throw std::runtime_error("the HTTPS test server cannot load its TLS certificate");
    }
    // The handler keeps a raw pointer; Impl outlives the listening thread because the destructor
    // joins it before impl_ is destroyed.
    Impl* impl = impl_.get();
    impl_->http.Get(".*",
                    [impl](const httplib::Request& req, httplib::Response& res) { impl->handle(req, res); });
    port_ = impl_->http.bind_to_any_port("127.0.0.1");
    if (port_ <= 0) {
        throw std::runtime_error("the HTTPS test server cannot bind to 127.0.0.1");
    }
    impl_->thread = std::thread([impl] { impl->http.listen_after_bind(); });
    // Waits up to about five seconds for the listener; if it is not running by then the
    // constructor still returns.
    for (int i = 0; i < 5000 && !impl_->http.is_running(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// Silent handlers are woken before stop so their threads can finish and join can return.
HttpsFileServer::~HttpsFileServer() {
    {
        std::lock_guard lock(impl_->mutex);
        impl_->stopping = true;
    }
    impl_->wake.notify_all();
    impl_->http.stop();
    if (impl_->thread.joinable()) {
        impl_->thread.join();
    }
}

void HttpsFileServer::answer(int status, std::string body) {
    std::lock_guard lock(impl_->mutex);
    impl_->silent = false;
    impl_->status = status;
    impl_->body = std::move(body);
}

void HttpsFileServer::beSilent() {
    std::lock_guard lock(impl_->mutex);
    impl_->silent = true;
}

std::string HttpsFileServer::baseUrl() const {
    return "https://127.0.0.1:" + std::to_string(port_);
}

std::filesystem::path HttpsFileServer::caFile() {
    return eet::Server::caFile();
}

int HttpsFileServer::requestsReceived() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->received;
}

int HttpsFileServer::requestsAnswered() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->answered;
}

std::string HttpsFileServer::lastPath() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->lastPath;
}

std::string HttpsFileServer::lastTarget() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->lastTarget;
}

bool HttpsFileServer::waitForRequest(int timeoutMs) const {
    std::unique_lock lock(impl_->mutex);
    return impl_->wake.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                [this] { return impl_->received > 0; });
}

}  // namespace vendaro::testing
