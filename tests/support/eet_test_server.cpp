/*
 * Provides test doubles for an EET client. Server is a local HTTPS SOAP endpoint that records each
 * request, checks its signature with xmlsec1 and its Trzba element with xmllint, and answers
 * according to the chosen Scenario. LateFront is a TCP relay that holds each connection for a
 * delay and then forwards it to the server. Certificates come from make_certs.sh, run once per
 * process through CertDir(). Request handlers run on httplib's threads and share the request log,
 * scenario and timing settings with the test thread under one mutex. A condition variable lets
 * releaseAnswers() and destruction cut answer delays and silence short.
 */
#include "support/eet_test_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <netinet/in.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <httplib.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "support/test_support.h"

// Handed to posix_spawnp so that every tool inherits the test process environment.
extern char** environ;

namespace vendaro::testing::eet {

namespace {

const char* const kSoapNs = "http://schemas.xmlsoap.org/soap/envelope/";
const char* const kWsseNs =
    "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-secext-1.0.xsd";
const char* const kWsuNs =
    "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-utility-1.0.xsd";
const char* const kX509v3 =
    "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-x509-token-profile-1.0#X509v3";
const char* const kBase64Binary =
    "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-soap-message-security-1.0#Base64Binary";
// Given to xmlsec1 as --id-attr:Id with this namespace:element, so the Id attribute on soap Body
// is registered as an XML ID and the Reference "#Body-1" resolves to it.
const char* const kBodyIdAttr = "http://schemas.xmlsoap.org/soap/envelope/:Body";
// A message id that the server names instead of the request's own id in the wrong-uuid and wrapped
// scenarios.
const char* const kOtherUuid = "11111111-2222-4333-8444-555555555555";
// Substituted for kFik after signing, so the signed body no longer matches its digest.
const char* const kBrokenFik = "b3a09b52-7c87-4014-a496-4c7a53cf9125-00";

const xmlChar* X(const char* s) {
    return reinterpret_cast<const xmlChar*>(s);
}

struct DocFree {
    void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};
using DocPtr = std::unique_ptr<xmlDoc, DocFree>;

// XML_PARSE_NONET stops libxml2 from fetching anything over the network. Parse errors are
// silenced, and the result is null when the text is not well-formed.
DocPtr Parse(const std::string& xml) {
    return DocPtr(xmlReadMemory(xml.data(), static_cast<int>(xml.size()), "in.xml", nullptr,
                                XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
}

// Depth-first and pre-order over n, its following siblings and all their descendants. It compares
// local names only, ignoring namespaces, and returns the first match.
xmlNode* FindElement(xmlNode* n, const std::string& localName) {
    for (; n != nullptr; n = n->next) {
        if (n->type == XML_ELEMENT_NODE) {
            if (xmlStrEqual(n->name, X(localName.c_str()))) {
                return n;
            }
            if (xmlNode* found = FindElement(n->children, localName)) {
                return found;
            }
        }
    }
    return nullptr;
}

// The certificate of a PEM file as Base64 DER on one line.
std::string PemBody(const std::filesystem::path& pem) {
    std::istringstream in(ReadAll(pem));
    std::string line, out;
    bool inside = false;
    while (std::getline(in, line)) {
        if (line.rfind("-----BEGIN", 0) == 0) {
            inside = true;
        } else if (line.rfind("-----END", 0) == 0) {
            break;
        } else if (inside) {
            while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) {
                line.pop_back();
            }
            out += line;
        }
    }
    return out;
}

// Replaces only the first occurrence; the string comes back unchanged when from is absent.
std::string Replace(std::string s, const std::string& from, const std::string& to) {
    const auto at = s.find(from);
    if (at != std::string::npos) {
        s.replace(at, from.size(), to);
    }
    return s;
}

// With an empty certificate the envelope has no Header and therefore no signature. Otherwise the
// header carries the certificate as a BinarySecurityToken and a Signature template whose empty
// DigestValue and SignatureValue xmlsec1 fills. Its Reference points at the Body through wsu:Id
// "Body-1".
std::string Envelope(const std::string& odpoved, const std::string& certBase64) {
    std::string header;
    if (!certBase64.empty()) {
        header =
            std::string("<soapenv:Header><wsse:Security xmlns:wsse=\"") + kWsseNs + "\" xmlns:wsu=\"" +
            kWsuNs + "\" soapenv:mustUnderstand=\"1\"><wsse:BinarySecurityToken EncodingType=\"" +
            kBase64Binary + "\" ValueType=\"" + kX509v3 + "\" wsu:Id=\"SecurityToken-1\">" + certBase64 +
            "</wsse:BinarySecurityToken>"
            "<ds:Signature xmlns:ds=\"http://www.w3.org/2000/09/xmldsig#\" Id=\"Signature-1\"><ds:SignedInfo>"
            "<ds:CanonicalizationMethod Algorithm=\"http://www.w3.org/2001/10/xml-exc-c14n#\"/>"
            "<ds:SignatureMethod Algorithm=\"http://www.w3.org/2001/04/xmldsig-more#rsa-sha256\"/>"
            "<ds:Reference URI=\"#Body-1\"><ds:Transforms>"
            "<ds:Transform Algorithm=\"http://www.w3.org/2001/10/xml-exc-c14n#\"/></ds:Transforms>"
            "<ds:DigestMethod Algorithm=\"http://www.w3.org/2001/04/xmlenc#sha256\"/><ds:DigestValue/>"
            "</ds:Reference></ds:SignedInfo><ds:SignatureValue/><ds:KeyInfo Id=\"KeyId-1\">"
            "<wsse:SecurityTokenReference wsu:Id=\"STRId-1\"><wsse:Reference URI=\"#SecurityToken-1\" "
            "ValueType=\"" +
            kX509v3 +
            "\"/></wsse:SecurityTokenReference></ds:KeyInfo></ds:Signature></wsse:Security></soapenv:Header>";
    }
    return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<soapenv:Envelope xmlns:soapenv=\"") +
           kSoapNs + "\">" + header + "<soapenv:Body xmlns:wsu=\"" + kWsuNs + "\" wsu:Id=\"Body-1\">" +
           "<eet:Odpoved xmlns:eet=\"http://fs.mfcr.cz/eet/schema/v3\">" + odpoved +
           "</eet:Odpoved></soapenv:Body></soapenv:Envelope>";
}

// The bkp attribute is left out when bkp is empty; dat_prij is a fixed value.
std::string Hlavicka(const std::string& uuid, const std::string& bkp) {
    std::string h = "<eet:Hlavicka uuid_zpravy=\"" + uuid + "\"";
    if (!bkp.empty()) {
        h += " bkp=\"" + bkp + "\"";
    }
    return h + " dat_prij=\"2017-03-01T10:20:31+01:00\"/>";
}

}  // namespace

// The script runs once during static initialization. If it throws, initialization is incomplete,
// so the next call runs the script again.
const std::filesystem::path& CertDir() {
    static const std::filesystem::path dir = [] {
        const std::filesystem::path out = std::filesystem::path(VENDARO_BINARY_DIR) / "eet-certs" / "certs";
        const ToolResult r =
            RunTool({"sh", std::string(VENDARO_TEST_FIXTURES) + "/eet/make_certs.sh", out.string()});
        if (r.exitCode != 0) {
            throw std::runtime_error("make_certs.sh failed: " + r.output);
        }
        return out;
    }();
    return dir;
}

// Returns the file content unchanged, including any trailing newline.
std::string CertPassword() {
    return ReadAll(CertDir() / "password.txt");
}

// stdout and stderr share one pipe. The parent must close its write end, or read() would never see
// end of file. The pipe is O_CLOEXEC, but the dup2 copies on 1 and 2 are not, so only the
// originals close in the child. If the spawn fails, exitCode stays -1 and output holds a message.
ToolResult RunTool(const std::vector<std::string>& argv) {
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe failed");
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 2);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    std::vector<char*> args;
    for (const std::string& a : argv) {
        args.push_back(const_cast<char*>(a.c_str()));
    }
    args.push_back(nullptr);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);
    ToolResult result;
    if (rc != 0) {
        close(pipeFds[0]);
        result.output = "cannot start " + argv[0];
        return result;
    }
    char buf[4096];
    ssize_t n = 0;
    // Reads until end of file, retrying reads interrupted by a signal.
    while ((n = read(pipeFds[0], buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR)) {
        if (n > 0) {
            result.output.append(buf, static_cast<std::size_t>(n));
        }
    }
    close(pipeFds[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A tool killed by a signal reports 128 plus the signal number, e.g. SIGKILL (9) gives 137.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

// Copies the first Trzba element into a new document as its root. xmlReconciliateNs redeclares the
// namespaces it inherited from the envelope, so the copy validates on its own. Returns empty when
// the input does not parse or has no Trzba.
std::string ExtractTrzba(const std::string& xml) {
    DocPtr doc = Parse(xml);
    if (!doc) {
        return {};
    }
    xmlNode* trzba = FindElement(xmlDocGetRootElement(doc.get()), "Trzba");
    if (trzba == nullptr) {
        return {};
    }
    DocPtr out(xmlNewDoc(X("1.0")));
    xmlNode* copy = xmlDocCopyNode(trzba, out.get(), 1);
    xmlDocSetRootElement(out.get(), copy);
    xmlReconciliateNs(out.get(), copy);
    xmlChar* mem = nullptr;
    int size = 0;
    xmlDocDumpMemoryEnc(out.get(), &mem, &size, "UTF-8");
    std::string text(reinterpret_cast<const char*>(mem), static_cast<std::size_t>(size));
    xmlFree(mem);
    return text;
}

// Looks at the first element with that local name and reads the attribute without a namespace; any
// miss gives an empty string.
std::string AttributeOf(const std::string& xml, const std::string& element, const std::string& attribute) {
    DocPtr doc = Parse(xml);
    xmlNode* n = doc ? FindElement(xmlDocGetRootElement(doc.get()), element) : nullptr;
    if (n == nullptr) {
        return {};
    }
    xmlChar* v = xmlGetNoNsProp(n, X(attribute.c_str()));
    std::string s = v != nullptr ? reinterpret_cast<const char*>(v) : "";
    xmlFree(v);
    return s;
}

// xmlNodeGetContent joins the text of the element and all its descendants.
std::string TextOf(const std::string& xml, const std::string& element) {
    DocPtr doc = Parse(xml);
    xmlNode* n = doc ? FindElement(xmlDocGetRootElement(doc.get()), element) : nullptr;
    if (n == nullptr) {
        return {};
    }
    xmlChar* v = xmlNodeGetContent(n);
    std::string s = v != nullptr ? reinterpret_cast<const char*>(v) : "";
    xmlFree(v);
    return s;
}

// State shared by httplib's handler threads and the test thread. Every field after mutex except
// fileCounter is read and written only under mutex.
struct Server::Impl {
    httplib::SSLServer http;
    std::thread thread;
    TempDir scratch;
    mutable std::mutex mutex;
    std::condition_variable wake;
    bool stopping = false;
    Scenario scenario = Scenario::Confirm;
    std::chrono::milliseconds silence{5000};
    std::chrono::milliseconds answerDelay{0};
    // A counter rather than a flag, so each release wakes only the requests already waiting when
    // it happens.
    unsigned releases = 0;  // releaseAnswers() calls so far
    std::vector<ReceivedRequest> received;
    std::string lastAnswer;
    // Atomic because concurrent handlers name scratch files at the same time.
    std::atomic<int> fileCounter{0};

    // Loads the certificate chain and key; the Server constructor checks is_valid() afterwards.
    Impl() : http((CertDir() / "server-chain.pem").c_str(), (CertDir() / "server.key").c_str()) {}

    // Each call gets a new number, e.g. "request-1.xml" and then "trzba-2.xml", so concurrent
    // requests never share a file.
    std::filesystem::path scratchFile(const std::string& stem) {
        return scratch.path() / (stem + "-" + std::to_string(++fileCounter) + ".xml");
    }

    // Checks the request against the taxpayer certificate; report keeps xmlsec1's output for the
    // test to show.
    bool verifyRequest(const std::string& body, std::string& report) {
        const auto file = scratchFile("request");
        WriteAll(file, body);
        const ToolResult r =
            RunTool({"xmlsec1", "--verify", "--pubkey-cert-pem", (CertDir() / "taxpayer.pem").string(),
                     "--id-attr:Id", kBodyIdAttr, file.string()});
        report = r.output;
        return r.exitCode == 0;
    }

    // The Trzba element against the official schema of the fixtures.
    bool validateTrzba(const std::string& body, std::string& report) {
        const std::string trzba = ExtractTrzba(body);
        if (trzba.empty()) {
            report = "no Trzba element";
            return false;
        }
        const auto file = scratchFile("trzba");
        WriteAll(file, trzba);
        const ToolResult r =
            RunTool({"xmllint", "--noout", "--schema",
                     std::string(VENDARO_TEST_FIXTURES) + "/eet/EETXMLSchema.xsd", file.string()});
        report = r.output;
        return r.exitCode == 0;
    }

    // xmlsec1 takes the key and certificate as one comma-joined --privkey-pem argument and fills
    // the Signature template in the envelope. A failure throws out of the handler.
    std::string sign(const std::string& unsigned_, const std::string& signer) {
        const auto in = scratchFile("answer");
        const auto out = scratchFile("signed");
        WriteAll(in, unsigned_);
        const std::string key =
            (CertDir() / (signer + ".key")).string() + "," + (CertDir() / (signer + ".pem")).string();
        const ToolResult r = RunTool({"xmlsec1", "--sign", "--privkey-pem", key, "--id-attr:Id", kBodyIdAttr,
                                      "--output", out.string(), in.string()});
        if (r.exitCode != 0) {
            throw std::runtime_error("xmlsec1 --sign failed: " + r.output);
        }
        return ReadAll(out);
    }

    // The embedded token and the signing key come from the same signer, so "rogue" yields an
    // answer that verifies against its own certificate only.
    std::string signedAnswer(const std::string& odpoved, const std::string& signer = "answer") {
        return sign(Envelope(odpoved, PemBody(CertDir() / (signer + ".pem"))), signer);
    }

    // Records the request, verifies its signature and schema outside the lock, stores the results,
    // takes the scenario and waits out the answer delay. Only then does it build the answer.
    void handle(const httplib::Request& req, httplib::Response& res) {
        const auto arrived = std::chrono::steady_clock::now();
        ReceivedRequest r;
        r.method = req.method;
        r.path = req.path;
        r.soapAction = req.get_header_value("SOAPAction");
        r.contentType = req.get_header_value("Content-Type");
        r.body = req.body;
        // Counted on arrival: a client that gives up early (a silent server, a busy machine) has
        // still sent its request, though checking the signature takes xmlsec1 a while.
        std::size_t index = 0;
        {
            std::lock_guard lock(mutex);
            index = received.size();
            received.push_back(r);
        }
        std::string report;
        const bool valid = verifyRequest(req.body, report);
        std::string schemaReport;
        const bool schemaValid = validateTrzba(req.body, schemaReport);
        Scenario current;
        {
            std::unique_lock lock(mutex);
            received[index].signatureChecked = true;
            received[index].signatureValid = valid;
            received[index].signatureReport = report;
            received[index].schemaValid = schemaValid;
            received[index].schemaReport = schemaReport;
            // Taken before the delay, so a setScenario() during the wait does not change this
            // answer; Silence reads its duration later.
            current = scenario;
            const unsigned releasesBefore = releases;
            // The deadline counts from arrival, so verification time is part of the delay. E.g.
            // with a 3000 ms delay and 1200 ms of checks, the handler waits about 1800 ms more. A
            // zero delay passes straight through.
            wake.wait_until(lock, arrived + answerDelay,
                            [&] { return stopping || releases != releasesBefore; });
        }
        // Echoed from the request so that the answer refers to it; bkp is read as the text of the
        // bkp element.
        const std::string uuid = AttributeOf(req.body, "Hlavicka", "uuid_zpravy");
        const std::string bkp = TextOf(req.body, "bkp");
        const std::string confirm = std::string("<eet:Potvrzeni fik=\"") + kFik + "\" test=\"true\"/>";
        std::string answer;
        int status = 200;
        std::string type = "text/xml; charset=utf-8";
        switch (current) {
            case Scenario::Confirm:
                answer = signedAnswer(Hlavicka(uuid, bkp) + confirm);
                break;
            case Scenario::ConfirmUpperCaseUuid: {
                // Upper-cases ASCII letters byte by byte; the digits and dashes of a uuid stay as
                // they are.
                std::string upper = uuid;
                for (char& c : upper) {
                    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
                }
                answer = signedAnswer(Hlavicka(upper, bkp) + confirm);
                break;
            }
            case Scenario::ConfirmWithWarnings:
                answer = signedAnswer(
                    Hlavicka(uuid, bkp) + confirm +
                    "<eet:Varovani kod_varov=\"1\">DIČ poplatníka se neshoduje s certifikátem</eet:Varovani>"
                    "<eet:Varovani kod_varov=\"5\">Datum tržby je pozdější než datum přijetí</eet:Varovani>");
                break;
            case Scenario::ErrorKod4:
                answer = signedAnswer(
                    Hlavicka(uuid, "") +
                    "<eet:Chyba kod=\"4\" test=\"true\">Neplatný podpis SOAP zprávy</eet:Chyba>");
                break;
            case Scenario::ErrorKod4Unsigned:
                answer = Envelope(
                    Hlavicka(uuid, "") + "<eet:Chyba kod=\"4\">Neplatný podpis SOAP zprávy</eet:Chyba>", "");
                break;
            case Scenario::VerificationKod0:
                answer = signedAnswer(
                    Hlavicka(uuid, bkp) +
                    "<eet:Chyba kod=\"0\" test=\"true\">Ověřovací zpráva byla zpracována</eet:Chyba>");
                break;
            case Scenario::ConfirmBrokenSignature:
                answer = Replace(signedAnswer(Hlavicka(uuid, bkp) + confirm), kFik, kBrokenFik);
                break;
            case Scenario::ConfirmUnsigned:
                answer = Envelope(Hlavicka(uuid, bkp) + confirm, "");
                break;
            case Scenario::ConfirmRogueSigner:
                answer = signedAnswer(Hlavicka(uuid, bkp) + confirm, "rogue");
                break;
            case Scenario::ConfirmWrongUuid:
                // If the request already carries kOtherUuid, another fixed id is used, so the
                // answer's id always differs from the request's.
                answer = signedAnswer(
                    Hlavicka(uuid == kOtherUuid ? "22222222-2222-4333-8444-555555555555" : kOtherUuid, bkp) +
                    confirm);
                break;
            case Scenario::ConfirmWithoutHeader:
                answer = signedAnswer(confirm);
                break;
            case Scenario::ConfirmWrapped: {
                // Signs a genuine body for kOtherUuid, then moves that signed body into the
                // Header. An unsigned body with kForgedFik takes its place. The forged body has no
                // wsu:Id, so "#Body-1" still resolves to the moved genuine body and the signature
                // still verifies.
                const std::string genuine = signedAnswer(Hlavicka(kOtherUuid, bkp) + confirm);
                const auto bodyAt = genuine.find("<soapenv:Body");
                // bodyEnd points just past the closing tag, so substr keeps the whole signed Body
                // element, tags included.
                const auto bodyEnd = genuine.find("</soapenv:Body>") + std::string("</soapenv:Body>").size();
                const std::string signedBody = genuine.substr(bodyAt, bodyEnd - bodyAt);
                const std::string forged =
                    std::string("<soapenv:Body><eet:Odpoved xmlns:eet=\"http://fs.mfcr.cz/eet/schema/v3\">") +
                    Hlavicka(uuid, bkp) + "<eet:Potvrzeni fik=\"" + Server::kForgedFik +
                    "\" test=\"true\"/></eet:Odpoved></soapenv:Body>";
                answer = genuine.substr(0, bodyAt) + forged + genuine.substr(bodyEnd);
                answer = Replace(answer, "<soapenv:Header>", "<soapenv:Header>" + signedBody);
                break;
            }
            case Scenario::NoAnswerPart:
                // A header alone, with neither Potvrzeni nor Chyba.
                answer = signedAnswer(Hlavicka(uuid, bkp));
                break;
            case Scenario::NotXml:
                answer = "Toto není XML, ale obyčejný text.";
                type = "text/plain; charset=utf-8";
                break;
            case Scenario::SoapFault:
                status = 500;
                answer =
                    std::string(
                        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<soapenv:Envelope xmlns:soapenv=\"") +
                    kSoapNs +
                    "\"><soapenv:Body><soapenv:Fault><faultcode>soapenv:Server</faultcode>"
                    "<faultstring>Služba je dočasně nedostupná</faultstring></soapenv:Fault></soapenv:Body>"
                    "</soapenv:Envelope>";
                break;
            case Scenario::HttpNotFound:
                status = 404;
                answer = "Not Found";
                type = "text/plain";
                break;
            case Scenario::Silence: {
                // Holds the request until the silence passes or the server stops, then sends an
                // unsigned confirmation. The wait releases mutex, so other handlers and setters
                // keep running. releaseAnswers() does not end this wait.
                std::unique_lock lock(mutex);
                wake.wait_for(lock, silence, [this] { return stopping; });
                answer = Envelope(Hlavicka(uuid, bkp) + confirm, "");
                break;
            }
        }
        {
            std::lock_guard lock(mutex);
            // Stored before the response goes out, so lastAnswer() may already show it while the
            // client is still reading.
            lastAnswer = answer;
        }
        res.status = status;
        res.set_content(answer, type.c_str());
    }
};

Server::Server(Scenario scenario) : impl_(std::make_unique<Impl>()) {
    if (!impl_->http.is_valid()) {
        throw std::runtime_error("the EET test server cannot load its TLS certificate");
    }
    impl_->scenario = scenario;
    Impl* impl = impl_.get();
    impl_->http.Post(kPath,
                     [impl](const httplib::Request& req, httplib::Response& res) { impl->handle(req, res); });
    port_ = impl_->http.bind_to_any_port("127.0.0.1");
    if (port_ <= 0) {
        throw std::runtime_error("the EET test server cannot bind to 127.0.0.1");
    }
    impl_->thread = std::thread([impl] { impl->http.listen_after_bind(); });
    for (int i = 0; i < 5000 && !impl_->http.is_running(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// Sets stopping under the lock and notifies, so handlers parked in an answer delay or in Silence
// return promptly. Then it stops the listener and joins its thread.
Server::~Server() {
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

std::string Server::url() const {
    return "https://127.0.0.1:" + std::to_string(port_) + kPath;
}

std::filesystem::path Server::caFile() {
    return CertDir() / "root-ca.pem";
}

void Server::setScenario(Scenario scenario) {
    std::lock_guard lock(impl_->mutex);
    impl_->scenario = scenario;
}

void Server::setSilence(std::chrono::milliseconds duration) {
    std::lock_guard lock(impl_->mutex);
    impl_->silence = duration;
}

void Server::setAnswerDelay(std::chrono::milliseconds delay) {
    std::lock_guard lock(impl_->mutex);
    impl_->answerDelay = delay;
}

// Ends the delays of requests waiting at this moment; requests that arrive later wait their full
// delay.
void Server::releaseAnswers() {
    {
        std::lock_guard lock(impl_->mutex);
        ++impl_->releases;
    }
    impl_->wake.notify_all();
}

// Polls every 10 ms for up to one minute and returns the number seen, which may be below count, so
// the caller must check it. Requests count from their arrival.
std::size_t Server::waitForRequests(std::size_t count) const {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    std::size_t n = requests().size();
    while (n < count && std::chrono::steady_clock::now() < limit) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        n = requests().size();
    }
    return n;
}

// Returns a copy taken under the lock, so later requests do not change it.
std::vector<ReceivedRequest> Server::requests() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->received;
}

std::string Server::lastAnswer() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->lastAnswer;
}

namespace {

int LoopbackSocket() {
    return ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
}

// Port 0 leaves the choice of port to bind().
sockaddr_in Loopback(int port) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    return addr;
}

// Copies what is readable on from to to; false at the end of the stream or on an error.
bool Pass(int from, int to) {
    char buf[16384];
    const ssize_t n = ::recv(from, buf, sizeof buf, 0);
    if (n <= 0) {
        return false;
    }
    for (ssize_t sent = 0; sent < n;) {
        const ssize_t m = ::send(to, buf + sent, static_cast<std::size_t>(n - sent), MSG_NOSIGNAL);
        if (m <= 0) {
            return false;
        }
        sent += m;
    }
    return true;
}

}  // namespace

// The stop pipe gets one byte in the destructor and is never read. It therefore stays readable,
// and every later poll on it, in every thread, sees it.
struct LateFront::Impl {
    int listenFd = -1;
    int stopPipe[2] = {-1, -1};
    int serverPort = 0;
    std::chrono::milliseconds delay{0};
    std::thread acceptor;
    std::mutex mutex;
    std::vector<std::thread> connections;

    // Waits up to timeoutMs for the stop pipe and returns true when shutdown has begun; a delay of
    // 0 only checks it.
    bool stopped(int timeoutMs) const {
        pollfd p{stopPipe[0], POLLIN, 0};
        return ::poll(&p, 1, timeoutMs) > 0;
    }

    // After the delay, connects to the server port and relays bytes both ways until either side
    // closes, a transfer fails or shutdown begins.
    void serve(int client) {
        // The client's connection stands; its TLS hello waits here until the delay is over.
        if (stopped(static_cast<int>(delay.count()))) {
            ::close(client);
            return;
        }
        const int server = LoopbackSocket();
        const sockaddr_in addr = Loopback(serverPort);
        if (::connect(server, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
            ::close(server);
            ::close(client);
            return;
        }
        for (;;) {
            pollfd p[3] = {{client, POLLIN, 0}, {server, POLLIN, 0}, {stopPipe[0], POLLIN, 0}};
            if (::poll(p, 3, -1) < 0 && errno != EINTR) {
                break;
            }
            if (p[2].revents != 0) {
                break;
            }
            if ((p[0].revents != 0 && !Pass(client, server)) ||
                (p[1].revents != 0 && !Pass(server, client))) {
                break;
            }
        }
        ::close(server);
        ::close(client);
    }

    // Starts one thread per accepted connection and keeps each in connections, so the destructor
    // can join it; failed accepts are ignored.
    void acceptLoop() {
        for (;;) {
            pollfd p[2] = {{listenFd, POLLIN, 0}, {stopPipe[0], POLLIN, 0}};
            if (::poll(p, 2, -1) < 0 && errno != EINTR) {
                return;
            }
            if (p[1].revents != 0) {
                return;
            }
            if (p[0].revents != 0) {
                const int client = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
                if (client >= 0) {
                    std::lock_guard lock(mutex);
                    connections.emplace_back([this, client] { serve(client); });
                }
            }
        }
    }
};

// Binds port 0, then reads the chosen port back with getsockname; the backlog is 16.
LateFront::LateFront(int serverPort, std::chrono::milliseconds delay) : impl_(std::make_unique<Impl>()) {
    impl_->serverPort = serverPort;
    impl_->delay = delay;
    if (::pipe2(impl_->stopPipe, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe failed");
    }
    impl_->listenFd = LoopbackSocket();
    sockaddr_in addr = Loopback(0);
    socklen_t len = sizeof addr;
    if (::bind(impl_->listenFd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(impl_->listenFd, 16) != 0 ||
        ::getsockname(impl_->listenFd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        throw std::runtime_error("the late front cannot listen on 127.0.0.1");
    }
    port_ = ntohs(addr.sin_port);
    Impl* impl = impl_.get();
    impl_->acceptor = std::thread([impl] { impl->acceptLoop(); });
}

// The single byte wakes the acceptor and every serve thread, whether it is in its delay or in the
// relay loop. The acceptor is joined first, so no thread is added to connections while it is being
// iterated.
LateFront::~LateFront() {
    const char stop = 'x';
    (void)!::write(impl_->stopPipe[1], &stop, 1);
    impl_->acceptor.join();
    for (std::thread& t : impl_->connections) {
        t.join();
    }
    ::close(impl_->listenFd);
    ::close(impl_->stopPipe[0]);
    ::close(impl_->stopPipe[1]);
}

// The relay forwards the request path unchanged, so the client uses the same path as for Server.
std::string LateFront::url() const {
    return "https://127.0.0.1:" + std::to_string(port_) + Server::kPath;
}

}  // namespace vendaro::testing::eet
