// A refund of a receipt whose sale the EET sender is confirming at the same time: both writers
// change the receipt's archived account (the FIK, the refunded quantity). The sender is held
// between the service's answer and its write, so each order of the two writes is certain, not
// timed; whatever the order, the account keeps both.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "comp_fixture.h"
#include "core/base/profile_file.h"
#include "core/base/trace_log.h"
#include "core/config/config_file.h"
#include "core/config/settings.h"
#include "core/eet/eet_queue.h"
#include "core/eet/eet_resender.h"
#include "core/ledger/transaction.h"
#include "core/mail/email_module.h"
#include "core/register/finishing.h"
#include "core/register/refund.h"
#include "core/register/sales_session.h"
#include "core/stock/stock_test_files.h"
#include "register_step_fixture.h"
#include "support/recording_printer.h"

namespace vendaro {
namespace {

using namespace vendaro::testing::eet;
using vendaro::testing::RecordingPrinter;
using vendaro::testing::ScriptedOperator;
using vendaro::testing::TempDir;
using vendaro::testing::WriteAll;
using vendaro::testing::WriteCard;

// Waits for what another thread brings about; false after a minute (far beyond any of them).
bool Await(const std::function<bool()>& done) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!done()) {
        if (std::chrono::steady_clock::now() > limit)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

Trzba FirstSending(TEET_Comp& comp, const std::string& number) {
    comp.TrzbaData.Porad_cislo = number;
    Trzba m;
    EXPECT_TRUE(comp.PrepareTrzba(m, false)) << comp.ResultData().ChybaPopis;
    return m;
}

// A receipt printer that runs a step of the test before each job (the refund prints between its
// plan and its write).
class PausingPrinter final : public TextPrinter {
  public:
    std::function<void()> beforeJob;
    RecordingPrinter inner;
    std::vector<std::string> printers() override { return inner.printers(); }
    std::string defaultPrinter() override { return inner.defaultPrinter(); }
    void setDefaultPrinter(const std::string& name) override { inner.setDefaultPrinter(name); }
    std::unique_ptr<TextPrintJob> openJob(const std::string& title, const std::string& printer) override {
        if (beforeJob)
            beforeJob();
        return inner.openJob(title, printer);
    }
    void printRaw(const std::string& title, std::string_view bytes, const std::string& printer) override {
        inner.printRaw(title, bytes, printer);
    }
};

class HiddenWindows final : public till::ReceiptWindow, public WaitingWindow {
  public:
    void showReceipt(const std::vector<std::string>&) override {}
    void hideReceipt() override {}
    void show(const std::string&) override {}
    void close() override {}
};

class RefundRace : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { server = std::make_unique<Server>(); }
    static void TearDownTestSuite() { server.reset(); }

    void SetUp() override {
        std::filesystem::create_directories(data / "Cert");
        std::filesystem::copy_file(CertDir() / "root-ca.der", data / kEetRootCertFile);
        std::filesystem::copy_file(CertDir() / "intermediate-ca.der", data / kEetTrustedCertFile);
        ConfigureComp(comp, server->url());
        ASSERT_TRUE(comp.InitPoplatnik());
        settings.PouzivatEET = false;  // the refund itself is not registered: only the sender sends
        settings.TiskUctenky = true;
        settings.KopieUctenky = false;
        settings.ePor = 57;
        WriteProfileString(ConfigFilePath(data.path()), "Global", "ePor", "57");
        WriteCard(data.path(), "111",
                  {{"Jmeno", "Kofola"}, {"Cena", "39,9"}, {"SazbaDPH", "1"}, {"Skladem", "10"}});
        session.selectAccount(1);

        // Receipt 57 for 2 Kofola, archived; its sale waits in the queue for a FIK.
        ASSERT_TRUE(session.sellCode("111", "2").sold);
        const till::FinishOutcome paid = finishing.payAccount();
        ASSERT_TRUE(paid.archived.has_value());
        original = paid.archived->account;
        QueuedSale sale = QueuedFromMessage(FirstSending(comp, "57"));
        sale.attempts = 1;
        sale.archive = RelativeToDataDir(data.path(), std::filesystem::path(original).replace_extension());
        WriteQueueEntry(data.path(), sale);
    }

    EetResendSettings sending() const {
        EetResendSettings s;
        s.enabled = true;
        s.url = server->url();
        s.rootCertFile = (data / kEetRootCertFile).string();
        s.trustedCertFile = (data / kEetTrustedCertFile).string();
        s.serverCAFile = Server::caFile().string();
        s.userCertFile = (CertDir() / "taxpayer.p12").string();
        s.userCertPassword = CertPassword();
        s.dic = "CZ00000019";
        s.idProvoz = 11;
        s.idPokladny = "Kasa01";
        return s;
    }
    std::string fik() const { return ProfileFile(original).readString("EET", "FIK", ""); }
    std::string refunded() const { return ProfileFile(original).readString("Data1", till::kRefundedKey, ""); }
    bool queueEmpty() const { return ReadEetQueue(data.path()).empty(); }
    till::FinishOutcome refundOne() {
        return finishing.issue(till::RefundChoice{std::filesystem::path(original).replace_extension(),
                                                  {{1, Money::fromUnits(1)}}});
    }

    static std::unique_ptr<Server> server;
    TempDir data;
    SystemClock clock;
    TraceLog trace{data / "Logs", clock};
    TEET_Comp comp;
    Settings settings;
    ScriptedOperator op;
    PausingPrinter printer;
    HiddenWindows windows;
    EmailModule mail{data.path(), clock};
    till::SalesSession session{data.path(), settings, op, clock};
    till::SaleFinishing finishing{session, settings, printer, mail, windows, windows, op, clock};
    std::filesystem::path original;
    EetResender resender{data.path(), trace, clock};  // last: stopped first
};
std::unique_ptr<Server> RefundRace::server;

// The sender writes the FIK after the refund read the receipt and before the refund writes.
TEST_F(RefundRace, AFikWrittenWhileARefundIsUnderWayStays) {
    std::atomic<bool> refundPrinting{false};
    std::atomic<bool> senderWaited{false};
    resender.beforeFikWrite = [&](const QueuedSale&) {
        senderWaited = Await([&] { return refundPrinting.load(); });
    };
    printer.beforeJob = [&] {
        refundPrinting = true;
        EXPECT_TRUE(Await([&] { return queueEmpty(); })) << "the sender never wrote its FIK";
    };
    resender.configure(sending());
    resender.start();
    const till::FinishOutcome refund = refundOne();
    ASSERT_TRUE(refund.archived.has_value()) << (op.log.empty() ? "" : op.log.front());
    EXPECT_TRUE(senderWaited);
    EXPECT_EQ(fik(), Server::kFik);
    EXPECT_EQ(refunded(), "1");
}

// The sender has its answer but writes only after the whole refund.
TEST_F(RefundRace, ARefundMadeWhileTheSenderWaitsToWriteStays) {
    std::atomic<bool> answered{false};
    std::atomic<bool> refundDone{false};
    resender.beforeFikWrite = [&](const QueuedSale&) {
        answered = true;
        Await([&] { return refundDone.load(); });
    };
    resender.configure(sending());
    resender.start();
    ASSERT_TRUE(Await([&] { return answered.load(); }));
    const till::FinishOutcome refund = refundOne();
    refundDone = true;
    ASSERT_TRUE(refund.archived.has_value()) << (op.log.empty() ? "" : op.log.front());
    ASSERT_TRUE(Await([&] { return queueEmpty(); }));
    EXPECT_EQ(fik(), Server::kFik);
    EXPECT_EQ(refunded(), "1");
    // A second refund of the whole line is refused: the refunded quantity was not lost.
    op.log.clear();
    EXPECT_FALSE(finishing
                     .issue(till::RefundChoice{std::filesystem::path(original).replace_extension(),
                                               {{1, Money::fromUnits(2)}}})
                     .composed);
    ASSERT_EQ(op.log.size(), 1u);
    EXPECT_NE(op.log[0].find("nejvýše v množství 1"), std::string::npos) << op.log[0];
}

}  // namespace
}  // namespace vendaro
