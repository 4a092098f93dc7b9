/*
 * Tests SendMailJob, which takes a MailJob and asks the operator for a recipient when the job
 * calls for it. It then shows a waiting window around the send and reports the outcome. A Recorder
 * stands in for both the operator and the window, so the whole sequence lands in one event list
 * that each case compares exactly. A suite-wide local SMTP server receives the mails, and a
 * separate test covers how MailSenderAddress picks the sender.
 */
#include "core/mail/mail_job.h"

#include <gtest/gtest.h>

#include <memory>

#include "local_smtp_server.h"
#include "support/test_support.h"

namespace vendaro {
namespace {

using testing::LocalSmtpServer;
using testing::TempDir;
using testing::WriteAll;

// Records the operator's questions and messages and the waiting window in one sequence, so the
// order of the steps shows.
class Recorder : public Operator, public WaitingWindow {
  public:
    std::vector<std::string> events;
    std::optional<std::string> answer;  // nullopt: the question is cancelled

    void information(const std::string& text) override { events.push_back("info: " + text); }
    void error(const std::string& text) override { events.push_back("error: " + text); }
    bool confirm(const std::string& text) override {
        events.push_back("confirm: " + text);
        // Always confirms, so no case stops at a confirmation.
        return true;
    }
    std::string prompt(const std::string& caption, const std::string& label,
                       const std::string& value) override {
        events.push_back("prompt: " + caption + " | " + label + " | " + value);
        // A cancelled question returns the offered value, which the cancelled case expects as the
        // recipient.
        return answer.value_or(value);
    }
    void show(const std::string& title) override { events.push_back("wait: " + title); }
    void close() override { events.push_back("wait closed"); }
};

class MailJobTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { server_ = std::make_unique<LocalSmtpServer>(); }
    static void TearDownTestSuite() { server_.reset(); }

    // This module is built with only a directory and no fixed clock.
    MailJobTest() : mail_(dir_.path()) {
        mail_.settings.host = "127.0.0.1";
        mail_.settings.port = server_->port();
        mail_.settings.userName = "";
        mail_.settings.password = "";
        // The proposed address is offered as the prompt's default for the test mail.
        mail_.settings.proposedRecipient = "obchod@example.cz";
    }

    static std::unique_ptr<LocalSmtpServer> server_;
    TempDir dir_;
    EmailModule mail_;
    Recorder rec_;
};

std::unique_ptr<LocalSmtpServer> MailJobTest::server_;

TEST_F(MailJobTest, CallersRowsAskSendAndReportInOrder) {
    struct Case {
        const char* name;
        MailJob job;
        std::optional<std::string> answer;
        bool receiptExists;
        std::vector<std::string> events;
        std::string recipient;
        std::string subject, plain, html;
        std::size_t attachments;
    };
    // Prefix of the success box; each case appends its attachment count.
    const std::string info = "info: Zpráva v pořádku odeslána. \rStav: OK: Příjemců: 1 Příloh: ";
    const std::string ask = "prompt: Zadejte cílovou adresu: | E-Mail | ";
    // Only the receipt mail skips the question. The test and account mails prompt with the
    // proposed or given address, before the waiting window opens.
    const Case cases[] = {
        {"test mail, answered",
         TestMailJob(mail_.settings),
         "jiny@example.cz",
         false,
         {ask + "obchod@example.cz", "wait: Probíhá odesílání e-mailu...", "wait closed", info + "0"},
         "jiny@example.cz",
         "Vendaro - TEST",
         "Zkušební test pro ověření správnosti nastavení SMTP.",
         "<b>Pokud čtete tuto zprávu, pak máte správně nastaveno odesílání pošty v programu Vendaro.</b>",
         0},
        {"test mail, question cancelled: the proposed address",
         TestMailJob(mail_.settings),
         std::nullopt,
         false,
         {ask + "obchod@example.cz", "wait: Probíhá odesílání e-mailu...", "wait closed", info + "0"},
         "obchod@example.cz",
         "Vendaro - TEST",
         "Zkušební test pro ověření správnosti nastavení SMTP.",
         "<b>Pokud čtete tuto zprávu, pak máte správně nastaveno odesílání pošty v programu Vendaro.</b>",
         0},
        {"receipt mail: not asked",
         ReceiptMailJob(dir_.path(), "uctenky@example.cz"),
         std::nullopt,
         true,
         {"wait: Probíhá odesílání e-mailu...", "wait closed", info + "1"},
         "uctenky@example.cz",
         "Vendaro - ÚČTENKA",
         "Účtenka",
         "<b>Poslední účtenka je v příloze.</b>",
         1},
        {"last account, no receipt file yet",
         AccountMailJob(dir_.path(), "uctenky@example.cz", "Firma, s.r.o."),
         std::nullopt,
         false,
         {ask + "uctenky@example.cz", "wait: Probíhá odesílání e-mailu...", "wait closed", info + "0"},
         "uctenky@example.cz",
         "Firma, s.r.o.",
         "Vendaro - Účet - Firma, s.r.o.",
         "Váš účet je přiložen jako příloha této zprávy.",
         0},
        {"last account with the receipt",
         AccountMailJob(dir_.path(), "uctenky@example.cz", "Potraviny U Nováků"),
         "majitel@example.cz",
         true,
         {ask + "uctenky@example.cz", "wait: Probíhá odesílání e-mailu...", "wait closed", info + "1"},
         "majitel@example.cz",
         "Potraviny U Nováků",
         "Vendaro - Účet - Potraviny U Nováků",
         "Váš účet je přiložen jako příloha této zprávy.",
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The receipt file is removed and, if needed, rewritten each case, so whether it is
        // attached depends only on receiptExists.
        std::filesystem::remove(dir_ / "LastReceipt.txt");
        if (c.receiptExists) {
            WriteAll(dir_ / "LastReceipt.txt", "Účtenka č. 7\r\n");
        }
        // Leftovers of an earlier mail must not travel with this one.
        mail_.EmailAdresy = {"stary@example.cz"};
        // The old attachment path does not need to exist; it only has to be gone from the next
        // mail.
        mail_.EmailPrilohy = {(dir_ / "stara.txt").string()};
        rec_.events.clear();
        rec_.answer = c.answer;
        const int before = server_->messageCount();

        // The same Recorder serves as operator and waiting window, giving one ordered list.
        EXPECT_TRUE(SendMailJob(mail_, rec_, rec_, c.job)) << mail_.EmailStav;
        EXPECT_EQ(rec_.events, c.events);
        ASSERT_EQ(server_->messageCount(), before + 1);
        const auto m = server_->lastMessage();
        EXPECT_EQ(m.rcptTo, std::vector<std::string>{c.recipient});
        EXPECT_EQ(m.header("To"), "Vendaro <" + c.recipient + ">");
        EXPECT_EQ(m.header("Subject"), c.subject);
        const auto leaves = m.leaves();
        ASSERT_EQ(leaves.size(), 2 + c.attachments);
        EXPECT_EQ(leaves[0]->body, c.plain);
        EXPECT_EQ(leaves[1]->body, c.html);
        // When present, the receipt is the third leaf, after the plain and HTML text.
        if (c.attachments == 1) {
            EXPECT_EQ(leaves[2]->fileName, "LastReceipt.txt");
            EXPECT_EQ(leaves[2]->body, "Účtenka č. 7\r\n");
        }
    }
}

TEST_F(MailJobTest, FailureIsReportedAndTheWindowStillCloses) {
    // Nothing listens on this port, so every send fails to connect.
    mail_.settings.port = testing::FreeLocalPort();
    struct Case {
        MailReport report;
        const char* box;  // nullptr: no message box
    };
    // MessageBoxes puts a space before the CR in the box, MessageBoxesNoSpace does not, and None
    // shows no box at all.
    const Case cases[] = {
        {MailReport::MessageBoxes,
         "error: Zpráva NEBYLA odeslána! \rChyba: Nelze se připojit k SMTP serveru: "},
        {MailReport::MessageBoxesNoSpace,
         "error: Zpráva NEBYLA odeslána!\rChyba: Nelze se připojit k SMTP serveru: "},
        {MailReport::None, nullptr},
    };
    for (const auto& c : cases) {
        rec_.events.clear();
        EXPECT_FALSE(
            SendMailJob(mail_, rec_, rec_, ReceiptMailJob(dir_.path(), "uctenky@example.cz"), c.report));
        if (c.box == nullptr) {
            EXPECT_EQ(rec_.events,
                      (std::vector<std::string>{"wait: Probíhá odesílání e-mailu...", "wait closed"}));
        } else {
            // The outcome comes once the waiting window has gone, so that nothing covers it.
            ASSERT_EQ(rec_.events.size(), 3u);
            EXPECT_EQ(rec_.events[1], "wait closed");
            // Only the prefix is checked, because the rest holds the connection details.
            EXPECT_EQ(rec_.events[2].rfind(c.box, 0), 0u) << rec_.events[2];
        }
    }
    // The receipt mail's button shows the outcome instead of a box.
    EXPECT_EQ(ReceiptMailCaption(false), "Test KO!!");
    EXPECT_EQ(ReceiptMailCaption(true), "Test OK");
}

TEST_F(MailJobTest, SuccessBoxWithoutSpaceForTheGoodsReports) {
    MailJob job;
    job.recipient = "obchod@example.cz";
    job.subject = "Report - Vendaro - ZBOŽÍ";
    job.plainText = "V příloze naleznete report zboží.";
    job.htmlText = "<b>V příloze naleznete report ZBOŽÍ.</b>";
    // Report.xls is listed but never written.
    job.attachments = {dir_ / "Report.csv", dir_ / "Report.xls", dir_ / "Report.rtf"};
    WriteAll(dir_ / "Report.csv", "a;b\r\n");
    WriteAll(dir_ / "Report.rtf", "{\\rtf1}");
    // MessageBoxesNoSpace also drops the space in the success box, and the box follows the waiting
    // window's two events.
    EXPECT_TRUE(SendMailJob(mail_, rec_, rec_, job, MailReport::MessageBoxesNoSpace));
    // Only files that exist are listed, so the count is theirs.
    EXPECT_EQ(rec_.events.at(2), "info: Zpráva v pořádku odeslána.\rStav: OK: Příjemců: 1 Příloh: 2");
    const auto m = server_->lastMessage();
    const auto leaves = m.leaves();
    // Two text leaves plus the two reports that exist; the missing one is skipped without failing
    // the send.
    ASSERT_EQ(leaves.size(), 4u);
    EXPECT_EQ(leaves[2]->fileName, "Report.csv");
    EXPECT_EQ(leaves[3]->fileName, "Report.rtf");
}

TEST(MailSenderAddress, FirstUsableAddress) {
    struct Case {
        const char* userName;
        const char* proposed;
        const char* expected;
    };
    // The user name is the sender when it is a usable address. Otherwise the proposed recipient is
    // returned, even when it is empty.
    const Case cases[] = {
        {"pokladna@example.cz", "obchod@example.cz", "pokladna@example.cz"},
        {"pokladna", "obchod@example.cz", "obchod@example.cz"},
        {"", "obchod@example.cz", "obchod@example.cz"},
        {"pokladna", "", ""},
    };
    for (const auto& c : cases) {
        MailSettings s;
        s.userName = c.userName;
        s.proposedRecipient = c.proposed;
        EXPECT_EQ(MailSenderAddress(s), c.expected) << c.userName << " / " << c.proposed;
    }
}

}  // namespace
}  // namespace vendaro
