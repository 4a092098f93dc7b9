// A delivery and a count as grids, and their export.
#include "core/reports/goods_in_report.h"

#include <gtest/gtest.h>

#include "core/base/decimal_text.h"
#include "support/test_support.h"

namespace vendaro {
namespace {

// The text must parse, because the optional result is dereferenced without a check.
Money M(std::string_view text) {
    return *ParseCzechMoney(text);
}

TEST(GoodsInReport, DeliveryGridShowsTheKeptAmountsAndExports) {
    Delivery d;
    d.supplier = "Makro";
    d.note = "DL 7";
    d.pricesWithVat = true;
    d.lines.push_back({"8594", "Mléko", M("12"), M("22,4"), M("20"), "12", M("268,8")});
    d.lines.push_back({"A-1", "Chléb", M("1,5"), M("0,99"), M("0,88"), "12", M("1,49")});
    const Grid g = DeliveryGrid(d);
    EXPECT_EQ(g.title, "Příjem zboží Makro DL 7");
    ASSERT_EQ(g.rows.size(), 3U);
    // The first cell numbers the lines from 1, and the other cells repeat the line's fields as
    // given.
    EXPECT_EQ(g.rows[0], (GridRow{"1", "8594", "Mléko", "12", "22,4", "20", "12", "268,8"}));
    // The two lines are followed by a total row, which sums the kept amounts: 268,8 + 1,49 =
    // 270,29.
    EXPECT_EQ(g.rows[2].back(), "270,29");

    testing::TempDir dir;
    // The extension picks the format: the workbook begins with the zip signature PK, and the CSV
    // begins with the UTF-16 little-endian byte-order mark FF FE.
    ExportGoodsInGrid(dir / "p.xlsx", g);
    ExportGoodsInGrid(dir / "p.csv", g);
    EXPECT_EQ(testing::ReadAll(dir / "p.xlsx").substr(0, 2), "PK") << "a zip workbook";
    EXPECT_EQ(testing::ReadAll(dir / "p.csv").substr(0, 2), "\xff\xfe");
}

TEST(GoodsInReport, CountGridSumsTheDifferenceInKc) {
    const std::vector<CountDifference> lines = {
        {"A", "Mouka", M("2"), M("1"), M("-1"), std::nullopt, Money{}},
        {"C", "Sůl", M("-1"), M("4"), M("5"), M("9"), M("45")},
        {"D", "Pepř", M("3"), M("2"), M("-1"), M("12,5"), M("-12,5")},
    };
    const Grid g = StockCountGrid(lines);
    ASSERT_EQ(g.rows.size(), 4U);
    // A missing price leaves its cell empty, and a default Money prints as "0".
    EXPECT_EQ(g.rows[0], (GridRow{"1", "A", "Mouka", "2", "1", "-1", "", "0"}));
    // The total row follows the three lines: 0 + 45 − 12,5 = 32,5 Kč.
    EXPECT_EQ(g.rows[3].back(), "32,5");
}

}  // namespace
}  // namespace vendaro
