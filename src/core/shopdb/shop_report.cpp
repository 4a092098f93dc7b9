/*
 * Builds the shop-wide report from several queries over operations of the three receipt kinds in
 * the day range. Receipts with stored money give the takings per till and payment kind, the total,
 * the rounding and the VAT per rate. Receipts stored without money are rebuilt per receipt and
 * rate from their lines and counted as cash. A separate count query sets each till's receipt
 * count. A last query sums stock movements per code, named from the newest card or sold line.
 * ShopReportGrid then lays the result out row by row in a fixed order.
 */
#include "core/shopdb/shop_report.h"

#include <cstdio>
#include <map>
#include <set>

#include "core/base/decimal_text.h"
#include "core/base/profile_file.h"
#include "core/receipt/payment.h"
#include "core/shopdb/shop_store.h"
#include "core/stock/stock_card.h"

namespace vendaro::shopdb {

namespace {

// The raw value of one heller, a hundredth of a unit, used to round raw money to whole hellers.
constexpr std::int64_t kHeller = Money::kScale / 100;
// Products of two money values need more than 64 bits.
__extension__ using Wide = __int128;

// n / d rounded to the nearest whole, halves away from zero (d > 0).
std::int64_t DivideRounded(Wide n, Wide d) {
    // Adding d to 2|n| before dividing by 2d rounds halves up in magnitude. For n=5, d=2: (10+2)/4
    // = 3, so 2.5 becomes 3. For n=-5 the result is -3. For n=4, d=2: (8+2)/4 = 2, which is exact.
    const Wide magnitude = ((n < 0 ? -n : n) * 2 + d) / (2 * d);
    return static_cast<std::int64_t>(n < 0 ? -magnitude : magnitude);
}

// A text[] literal passed as $3, so only these operation kinds count as receipts.
const char* kReceiptKinds = "{ZAPLACENO,STORNO,VRÁCENÍ}";

std::string Amount(Money m) {
    return MoneyText(m);
}

}  // namespace

std::string Day::iso() const {
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", year, month, day);
    return text;
}

// The raw value is divided into hellers with halves away from zero, then scaled back to raw, so
// the fraction below a heller becomes zero.
Money RoundToHellers(Money m) {
    return Money::fromRaw(DivideRounded(m.raw(), kHeller) * kHeller);
}

Money VatInGross(Money gross, const std::string& percent) {
    const Outcome<Money> rate = ParseMoneyInput(percent, MoneyField::Price);
    // An unparsable, zero or negative rate gives no VAT.
    if (!rate || rate->raw() <= 0) {
        return Money();
    }
    // gross x p / (100 + p), in hellers.
    const Wide n = static_cast<Wide>(gross.raw()) * rate->raw();
    // Both the numerator and the denominator are in raw units, and the extra kHeller makes the
    // quotient a count of hellers. For example, a gross of 121.00 at "21" gives 121 × 21 / 121 =
    // 21.00 VAT.
    const Wide d = (static_cast<Wide>(100) * Money::kScale + rate->raw()) * kHeller;
    return Money::fromRaw(DivideRounded(n, d) * kHeller);
}

ShopReport QueryShopReport(PgConnection& c, const Day& from, const Day& to) {
    ShopReport r;
    r.from = from;
    r.to = to;
    // The range runs from the start of 'from' to before the day after 'to', so the whole 'to' day
    // is included.
    const Params range{from.iso(), to.iso(), kReceiptKinds};
    const std::string inRange =
        "o.okamzik >= $1::date AND o.okamzik < $2::date + 1 AND o.druh = ANY ($3::text[]) ";
    std::map<std::string, TillTakings> tills;
    std::map<std::string, RateSums> rates;
    std::map<std::string, PaymentSums> payments;

    // The receipts' own money.
    const Rows perTill = c.exec(
        "SELECT o.pokladna, u.platba, count(*), sum(u.celkem + u.zaokrouhleni)::numeric(24, 4), "
        "sum(u.zaokrouhleni)::numeric(24, 4), sum(u.bez_sazby)::numeric(24, 4) "
        "FROM operace o JOIN uctenky u ON u.operace_id = o.id WHERE " +
            inRange + "GROUP BY o.pokladna, u.platba",
        range);
    // Each row is one till and payment kind. Its paid sum includes the rounding and goes into the
    // till's takings, that payment's sums and the report total. The till's receipt count is not
    // set here; the count query below sets it.
    for (std::size_t i = 0; i < perTill.size(); ++i) {
        const Money paid = MoneyFromDb(perTill.at(i, 3));
        TillTakings& t = tills[perTill.at(i, 0)];
        t.till = perTill.at(i, 0);
        t.takings += paid;
        PaymentSums& p = payments[perTill.at(i, 1)];
        p.receipts += std::stoll(perTill.at(i, 2));
        p.paid += paid;
        r.total += paid;
        r.rounding += MoneyFromDb(perTill.at(i, 4));
        r.withoutRate += MoneyFromDb(perTill.at(i, 5));
    }
    const Rows perRate = c.exec(
        "SELECT d.procent, sum(d.obrat)::numeric(24, 4), sum(d.zaklad)::numeric(24, 4), "
        "sum(d.dph)::numeric(24, 4) FROM operace o JOIN uctenky_dph d ON d.operace_id = o.id WHERE " +
            inRange + "GROUP BY d.procent",
        range);
    // The VAT per rate is taken as stored by the tills, only added up.
    for (std::size_t i = 0; i < perRate.size(); ++i) {
        RateSums& s = rates[perRate.at(i, 0)];
        s.percent = perRate.at(i, 0);
        s.gross += MoneyFromDb(perRate.at(i, 1));
        s.base += MoneyFromDb(perRate.at(i, 2));
        s.vat += MoneyFromDb(perRate.at(i, 3));
    }

    // Receipts stored without their money: per receipt and rate its gross, rounded once.
    const Rows perReceipt = c.exec(
        "SELECT o.pokladna, o.id, p.procent, sum(p.castka) FROM operace o JOIN polozky p ON p.operace_id = "
        "o.id WHERE " +
            inRange +
            "AND NOT EXISTS (SELECT 1 FROM uctenky u WHERE u.operace_id = o.id) "
            "GROUP BY o.pokladna, o.id, p.procent ORDER BY o.pokladna, o.id",
        range);
    // Holds the operation ids already counted, so a receipt with lines at several rates adds one
    // cash receipt, not one per rate.
    std::set<std::string> older;
    for (std::size_t i = 0; i < perReceipt.size(); ++i) {
        const std::string& till = perReceipt.at(i, 0);
        // Each receipt-and-rate gross is rounded to hellers once. Its VAT comes from that rounded
        // gross, and the base is the remainder. These receipts add nothing to the rounding sum.
        const Money gross = RoundToHellers(MoneyFromDb(perReceipt.at(i, 3)));
        const std::string& percent = perReceipt.at(i, 2);
        TillTakings& t = tills[till];
        t.till = till;
        t.takings += gross;
        PaymentSums& cash = payments["hotove"];
        cash.paid += gross;
        if (older.insert(perReceipt.at(i, 1)).second) {
            ++cash.receipts;
        }
        RateSums& s = rates[percent];
        s.percent = percent;
        const Money vat = VatInGross(gross, percent);
        s.gross += gross;
        s.vat += vat;
        s.base += gross - vat;
        r.total += gross;
    }
    // Receipts without lines (an empty storno) count too.
    const Rows counts = c.exec("SELECT o.pokladna, count(*) FROM operace o WHERE " + inRange +
                                   "GROUP BY o.pokladna ORDER BY o.pokladna",
                               range);
    // The count covers every receipt-kind operation, including those without lines or stored
    // money. It replaces, rather than adds to, whatever the money loops left.
    for (std::size_t i = 0; i < counts.size(); ++i) {
        TillTakings& t = tills[counts.at(i, 0)];
        t.till = counts.at(i, 0);
        t.receipts = std::stoll(counts.at(i, 1));
    }
    // The maps yield tills by name and rates by their percent text, compared as strings.
    for (auto& [name, t] : tills) r.tills.push_back(t);
    for (auto& [percent, s] : rates) r.rates.push_back(s);
    // In the order of the payment window.
    for (const auto& [key, kind] :
         {std::pair{"hotove", PaymentKind::Cash}, std::pair{"karta", PaymentKind::Card},
          std::pair{"qr", PaymentKind::Qr}}) {
        // Only these three payment keys are listed, in this order; sums under any other key stay
        // out of the grid.
        if (const auto it = payments.find(key); it != payments.end()) {
            it->second.kind = PaymentKindText(kind);
            r.payments.push_back(it->second);
        }
    }

    // Sold, returned and counted include only movements from 'from' onward. Stock sums every
    // movement up to the end of 'to', giving the level at the end of the range. Sales are negated
    // so that they show as positive.
    const Rows moves = c.exec(
        "SELECT m.kod, "
        "coalesce(sum(m.mnozstvi) FILTER (WHERE m.druh = 'prodej' AND o.okamzik >= $1::date), "
        "0)::numeric(24, 4), "
        "coalesce(sum(m.mnozstvi) FILTER (WHERE m.druh = 'vraceni' AND o.okamzik >= $1::date), "
        "0)::numeric(24, 4), "
        "coalesce(sum(m.mnozstvi) FILTER (WHERE m.druh = 'inventura' AND o.okamzik >= "
        "$1::date), "
        "0)::numeric(24, 4), "
        "sum(m.mnozstvi)::numeric(24, 4) "
        "FROM pohyby m JOIN operace o ON o.id = m.operace_id WHERE o.okamzik < $2::date + 1 "
        "GROUP BY m.kod ORDER BY m.kod",
        {from.iso(), to.iso()});
    // DISTINCT ON with id DESC keeps the newest non-deleted card row per code, and the card's
    // bytes are parsed to get its name.
    const Rows names =
        c.exec("SELECT DISTINCT ON (kod) kod, obsah FROM karty WHERE NOT smazana ORDER BY kod, id DESC");
    std::map<std::string, std::string> nameOf;
    for (std::size_t i = 0; i < names.size(); ++i) {
        nameOf[names.at(i, 0)] = ReadCardForSale(ProfileFile::FromBytes({}, names.at(i, 1))).Jmeno;
    }
    const Rows sold =
        c.exec("SELECT DISTINCT ON (kod) kod, nazev FROM polozky ORDER BY kod, operace_id DESC");
    for (std::size_t i = 0; i < sold.size(); ++i) {
        // try_emplace keeps a card's name, so sold line names only fill in codes that have no
        // card.
        nameOf.try_emplace(sold.at(i, 0), sold.at(i, 1));
    }
    for (std::size_t i = 0; i < moves.size(); ++i) {
        GoodsLine g;
        g.code = moves.at(i, 0);
        g.name = nameOf.contains(g.code) ? nameOf[g.code] : std::string();
        g.sold = -MoneyFromDb(moves.at(i, 1));
        g.returned = MoneyFromDb(moves.at(i, 2));
        g.counted = MoneyFromDb(moves.at(i, 3));
        g.stock = MoneyFromDb(moves.at(i, 4));
        r.goods.push_back(std::move(g));
    }
    return r;
}

Grid ShopReportGrid(const ShopReport& r) {
    Grid g;
    g.title = "Report obchodu";
    g.header = {"Č.:",     "Oddíl:", "Položka:", "Název:",   "Účtenek:",   "Celkem:",
                "Základ:", "DPH:",   "Prodáno:", "Vráceno:", "Inventura:", "Skladem:"};
    g.numeric = {true, false, false, false, true, true, true, true, true, true, true, true};
    // Each row gets its running number in front and is padded to the header's twelve columns, so a
    // short row leaves its trailing cells empty.
    const auto add = [&g](GridRow row) {
        row.insert(row.begin(), std::to_string(g.rows.size() + 1));
        row.resize(g.header.size());
        g.rows.push_back(std::move(row));
    };
    // Days are written as day.month.year without leading zeros.
    const auto czech = [](const Day& d) {
        return std::to_string(d.day) + "." + std::to_string(d.month) + "." + std::to_string(d.year);
    };
    for (const TillTakings& t : r.tills) {
        add({"Tržba pokladny", t.till, "", std::to_string(t.receipts), Amount(t.takings)});
    }
    std::int64_t receipts = 0;
    // The shop's receipt count is the sum of the tills' counts from the count query.
    for (const TillTakings& t : r.tills) receipts += t.receipts;
    add({"Tržba obchodu", "Celkem", czech(r.from) + " až " + czech(r.to), std::to_string(receipts),
         Amount(r.total)});
    for (const RateSums& s : r.rates) {
        add({"DPH", s.percent + " %", "", "", Amount(s.gross), Amount(s.base), Amount(s.vat)});
    }
    // The no-rate row appears only when there is such money; the rounding row always appears.
    if (r.withoutRate != Money()) {
        add({"Bez sazby DPH", "", "", "", Amount(r.withoutRate)});
    }
    add({"Zaokrouhlení", "", "", "", Amount(r.rounding)});
    for (const PaymentSums& p : r.payments) {
        add({"Placeno", p.kind, "", std::to_string(p.receipts), Amount(p.paid)});
    }
    for (const GoodsLine& l : r.goods) {
        add({"Zboží", l.code, l.name, "", "", "", "", Amount(l.sold), Amount(l.returned), Amount(l.counted),
             Amount(l.stock)});
    }
    return g;
}

}  // namespace vendaro::shopdb
