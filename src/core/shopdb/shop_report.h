#pragma once
// "Report obchodu": the whole shop from its database for a day or a range of days: the takings of
// each till and of the shop, the VAT per rate, and per card the goods sold, returned and counted in
// the range with the shop's stock at its end. Each receipt's gross per rate is rounded to hellers
// once, and its VAT taken from that gross, as a receipt does; the shop sums those.
#include <string>
#include <vector>

#include "core/base/money.h"
#include "core/reports/report_grid.h"
#include "core/shopdb/pg_connection.h"

namespace vendaro::shopdb {

struct Day {
    int year = 0, month = 0, day = 0;
    std::string iso() const;  // "2024-03-05"
};

struct TillTakings {
    std::string till;
    std::int64_t receipts = 0;  // receipts issued (a storno and a refund count as receipts)
    Money takings;              // whole hellers
};

struct RateSums {
    std::string percent;  // as the tills had it ("21")
    Money gross, base, vat;
};

struct GoodsLine {
    std::string code;
    std::string name;
    Money sold;      // positive: what left the shop by sales
    Money returned;  // what came back (cancelled accounts, stornos, refunds)
    Money counted;   // changes of the level saved in the warehouse
    Money stock;     // the shop's stock at the end of the range
};

struct ShopReport {
    Day from, to;
    std::vector<TillTakings> tills;
    Money total;
    std::vector<RateSums> rates;
    std::vector<GoodsLine> goods;
};

// Throws DatabaseError.
ShopReport QueryShopReport(PgConnection& c, const Day& from, const Day& to);

// The report as a grid, for the screen, the print and the exports: the tills, the shop's total,
// the rates, then the goods.
Grid ShopReportGrid(const ShopReport& report);

// The VAT in a gross amount at a rate in per cent (a Czech decimal such as "21" or "10,5"),
// rounded to hellers, halves away from zero. A rate that is not a number gives none.
Money VatInGross(Money gross, const std::string& percent);
// Whole hellers, halves away from zero.
Money RoundToHellers(Money m);

}  // namespace vendaro::shopdb
