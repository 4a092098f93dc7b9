// The register's EET step: the certificate expiry warning, and the errors that stop a receipt
// before its number is taken.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/eet/eet_signer.h"
#include "register_step_fixture.h"

namespace vendaro {
namespace {

using namespace vendaro::testing::eet;
using vendaro::testing::WriteAll;

using RegisterStepInit = RegisterStep;

// The test taxpayer certificate ends at 2049-12-31 23:59:59 UTC. The warning says the days left,
// once per run; the settings page's button, asked, tells it again.
TEST_F(RegisterStepInit, ACertificateEndingWithinAMonthIsToldOnceWithTheDaysLeftAndTheSaleStillGoes) {
    struct Case {
        const char* name;
        Clock::TimePoint now;
        const char* left;  // nullptr: no warning
    };
    const Case cases[] = {
        {"20 days left", LocalInstant(2049, 12, 11, 23, 59, 59), "zbývá 20 dní"},
        {"exactly 30 days left", LocalInstant(2049, 12, 1, 23, 59, 59), "zbývá 30 dní"},
        {"3 days left", LocalInstant(2049, 12, 28, 23, 59, 59), "zbývají 3 dny"},
        {"1 day left", LocalInstant(2049, 12, 30, 23, 59, 59), "zbývá 1 den"},
        {"hours left", LocalInstant(2049, 12, 31, 12, 0, 0), "zbývá méně než den"},
        {"31 days left", LocalInstant(2049, 11, 30, 23, 59, 59), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StepWorld w(*playground);
        w.clock.set(c.now);
        const std::vector<std::string> told =
            c.left == nullptr ? std::vector<std::string>{}
                              : std::vector<std::string>{std::string("error: ") + kCertExpiryWarning + " (" +
                                                         c.left + "). Platnost do: 31.12.2049"};
        EXPECT_TRUE(w.step.initialiseTaxpayer(w.settings));
        EXPECT_EQ(w.op.log, told);
        EXPECT_EQ(w.step.certificateProblem, "");
        // The receipts that follow are not held up by it again.
        ReceiptSums sums;
        const EetCodes codes = w.step.registerSale(w.settings, sums, false);
        w.step.registerSale(w.settings, sums, false);
        EXPECT_EQ(w.op.log, told);
        EXPECT_EQ(codes.FIK, Server::kFik);
        EXPECT_EQ(w.step.resultText, "OK");
        EXPECT_EQ(w.storedReceiptNumber(), 59);
        // Asked for on the settings page, it is told again.
        w.op.log.clear();
        EXPECT_TRUE(w.step.initialiseTaxpayer(w.settings, true));
        EXPECT_EQ(w.op.log, told);
    }
}

// A certificate outside its validity is no certificate "about to expire": the message says what
// happened with its date, once per run, and the line stays for the sales screen.
TEST_F(RegisterStepInit, ACertificateOutsideItsValiditySaysSoOnceWithItsDate) {
    struct Case {
        const char* file;
        std::string problem;
        std::vector<std::string> diagnostics;
    };
    const Case cases[] = {
        {"expired.p12",
         "Platnost certifikátu skončila 01.01.2021",
         {"Init OK", "UserCertValidFrom: 01.01.2020", "UserCertValidTo: 01.01.2021"}},
        {"notyet.p12",
         "Platnost certifikátu začíná 01.01.2049",
         {"Init OK", "UserCertValidFrom: 01.01.2049", "UserCertValidTo: 30.06.2050"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        StepWorld w(*playground);
        w.settings.EETCertUser = (CertDir() / c.file).string();
        w.clock.set(LocalInstant(2024, 6, 1, 12, 0, 0));
        ASSERT_TRUE(w.step.initialiseTaxpayer(w.settings));
        EXPECT_EQ(w.step.diagnostics, c.diagnostics);
        const std::vector<std::string> told = {"error: " + c.problem + "\r" + kCertReplaceAdvice};
        EXPECT_EQ(w.op.log, told);
        EXPECT_EQ(w.step.certificateProblem, c.problem);
        ReceiptSums sums;
        w.step.registerSale(w.settings, sums, false);
        EXPECT_EQ(w.sent().size(), 1u);
        EXPECT_EQ(w.op.log, told);
        EXPECT_EQ(w.step.certificateProblem, c.problem);
        // A valid certificate ends the line.
        w.settings.EETCertUser = (CertDir() / "taxpayer.p12").string();
        ASSERT_TRUE(w.step.initialiseTaxpayer(w.settings));
        EXPECT_EQ(w.step.certificateProblem, "");
    }
}

// A certificate that cannot be used stops the receipt: the error leaves the step, nothing is
// sent, the number stays, and a waiting window that was shown is closed again.
TEST_F(RegisterStepInit, AnUnusableCertificateStopsBeforeTheNumberIsTaken) {
    struct Case {
        const char* name;
        std::function<void(StepWorld&)> arrange;
    };
    const Case cases[] = {
        {"wrong password", [](StepWorld& w) { w.settings.EETCertUserPass = "spatne-heslo"; }},
        {"not a certificate",
         [](StepWorld& w) {
             WriteAll(w.data / "ucet.p12", "toto není certifikát");
             w.settings.EETCertUser = (w.data / "ucet.p12").string();
         }},
    };
    for (const Case& c : cases) {
        for (const bool receiptPath : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (receiptPath ? ", receipt path" : ", sending step"));
            StepWorld w(*playground);
            c.arrange(w);
            ReceiptSums sums;
            try {
                if (receiptPath) {
                    w.step.registerSale(w.settings, sums, false);
                } else {
                    w.step.sendReceipt(w.settings, sums, false);
                }
                ADD_FAILURE() << "no error";
            } catch (const EEETSignerException& e) {
                EXPECT_STREQ(e.what(), "Chybný privátní certifikát.");
            }
            EXPECT_TRUE(w.sent().empty());
            EXPECT_EQ(w.storedReceiptNumber(), 57);
            // On the receipt path the composition's own initialisation fails before the window.
            EXPECT_EQ(w.waiting.log, receiptPath ? std::vector<std::string>{} : kShownAndClosed);
        }
    }
}

// Any other initialisation that fails (settings missing, no certificate file) stops the receipt
// with the component's message as well: no receipt is issued without its security codes.
TEST_F(RegisterStepInit, AFailedInitialisationStopsWithTheComponentsMessage) {
    struct Case {
        const char* name;
        std::function<void(StepWorld&)> arrange;
        std::string message;
    };
    const Case cases[] = {
        {"no taxpayer id", [](StepWorld& w) { w.settings.EETDic.clear(); }, "Nedefinovaná hodnota DIC_Popl."},
        {"no cash register id", [](StepWorld& w) { w.settings.EETIDPokladny.clear(); },
         "Nedefinovaná hodnota Id_Pokladny."},
        {"no certificate file",
         [](StepWorld& w) { w.settings.EETCertUser = (w.data / "chybi.p12").string(); },
         "Nenalezen soubor UserCertFile: "},
    };
    for (const Case& c : cases) {
        for (const bool receiptPath : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (receiptPath ? ", receipt path" : ", sending step"));
            StepWorld w(*playground);
            c.arrange(w);
            ReceiptSums sums;
            try {
                if (receiptPath) {
                    w.step.registerSale(w.settings, sums, false);
                } else {
                    w.step.sendReceipt(w.settings, sums, false);
                }
                ADD_FAILURE() << "no error";
            } catch (const Error& e) {
                EXPECT_EQ(std::string(e.what()).rfind(c.message, 0), 0u) << e.what();
            }
            EXPECT_TRUE(w.sent().empty());
            EXPECT_EQ(w.storedReceiptNumber(), 57);
            EXPECT_EQ(w.waiting.log, receiptPath ? std::vector<std::string>{} : kShownAndClosed);
        }
    }
}

// A receipt number that cannot be stored must not be used: the sale is not registered.
TEST_F(RegisterStepInit, AReceiptNumberThatCannotBeStoredStopsTheSending) {
    StepWorld w(*playground);
    std::filesystem::remove(ConfigFilePath(w.data.path()));
    std::filesystem::create_directory(ConfigFilePath(w.data.path()));
    ReceiptSums sums;
    EXPECT_THROW(w.step.registerSale(w.settings, sums, false), WriteError);
    EXPECT_TRUE(w.sent().empty());
    EXPECT_EQ(w.waiting.log, kShownAndClosed);
    EXPECT_EQ(w.step.resultText, "sending...");
}

}  // namespace
}  // namespace vendaro
