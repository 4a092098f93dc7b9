#pragma once
// The HTTP(S) leg of an EET call: one POST of the signed envelope, the answer's body back.
// Behind a small interface so the component can be driven by another transport; the program and
// the tests use the libcurl one against a real server.
#include <memory>
#include <stop_token>
#include <string>

#include "core/base/errors.h"

namespace vendaro {

struct EetHttpRequest {
    std::string url;
    std::string soapAction;  // sent quoted in the SOAPAction header
    std::string body;        // sent as text/xml; charset utf-8
    // Trust anchors for the server's TLS certificate (PEM file); empty = the system's CA store.
    std::string caFile;
    // Milliseconds, each counted from the start of its own phase: connecting (TCP and TLS) from the
    // start of the call, sending from the established connection, receiving (the whole answer)
    // from the moment the request has been sent. 0 or less stands for the default.
    int connectTimeoutMs = 2000;
    int sendTimeoutMs = 3000;
    int receiveTimeoutMs = 3000;
    // A stop request ends the call at once with EetTransportError (the register is ending).
    std::stop_token stop;
};

struct EetHttpResponse {
    long status = 0;
    std::string body;
};

// A network failure, a time-out or a refused TLS peer; the message says what happened.
class EetTransportError : public Error {
  public:
    using Error::Error;
    const char* className() const noexcept override { return "ESOAPHTTPException"; }
};

class EetTransport {
  public:
    virtual ~EetTransport() = default;
    // Any HTTP status comes back as a response; everything else throws EetTransportError.
    virtual EetHttpResponse Post(const EetHttpRequest& request) = 0;
};

// libcurl, HTTPS only, peer certificate and host name always verified, no redirects, TLS 1.2 or
// newer. Answers larger than 4 MiB are refused. A limit that runs out ends the call with
// "… vypršel časový limit připojení / odeslání požadavku / příjmu odpovědi (n ms)."
class CurlEetTransport final : public EetTransport {
  public:
    EetHttpResponse Post(const EetHttpRequest& request) override;
};

}  // namespace vendaro
