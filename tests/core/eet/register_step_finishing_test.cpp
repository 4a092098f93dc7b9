// A certificate that cannot be used, met while a sale is finished with the real EET step: the
// signer's message reaches the operator, nothing of the sale changes and the program goes on.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/mail/email_module.h"
#include "core/register/finishing.h"
#include "core/register/sales_session.h"
#include "core/stock/stock_test_files.h"
#include "register_step_fixture.h"
#include "support/recording_printer.h"

namespace vendaro {
namespace {

using namespace vendaro::testing::eet;
using vendaro::testing::ReadAll;
using vendaro::testing::RecordingPrinter;
using vendaro::testing::WriteAll;
using vendaro::testing::WriteCard;

// Runs one paid or storno finish through a SaleFinishing wired to the world's real EET step, first
// with a certificate that cannot be used and then with the working one restored, on the same
// session and account. The receipt window does nothing, so the outcome shows only in the operator
// log, the printer's jobs, the stored receipt number, the server's requests and the data folder.
// Each case builds a fresh StepWorld, so the number starts at 57 and earlier requests are not
// counted.
class HiddenReceiptWindow final : public till::ReceiptWindow {
  public:
    void showReceipt(const std::vector<std::string>&) override {}
    void hideReceipt() override {}
};

using RegisterStepFinishing = RegisterStep;

TEST_F(RegisterStepFinishing, AnUnusableCertificateLeavesTheAccountOpenAndTheProgramGoesOn) {
    struct Case {
        const char* name;
        bool storno;
        bool wrongPassword;  // else a certificate file that is not PKCS#12
    };
    const Case cases[] = {
        {"paid, wrong password", false, true},
        {"paid, damaged certificate", false, false},
        {"storno, wrong password", true, true},
        {"storno, damaged certificate", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StepWorld w(*playground);
        // The working password and certificate path are kept so the second half can restore them
        // on this same world.
        const std::string password = w.settings.EETCertUserPass;
        const std::string certificate = w.settings.EETCertUser;
        if (c.wrongPassword) {
            w.settings.EETCertUserPass = "spatne-heslo";
        } else {
            w.settings.EETCertUser = (w.data / "poskozeny.p12").string();
            WriteAll(w.settings.EETCertUser, "toto není PKCS#12");
        }
        w.settings.TiskUctenky = true;
        WriteCard(w.data.path(), "111", {{"Jmeno", "Rohlík"}, {"Cena", "3,5"}, {"Skladem", "10"}});
        till::SalesSession session(w.data.path(), w.settings, w.op, w.clock);
        RecordingPrinter printer;
        EmailModule mail(w.data.path(), w.clock);
        HiddenReceiptWindow receiptWindow;
        till::SaleFinishing finishing(session, w.settings, printer, mail, w.waiting, receiptWindow, w.op,
                                      w.clock);
        finishing.setEetStep(&w.step);
        session.selectAccount(1);
        ASSERT_TRUE(session.sellCode("111", "2").sold);
        // Byte snapshots of the open account and the stock card, compared after the failure to
        // show that neither was touched.
        const std::string account = ReadAll(session.accountPath());
        const std::string card = ReadAll(w.data / "SkladoveKarty/111.dat");

        till::FinishOutcome out;
        // The signer's error must not leave finishing as an exception; it has to arrive as the
        // operator's message instead.
        ASSERT_NO_THROW(out = c.storno ? finishing.stornoAccount() : finishing.payAccount());

        EXPECT_FALSE(out.composed);
        EXPECT_EQ(w.op.log, std::vector<std::string>{"error: Chybný privátní certifikát.\r"
                                                     "Účtenka nebyla vydána, účet zůstává otevřený."});
        EXPECT_EQ(ReadAll(session.accountPath()), account);
        EXPECT_EQ(ReadAll(w.data / "SkladoveKarty/111.dat"), card);
        EXPECT_TRUE(printer.jobs.empty());
        // Still 57: the failure came before a receipt number was taken.
        EXPECT_EQ(w.storedReceiptNumber(), 57);
        EXPECT_TRUE(w.sent().empty());
        // No Archiv folder means the sale was not archived.
        EXPECT_FALSE(std::filesystem::exists(w.data / "Archiv"));

        // With the certificate mended the same account is finished and registered.
        w.settings.EETCertUserPass = password;
        w.settings.EETCertUser = certificate;
        w.op.log.clear();
        // The account left open by the failure is finished now: one print job, one request, and
        // the stored number moves from 57 to 58.
        out = c.storno ? finishing.stornoAccount() : finishing.payAccount();
        EXPECT_TRUE(out.composed);
        EXPECT_TRUE(out.archived.has_value());
        EXPECT_EQ(printer.jobs.size(), 1u);
        EXPECT_EQ(w.sent().size(), 1u);
        EXPECT_EQ(w.storedReceiptNumber(), 58);
        EXPECT_TRUE(w.op.log.empty()) << w.op.log.front();
    }
}

}  // namespace
}  // namespace vendaro
