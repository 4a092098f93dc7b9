// The register's EET step against the HTTPS test server: the endpoint choice, the receipt number,
// the amounts the receipt composition hands over, and what every outcome leaves on the receipt.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "comp_fixture.h"
#include "core/receipt/receipt_text.h"
#include "register_step_fixture.h"

namespace vendaro {
namespace {

using namespace vendaro::testing::eet;
using vendaro::testing::WriteAll;

ReceiptItem Item(const std::string& name, const std::string& price, int rate) {
    ReceiptItem item;
    item.Kusu = 1;
    item.Jmeno = name;
    item.Cena = price;
    item.DPH = rate;
    return item;
}

// The receipt of the items (a whole-crown total), composed with the world's step as its EET step.
Receipt Compose(StepWorld& w, const std::vector<ReceiptItem>& items, long total, bool storno = false) {
    ReceiptInput input;
    input.items = items;
    input.storno = storno;
    input.CelkovaCena = std::to_string(total) + w.settings.Mena;
    ReceiptSums current;
    current.Celk_trzba = static_cast<double>(total);
    std::optional<Receipt> receipt = ComposeReceipt(input, current, w.settings, w.step, w.clock, w.op);
    EXPECT_TRUE(receipt.has_value());
    return receipt.value_or(Receipt{});
}

bool Has(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

bool HasLineStarting(const std::vector<std::string>& lines, const std::string& prefix) {
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
}

using RegisterStepSend = RegisterStep;

TEST_F(RegisterStepSend, TheChosenModeDecidesTheEndpoint) {
    Server production;
    StepWorld w(*playground);
    w.settings.EETAdresaOstry = production.url();
    struct Case {
        const char* name;
        bool testovaci, ostry;
        bool toPlayground;
    };
    // With neither mode chosen the address of the previous sending (production, the row before)
    // stays in use.
    const Case cases[] = {
        {"playground", true, false, true},
        {"production", false, true, false},
        {"neither", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t toPlayground = playground->requests().size();
        const std::size_t toProduction = production.requests().size();
        w.settings.Testovaci = c.testovaci;
        w.settings.Ostry = c.ostry;
        ReceiptSums sums;
        const EetCodes codes = w.step.registerSale(w.settings, sums, false);
        EXPECT_EQ(playground->requests().size() - toPlayground, c.toPlayground ? 1u : 0u);
        EXPECT_EQ(production.requests().size() - toProduction, c.toPlayground ? 0u : 1u);
        EXPECT_EQ(codes.FIK, Server::kFik);
        EXPECT_EQ(w.step.resultText, "OK");
    }
    ASSERT_FALSE(production.requests().empty());
    EXPECT_EQ(production.requests().back().path, Server::kPath);
    EXPECT_TRUE(production.requests().back().signatureValid) << production.requests().back().signatureReport;
}

TEST_F(RegisterStepSend, EachSendingTakesTheStoredNumberAndStoresTheNext) {
    struct Case {
        const char* name;
        std::function<void(StepWorld&)> arrange;
        const char* porad_cis;  // sent; nullptr when nothing reaches the server
        int shown;
        int stored;
        const char* told = nullptr;  // the operator's message, after the waiting window
    };
    const Case cases[] = {
        {"stored 57", [](StepWorld&) {}, "57", 57, 58},
        {"key missing", [](StepWorld& w) { WriteAll(ConfigFilePath(w.data.path()), "[Global]\r\n"); }, "1", 1,
         2},
        {"no configuration file",
         [](StepWorld& w) { std::filesystem::remove(ConfigFilePath(w.data.path())); }, "1", 1, 2},
        {"not a number",
         [](StepWorld& w) { WriteAll(ConfigFilePath(w.data.path()), "[Global]\r\nePor=x7\r\n"); }, "1", 1, 2},
        // A damaged number never restarts the numbering: the archive's highest is 40.
        {"damaged after archived receipts",
         [](StepWorld& w) {
             WriteAll(ConfigFilePath(w.data.path()), "[Global]\r\nePor=2147483647\r\n");
             WriteAll(w.data / "Archiv/2024/02/28/180000.txt", "Číslo účtenky: 40\r\n");
         },
         "41", 41, 42,
         "error: Pořadové číslo účtenky v konfiguraci („2147483647“) je poškozené. Číslování pokračuje "
         "číslem "
         "41, následujícím po nejvyšším čísle v archivu účtenek."},
        // The number is used up also when the sale does not get through.
        {"service error", [](StepWorld& w) { w.playground.setScenario(Scenario::ErrorKod4); }, "57", 57, 58},
        // Settings the component refuses stop the receipt before the number is taken (the live
        // number keeps its value).
        {"invalid settings", [](StepWorld& w) { w.settings.EETIDPokladny.clear(); }, nullptr, 1, 57},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StepWorld w(*playground);
        c.arrange(w);
        ReceiptSums sums;
        try {
            w.step.registerSale(w.settings, sums, false);
        } catch (const Error& e) {
            EXPECT_EQ(c.porad_cis, nullptr) << e.what();
        }
        EXPECT_EQ(w.settings.ePor, c.shown);
        EXPECT_EQ(w.storedReceiptNumber(), c.stored);
        if (c.told != nullptr) {
            EXPECT_EQ(w.op.log, std::vector<std::string>{c.told});
            EXPECT_EQ(w.waiting.log, kShownAndClosed);
        }
        if (c.porad_cis) {
            ASSERT_EQ(w.sent().size(), 1u);
            EXPECT_EQ(w.lastData("porad_cis"), c.porad_cis);
        } else {
            EXPECT_TRUE(w.sent().empty());
        }
    }
}

TEST_F(RegisterStepSend, TwoReceiptsInARowGetConsecutiveNumbers) {
    StepWorld w(*playground);
    for (const char* expected : {"57", "58"}) {
        ReceiptSums sums;
        w.step.registerSale(w.settings, sums, false);
        EXPECT_EQ(w.lastData("porad_cis"), expected);
    }
    EXPECT_EQ(w.storedReceiptNumber(), 59);
}

// Amounts as the receipt composition computes them from an account, with the load defaults
// (rate 1 is 15 %, rate 2 is 21 %, the mathematical method). Each rate's amounts go to the
// fields of its kind: basic in zakl_dan1/dan1, first reduced in 2, second reduced in 3.
TEST_F(RegisterStepSend, TheReceiptSumsTravelByTheKindOfTheirRate) {
    struct Case {
        const char* name;
        std::vector<ReceiptItem> items;
        long total;
        bool storno;
        bool bezDph;
        std::function<void(Settings&)> rates;
        // celk_trzba, zakl_dan1, dan1, zakl_dan2, dan2, zakl_dan3, dan3
        std::vector<std::string> expected;
    };
    const auto defaults = [](Settings&) {};
    // The demo shop: 12 % in slot 1, 21 % in slot 2.
    const auto demo = [](Settings& s) {
        s.DPHSazba1 = "12";
        s.DPHSazba2 = "21";
        s.DPHDruh1 = 2;
        s.DPHDruh2 = 1;
    };
    const Case cases[] = {
        {"15 % goods are first reduced, 21 % goods basic",
         {Item("Rohlík", "115", 1), Item("Víno", "121", 2)},
         236,
         false,
         false,
         defaults,
         {"236.00", "100.00", "21.00", "100.00", "15.00", "0.00", "0.00"}},
        {"the demo shop: a beer at 21 % is basic",
         {Item("Pivo", "121", 2)},
         121,
         false,
         false,
         demo,
         {"121.00", "100.00", "21.00", "0.00", "0.00", "0.00", "0.00"}},
        {"the demo shop: a Kofola at 12 % is first reduced",
         {Item("Kofola", "39,90", 1)},
         40,
         false,
         false,
         demo,
         {"39.90", "0.00", "0.00", "35.62", "4.28", "0.00", "0.00"}},
        {"a second reduced rate in slot 3",
         {Item("Kniha", "110", 3)},
         110,
         false,
         false,
         [](Settings& s) {
             s.DPHSazba3 = "10";
             s.DPHDruh3 = 3;
         },
         {"110.00", "0.00", "0.00", "0.00", "0.00", "100.00", "10.00"}},
        {"the basic rate in slot 5",
         {Item("Víno", "121", 5)},
         121,
         false,
         false,
         [](Settings& s) {
             s.DPHSazba2 = "0";
             s.DPHDruh2 = 0;
             s.DPHSazba5 = "21";
             s.DPHDruh5 = 1;
         },
         {"121.00", "100.00", "21.00", "0.00", "0.00", "0.00", "0.00"}},
        {"two slots of one rate add up",
         {Item("Víno", "121", 2), Item("Pivo", "60,50", 4)},
         182,
         false,
         false,
         [](Settings& s) {
             s.DPHSazba4 = "21";
             s.DPHDruh4 = 1;
         },
         {"181.50", "150.00", "31.50", "0.00", "0.00", "0.00", "0.00"}},
        {"not a VAT payer",
         {Item("Rohlík", "115", 1), Item("Víno", "121", 2)},
         236,
         false,
         true,
         defaults,
         {"236.00", "0.00", "0.00", "0.00", "0.00", "0.00", "0.00"}},
        {"storno of 154",
         {Item("Rohlík", "115", 1), Item("Víno", "39", 2)},
         154,
         true,
         false,
         defaults,
         {"-154.00", "-32.23", "-6.77", "-100.00", "-15.00", "0.00", "0.00"}},
        {"rates without a kind count only in the total",
         {Item("Víno", "121", 2), Item("Noviny", "110", 4), Item("Lék", "105", 5)},
         336,
         false,
         false,
         [](Settings& s) {
             s.DPHSazba4 = "10";
             s.DPHSazba5 = "5";
         },
         {"336.00", "100.00", "21.00", "0.00", "0.00", "0.00", "0.00"}},
    };
    const char* attributes[] = {"celk_trzba", "zakl_dan1", "dan1", "zakl_dan2", "dan2", "zakl_dan3", "dan3"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StepWorld w(*playground);
        w.settings.BezDPH = c.bezDph;
        w.settings.DPHSazba3 = w.settings.DPHSazba4 = w.settings.DPHSazba5 = "0";
        c.rates(w.settings);
        Compose(w, c.items, c.total, c.storno);
        ASSERT_EQ(w.sent().size(), 1u);
        const ReceivedRequest request = w.sent().back();
        for (std::size_t i = 0; i < 7; ++i) {
            EXPECT_EQ(AttributeOf(request.body, "Data", attributes[i]), c.expected[i]) << attributes[i];
        }
        EXPECT_EQ(w.step.resultText, "OK");
        EXPECT_TRUE(request.schemaValid) << request.schemaReport;
    }
}

// An account without lines is no sale: its receipt registers nothing and takes no number from
// the EET step.
TEST_F(RegisterStepSend, AnEmptyAccountRegistersNothing) {
    for (const bool storno : {false, true}) {
        SCOPED_TRACE(storno ? "storno" : "paid");
        StepWorld w(*playground);
        const Receipt receipt = Compose(w, {}, 0, storno);
        EXPECT_TRUE(w.sent().empty());
        EXPECT_FALSE(receipt.eet.has_value());
        EXPECT_FALSE(HasLineStarting(receipt.lines, "BKP:"));
        EXPECT_EQ(w.storedReceiptNumber(), 57);
    }
}

// The mode of the shop is the message's: 1 for the simplified mode, as the receipt prints it.
TEST_F(RegisterStepSend, TheModeTravelsAsTheReceiptPrintsIt) {
    struct Case {
        bool regular;
        const char* rezim;
        const char* line;
    };
    const Case cases[] = {{true, "0", "Běžný režim"}, {false, "1", "Zjednodušený režim"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        StepWorld w(*playground);
        w.settings.EETBeznyRezim = c.regular;
        const Receipt receipt = Compose(w, {Item("Víno", "121", 2)}, 121);
        ASSERT_EQ(w.sent().size(), 1u);
        EXPECT_EQ(w.lastData("rezim"), c.rezim);
        EXPECT_TRUE(Has(receipt.lines, c.line));
        EXPECT_TRUE(w.sent().back().signatureValid) << w.sent().back().signatureReport;
        EXPECT_TRUE(w.sent().back().schemaValid) << w.sent().back().schemaReport;
    }
}

// A clock that moves on by a second at every reading: each moment taken apart would differ.
class TickingClock final : public Clock {
  public:
    explicit TickingClock(TimePoint start) : t_(start) {}
    TimePoint now() const override {
        const TimePoint t = t_;
        t_ += std::chrono::seconds(1);
        return t;
    }

  private:
    mutable TimePoint t_;
};

// One moment per sale: the printed "Datum a čas vydání" is the registered dat_trzby, however long
// the sending takes.
TEST_F(RegisterStepSend, TheReceiptPrintsTheRegisteredTime) {
    StepWorld w(*playground);
    TickingClock ticking(LocalInstant(2024, 3, 1, 10, 20, 58));
    RegisterEetStep step(w.comp, w.data.path(), w.op, w.waiting, ticking);
    ReceiptInput input;
    input.items = {Item("Víno", "121", 2)};
    input.CelkovaCena = "121Kč";
    ReceiptSums current;
    current.Celk_trzba = 121;
    const std::optional<Receipt> receipt = ComposeReceipt(input, current, w.settings, step, ticking, w.op);
    ASSERT_TRUE(receipt.has_value());
    ASSERT_EQ(w.sent().size(), 1u);
    const std::string datTrzby = w.lastData("dat_trzby");
    ASSERT_EQ(datTrzby.size(), 25u) << datTrzby;
    // 2024-03-01T10:21:00+01:00 -> 01.03.2024 10:21:00
    const std::string printed = datTrzby.substr(8, 2) + "." + datTrzby.substr(5, 2) + "." +
                                datTrzby.substr(0, 4) + " " + datTrzby.substr(11, 8);
    EXPECT_TRUE(Has(receipt->lines, "Datum a čas vydání: " + printed)) << printed;
    ASSERT_TRUE(receipt->eet && receipt->eet->registeredAt);
    EXPECT_EQ(FormatEetDateTime(*receipt->eet->registeredAt), datTrzby);
}

TEST_F(RegisterStepSend, NotAVatPayerHasTheVatPartsOfRatesOneToThreeCleared) {
    StepWorld w(*playground);
    w.settings.BezDPH = true;
    ReceiptSums sums;
    sums.Celk_trzba = 400;
    sums.Zakl_dan1 = 115, sums.Dan1 = 15, sums.Zakl_dan2 = 121, sums.Dan2 = 21, sums.Zakl_dan3 = 110,
    sums.Dan3 = 10;
    sums.Zakl_dan4 = 54, sums.Dan4 = 4;
    w.step.registerSale(w.settings, sums, false);
    EXPECT_EQ(sums.Zakl_dan1, 0.0);
    EXPECT_EQ(sums.Dan1, 0.0);
    EXPECT_EQ(sums.Zakl_dan2, 0.0);
    EXPECT_EQ(sums.Dan2, 0.0);
    EXPECT_EQ(sums.Zakl_dan3, 0.0);
    EXPECT_EQ(sums.Dan3, 0.0);
    EXPECT_EQ(sums.Zakl_dan4, 54.0);
    EXPECT_EQ(sums.Dan4, 4.0);
    EXPECT_EQ(w.lastData("celk_trzba"), "400.00");
}

// A cash payment rounded to whole crowns: the sale registered is the amount paid, the rounding its
// part outside VAT, and the parts still add up to the total; a storno gives the rounding back.
TEST_F(RegisterStepSend, ACashRoundingIsPartOfTheSaleOutsideVat) {
    struct Case {
        double goods;
        double rounding;
        bool storno;
        const char* total;
        const char* outsideVat;
    };
    const Case cases[] = {
        {21.9, 0.1, false, "22.00", "0.10"},
        {21.4, -0.4, false, "21.00", "-0.40"},
        {21.9, -0.1, true, "-22.00", "-0.10"},
        {21.9, 0, false, "21.90", "0.00"},
    };
    StepWorld w(*playground);
    w.settings.BezDPH = false;
    for (const Case& c : cases) {
        ReceiptSums sums;
        sums.Celk_trzba = c.goods;
        const double sign = c.storno ? -1 : 1;
        sums.Zakl_dan2 = sign * c.goods;
        sums.Dan2 = sign * 3.8;
        sums.Zaokrouhleni = c.rounding;
        w.step.registerSale(w.settings, sums, c.storno);
        EXPECT_EQ(w.lastData("celk_trzba"), c.total) << c.rounding;
        EXPECT_EQ(w.lastData("zakl_nepodl_dph"), c.outsideVat) << c.rounding;
        // Rate 2 (21 %) is the basic rate: its parts travel in zakl_dan1 and dan1.
        const double parts = std::stod(w.lastData("zakl_nepodl_dph")) + std::stod(w.lastData("zakl_dan1")) +
                             std::stod(w.lastData("dan1"));
        EXPECT_NEAR(parts, std::stod(w.lastData("celk_trzba")), 0.001) << c.rounding;
    }
}

struct OutcomeCase {
    const char* name;
    std::function<void(StepWorld&)> arrange;
    bool reachesServer;
    const char* resultText;
    bool fikPrinted;            // "FIK: ..." instead of "PKP: ..."
    bool codesComputed;         // BKP and PKP are there
    std::string initError;      // empty: the initialisation succeeded
    bool trustMissing = false;  // the trust store is gone: the codes, no FIK, a warning
};

TEST_F(RegisterStepSend, EveryOutcomeLeavesItsCodesOnTheReceipt) {
    const OutcomeCase cases[] = {
        {"confirmed", [](StepWorld&) {}, true, "OK", true, true, ""},
        {"offline", [](StepWorld& w) { w.step.OFFLine = true; }, false, "OK", false, true, ""},
        {"service unreachable",
         [](StepWorld& w) {
             w.settings.EETAdresaTestovaci =
                 "https://127.0.0.1:" + std::to_string(ClosedPort()) + Server::kPath;
         },
         false, "NOT ok", false, true, ""},
        {"error answer", [](StepWorld& w) { w.playground.setScenario(Scenario::ErrorKod4); }, true, "NOT ok",
         false, true, ""},
        {"answer signed by a stranger",
         [](StepWorld& w) { w.playground.setScenario(Scenario::ConfirmRogueSigner); }, true, "NOT ok", false,
         true, ""},
        // The trust store only verifies the answer: the codes are computed and the sale sent, but
        // an answer that cannot be verified confirms nothing.
        {"no trust anchors", [](StepWorld& w) { std::filesystem::remove_all(w.data / "Cert"); }, true,
         "NOT ok", false, true, "", true},
    };
    for (const OutcomeCase& c : cases) {
        SCOPED_TRACE(c.name);
        StepWorld w(*playground);
        c.arrange(w);
        std::vector<std::string> results;
        // The codes the screens were last told of: the settings screen redraws its code labels
        // from the step at each progress.
        std::string toldPkp = "(never told)";
        w.step.progress = [&] {
            const std::string& now = w.step.resultText;
            if (!now.empty() && (results.empty() || results.back() != now))
                results.push_back(now);
            toldPkp = w.step.PKP;
        };

        const Receipt receipt = Compose(w, {Item("Rohlík", "115", 1), Item("Víno", "39", 2)}, 154);

        const RegisterEetStep& step = w.step;
        EXPECT_EQ(w.sent().size(), c.reachesServer ? 1u : 0u);
        const std::vector<std::string> progression = {"sending...", "sending...1", "sending...2",
                                                      c.resultText};
        EXPECT_EQ(results, progression);
        EXPECT_EQ(toldPkp, receipt.eet->PKP);
        EXPECT_EQ(w.waiting.log, kShownAndClosed);
        EXPECT_EQ(w.storedReceiptNumber(), 58);
        EXPECT_TRUE(Has(receipt.lines, "Číslo účtenky: 57"));

        ASSERT_TRUE(receipt.eet.has_value());
        EXPECT_EQ(receipt.eet->BKP, step.BKP);
        EXPECT_EQ(receipt.eet->PKP, step.PKP);
        EXPECT_EQ(receipt.eet->FIK, step.FIK);
        EXPECT_TRUE(Has(receipt.lines, "BKP: " + step.BKP));
        if (c.fikPrinted) {
            EXPECT_EQ(step.FIK, Server::kFik);
            EXPECT_TRUE(Has(receipt.lines, std::string("FIK: ") + Server::kFik));
            EXPECT_FALSE(HasLineStarting(receipt.lines, "PKP: "));
        } else {
            EXPECT_EQ(step.FIK, "");
            EXPECT_TRUE(Has(receipt.lines, "PKP: " + step.PKP));
            EXPECT_FALSE(HasLineStarting(receipt.lines, "FIK: "));
        }
        if (c.codesComputed) {
            // The printed codes are those of this sale: its number, its time and its total.
            std::string report;
            EXPECT_TRUE(OpensslVerifiesPkp("CZ00000019|11|Kasa01|57|2024-03-01T10:20:30+01:00|154.00",
                                           step.PKP, &report))
                << report;
            EXPECT_EQ(step.BKP, OpensslBkp(step.PKP));
        } else {
            EXPECT_EQ(step.BKP, "");
            EXPECT_EQ(step.PKP, "");
        }

        ASSERT_EQ(step.diagnostics.size(), c.initError.empty() ? (c.trustMissing ? 8u : 7u) : 5u);
        if (c.initError.empty()) {
            const std::vector<std::string> init = {"Init OK", "UserCertValidFrom: 01.01.2024",
                                                   "UserCertValidTo: 31.12.2049"};
            EXPECT_EQ(std::vector<std::string>(step.diagnostics.begin(), step.diagnostics.begin() + 3), init);
        } else {
            EXPECT_EQ(step.diagnostics[0].rfind(c.initError, 0), 0u) << step.diagnostics[0];
        }
        const std::string root = (w.data / kEetRootCertFile).string();
        if (c.trustMissing) {
            EXPECT_EQ(step.diagnostics[3], TrustFileMissingMessage(root));
            EXPECT_EQ(w.comp.ResultData().ChybaPopis, "Odpověď nelze ověřit, chybí soubor " + root + ".");
            EXPECT_EQ(w.op.log, std::vector<std::string>{"error: " + TrustFileMissingMessage(root)});
            EXPECT_NE(TrustFileMissingMessage(root).find(root), std::string::npos);
        } else {
            EXPECT_TRUE(w.op.log.empty()) << ::testing::PrintToString(w.op.log);
        }
        const std::vector<std::string> tail = {"BKP:", step.BKP, "PKP:", step.PKP};
        EXPECT_EQ(std::vector<std::string>(step.diagnostics.end() - 4, step.diagnostics.end()), tail);
    }
}

// A failed registration after a confirmed one must not print the earlier sale's FIK.
TEST_F(RegisterStepSend, AFailedSendingLeavesNoCodeOfTheSaleBefore) {
    StepWorld w(*playground);
    ReceiptSums sums;
    w.step.registerSale(w.settings, sums, false);
    ASSERT_EQ(w.step.FIK, Server::kFik);
    const std::string firstPkp = w.step.PKP;
    w.playground.setScenario(Scenario::ErrorKod4);
    const EetCodes codes = w.step.registerSale(w.settings, sums, false);
    EXPECT_EQ(codes.FIK, "");
    EXPECT_FALSE(codes.PKP.empty());
    EXPECT_NE(codes.PKP, firstPkp);
    EXPECT_EQ(w.step.resultText, "NOT ok");
}

// Only the trust store's file that is missing is named, whichever it is.
TEST_F(RegisterStepSend, TheMissingTrustFileIsNamed) {
    for (const char* file : {kEetRootCertFile, kEetTrustedCertFile}) {
        SCOPED_TRACE(file);
        StepWorld w(*playground);
        std::filesystem::remove(w.data / file);
        ReceiptSums sums;
        const EetCodes codes = w.step.registerSale(w.settings, sums, false);
        EXPECT_EQ(codes.FIK, "");
        EXPECT_FALSE(codes.BKP.empty());
        EXPECT_EQ(w.op.log,
                  std::vector<std::string>{"error: " + TrustFileMissingMessage((w.data / file).string())});
        EXPECT_EQ(w.sent().size(), 1u);
    }
}

// The sale's time is the register's clock; the message's other fields come from the settings.
TEST_F(RegisterStepSend, TheSaleCarriesTheTaxpayerAndTheRegistersTime) {
    StepWorld w(*playground);
    w.settings.EETDICPoverujiciho = "CZ683555118";
    w.settings.EETIDProvozovny = 273;
    w.settings.EETIDPokladny = "Pokladna/2";
    ReceiptSums sums;
    sums.Celk_trzba = 10;
    w.step.registerSale(w.settings, sums, false);
    ASSERT_EQ(w.sent().size(), 1u);
    EXPECT_TRUE(w.sent().back().signatureValid) << w.sent().back().signatureReport;
    EXPECT_EQ(w.lastData("dat_trzby"), "2024-03-01T10:20:30+01:00");
    EXPECT_EQ(w.lastData("dic_popl"), "CZ00000019");
    EXPECT_EQ(w.lastData("dic_poverujiciho"), "CZ683555118");
    EXPECT_EQ(w.lastData("id_provoz"), "273");
    EXPECT_EQ(w.lastData("id_pokl"), "Pokladna/2");
    EXPECT_EQ(AttributeOf(w.sent().back().body, "Hlavicka", "overeni"), "false");
}

}  // namespace
}  // namespace vendaro
