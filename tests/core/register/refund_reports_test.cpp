// A day of sales through the register's own finishing, then the reports and the small report:
// paid receipts, a storno that refunds goods of an earlier sale, direct sales at two rates and a
// line of 2,5 pieces. The takings and the VAT per rate of the reports must be the sums of what
// the EET step was given to register for the same receipts, the storno taken off.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/base/decimal_text.h"
#include "core/base/text_file.h"
#include "core/reports/closing.h"
#include "core/reports/report_fixture.h"
#include "finishing_fixture.h"

namespace vendaro {
namespace {

namespace fs = std::filesystem;
using testing::CrLfLines;
using testing::Golden;
using testing::HeaderThenSorted;

// What one receipt registered: the amounts as the EET message carries them (the total of a storno
// negated, as the real step sends it). Numbers the receipts as the real step does.
class RegisteringEet final : public EetStep {
  public:
    explicit RegisteringEet(fs::path dataDir) : dataDir_(std::move(dataDir)) {}
    struct Sale {
        double celkTrzba, dan1, dan2;
    };
    std::vector<Sale> sales;

    EetCodes registerSale(Settings& settings, ReceiptSums& sums, bool storno) override {
        settings.ePor = AdvanceReceiptNumber(dataDir_).issued;
        sales.push_back({storno ? -sums.Celk_trzba : sums.Celk_trzba, sums.Dan1, sums.Dan2});
        return {"fik-" + std::to_string(settings.ePor), "bkp", "pkp", false};
    }

  private:
    fs::path dataDir_;
};

// The lines of a report file against its golden file; VENDARO_UPDATE_GOLDEN writes the golden.
void ExpectGolden(const std::vector<std::string>& lines, const std::string& golden, const fs::path& dir) {
    const fs::path file = fs::path(VENDARO_TEST_FIXTURES) / "reports/expected/refund" / golden;
    if (std::getenv("VENDARO_UPDATE_GOLDEN") != nullptr) {
        std::string text;
        for (const std::string& line : lines) text += line + "\n";
        testing::WriteAll(file, text);
    }
    EXPECT_EQ(lines, Golden("refund/" + golden, dir)) << golden;
}

class RefundReports : public testing::FinishingTest {
  protected:
    RegisteringEet eet{dir.path()};

    RefundReports() {
        settings.PouzivatEET = true;
        settings.BezDPH = false;
        settings.PouzitDPH = true;
        settings.DPHSazba1 = "21";
        settings.DPHSazba2 = "12";
        finishing.setEetStep(&eet);
        // Prices whose VAT comes out in whole hellers at either rate, so that the receipt (VAT of
        // the line, hundredths) and the reports (VAT per unit, ten-thousandths) owe nothing to
        // their different rounding: every difference is a fault.
        testing::WriteCard(dir.path(), "111",
                           {{"Jmeno", "Chléb"}, {"Cena", "12,1"}, {"SazbaDPH", "1"}, {"Skladem", "10"}});
        testing::WriteCard(dir.path(), "222",
                           {{"Jmeno", "Sýr"}, {"Cena", "11,2"}, {"SazbaDPH", "2"}, {"Skladem", "10"}});
    }

    void sellCode(const std::string& code, const std::string& quantity) {
        codeField = code;
        quantityField = quantity;
        ASSERT_TRUE(enterCode()) << code;
    }

    void nextMinute() { clock.advance(std::chrono::minutes(1)); }
};

TEST_F(RefundReports, TakingsAndVatAreWhatWasRegistered) {
    // 52,20: 2 x 12,10 at 21 % and 2,5 x 11,20 at 12 %.
    sellCode("111", "2");
    sellCode("222", "2,5");
    ASSERT_TRUE(finishing.payAccount().composed);
    nextMinute();
    // 48,12: one more bread, and two direct sales at the two rates.
    sellCode("111", "1");
    ASSERT_TRUE(session.addDirectSale({"Taška", "2,42", "1", 0}));
    ASSERT_TRUE(session.addDirectSale({"Káva", "33,6", "1", 1}));
    ASSERT_TRUE(finishing.payAccount().composed);
    nextMinute();
    // A storno of one cheese of the first sale: -11,20.
    sellCode("222", "1");
    ASSERT_TRUE(finishing.stornoAccount().composed);
    ASSERT_EQ(eet.sales.size(), 3u);
    EXPECT_TRUE(op.log.empty()) << ::testing::PrintToString(op.log);

    const GenerationResult result = GenerateReports(dir.path(), settings);
    ASSERT_TRUE(result.reports) << result.problem;
    const GeneratedReports& r = *result.reports;

    // The storno counts as a receipt and as its negated line; each rate of the direct sales has
    // its own row of the sales report.
    ExpectGolden(CrLfLines(dir / kMovementReportFile), "Grid2.csv", dir.path());
    ExpectGolden(CrLfLines(dir / kSalesReportFile), "Grid3.csv", dir.path());
    ExpectGolden(HeaderThenSorted(CrLfLines(dir / kGoodsReportFile)), "Grid.csv", dir.path());
    ExpectGolden(CrLfLines(SummaryPath(dir.path())), "Datka.dat", dir.path());
    std::vector<std::string> labels = {r.labels.Uctenky, r.labels.Polozky, r.labels.CelkovaCena};
    labels.insert(labels.end(), r.labels.DPHLabel.begin(), r.labels.DPHLabel.end());
    ExpectGolden(labels, "labels.txt", dir.path());
    ExpectGolden(SmallReportLines(r, clock.localNow(), clock.localNow()), "MalyReportTisk.txt", dir.path());

    // The same sums from the registrations.
    double takings = 0, vat21 = 0, vat12 = 0;
    for (const auto& sale : eet.sales) {
        takings += sale.celkTrzba;
        vat21 += sale.dan1;
        vat12 += sale.dan2;
    }
    EXPECT_EQ(r.totalAmount, Money::fromDouble(takings));
    EXPECT_EQ(r.vat[0], Money::fromDouble(vat21));
    EXPECT_EQ(r.vat[1], Money::fromDouble(vat12));
    EXPECT_EQ(r.totalAmount, Money::fromRaw(891200));
    EXPECT_EQ(r.receipts, 3u);
    // The sales report's VAT column adds up to the VAT per rate.
    Money column;
    for (const auto& row : r.sales.rows) {
        if (row.size() > 7 && !row[7].empty()) {
            column += ParseCzechMoney(row[7]).value();
        }
    }
    EXPECT_EQ(column, r.vat[0] + r.vat[1]);
}

// The sums of a measured day: 14,90 + 22,90, 37,25 + 99,99 (21 %) and 15,90, the others at 12 %,
// then a storno of the 22,90. The closing takes 168,04 Kč, not the 190,94 Kč of all paid
// receipts, and the 12 % VAT is what the receipts printed: 4,05 + 3,99 + 1,70 - 2,45.
TEST_F(RefundReports, AStornoTakesItsLinesOffTheClosing) {
    const std::vector<std::vector<std::string>> cards = {
        {"A", "14,9", "2"}, {"B", "22,9", "2"}, {"C", "37,25", "2"}, {"D", "99,99", "1"}, {"E", "15,9", "2"}};
    for (const auto& c : cards) {
        testing::WriteCard(
            dir.path(), c[0],
            {{"Jmeno", "Zboží " + c[0]}, {"Cena", c[1]}, {"SazbaDPH", c[2]}, {"Skladem", "10"}});
    }
    for (const std::string receipt : {"AB", "CD", "E"}) {
        for (const char code : receipt) sellCode(std::string(1, code), "1");
        ASSERT_TRUE(finishing.payAccount().composed);
        nextMinute();
    }
    sellCode("B", "1");
    ASSERT_TRUE(finishing.stornoAccount().composed);

    const GenerationResult result = GenerateReports(dir.path(), settings);
    ASSERT_TRUE(result.reports) << result.problem;
    EXPECT_EQ(result.reports->labels.CelkovaCena, "168,04Kč");
    EXPECT_EQ(result.reports->labels.DPHLabel[1], "DPH 12%: 7,29Kč");
    EXPECT_EQ(result.reports->labels.Uctenky, "Účtenek: 4");
    EXPECT_EQ(result.reports->labels.Polozky, "Položek: 6");
}

// A refund of goods of an issued receipt ("Vrácení zboží") is counted like a storno: its receipt,
// its negated line, and takings and VAT lower by exactly what EET registered for it.
TEST_F(RefundReports, ARefundOfAnIssuedReceiptTakesItsLinesOffTheClosing) {
    sellCode("111", "3");
    sellCode("222", "2,5");
    const till::FinishOutcome paid = finishing.payAccount();
    ASSERT_TRUE(paid.archived);
    nextMinute();
    const till::RefundChoice choice{fs::path(paid.archived->account).replace_extension(),
                                    {{1, Money::fromUnits(2)}, {2, Money::fromDouble(0.5)}}};
    ASSERT_TRUE(finishing.issue(choice).composed) << ::testing::PrintToString(op.log);
    ASSERT_EQ(eet.sales.size(), 2u);
    EXPECT_DOUBLE_EQ(eet.sales[1].celkTrzba, -(2 * 12.1 + 0.5 * 11.2));

    const GenerationResult result = GenerateReports(dir.path(), settings);
    ASSERT_TRUE(result.reports) << result.problem;
    const GeneratedReports& r = *result.reports;
    // 1 x 12,10 at 21 % and 2 x 11,20 at 12 % are left.
    EXPECT_EQ(r.totalAmount, Money::fromDouble(12.1 + 2 * 11.2));
    EXPECT_EQ(r.totalAmount, Money::fromDouble(eet.sales[0].celkTrzba + eet.sales[1].celkTrzba));
    EXPECT_EQ(r.vat[0], Money::fromDouble(eet.sales[0].dan1 + eet.sales[1].dan1));
    EXPECT_EQ(r.vat[1], Money::fromDouble(eet.sales[0].dan2 + eet.sales[1].dan2));
    EXPECT_EQ(r.receipts, 2u);
    EXPECT_EQ(r.labels.Polozky, "Položek: 4");
}

// An archive written before stornos kept their lines holds a storno as an empty account: it is
// read as it is, one receipt adding nothing.
TEST_F(RefundReports, AnOlderStornoWithoutLinesAddsNothing) {
    sellCode("111", "1");
    ASSERT_TRUE(finishing.payAccount().composed);
    const fs::path older = dir / "Archiv/2024/03/14/170000.dat";
    testing::WriteAll(older, "[Data]\r\nPolozek=0\r\n");
    testing::WriteAll(fs::path(older).replace_extension(".txt"), "*** !!! STORNO ÚČET !!! ***\r\n");
    WriteTextLines(
        JournalPath(dir.path()),
        {fs::absolute(older).lexically_normal().string(), ReadTextLines(JournalPath(dir.path()))[0]},
        LineEnd::CrLf);

    const GenerationResult result = GenerateReports(dir.path(), settings);
    ASSERT_TRUE(result.reports) << result.problem;
    EXPECT_EQ(result.reports->labels.Uctenky, "Účtenek: 2");
    EXPECT_EQ(result.reports->labels.CelkovaCena, "12,1Kč");
}

}  // namespace

// The sales report of a day where a price changed: the code has a row per price, each row the sum
// of its lines' amounts in hellers; direct sales at two rates are rows of their own. The rows add
// up to the goods total, and their VAT to the VAT the receipts printed.
TEST_F(RefundReports, ACodeSoldAtTwoPricesHasARowForEachPrice) {
    sellCode("111", "1,5");                                              // 18,15
    ASSERT_TRUE(session.addDirectSale({"Dort", "100,49", "1,335", 0}));  // 134,15415 -> 134,15
    ASSERT_TRUE(finishing.payAccount().composed);
    nextMinute();
    testing::WriteCard(dir.path(), "111",
                       {{"Jmeno", "Chléb"}, {"Cena", "12,9"}, {"SazbaDPH", "1"}, {"Skladem", "10"}});
    sellCode("111", "2");                                                // 25,80
    sellCode("111", "0,5");                                              // 6,45
    ASSERT_TRUE(session.addDirectSale({"Dort", "100,49", "0,335", 0}));  // 33,66415 -> 33,66
    ASSERT_TRUE(session.addDirectSale({"Káva", "10,05", "2,5", 1}));     // 25,125 -> 25,13
    ASSERT_TRUE(finishing.payAccount().composed);

    const GenerationResult result = GenerateReports(dir.path(), settings);
    ASSERT_TRUE(result.reports) << result.problem;
    const GeneratedReports& r = *result.reports;
    ExpectGolden(CrLfLines(dir / kSalesReportFile), "Grid3_two_prices.csv", dir.path());

    Money amounts, vat;
    for (const auto& row : r.sales.rows) {
        ASSERT_GT(row.size(), 7u);
        amounts += ParseCzechMoney(row[5]).value();
        vat += ParseCzechMoney(row[7]).value();
    }
    EXPECT_EQ(amounts, r.totalAmount);
    EXPECT_EQ(r.totalAmount, Money::fromRaw(2433400));  // 152,30 + 91,04
    EXPECT_EQ(vat, r.vat[0] + r.vat[1]);
}

}  // namespace vendaro
