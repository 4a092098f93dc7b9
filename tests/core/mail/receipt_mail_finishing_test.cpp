// The receipt mail after a payment carries the receipt just issued, also when LastReceipt.txt
// could not be rewritten and still holds the previous one.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <string>
#include <vector>

#include "core/base/clock.h"
#include "core/base/waiting_window.h"
#include "core/config/settings.h"
#include "core/ledger/last_receipt.h"
#include "core/mail/email_module.h"
#include "core/receipt/receipt_text.h"
#include "core/register/finishing.h"
#include "core/register/sales_session.h"
#include "core/stock/stock_test_files.h"
#include "local_smtp_server.h"
#include "support/recording_printer.h"
#include "support/test_support.h"

namespace vendaro {
namespace {

using testing::LocalSmtpServer;
using testing::ReadAll;
using testing::WriteAll;

// Writes of the process beyond the limit fail (EFBIG), even for root.
void LimitFileSize(rlim_t bytes) {
    // Ignoring SIGXFSZ makes a write past the limit return an error instead of ending the test
    // process through the signal's default action.
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    // The current limits are read first so that only the soft limit changes and the hard limit
    // stays as it was.
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
}

// The receipt composition's EET step runs after the goods lines and before LastReceipt.txt is
// written: it makes that write fail. The receipt window, shown right after, lifts the limit.
class LastReceiptCannotBeWritten final : public EetStep, public till::ReceiptWindow {
  public:
    // A 16-byte limit is far below any receipt text, so the LastReceipt.txt write that follows
    // this step fails; "fik-1" comes back onto the receipt, where the mail check finds it as "FIK:
    // fik-1".
    EetCodes registerSale(Settings&, ReceiptSums&, bool) override {
        LimitFileSize(16);
        return {"fik-1", "bkp-1", "pkp-1", false};
    }
    // Lifting the limit here means the writes made after the receipt is shown are not limited, so
    // only the LastReceipt.txt write fails.
    void showReceipt(const std::vector<std::string>&) override { LimitFileSize(RLIM_INFINITY); }
    void hideReceipt() override {}
};

// A waiting window that shows nothing and closes nothing, so finishing a sale needs no screen.
class QuietWaiting final : public WaitingWindow {
  public:
    void show(const std::string&) override {}
    void close() override {}
};

// Pays an account of one goods line with EET and receipt mailing on. It checks that the old
// LastReceipt.txt stays, that the operator sees one error, and that the mailed attachment holds
// the session's issued lines rather than the file's content.
TEST(ReceiptMailAfterPayment, CarriesTheReceiptJustIssuedWhenLastReceiptCannotBeRewritten) {
    LocalSmtpServer server;
    testing::TempDir dir;
    // A fixed clock keeps the time on the receipt the same on every run.
    FixedClock clock(std::chrono::system_clock::from_time_t(1710498600));
    Settings settings = DefaultSettings(dir.path());
    settings.PouzivatEET = true;
    settings.PosilatUctenkyEmailem = true;
    settings.AdresaEmailemUctenky = "archiv@example.cz";
    testing::ScriptedOperator op;
    testing::RecordingPrinter printer;
    EmailModule mail(dir.path(), clock);
    mail.settings.host = "127.0.0.1";
    mail.settings.port = server.port();
    mail.settings.userName = "pokladna@example.cz";
    // One object is both the EET step and the receipt window, so the limit set in registerSale is
    // lifted the moment the receipt is shown.
    LastReceiptCannotBeWritten eetAndWindow;
    QuietWaiting waiting;
    till::SalesSession session(dir.path(), settings, op, clock);
    till::SaleFinishing finishing(session, settings, printer, mail, waiting, eetAndWindow, op, clock);
    finishing.setEetStep(&eetAndWindow);
    std::vector<bool> outcomes;
    // Each result reported for the receipt mail is recorded; exactly one true is expected.
    finishing.receiptMailSent = [&](bool sent) { outcomes.push_back(sent); };
    testing::WriteCard(dir.path(), "111", {{"Jmeno", "Rohlík"}, {"Cena", "3,5"}, {"Skladem", "10"}});
    // The previous receipt differs from anything issued here, so the checks can tell the file's
    // old content from the new receipt.
    WriteAll(dir / kLastReceiptFile, "Předchozí účtenka\r\n");
    session.selectAccount(1);
    ASSERT_TRUE(session.sellCode("111", "2").sold);

    const till::FinishOutcome out = finishing.payAccount();

    ASSERT_TRUE(out.composed);
    // The file still holds the previous receipt because the write under the 16-byte limit did not
    // replace it.
    EXPECT_EQ(ReadAll(dir / kLastReceiptFile), "Předchozí účtenka\r\n");
    ASSERT_EQ(op.log.size(), 1u);
    // rfind with position 0 returns 0 only when the logged line starts with this error text.
    EXPECT_EQ(op.log[0].rfind("error: Účtenku nelze uložit jako poslední účtenku.", 0), 0u) << op.log[0];
    EXPECT_EQ(outcomes, std::vector<bool>{true});
    ASSERT_EQ(server.messageCount(), 1);
    const testing::ReceivedMail message = server.lastMessage();
    const auto leaves = message.leaves();
    ASSERT_EQ(leaves.size(), 3u);
    EXPECT_EQ(leaves[2]->fileName, "LastReceipt.txt");
    std::string issued;
    // The issued receipt is rebuilt as lines each ending in CRLF, which is the form the attachment
    // body is compared with.
    for (const std::string& line : session.lastReceiptLines()) {
        issued += line + "\r\n";
    }
    EXPECT_EQ(leaves[2]->body, issued);
    EXPECT_NE(leaves[2]->body.find("FIK: fik-1"), std::string::npos);
}

}  // namespace
}  // namespace vendaro
