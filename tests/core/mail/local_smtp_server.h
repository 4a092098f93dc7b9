#pragma once
// A real SMTP server (aiosmtpd) on 127.0.0.1 for the mail tests, started as a child process on a
// free port and stopped with the object. What it receives is read back as parsed by Python's
// e-mail package, an independent MIME reader.
#include <sys/types.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vendaro::testing {

struct SmtpServerOptions {
    std::vector<std::string> refuse = {};  // RCPT TO these gets 550
    std::string login = {};                // with a password: AUTH offered and required to match
    std::string password = {};
    std::filesystem::path certFile = {};  // with a key: STARTTLS offered
    std::filesystem::path keyFile = {};
};

struct ReceivedPart {
    int depth = 0;
    std::string type, charset, encoding, disposition, fileName;
    std::string body;  // decoded
};

struct ReceivedMail {
    std::string mailFrom;
    std::vector<std::string> rcptTo;
    std::string authLogin;
    bool tls = false;
    std::string raw;
    std::map<std::string, std::string> headers;  // decoded, unfolded
    std::vector<ReceivedPart> parts;             // walk order, multiparts included

    std::string header(const std::string& name) const;
    // The parts that are not multipart containers, in order.
    std::vector<const ReceivedPart*> leaves() const;
    // "multipart/mixed" etc. indented by depth: the shape of the message in one text.
    std::string shape() const;
};

class LocalSmtpServer {
  public:
    explicit LocalSmtpServer(SmtpServerOptions options = {});
    ~LocalSmtpServer();
    LocalSmtpServer(const LocalSmtpServer&) = delete;
    LocalSmtpServer& operator=(const LocalSmtpServer&) = delete;

    int port() const { return port_; }
    int messageCount() const;
    // The n-th message received (1-based).
    ReceivedMail message(int n) const;
    ReceivedMail lastMessage() const { return message(messageCount()); }

  private:
    std::filesystem::path out_;
    int port_ = 0;
    pid_t pid_ = -1;
};

// A port on 127.0.0.1 that nothing listens on right now.
int FreeLocalPort();

// A self-signed certificate for the given names (openssl), key beside it.
struct TestCertificate {
    std::filesystem::path cert, key;
};
TestCertificate MakeSelfSignedCertificate(const std::filesystem::path& dir,
                                          const std::string& subjectAltNames);

}  // namespace vendaro::testing
