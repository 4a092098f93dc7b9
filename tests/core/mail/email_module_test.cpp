/*
 * Sends real messages through EmailModule to a local SMTP server and checks what arrived, as that
 * server parsed it, against tables of cases. The server is started once for the whole suite. Each
 * fixture instance gets its own temp directory, a fixed clock and a module pointed at the server's
 * port with no login. The send helper records the server's message count first, so delivered() and
 * nothingDelivered() judge only the latest send. Cases cover MIME shape, subject encoding,
 * recipients, date and ID headers, attachments, a refused recipient, an unreachable server, and
 * values refused before any connection is made.
 */
#include "core/mail/email_module.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <memory>

#include "local_smtp_server.h"
#include "support/test_support.h"

namespace vendaro {
namespace {

namespace fs = std::filesystem;
using testing::LocalSmtpServer;
using testing::ReceivedMail;
using testing::TempDir;
using testing::WriteAll;

constexpr const char* kSender = "podpora@vendaro.test";
constexpr const char* kRefused = "nikdo@vendaro.test";

// Builds a UTC instant from calendar fields using the C++20 calendar types. For example, Utc(2024,
// 12, 13, 9, 5, 0) is 09:05:00 UTC, and the tests compare Prague-time Date headers against such
// instants.
std::chrono::system_clock::time_point Utc(int y, unsigned m, unsigned d, int h, int min, int s) {
    using namespace std::chrono;
    return sys_days(year(y) / month(m) / day(d)) + hours(h) + minutes(min) + seconds(s);
}

// One server for the suite: starting Python costs more than all the sends together.
class MailTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // TZ is set and tzset called before any send, so local time and its offset are Prague's.
        // 09:05 UTC in December prints as 10:05 +0100, and 06:00:09 UTC in July prints as 08:00:09
        // +0200.
        setenv("TZ", "Europe/Prague", 1);
        tzset();
        // Listing kRefused makes the server answer RCPT TO for that address with 550, which the
        // refused-recipient test depends on.
        server_ = std::make_unique<LocalSmtpServer>(testing::SmtpServerOptions{.refuse = {kRefused}});
    }
    static void TearDownTestSuite() { server_.reset(); }

    // Members are built in declaration order: dir_, then clock_, then mail_. The module therefore
    // receives a created directory and an initialised clock; moving mail_ above either field would
    // hand it unbuilt objects.
    MailTest() : clock_(Utc(2024, 12, 13, 9, 5, 0)), mail_(dir_.path(), clock_) {
        mail_.settings.host = "127.0.0.1";
        mail_.settings.port = server_->port();
        // Credentials are empty because the suite's server is started without a login.
        mail_.settings.userName = "";
        mail_.settings.password = "";
        mail_.EmailAdresy = {"zakaznik@example.cz"};
        mail_.EmailJmena = {"Vendaro"};
    }

    bool send(const std::string& subject = "Vendaro - TEST", const std::string& plain = "Text",
              const std::string& html = "<b>HTML</b>", bool jeHtml = true) {
        // Counting before the send lets delivered() expect exactly one new message and
        // nothingDelivered() expect none, whatever earlier tests left on the shared server.
        before_ = server_->messageCount();
        return mail_.send("Vendaro", kSender, subject, plain, html, jeHtml);
    }
    // The one message the last send delivered.
    ReceivedMail delivered() const {
        // The count is checked here so that a wrong count is reported, even though lastMessage()
        // below still returns some message.
        EXPECT_EQ(server_->messageCount(), before_ + 1);
        return server_->lastMessage();
    }
    bool nothingDelivered() const { return server_->messageCount() == before_; }

    static std::unique_ptr<LocalSmtpServer> server_;
    TempDir dir_;
    FixedClock clock_;
    EmailModule mail_;
    int before_ = 0;
};

// Defines the suite-wide server; it is null until SetUpTestSuite creates it.
std::unique_ptr<LocalSmtpServer> MailTest::server_;

TEST_F(MailTest, ShapeFollowsHtmlModeTemplatesAndAttachments) {
    struct Case {
        const char* name;
        bool jeHtml;
        const char* headerTemplate;  // raw file bytes; nullptr: no file
        const char* footerTemplate;
        bool attachment;
        const char* shape;
        const char* html;  // the HTML part as received; nullptr: no HTML part
    };
    // The expected HTML shows the template rules. A header template turns on the HTML part even
    // when jeHtml is false. Template line ends arrive as CRLF, with one added at the end. The
    // header goes before and the footer after the caller's HTML. The cp1250 case's bytes arrive as
    // UTF-8.
    const Case cases[] = {
        {"plain", false, nullptr, nullptr, false, "multipart/mixed\n  text/plain\n", nullptr},
        {"plain with attachment", false, nullptr, nullptr, true,
         "multipart/mixed\n  text/plain\n  application/octet-stream\n", nullptr},
        {"html, no templates: exactly the caller's HTML", true, nullptr, nullptr, false,
         "multipart/alternative\n  text/plain\n  text/html\n", "<b>Účet</b>"},
        {"html with attachment", true, nullptr, nullptr, true,
         "multipart/mixed\n  multipart/alternative\n    text/plain\n    text/html\n  "
         "application/octet-stream\n",
         "<b>Účet</b>"},
        {"header template forces html", false, "<h1>Obchod</h1>\n<hr>", nullptr, false,
         "multipart/alternative\n  text/plain\n  text/html\n", "<h1>Obchod</h1>\r\n<hr>\r\n<b>Účet</b>"},
        {"footer template", true, nullptr, "<p>Patička</p>", false,
         "multipart/alternative\n  text/plain\n  text/html\n", "<b>Účet</b><p>Patička</p>\r\n"},
        {"both templates, cp1250 header", true, "<p>Hlavi\xe8ka \x9akoly</p>\r\n", "<i>konec</i>\r\n", true,
         "multipart/mixed\n  multipart/alternative\n    text/plain\n    text/html\n  "
         "application/octet-stream\n",
         "<p>Hlavička školy</p>\r\n<b>Účet</b><i>konec</i>\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both template files are removed each round so one case's template cannot change the
        // next; fs::remove does nothing when the file is absent.
        fs::remove(dir_ / "HTMLHlavicka.htm");
        fs::remove(dir_ / "HTMLPaticka.htm");
        if (c.headerTemplate != nullptr) {
            WriteAll(dir_ / "HTMLHlavicka.htm", c.headerTemplate);
        }
        if (c.footerTemplate != nullptr) {
            WriteAll(dir_ / "HTMLPaticka.htm", c.footerTemplate);
        }
        // Cleared each round so an attachment from an earlier case cannot change this case's
        // shape.
        mail_.EmailPrilohy.clear();
        if (c.attachment) {
            // Length 3 is passed explicitly because the bytes include a zero, where a plain C
            // string would end.
            WriteAll(dir_ / "data.bin", std::string("\x00\x01\x02", 3));
            mail_.EmailPrilohy = {(dir_ / "data.bin").string()};
        }
        // EmailStav is printed on failure because it holds the module's reason.
        ASSERT_TRUE(send("Vendaro - TEST", "Účet v příloze", "<b>Účet</b>", c.jeHtml)) << mail_.EmailStav;
        const ReceivedMail m = delivered();
        EXPECT_EQ(m.shape(), c.shape);
        const auto leaves = m.leaves();
        ASSERT_FALSE(leaves.empty());
        // Whatever the shape, the first leaf is the plain text, in UTF-8.
        EXPECT_EQ(leaves[0]->type, "text/plain");
        EXPECT_EQ(leaves[0]->charset, "utf-8");
        EXPECT_EQ(leaves[0]->body, "Účet v příloze");
        if (c.html != nullptr) {
            ASSERT_GE(leaves.size(), 2u);
            EXPECT_EQ(leaves[1]->type, "text/html");
            EXPECT_EQ(leaves[1]->charset, "utf-8");
            EXPECT_EQ(leaves[1]->body, c.html);
        }
    }
}

TEST_F(MailTest, SubjectArrivesAsWrittenAndCannotAddHeaders) {
    const std::string longCzech =
        "Report - Vendaro - ZBOŽÍ: Příliš žluťoučký kůň úpěl ďábelské ódy, Příliš žluťoučký kůň úpěl "
        "ďábelské "
        "ódy, Příliš žluťoučký kůň úpěl ďábelské ódy";
    struct Case {
        std::string subject;
        std::string received;
    };
    // Each subject must come back exactly as written once decoded. Text shaped like an encoded
    // word stays literal. The CR LF case arrives on one line with no Bcc header. The
    // 1200-character subject must be split across lines to pass the length check below.
    const Case cases[] = {
        {"Vendaro - TEST", "Vendaro - TEST"},
        {"Vendaro - ÚČTENKA", "Vendaro - ÚČTENKA"},
        {longCzech, longCzech},
        {"=?UTF-8?B?QQ==?= zůstane", "=?UTF-8?B?QQ==?= zůstane"},
        {"Firma\r\nBcc: cizi@example.cz", "Firma Bcc: cizi@example.cz"},
        {std::string(1200, 'x'), std::string(1200, 'x')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.subject.substr(0, 40));
        ASSERT_TRUE(send(c.subject)) << mail_.EmailStav;
        const ReceivedMail m = delivered();
        EXPECT_EQ(m.header("Subject"), c.received);
        EXPECT_EQ(m.header("Bcc"), "");
        // Only the configured recipient may appear; a Bcc smuggled in through the subject would
        // add one here.
        EXPECT_EQ(m.rcptTo, std::vector<std::string>{"zakaznik@example.cz"});
        // Every byte 7-bit and every line within SMTP's limit, whatever the texts were.
        std::size_t lineStart = 0;
        for (std::size_t i = 0; i < m.raw.size(); ++i) {
            ASSERT_LT(static_cast<unsigned char>(m.raw[i]), 0x80) << "byte " << i;
            if (m.raw[i] == '\n') {
                // i - lineStart counts the bytes before the LF, CR included. A limit of 999
                // therefore allows 998 characters plus CRLF, which is SMTP's 1000-byte line limit.
                ASSERT_LE(i - lineStart, 999u) << "line at byte " << lineStart;
                lineStart = i + 1;
            }
        }
    }
}

TEST_F(MailTest, EveryRecipientGetsItWithTheNameAtItsPosition) {
    // The third address has spaces around it and arrives trimmed, both in the envelope and in the
    // To header.
    mail_.EmailAdresy = {"a@example.cz", "b@example.cz", " c@example.cz ", "d@example.cz"};
    // Names pair with addresses by index. c gets the name containing a comma, which the To header
    // quotes, and d, past the end of the list, appears as a bare address.
    mail_.EmailJmena = {"Vendaro", "Jiří Novák", "Novák, Jiří"};  // d has no name
    ASSERT_TRUE(send()) << mail_.EmailStav;
    const ReceivedMail m = delivered();
    EXPECT_EQ(m.mailFrom, kSender);
    EXPECT_EQ(m.rcptTo,
              (std::vector<std::string>{"a@example.cz", "b@example.cz", "c@example.cz", "d@example.cz"}));
    EXPECT_EQ(
        m.header("To"),
        "Vendaro <a@example.cz>, Jiří Novák <b@example.cz>, \"Novák, Jiří\" <c@example.cz>, d@example.cz");
    EXPECT_EQ(m.header("From"), std::string("Vendaro <") + kSender + ">");
    EXPECT_EQ(m.header("Reply-To"), m.header("From"));
    // After a successful send, the status counts recipients and attachment list entries.
    EXPECT_EQ(mail_.EmailStav, "OK: Příjemců: 4 Příloh: 0");
}

TEST_F(MailTest, HeadersCarryDateMessageIdAndAgent) {
    struct Case {
        std::chrono::system_clock::time_point at;
        const char* date;
    };
    const Case cases[] = {
        {Utc(2024, 12, 13, 9, 5, 0), "Fri, 13 Dec 2024 10:05:00 +0100"},
        {Utc(2024, 7, 1, 6, 0, 9), "Mon, 01 Jul 2024 08:00:09 +0200"},
    };
    std::vector<std::string> ids;
    for (const auto& c : cases) {
        // Changing the clock between sends changes the Date header and must also change
        // Message-ID, as checked after the loop.
        clock_.set(c.at);
        ASSERT_TRUE(send()) << mail_.EmailStav;
        const ReceivedMail m = delivered();
        EXPECT_EQ(m.header("Date"), c.date);
        EXPECT_EQ(m.header("X-Mailer"), "Talvora");
        EXPECT_EQ(m.header("Mime-Version"), "1.0");
        const std::string id = m.header("Message-ID");
        EXPECT_EQ(id.front(), '<');
        // The ID's domain matches the sender address's domain.
        EXPECT_NE(id.find("@vendaro.test>"), std::string::npos) << id;
        ids.push_back(id);
    }
    EXPECT_NE(ids[0], ids[1]);
}

TEST_F(MailTest, AttachmentsArriveByteForByteWithTypeAndCharset) {
    std::string allBytes;
    // All 256 byte values, doubled below to 512 bytes, check that base64 carries every byte
    // unchanged.
    for (int i = 0; i < 256; ++i) {
        allBytes += static_cast<char>(i);
    }
    struct Case {
        const char* file;
        std::string bytes;
        const char* type;
        const char* charset;
    };
    // Types and charsets show the labelling: text files get a charset by content (utf-8,
    // windows-1250, utf-16), while the binary types get none.
    const Case cases[] = {
        {"LastReceipt.txt", "Účtenka č. 12\r\nCelkem: 25,50 Kč\r\n", "text/plain", "utf-8"},
        {"stara.txt", "\xda\xe8tenka z Windows\r\n", "text/plain", "windows-1250"},
        {"Grid.csv",
         std::string("\xff\xfe"
                     "A\0;\0",
                     6),
         "text/csv", "utf-16"},
        {"Grid.xls", allBytes + allBytes, "application/vnd.ms-excel", ""},
        {"Grid.rtf", "{\\rtf1 x}", "application/rtf", ""},
        {"účtenka č.1.txt", "x", "text/plain", "utf-8"},
    };
    mail_.EmailPrilohy.clear();
    for (const auto& c : cases) {
        WriteAll(dir_ / c.file, c.bytes);
        mail_.EmailPrilohy.push_back((dir_ / c.file).string());
    }
    // A missing file is inserted third and a directory named like a text file is added last.
    // Neither may appear among the received parts.
    mail_.EmailPrilohy.insert(mail_.EmailPrilohy.begin() + 2, (dir_ / "chybi.rtf").string());
    fs::create_directory(dir_ / "slozka.txt");
    mail_.EmailPrilohy.push_back((dir_ / "slozka.txt").string());

    ASSERT_TRUE(send()) << mail_.EmailStav;
    const ReceivedMail m = delivered();
    const auto leaves = m.leaves();
    // The first two leaves are the plain and HTML text, and the six real files follow in list
    // order.
    ASSERT_EQ(leaves.size(), 2 + std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        const auto& part = *leaves[2 + i];
        SCOPED_TRACE(c.file);
        EXPECT_EQ(part.fileName, c.file);
        EXPECT_EQ(part.disposition, "attachment");
        EXPECT_EQ(part.type, c.type);
        EXPECT_EQ(part.charset, c.charset);
        EXPECT_EQ(part.encoding, "base64");
        EXPECT_EQ(part.body, c.bytes);
    }
    // Missing files are left out but still counted.
    EXPECT_EQ(mail_.EmailStav, "OK: Příjemců: 1 Příloh: 8");
}

TEST_F(MailTest, RefusedRecipientFailsWithTheServersReply) {
    // A first send that succeeds shows the server works, so the failure below comes from the
    // refusal alone.
    ASSERT_TRUE(send()) << mail_.EmailStav;
    mail_.EmailAdresy = {"zakaznik@example.cz", kRefused};
    mail_.EmailJmena = {"Vendaro", "Vendaro"};
    EXPECT_FALSE(send());
    // One refused RCPT stops the whole message, so the accepted recipient does not get it either.
    EXPECT_TRUE(nothingDelivered());
    // rfind with position 0 tests for a prefix. The status begins with the module's own text and
    // then carries the server's 550 reply.
    EXPECT_EQ(mail_.EmailStav.rfind("Server odmítl příjemce", 0), 0u) << mail_.EmailStav;
    EXPECT_NE(mail_.EmailStav.find("550 5.1.1 <nikdo@vendaro.test>: Recipient address rejected"),
              std::string::npos)
        << mail_.EmailStav;
}

TEST_F(MailTest, UnreachableServerFails) {
    // Nothing listens on a port from FreeLocalPort, so the connection is refused.
    mail_.settings.port = testing::FreeLocalPort();
    // A stale success status proves that the failure overwrites EmailStav.
    mail_.EmailStav = "OK: Příjemců: 1 Příloh: 0";
    EXPECT_FALSE(send());
    EXPECT_EQ(mail_.EmailStav.rfind("Nelze se připojit k SMTP serveru: ", 0), 0u) << mail_.EmailStav;
    // The message names the host it tried to reach.
    EXPECT_NE(mail_.EmailStav.find("127.0.0.1"), std::string::npos) << mail_.EmailStav;
}

TEST_F(MailTest, UnusableValuesFailBeforeAnythingIsSent) {
    struct Case {
        const char* name;
        void (*change)(EmailModule&);
        const char* status;
    };
    // Each status is exact. Ports outside 1 to 65535 are named in it. A host with a path or a
    // login is refused. In the smuggling case, the CR and LF appear as spaces.
    const Case cases[] = {
        {"no host", [](EmailModule& m) { m.settings.host = "  "; }, "Není nastaven SMTP server."},
        {"host with a path", [](EmailModule& m) { m.settings.host = "127.0.0.1/evil"; },
         "Neplatný název SMTP serveru: 127.0.0.1/evil"},
        {"host with a login", [](EmailModule& m) { m.settings.host = "user@127.0.0.1"; },
         "Neplatný název SMTP serveru: user@127.0.0.1"},
        {"port zero", [](EmailModule& m) { m.settings.port = 0; }, "Neplatný port SMTP serveru: 0"},
        {"port too big", [](EmailModule& m) { m.settings.port = 70000; },
         "Neplatný port SMTP serveru: 70000"},
        {"no recipient", [](EmailModule& m) { m.EmailAdresy.clear(); }, "Není zadán žádný příjemce."},
        {"empty recipient", [](EmailModule& m) { m.EmailAdresy = {""}; }, "Neplatná adresa příjemce: "},
        {"recipient smuggling a command",
         [](EmailModule& m) { m.EmailAdresy = {"a@example.cz>\r\nRCPT TO:<b@example.cz"}; },
         "Neplatná adresa příjemce: a@example.cz>  RCPT TO:<b@example.cz"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh module per case keeps each change from adding to earlier ones, while mail_
        // supplies working settings and a recipient.
        EmailModule mail(dir_.path(), clock_);
        mail.settings = mail_.settings;
        mail.EmailAdresy = mail_.EmailAdresy;
        c.change(mail);
        before_ = server_->messageCount();
        // Sender and texts are valid, so only the case's change can cause the failure.
        EXPECT_FALSE(mail.send("Vendaro", kSender, "S", "P", "H", true));
        EXPECT_EQ(mail.EmailStav, c.status);
        EXPECT_TRUE(nothingDelivered());
    }
    // Sender checks run on the fixture's module: an empty sender and one without @ each fail with
    // their own status.
    EXPECT_FALSE(mail_.send("Vendaro", "", "S", "P", "H", true));
    EXPECT_EQ(mail_.EmailStav, "Není nastavena adresa odesílatele.");
    EXPECT_FALSE(mail_.send("Vendaro", "bez zavinace", "S", "P", "H", true));
    EXPECT_EQ(mail_.EmailStav, "Neplatná adresa odesílatele: bez zavinace");
}

}  // namespace
}  // namespace vendaro
