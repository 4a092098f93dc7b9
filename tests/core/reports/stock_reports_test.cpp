// The warehouse's reports: the goods movement of deliveries and counts, the margin of what was
// sold, and the order of goods running short.
#include "core/reports/stock_reports.h"

#include <gtest/gtest.h>

#include "core/base/decimal_text.h"
#include "core/ledger/goods_in.h"
#include "support/test_support.h"

namespace vendaro {
namespace {

using testing::TempDir;
using testing::WriteAll;

// Turns a Czech decimal text such as "24,2" into Money, so expected values read as they do in the
// reports.
Money M(std::string_view text) {
    return *ParseCzechMoney(text);
}

// Each test gets its own temporary folder with three stock cards in SkladoveKarty, written before
// the test runs.
class StockReportsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // A is under its minimum (2 of 5) and has a purchase price of 10; B is over its minimum
        // and has no purchase price; C is negative with minimum 0 and no category.
        card("A",
             "Jmeno=Mouka\r\nSazbaDPH=2\r\nSkladem=2\r\nMinimalniStav=5\r\nNakupniCena=10\r\nKategorieVyber="
             "Pečivo\r\n");
        card("B", "Jmeno=Cukr\r\nSazbaDPH=1\r\nSkladem=9\r\nMinimalniStav=3\r\nKategorieVyber=Pečivo\r\n");
        card("C", "Jmeno=Sůl\r\nSazbaDPH=1\r\nSkladem=-4\r\nMinimalniStav=0\r\n");
    }
    // Writes SkladoveKarty/<code>.dat as a [Global] section followed by the given CR LF keys.
    void card(const std::string& code, const std::string& keys) {
        WriteAll(dir_.path() / "SkladoveKarty" / (code + ".dat"), "[Global]\r\n" + keys);
    }
    TempDir dir_;
};

TEST_F(StockReportsTest, MarginByCardCategoryAndDay) {
    // Takings are counted without VAT: 48,4 at 21 % is 40 and 11,2 at 12 % is 10. A's cost is its
    // net quantity 1 times purchase price 10, and B, without a purchase price, has no cost, so its
    // whole 10 is margin.
    const Grid movement = GridFromReportLines(
        {"Č.:;EAN:;Jméno zboží:;Datum a čas prodeje:;Kusů:;Cena:;Celkem:;Sazba DPH:",
         ";A;Mouka;14.12.2026 09:00:00;2;24,2;48,4;21%;", ";B;Cukr;14.12.2026 10:00:00;1;11,2;11,2;12%;",
         ";A;Mouka;15.12.2026 08:00:00;-1;24,2;-24,2;21%;", ";;;Celkem:;2;;35,4;"},
        "Pohyb Zboží");
    const MarginReport r = MakeMarginReport(dir_.path(), movement);
    const std::vector<MarginRow> byCard = {{"A", "Mouka", M("1"), M("20"), M("10"), M("10"), Money{}},
                                           {"B", "Cukr", M("1"), M("10"), Money{}, M("10"), M("1")}};
    EXPECT_EQ(r.byCard, byCard);
    // A and B both carry the category Pečivo, so its margin is 10 + 10; C is never sold and
    // appears nowhere.
    ASSERT_EQ(r.byCategory.size(), 1U);
    EXPECT_EQ(r.byCategory[0].key, "Pečivo");
    EXPECT_EQ(r.byCategory[0].margin, M("20"));
    ASSERT_EQ(r.byDay.size(), 2U);
    EXPECT_EQ(r.byDay[0].key, "14.12.2026");
    EXPECT_EQ(r.byDay[0].margin, M("30"));  // 40 + 10 takings, 20 cost
    EXPECT_EQ(r.byDay[1].key, "15.12.2026");
    EXPECT_EQ(r.byDay[1].margin, M("-10"));  // a storno: -20 takings, -10 cost
    EXPECT_EQ(r.total.margin, M("20"));
    const Grid g = MarginGrid(r);
    EXPECT_EQ(g.rows.back(), (GridRow{"6", "Celkem", "Celkem", "", "2", "30", "10", "20", "1"}));
}

TEST_F(StockReportsTest, LowStockAsAnOrder) {
    const Grid g = LowStockOrderGrid(dir_.path());
    ASSERT_EQ(g.rows.size(), 3U);
    // The ordered quantity fits twice the minimum less the stock: A gets 2×5−2 = 8, which at 10
    // gives 80; C gets 2×0−(−4) = 4 and has no purchase price, so its value is empty. B, at 9 over
    // 3, is not listed.
    EXPECT_EQ(g.rows[0], (GridRow{"1", "A", "Mouka", "2", "5", "8", "10", "80"}));
    EXPECT_EQ(g.rows[1], (GridRow{"2", "C", "Sůl", "-4", "0", "4", "", ""}));
    EXPECT_EQ(g.rows[2].back(), "80");
}

TEST_F(StockReportsTest, MovementOfDeliveriesAndCountsInTimeOrder) {
    const std::vector<std::string> rates(5, "0");
    Delivery d;
    d.supplier = "Makro";
    d.note = "DL 1";
    d.lines.push_back(*MakeDeliveryLine(dir_.path(), "B", "3", "7,5", false, rates));
    ASSERT_TRUE(SaveDelivery(dir_.path(), d, LocalTime{2026, 12, 14, 9, 0, 0}));
    // Counting A from 2 down to 1 is dated by the confirmation, not by the count, both in its time
    // and in its document name, and is worth −1 × purchase price 10 = −10.
    ASSERT_TRUE(CountGoods(dir_.path(), "A", "1", true, LocalTime{2026, 12, 13, 9, 0, 0}));
    ASSERT_TRUE(ConfirmStockCount(dir_.path(), LocalTime{2026, 12, 13, 18, 0, 0}));
    // A delivery file that claims one line but has no line section is left out of the grid and
    // reported among the problems.
    WriteAll(dir_.path() / "Prijemky" / "20261201-000000.dat", "[Prijemka]\r\nPolozek=1\r\n");

    const StockMovementReport r = MakeStockMovementReport(dir_.path());
    // Rows come in time order even though the delivery was saved first; the delivery's document
    // column joins supplier and note, and its value is 3 × 7,5 = 22,5.
    ASSERT_EQ(r.grid.rows.size(), 2U);
    EXPECT_EQ(r.grid.rows[0], (GridRow{"1", "13.12.2026 18:00:00", "Inventura", "20261213-180000.dat", "A",
                                       "Mouka", "-1", "-10"}));
    EXPECT_EQ(r.grid.rows[1],
              (GridRow{"2", "14.12.2026 9:00:00", "Příjem", "Makro DL 1", "B", "Cukr", "3", "22,5"}));
    ASSERT_EQ(r.problems.size(), 1U);
    EXPECT_NE(r.problems[0].find("20261201-000000.dat"), std::string::npos);
}

}  // namespace
}  // namespace vendaro
