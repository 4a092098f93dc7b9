#pragma once
// A stand-in for the EET service: HTTPS on 127.0.0.1 (ephemeral port) in a thread of the test
// process, with the test certificates of tests/fixtures/eet/make_certs.sh. It checks the XML
// signature of every request with the xmlsec1 command and answers as the scenario says; signed
// answers are signed by the xmlsec1 command with the "answer" certificate (issued by the test
// intermediate CA), so the client's trust check is a real one. Each request's Trzba element is
// checked against the official schema (tests/fixtures/eet/EETXMLSchema.xsd) as well.
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace vendaro::testing::eet {

// The folder with the test certificates, made by make_certs.sh (once per build folder and day;
// shared with every other EET test through the script's lock).
const std::filesystem::path& CertDir();
// The password of every .p12 file there.
std::string CertPassword();

struct ToolResult {
    int exitCode = -1;
    std::string output;  // stdout and stderr together
};
// Runs a program (looked up in PATH) with the arguments, no shell.
ToolResult RunTool(const std::vector<std::string>& argv);

// The Trzba element of a request (or any document holding one) as a document of its own.
// Empty when there is none.
std::string ExtractTrzba(const std::string& xml);
// The value of the first attribute of that name on an element of that local name; empty if none.
std::string AttributeOf(const std::string& xml, const std::string& element, const std::string& attribute);
// The text of the first element of that local name; empty if none.
std::string TextOf(const std::string& xml, const std::string& element);

enum class Scenario {
    Confirm,                 // signed Potvrzeni with FIK (test="true"), the request's uuid
    ConfirmUpperCaseUuid,    // the same with the uuid in upper case
    ConfirmWithWarnings,     // signed Potvrzeni with two Varovani
    ErrorKod4,               // signed Chyba kod 4
    ErrorKod4Unsigned,       // Chyba kod 4 without any signature
    VerificationKod0,        // signed Chyba kod 0 (answer to a verification message)
    ConfirmBrokenSignature,  // Potvrzeni whose fik was changed after signing
    ConfirmUnsigned,         // Potvrzeni without a Signature
    ConfirmRogueSigner,      // Potvrzeni validly signed by a certificate nobody trusts
    ConfirmWrongUuid,        // signed Potvrzeni for another message
    ConfirmWithoutHeader,    // signed Potvrzeni, no Hlavicka
    ConfirmWrapped,          // a genuinely signed body for another message hidden in the header, and a
                             // forged unsigned body with the request's uuid and kForgedFik
    NoAnswerPart,            // signed Odpoved with a header only
    NotXml,                  // 200 with a body that is not XML
    SoapFault,               // 500 with a SOAP fault
    HttpNotFound,            // 404 with a plain text body
    Silence,                 // reads the request and says nothing for silence()
};

struct ReceivedRequest {
    std::string method;
    std::string path;
    std::string soapAction;
    std::string contentType;
    std::string body;
    bool signatureChecked = false;  // the request is listed on arrival, checked a moment later
    bool signatureValid = false;    // xmlsec1 --verify with the taxpayer's certificate
    std::string signatureReport;    // xmlsec1's output
    bool schemaValid = false;  // its Trzba passes the official schema (xmllint), checked with the signature
    std::string schemaReport;  // xmllint's output
};

class Server {
  public:
    static constexpr const char* kPath = "/eet/services/EETServiceSOAP/v3";
    static constexpr const char* kFik = "b3a09b52-7c87-4014-a496-4c7a53cf9125-ff";
    static constexpr const char* kForgedFik = "0badf00d-7c87-4014-a496-4c7a53cf9125-ff";

    explicit Server(Scenario scenario = Scenario::Confirm);
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    int port() const { return port_; }
    // https://127.0.0.1:<port>/eet/services/EETServiceSOAP/v3
    std::string url() const;
    // The CA file a client needs to trust this server's TLS certificate.
    static std::filesystem::path caFile();

    void setScenario(Scenario scenario);
    // How long the Silence scenario keeps quiet (ended early when the server stops).
    void setSilence(std::chrono::milliseconds duration);
    // Every answer leaves this long after its request arrived, as a slow service's does (ended
    // early when the server stops); zero by default.
    void setAnswerDelay(std::chrono::milliseconds delay);
    // The answers waiting out their delay leave now.
    void releaseAnswers();
    std::vector<ReceivedRequest> requests() const;
    // Waits (at most a minute) until the server has taken `count` requests in all: a request is
    // taken only once its signature was checked, which may end after a client gave up on it.
    std::size_t waitForRequests(std::size_t count) const;
    // The last answer body sent (empty before the first).
    std::string lastAnswer() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    int port_ = 0;
};

// A TCP front on 127.0.0.1 for a server: it accepts each connection at once but starts passing
// its bytes on only after a delay, so the client's TLS handshake completes that much later.
class LateFront {
  public:
    LateFront(int serverPort, std::chrono::milliseconds delay);
    ~LateFront();
    LateFront(const LateFront&) = delete;
    LateFront& operator=(const LateFront&) = delete;

    int port() const { return port_; }
    // https://127.0.0.1:<port>/eet/services/EETServiceSOAP/v3
    std::string url() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    int port_ = 0;
};

}  // namespace vendaro::testing::eet
