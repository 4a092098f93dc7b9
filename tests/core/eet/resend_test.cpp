// Sales without a FIK sent again: the repeated message (same data and codes, a new message id and
// sending time, not a first sending), the sender on its worker thread against the HTTPS test
// server (refused connections, an error answer, a silent service it must leave at once), and the
// sale's own sending, which keeps its message in the queue from before it goes out.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>

#include "comp_fixture.h"
#include "core/base/profile_file.h"
#include "core/base/trace_log.h"
#include "core/eet/eet_queue.h"
#include "core/eet/eet_resender.h"
#include "register_step_fixture.h"

namespace vendaro {
namespace {

using namespace vendaro::testing::eet;
using vendaro::testing::ReadAll;
using vendaro::testing::TempDir;
using vendaro::testing::WriteAll;

// Waits for a condition the worker thread brings about; a minute is far beyond any of them.
void PollUntil(const std::function<bool()>& done, const std::string& what) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!done()) {
        ASSERT_LT(std::chrono::steady_clock::now(), limit) << "never happened: " << what;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

Trzba FirstSending(TEET_Comp& comp, const std::string& number) {
    comp.TrzbaData.Porad_cislo = number;
    Trzba m;
    EXPECT_TRUE(comp.PrepareTrzba(m, false)) << comp.ResultData().ChybaPopis;
    return m;
}

TEST(RepeatMessage, CarriesTheSameDataAndCodesUnderANewIdAndSendingTime) {
    TEET_Comp comp;
    ConfigureComp(comp, "https://127.0.0.1:1/");
    comp.Poplatnik.DIC_Poverujiciho = "CZ1212121218";
    ASSERT_TRUE(comp.InitPoplatnik());
    const Trzba first = FirstSending(comp, "57");
    const QueuedSale sale = QueuedFromMessage(first);

    // Later, and with the sale's values in the component changed: nothing is taken from there.
    FixedClock later(Utc(2017, 3, 2, 8, 0, 0));
    comp.SetClock(later);
    comp.TrzbaData.Celk_trzba = 1;
    comp.Poplatnik.DIC_Popl = "CZ99999999";
    const Trzba repeat = comp.BuildRepeat(sale.data, sale.datTrzby, sale.codes);

    EXPECT_FALSE(repeat.Hlavicka.prvni_zaslani);
    EXPECT_NE(repeat.Hlavicka.uuid_zpravy, first.Hlavicka.uuid_zpravy);
    const std::string firstXml = TrzbaToXml(first);
    const std::string repeatXml = TrzbaToXml(repeat);
    EXPECT_EQ(AttributeOf(repeatXml, "Hlavicka", "dat_odesl"), "2017-03-02T09:00:00+01:00");
    EXPECT_EQ(AttributeOf(repeatXml, "Hlavicka", "prvni_zaslani"), "false");
    for (const char* a : {"dic_popl", "dic_poverujiciho", "id_provoz", "id_pokl", "porad_cis", "dat_trzby",
                          "celk_trzba", "zakl_dan1", "dan1", "zakl_dan2", "dan2", "cerp_zuct", "rezim"})
        EXPECT_EQ(AttributeOf(repeatXml, "Data", a), AttributeOf(firstXml, "Data", a)) << a;
    EXPECT_EQ(TextOf(repeatXml, "pkp"), first.KontrolniKody.pkp);
    EXPECT_EQ(TextOf(repeatXml, "bkp"), first.KontrolniKody.bkp);
    std::string report;
    EXPECT_TRUE(OpensslVerifiesPkp(ControlString(repeat), TextOf(repeatXml, "pkp"), &report)) << report;

    TempDir tmp;
    WriteAll(tmp / "repeat.xml", repeatXml);
    const ToolResult r = RunTool({"xmllint", "--noout", "--schema",
                                  std::string(VENDARO_TEST_FIXTURES) + "/eet/EETXMLSchema.xsd",
                                  (tmp / "repeat.xml").string()});
    EXPECT_EQ(r.exitCode, 0) << r.output << repeatXml;
}

// A data folder with the trust anchors, a trace, and a sender whose settings point where asked.
class Resender : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { server = std::make_unique<Server>(); }
    static void TearDownTestSuite() { server.reset(); }

    void SetUp() override {
        server->setScenario(Scenario::Confirm);
        server->setAnswerDelay(std::chrono::milliseconds(0));
        before = server->requests().size();
        std::filesystem::create_directories(data / "Cert");
        std::filesystem::copy_file(CertDir() / "root-ca.der", data / kEetRootCertFile);
        std::filesystem::copy_file(CertDir() / "intermediate-ca.der", data / kEetTrustedCertFile);
        ConfigureComp(comp, server->url());
        ASSERT_TRUE(comp.InitPoplatnik());
        resender.errorLog = [this](const std::string& line) {
            const std::lock_guard lock(mutex);
            errors.push_back(line);
        };
    }

    EetResendSettings settingsFor(const std::string& url) const {
        EetResendSettings s;
        s.enabled = true;
        s.url = url;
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
    static std::string Refusing() {
        return "https://127.0.0.1:" + std::to_string(ClosedPort()) + Server::kPath;
    }

    // Queues a sale whose first sending got no FIK, archived as receipt `number`.
    QueuedSale queue(const std::string& number) {
        QueuedSale s = QueuedFromMessage(FirstSending(comp, number));
        s.attempts = 1;
        s.archive = "Archiv/2017/03/01/1020" + number;
        WriteAll(data / (s.archive + ".dat"), "[Data]\r\nPolozek=0\r\n");
        WriteQueueEntry(data.path(), s);
        return s;
    }
    std::vector<ReceivedRequest> sent() const {
        const auto all = server->requests();
        return {all.begin() + static_cast<std::ptrdiff_t>(before), all.end()};
    }
    std::vector<QueueEntry> entries() const { return ReadEetQueue(data.path()); }
    int attemptsOf(const QueuedSale& s) const {
        return ReadQueueEntry(QueueEntryPath(data.path(), s)).sale->attempts;
    }
    std::string traceText() const { return ReadAll(trace.file()); }
    std::size_t errorCount() {
        const std::lock_guard lock(mutex);
        return errors.size();
    }

    static std::unique_ptr<Server> server;
    std::size_t before = 0;
    TempDir data;
    SystemClock clock;
    TraceLog trace{data / "Logs", clock};
    TEET_Comp comp;
    EetResender resender{data.path(), trace, clock};
    std::mutex mutex;
    std::vector<std::string> errors;
};
std::unique_ptr<Server> Resender::server;

TEST_F(Resender, QueuedSalesGoOutAsRepeatsOnceTheServiceAnswersAndTheirFiksReachTheArchive) {
    const QueuedSale sales[] = {queue("1"), queue("2"), queue("3")};

    // The service refuses connections: the first entry is tried, the failure told, the rest wait.
    resender.configure(settingsFor(Refusing()));
    resender.start();
    PollUntil([&] { return attemptsOf(sales[0]) == 2; }, "the first attempt");
    PollUntil([&] { return errorCount() == 1; }, "the error log line");
    EXPECT_EQ(entries().size(), 3u);
    EXPECT_NE(
        ReadQueueEntry(QueueEntryPath(data.path(), sales[0])).sale->lastMessage.find("Chyba komunikace"),
        std::string::npos);
    EXPECT_EQ(attemptsOf(sales[1]), 1);
    EXPECT_NE(traceText().find("EET: účtenka 1 neodeslána (pokus 2): Chyba komunikace"), std::string::npos)
        << traceText();

    // The service is back; the operator sends at once.
    resender.configure(settingsFor(server->url()));
    resender.sendNow();
    PollUntil([&] { return entries().empty(); }, "the queue emptied");

    const auto requests = sent();
    ASSERT_EQ(requests.size(), 3u);
    std::set<std::string> uuids;
    for (std::size_t i = 0; i < 3; ++i) {
        const std::string& body = requests[i].body;
        EXPECT_TRUE(requests[i].signatureValid) << requests[i].signatureReport;
        EXPECT_EQ(AttributeOf(body, "Hlavicka", "prvni_zaslani"), "false");
        EXPECT_EQ(AttributeOf(body, "Data", "porad_cis"), sales[i].data.porad_cis);
        EXPECT_EQ(TextOf(body, "pkp"), sales[i].codes.pkp);
        EXPECT_EQ(TextOf(body, "bkp"), sales[i].codes.bkp);
        uuids.insert(AttributeOf(body, "Hlavicka", "uuid_zpravy"));
        const ProfileFile archived(data / (sales[i].archive + ".dat"));
        EXPECT_EQ(archived.readString("EET", "FIK", ""), Server::kFik);
    }
    EXPECT_EQ(uuids.size(), 3u);
    EXPECT_NE(traceText().find("EET: účtenka 3 odeslána znovu (pokus 2), FIK " + std::string(Server::kFik)),
              std::string::npos);
    EXPECT_EQ(errorCount(), 1u);
}

TEST_F(Resender, AnErrorAnswerKeepsTheEntryWithTheServicesMessage) {
    server->setScenario(Scenario::ErrorKod4);
    const QueuedSale sale = queue("7");
    resender.configure(settingsFor(server->url()));
    resender.start();
    PollUntil([&] { return attemptsOf(sale) == 2; }, "the attempt");
    const auto e = ReadQueueEntry(QueueEntryPath(data.path(), sale));
    ASSERT_TRUE(e.sale);
    EXPECT_EQ(e.sale->lastMessage.rfind("Chyba : 4 - ", 0), 0u) << e.sale->lastMessage;
    EXPECT_EQ(e.sale->codes.pkp, sale.codes.pkp);
    EXPECT_FALSE(e.sale->lastAttempt.empty());
    PollUntil([&] { return errorCount() == 1; }, "the error log line");
    EXPECT_EQ(ProfileFile(data / (sale.archive + ".dat")).readString("EET", "FIK", ""), "");
}

TEST_F(Resender, DamagedEntriesAndAnEntryConfirmedBeforeNeedNoSending) {
    WriteAll(data / kEetQueueFolder / "damaged.dat", "[Trzba]\r\npkp=x\r\n");
    QueuedSale confirmed = queue("8");
    confirmed.fik = Server::kFik;  // the archive could not take it last time
    WriteQueueEntry(data.path(), confirmed);
    resender.configure(settingsFor(server->url()));
    resender.start();
    PollUntil([&] { return entries().size() == 1; }, "the confirmed entry gone");
    EXPECT_EQ(ProfileFile(data / (confirmed.archive + ".dat")).readString("EET", "FIK", ""), Server::kFik);
    EXPECT_FALSE(entries()[0].sale);
    EXPECT_TRUE(sent().empty());
}

// The time-outs are far beyond the test's limit: only the stop request can end the call.
TEST_F(Resender, StoppingEndsASendingUnderWayAtOnce) {
    server->setScenario(Scenario::Silence);
    server->setSilence(std::chrono::minutes(10));
    const QueuedSale sale = queue("9");
    resender.setTimeouts(600000, 600000, 600000);
    resender.configure(settingsFor(server->url()));
    resender.start();
    PollUntil([&] { return sent().size() == 1; }, "the request at the server");
    resender.stop();
    EXPECT_FALSE(resender.running());
    EXPECT_EQ(attemptsOf(sale), 1);
    EXPECT_EQ(entries().size(), 1u);
}

TEST_F(Resender, NothingIsSentWhileEetIsOff) {
    queue("10");
    EetResendSettings off = settingsFor(server->url());
    off.enabled = false;
    resender.configure(off);
    resender.start();
    PollUntil([&] { return resender.rounds() >= 1; }, "a round");
    resender.sendNow();
    PollUntil([&] { return resender.rounds() >= 2; }, "another round");
    EXPECT_TRUE(sent().empty());
    EXPECT_EQ(entries().size(), 1u);

    // Switched on again, the queue goes out.
    resender.configure(settingsFor(server->url()));
    PollUntil([&] { return entries().empty(); }, "the queue sent");
    EXPECT_EQ(sent().size(), 1u);
}

// EET switched off while a round is under way: the sale being sent ends its sending, the others
// stay in the queue.
TEST_F(Resender, SwitchingEetOffStopsTheRoundUnderWay) {
    server->setScenario(Scenario::ErrorKod4);  // an answer about one sale: the round goes on
    server->setAnswerDelay(std::chrono::minutes(10));
    const QueuedSale first = queue("11");
    queue("12");
    resender.configure(settingsFor(server->url()));
    resender.start();
    PollUntil([&] { return sent().size() == 1; }, "the first request at the server");
    EetResendSettings off = settingsFor(server->url());
    off.enabled = false;
    resender.configure(off);
    server->releaseAnswers();
    server->setAnswerDelay(std::chrono::milliseconds(0));
    PollUntil([&] { return attemptsOf(first) == 2; }, "the first sending answered");
    const unsigned rounds = resender.rounds();
    resender.sendNow();
    PollUntil([&] { return resender.rounds() > rounds; }, "a round while off");
    EXPECT_EQ(sent().size(), 1u);
    EXPECT_EQ(entries().size(), 2u);
}

// The sale's own sending with the queue attached.
class KeptSending : public RegisterStep {};

TEST_F(KeptSending, EverySaleIsQueuedWithItsCodesAndOnlyOneWithoutFikCountsAsUnsent) {
    struct Case {
        const char* name;
        bool reachable;
        std::string fik;
        int attempts;
        std::size_t unsent;
    };
    for (const Case& c : {Case{"confirmed", true, Server::kFik, 0, 0}, Case{"refused", false, "", 1, 1}}) {
        SCOPED_TRACE(c.name);
        StepWorld w(*playground);
        if (!c.reachable)
            w.settings.EETAdresaTestovaci =
                "https://127.0.0.1:" + std::to_string(ClosedPort()) + Server::kPath;
        TraceLog trace;
        EetResender resender(w.data.path(), trace, w.clock);
        w.step.resender = &resender;
        ReceiptSums sums;
        sums.Celk_trzba = 154;
        w.step.registerSale(w.settings, sums, false);

        // Until its receipt is issued the sale stays queued, confirmed or not.
        const auto queued = ReadEetQueue(w.data.path());
        ASSERT_EQ(queued.size(), 1u);
        ASSERT_TRUE(queued[0].sale) << queued[0].problem;
        const QueuedSale& s = *queued[0].sale;
        EXPECT_EQ(s.codes.pkp, w.step.PKP);
        EXPECT_EQ(s.codes.bkp, w.step.BKP);
        EXPECT_EQ(s.data.porad_cis, "57");
        EXPECT_EQ(s.data.celk_trzba, "154.00");
        EXPECT_FALSE(s.firstPending);
        EXPECT_EQ(s.fik, c.fik);
        EXPECT_EQ(s.attempts, c.attempts);
        EXPECT_EQ(UnsentSaleCount(w.data.path()), c.unsent);
        if (!c.reachable) {
            EXPECT_NE(s.lastMessage.find("Chyba komunikace"), std::string::npos) << s.lastMessage;
        }
    }
}

// A kill the moment the answer arrives, before the receipt is issued: the message sent is in the
// queue, and the sender sends that very message again as a repeat. What a kill leaves is what is on
// disk at that moment: the data folder is copied there and the rest runs on the copy. (A forked
// child would do, but forking beside the test server's thread can leave the child stuck on a lock
// that thread held.)
TEST_F(KeptSending, AKillAfterTheSendingLeavesItsMessageForARepeat) {
    StepWorld w(*playground);
    TraceLog noTrace;
    TempDir killed;
    {
        EetResender resender(w.data.path(), noTrace, w.clock);
        w.step.resender = &resender;
        int kills = 0;
        w.comp.OnAfterSendRequest = [&](const std::string&, const std::string&) {
            ++kills;
            std::filesystem::copy(
                w.data.path(), killed.path(),
                std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
        };
        ReceiptSums sums;
        sums.Celk_trzba = 154;
        w.step.registerSale(w.settings, sums, false);
        ASSERT_EQ(kills, 1);
    }
    ASSERT_EQ(w.sent().size(), 1u);
    const std::string first = w.sent()[0].body;
    EXPECT_EQ(AttributeOf(first, "Hlavicka", "prvni_zaslani"), "true");

    const auto queued = ReadEetQueue(killed.path());
    ASSERT_EQ(queued.size(), 1u);
    ASSERT_TRUE(queued[0].sale) << queued[0].problem;
    EXPECT_TRUE(queued[0].sale->firstPending);
    EXPECT_EQ(queued[0].sale->codes.pkp, TextOf(first, "pkp"));

    TraceLog trace;
    EetResender resender(killed.path(), trace, w.clock);
    resender.configure(ResendSettingsFrom(w.settings, killed.path()));
    resender.start();
    // Not archived (the kill came before the receipt): the entry keeps the FIK for the archive.
    auto confirmed = [&] {
        const auto q = ReadEetQueue(killed.path());
        return q.size() == 1 && q[0].sale && q[0].sale->fik == Server::kFik;
    };
    PollUntil(confirmed, "the repeat confirmed");
    resender.stop();
    ASSERT_EQ(w.sent().size(), 2u);
    const std::string repeat = w.sent()[1].body;
    EXPECT_EQ(AttributeOf(repeat, "Hlavicka", "prvni_zaslani"), "false");
    EXPECT_NE(AttributeOf(repeat, "Hlavicka", "uuid_zpravy"), AttributeOf(first, "Hlavicka", "uuid_zpravy"));
    EXPECT_EQ(TextOf(repeat, "pkp"), TextOf(first, "pkp"));
    EXPECT_EQ(TextOf(repeat, "bkp"), TextOf(first, "bkp"));
    EXPECT_EQ(AttributeOf(repeat, "Data", "dat_trzby"), AttributeOf(first, "Data", "dat_trzby"));
}

}  // namespace
}  // namespace vendaro
