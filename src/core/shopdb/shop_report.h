#pragma once
// "Report obchodu": the whole shop from its database for a day or a range of days: the takings of
// each till and of the shop, the VAT per rate, the cash rounding and the payments by kind, and per
// card the goods sold, returned and counted in the range with the shop's stock at its end. The
// money is each receipt's own, as its till made it once in hellers (gross, base and VAT per rate,
// rounding, payment); the shop only adds those up. A receipt stored before tills sent their
// receipts' money has its gross per rate rounded to hellers from its lines and its VAT taken from
// that gross, and counts as paid in cash.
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
    Money takings;              // what changed hands (the rounding included), whole hellers
};

struct PaymentSums {
    std::string kind;  // as the receipt says it: "hotově", "kartou", "QR platbou"
    std::int64_t receipts = 0;
    Money paid;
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
    Money total;  // what changed hands at every till
    std::vector<RateSums> rates;
    Money withoutRate;  // the lines without a VAT rate
    Money rounding;     // the cash rounding, part of the total
    std::vector<PaymentSums> payments;
    std::vector<GoodsLine> goods;
};

// Throws DatabaseError.
ShopReport QueryShopReport(PgConnection& c, const Day& from, const Day& to);

// The report as a grid, for the screen, the print and the exports: the tills, the shop's total,
// the rates (and the lines without one), the rounding, the payments, then the goods.
Grid ShopReportGrid(const ShopReport& report);

// The VAT in a gross amount at a rate in per cent (a Czech decimal such as "21" or "10,5"),
// rounded to hellers, halves away from zero. A rate that is not a number gives none.
Money VatInGross(Money gross, const std::string& percent);
// Whole hellers, halves away from zero.
Money RoundToHellers(Money m);

}  // namespace vendaro::shopdb
