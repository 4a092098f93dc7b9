// The sales screen's other receipt controls: reprint, the last receipt by e-mail, the sliders.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/mail/settings_mail_tests.h"
#include "core/receipt/receipt_printing.h"
#include "core/receipt/receipt_text.h"
#include "finishing_fixture.h"

namespace vendaro {
namespace {

namespace fs = std::filesystem;
using testing::FinishingTest;

// The last printed text is printed again whatever the sliders say, wrapped like a receipt.
TEST_F(FinishingTest, ReprintPrintsTheLastPrintedTextWhateverTheSliders) {
    // With ten characters a line, the first text is expected to wrap at its spaces into "Test ",
    // "stránky " and "tiskárny". "1234567890" fits exactly and stays whole. TiskUctenky being off
    // does not stop the reprint.
    settings.CharsPerLine = 10;
    settings.TiskUctenky = false;
    session.setLastReceiptLines({"Test stránky tiskárny", "1234567890"});
    EXPECT_TRUE(finishing.reprintLastReceipt());
    ASSERT_EQ(printer.jobs.size(), 1u);
    EXPECT_EQ(printer.jobs[0].lines,
              (std::vector<std::string>{"Test ", "stránky ", "tiskárny", "1234567890"}));
    // The receipt is shown while it prints and hidden afterwards. The screen keeps the lines as
    // given, unwrapped.
    EXPECT_EQ(screens.log, (std::vector<std::string>{"receipt shown", "receipt hidden"}));
    EXPECT_EQ(screens.shownReceipt, (std::vector<std::string>{"Test stránky tiskárny", "1234567890"}));
}

TEST_F(FinishingTest, ReprintAfterASaleGivesTheSameJob) {
    // With KopieUctenky on, the sale prints two jobs. The reprint adds a third, expected to carry
    // the same lines as the first.
    settings.KopieUctenky = true;
    sell("2");
    finishing.payAccount();
    ASSERT_EQ(printer.jobs.size(), 2u);
    EXPECT_TRUE(finishing.reprintLastReceipt());
    ASSERT_EQ(printer.jobs.size(), 3u);
    EXPECT_EQ(printer.jobs[2].lines, printer.jobs[0].lines);
}

TEST_F(FinishingTest, ReprintWithoutAnyReceiptPrintsNothing) {
    // An empty list of last lines counts as no receipt. The only effect is one info message in the
    // operator log.
    session.setLastReceiptLines({});
    EXPECT_FALSE(finishing.reprintLastReceipt());
    EXPECT_TRUE(printer.jobs.empty());
    EXPECT_EQ(op.log, std::vector<std::string>{std::string("info: ") + till::kNoLastReceipt});
}

TEST_F(FinishingTest, ReprintFailureIsTold) {
    session.setLastReceiptLines({"Účtenka"});
    // The printer's failure on closing the job follows the general error text, joined by "\r". The
    // receipt screen is expected not to stay visible.
    printer.closeFailure = "Tiskárna nepřijímá úlohy.";
    EXPECT_FALSE(finishing.reprintLastReceipt());
    EXPECT_EQ(op.log, std::vector<std::string>{"error: Tisk se nezdařil.\rTiskárna nepřijímá úlohy."});
    EXPECT_FALSE(screens.receiptVisible);
}

// The address is asked for, proposed from AdresaEmailemUctenky; a failure is shown.
TEST_F(FinishingTest, LastReceiptByMailAsksTheAddressAndShowsTheFailure) {
    settings.AdresaEmailemUctenky = "archiv@example.cz";
    // The operator's answer, not the proposed address, becomes the only recipient. The send is
    // expected to fail, so only the start of the error text is checked.
    op.promptAnswers = {"zakaznik@example.cz"};
    EXPECT_FALSE(finishing.emailLastReceipt());
    ASSERT_EQ(op.log.size(), 2u);
    EXPECT_EQ(op.log[0], "prompt: E-Mail");
    // rfind from position 0 returns 0 only when the log line begins with the given prefix.
    EXPECT_EQ(op.log[1].rfind("error: Zpráva NEBYLA odeslána! \rChyba: ", 0), 0u) << op.log[1];
    EXPECT_EQ(mail.EmailAdresy, std::vector<std::string>{"zakaznik@example.cz"});
    // Not the receipt mail: its button is left alone.
    EXPECT_TRUE(mailOutcomes.empty());
}

struct SliderKeyRow {
    bool kopie;
    bool tisk;
};

class SliderKeys : public FinishingTest, public ::testing::WithParamInterface<SliderKeyRow> {};

// Each row sets both sliders at once, then checks the stored sliders, the in-memory settings and
// the Global key in the config file ("1" or "0").
TEST_P(SliderKeys, AreWrittenAtOnce) {
    EXPECT_TRUE(finishing.setReceiptCopy(GetParam().kopie));
    EXPECT_TRUE(finishing.setReceiptPrinting(GetParam().tisk));
    const PrintingSliders stored = ReadPrintingSliders(dir.path());
    EXPECT_EQ(stored.KopieUctenky, GetParam().kopie);
    EXPECT_EQ(stored.TiskUctenky, GetParam().tisk);
    EXPECT_EQ(settings.KopieUctenky, GetParam().kopie);
    EXPECT_EQ(settings.TiskUctenky, GetParam().tisk);
    EXPECT_EQ(ReadProfileString(ConfigFilePath(dir.path()), "Global", "KopieUctenky", ""),
              GetParam().kopie ? "1" : "0");
    // The other keys stay.
    EXPECT_EQ(ReadReceiptNumber(dir.path()), 57);
}

// The four rows cover every combination of the two flags.
INSTANTIATE_TEST_SUITE_P(Table, SliderKeys,
                         ::testing::Values(SliderKeyRow{true, false}, SliderKeyRow{false, true},
                                           SliderKeyRow{true, true}, SliderKeyRow{false, false}));

TEST_F(FinishingTest, ASliderKeyThatCannotBeWrittenIsTold) {
    // A directory in place of the config file makes the write fail. The in-memory TiskUctenky is
    // still expected true, with exactly one error logged.
    fs::remove(ConfigFilePath(dir.path()));
    fs::create_directories(ConfigFilePath(dir.path()));
    EXPECT_FALSE(finishing.setReceiptPrinting(true));
    EXPECT_TRUE(settings.TiskUctenky);
    ASSERT_EQ(op.log.size(), 1u);
    EXPECT_EQ(op.log[0].rfind("error: Nastavení tisku účtenky nelze uložit.", 0), 0u) << op.log[0];
}

// The settings screen's tests use its fields as typed, and give the mail routine its own back.
TEST_F(FinishingTest, MailTestsUseTheScreenFieldsOnlyForTheirSend) {
    // The SMTP fields point at a local address and the port ClosedLocalPort returns, so the test
    // send below is expected to fail.
    settings.SMTPServer = "127.0.0.1";
    settings.SMTPPort = testing::ClosedLocalPort();
    settings.SMTPUserName = "obchod@example.cz";
    settings.SMTPPassWord = "tajne";
    settings.EMail = "majitel@example.cz";
    // The host, port, user, password and proposed recipient come from the screen's fields.
    // agentName stays as in the mail routine's own settings.
    const MailSettings onScreen = MailSettingsOnScreen(settings, mail.settings);
    EXPECT_EQ(onScreen.host, "127.0.0.1");
    EXPECT_EQ(onScreen.port, settings.SMTPPort);
    EXPECT_EQ(onScreen.userName, "obchod@example.cz");
    EXPECT_EQ(onScreen.password, "tajne");
    EXPECT_EQ(onScreen.proposedRecipient, "majitel@example.cz");
    EXPECT_EQ(onScreen.agentName, mail.settings.agentName);

    // The saved copy proves the test send leaves the mail routine's host, port and password as
    // they were. The failure message must not reveal the password.
    const MailSettings saved = mail.settings;
    EXPECT_FALSE(SendTestMail(mail, settings, op, screens));
    ASSERT_EQ(op.log.size(), 2u);
    EXPECT_EQ(op.log[0], "prompt: E-Mail");
    EXPECT_EQ(mail.EmailAdresy, std::vector<std::string>{"majitel@example.cz"});
    EXPECT_EQ(op.log[1].find("tajne"), std::string::npos);
    EXPECT_EQ(mail.settings.host, saved.host);
    EXPECT_EQ(mail.settings.port, saved.port);
    EXPECT_EQ(mail.settings.password, saved.password);

    op.log.clear();
    // The receipt-mail test sends to AdresaEmailemUctenky without a prompt and logs nothing, yet
    // still reports failure.
    settings.AdresaEmailemUctenky = "archiv@example.cz";
    EXPECT_FALSE(SendReceiptMailTest(mail, settings, op, screens, dir.path()));
    EXPECT_TRUE(op.log.empty());
    EXPECT_EQ(mail.EmailAdresy, std::vector<std::string>{"archiv@example.cz"});
    EXPECT_EQ(mail.settings.port, saved.port);
}

}  // namespace
}  // namespace vendaro
