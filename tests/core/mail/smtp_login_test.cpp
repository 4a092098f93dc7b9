// Login and encryption against real servers on 127.0.0.1: AUTH, STARTTLS with a certificate made
// for the test, and the rule that a password goes to another machine only over TLS. The other
// machine is a name that is not local, pinned to 127.0.0.1, so no traffic leaves this computer.
#include <gtest/gtest.h>

#include <memory>

#include "core/mail/email_module.h"
#include "local_smtp_server.h"
#include "support/test_support.h"

namespace vendaro {
namespace {

using testing::LocalSmtpServer;
using testing::SmtpServerOptions;
using testing::TempDir;

constexpr const char* kLogin = "pokladna@vendaro.test";
constexpr const char* kPassword = "Kasa-Heslo-2024";
constexpr const char* kRemoteName = "mail.vendaro.test";

// Servers and the certificate are made once per suite and shared by every test; each test gets its
// own TempDir for its mail module.
class SmtpLoginTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        certDir_ = std::make_unique<TempDir>();
        cert_ = testing::MakeSelfSignedCertificate(
            certDir_->path(), "DNS:localhost,IP:127.0.0.1,DNS:" + std::string(kRemoteName));
        // plain_ wants the login but has no certificate, so it cannot offer STARTTLS; tls_ wants
        // the same login and offers STARTTLS with the test certificate.
        plain_ = std::make_unique<LocalSmtpServer>(SmtpServerOptions{.login = kLogin, .password = kPassword});
        tls_ = std::make_unique<LocalSmtpServer>(SmtpServerOptions{
            .login = kLogin, .password = kPassword, .certFile = cert_.cert, .keyFile = cert_.key});
        relay_ = std::make_unique<LocalSmtpServer>(
            SmtpServerOptions{.certFile = cert_.cert, .keyFile = cert_.key});
    }
    // The servers go before the directory that holds their certificate files.
    static void TearDownTestSuite() {
        plain_.reset();
        tls_.reset();
        relay_.reset();
        certDir_.reset();
    }

    // Builds a mail module aimed at one server, using the host as given, the server's port, the
    // shared login and the given password, and one recipient.
    EmailModule mailTo(const LocalSmtpServer& server, const std::string& host, const std::string& password) {
        EmailModule mail(dir_.path());
        mail.settings.host = host;
        mail.settings.port = server.port();
        mail.settings.userName = kLogin;
        mail.settings.password = password;
        mail.EmailAdresy = {"zakaznik@example.cz"};
        if (host == kRemoteName) {
            mail.transport.resolve = {host + ":" + std::to_string(server.port()) + ":127.0.0.1"};
        }
        return mail;
    }
    static bool Send(EmailModule& mail) {
        // Returns what send reports; the status text is left in EmailStav, which the tests print
        // on failure.
        return mail.send("Vendaro", "podpora@vendaro.test", "Vendaro - TEST", "Text", "<b>HTML</b>", true);
    }

    static std::unique_ptr<TempDir> certDir_;
    static testing::TestCertificate cert_;
    static std::unique_ptr<LocalSmtpServer> plain_, tls_;
    // A relay without login whose STARTTLS certificate is its own (self-signed).
    static std::unique_ptr<LocalSmtpServer> relay_;
    TempDir dir_;
};

std::unique_ptr<TempDir> SmtpLoginTest::certDir_;
testing::TestCertificate SmtpLoginTest::cert_;
std::unique_ptr<LocalSmtpServer> SmtpLoginTest::plain_;
std::unique_ptr<LocalSmtpServer> SmtpLoginTest::tls_;
std::unique_ptr<LocalSmtpServer> SmtpLoginTest::relay_;

TEST_F(SmtpLoginTest, LogsInWithoutTlsOnThisMachine) {
    EmailModule mail = mailTo(*plain_, "127.0.0.1", kPassword);
    ASSERT_TRUE(Send(mail)) << mail.EmailStav;
    const auto m = plain_->lastMessage();
    EXPECT_EQ(m.authLogin, kLogin);
    EXPECT_FALSE(m.tls);
}

// A refused login stores no message. The status starts with the refusal and carries the server's
// 535 code, but never the password that was typed.
TEST_F(SmtpLoginTest, WrongPasswordFailsAndTheStatusNeverShowsIt) {
    const std::string wrong = "Spatne-Heslo-99";
    EmailModule mail = mailTo(*plain_, "127.0.0.1", wrong);
    const int before = plain_->messageCount();
    EXPECT_FALSE(Send(mail));
    EXPECT_EQ(plain_->messageCount(), before);
    EXPECT_EQ(mail.EmailStav.rfind("Server odmítl přihlášení", 0), 0u) << mail.EmailStav;
    EXPECT_NE(mail.EmailStav.find("535"), std::string::npos) << mail.EmailStav;
    EXPECT_EQ(mail.EmailStav.find(wrong), std::string::npos);
}

// Each case gives a host, whether the test certificate is trusted through transport.caFile, and
// the expected result and status prefix; an untrusted certificate stops the send before any
// message is stored.
TEST_F(SmtpLoginTest, UsesStartTlsWhenOfferedAndVerifiesTheCertificate) {
    struct Case {
        const char* name;
        std::string host;
        bool trustTestCa;
        bool sent;
        const char* statusStart;
    };
    const Case cases[] = {
        {"local, trusted", "127.0.0.1", true, true, "OK: "},
        {"local by name, trusted", "localhost", true, true, "OK: "},
        {"remote by name, trusted", kRemoteName, true, true, "OK: "},
        {"untrusted certificate", "127.0.0.1", false, false, "Certifikát serveru se nepodařilo ověřit: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EmailModule mail = mailTo(*tls_, c.host, kPassword);
        // Only the trusted cases set caFile, so the untrusted case checks against the default
        // store, which does not know the self-signed certificate.
        if (c.trustTestCa) {
            mail.transport.caFile = cert_.cert.string();
        }
        const int before = tls_->messageCount();
        EXPECT_EQ(Send(mail), c.sent) << mail.EmailStav;
        EXPECT_EQ(mail.EmailStav.rfind(c.statusStart, 0), 0u) << mail.EmailStav;
        // Comparing the count before and after shows that exactly one message was stored on
        // success and none on failure.
        EXPECT_EQ(tls_->messageCount(), before + (c.sent ? 1 : 0));
        if (c.sent) {
            const auto m = tls_->lastMessage();
            EXPECT_TRUE(m.tls);
            EXPECT_EQ(m.authLogin, kLogin);
        }
    }
}

// A password for a non-local host with no STARTTLS on offer must fail before login, so no message
// arrives.
TEST_F(SmtpLoginTest, NoPasswordInClearToAnotherMachine) {
    // The same server, reached by a name that is not this machine's, offers no STARTTLS.
    EmailModule mail = mailTo(*plain_, kRemoteName, kPassword);
    const int before = plain_->messageCount();
    EXPECT_FALSE(Send(mail));
    EXPECT_EQ(plain_->messageCount(), before);
    EXPECT_EQ(mail.EmailStav.rfind("Server nenabízí šifrované spojení (STARTTLS)", 0), 0u) << mail.EmailStav;

    // Without a password the mail may still go in clear (STARTTLS is only used when offered).
    EmailModule noPassword = mailTo(*plain_, kRemoteName, "");
    noPassword.settings.userName = "";
    EXPECT_TRUE(Send(noPassword)) << noPassword.EmailStav;
    EXPECT_EQ(plain_->messageCount(), before + 1);
    EXPECT_EQ(plain_->lastMessage().authLogin, "");
}

TEST_F(SmtpLoginTest, ARelayWithItsOwnCertificateGetsMailWithoutAPasswordStillEncrypted) {
    // The relay's certificate cannot be verified: without a password the mail still goes, over TLS.
    for (const std::string host : {"127.0.0.1", kRemoteName}) {
        SCOPED_TRACE(host);
        EmailModule mail = mailTo(*relay_, host, "");
        mail.settings.userName = "";
        const int before = relay_->messageCount();
        ASSERT_TRUE(Send(mail)) << mail.EmailStav;
        ASSERT_EQ(relay_->messageCount(), before + 1);
        EXPECT_TRUE(relay_->lastMessage().tls);
        EXPECT_EQ(relay_->lastMessage().authLogin, "");
    }
}

// Here the CA file comes from settings.caFile, not transport.caFile. A password sent to
// kRemoteName goes only when that file verifies tls_'s certificate; a missing file counts as no
// verification.
TEST_F(SmtpLoginTest, APasswordGoesOnlyToACertificateVerifiedByTheConfiguredCaFile) {
    struct Case {
        const char* name;
        std::string caFile;
        bool sent;
    };
    const Case cases[] = {
        {"no CA file: the system's store does not know the relay", "", false},
        {"the relay's own certificate as the CA file", cert_.cert.string(), true},
        {"a CA file that does not exist", (dir_ / "chybi.pem").string(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EmailModule mail = mailTo(*tls_, kRemoteName, kPassword);
        mail.settings.caFile = c.caFile;
        const int before = tls_->messageCount();
        EXPECT_EQ(Send(mail), c.sent) << mail.EmailStav;
        EXPECT_EQ(tls_->messageCount(), before + (c.sent ? 1 : 0));
        // On failure the status text must never echo the password.
        if (c.sent)
            EXPECT_EQ(tls_->lastMessage().authLogin, kLogin);
        else
            EXPECT_EQ(mail.EmailStav.find(kPassword), std::string::npos);
    }
}

}  // namespace
}  // namespace vendaro
