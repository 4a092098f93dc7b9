/*
 * Builds stock reports from delivery files, confirmed stock counts, stock cards and the loaded
 * goods movement grid. MakeStockMovementReport makes a row for each delivery line and each
 * non-zero count difference, sorts them by moment and numbers them, collecting unreadable files as
 * problems instead of stopping. MakeMarginReport reads the sold lines of the movement grid, looks
 * up each code's card once for name, category and purchase price, and sums quantity, takings
 * without VAT, cost and margin per card, category, day and overall; MarginGrid lays these out in
 * that order. LowStockOrderGrid lists low-stock codes with a quantity to order and its value.
 */
#include "core/reports/stock_reports.h"

#include <algorithm>
#include <map>
#include <optional>
#include <tuple>

#include "core/base/decimal_text.h"
#include "core/base/errors.h"
#include "core/base/profile_file.h"
#include "core/stock/file_names.h"
#include "core/stock/goods_delivery.h"
#include "core/stock/stock_card.h"
#include "core/stock/stock_count.h"

namespace vendaro {

namespace fs = std::filesystem;

namespace {

std::string N(Money m) {
    return formatMoney(m);
}

// A product beyond the money range gives zero instead of throwing, so one such line does not stop
// a whole report.
Money Amount(Money quantity, Money price) {
    try {
        return AmountInHellers(quantity, price);
    } catch (const RangeError&) {
        return Money{};
    }
}

// Day and month carry no leading zeros.
std::string Day(const LocalTime& t) {
    return std::to_string(t.day) + "." + std::to_string(t.month) + "." + std::to_string(t.year);
}

// "14.12.2026 10:30:00" or "14.12.2026": the day as d.m.yyyy.
std::string DayOfSaleTime(const std::string& text) {
    // With no space, find gives npos and the whole text is taken; text that does not parse is
    // returned as given.
    std::string date = text.substr(0, text.find(' '));
    if (const std::optional<LocalTime> t = ParseDeliveryMoment(date + " 0:00:00")) {
        return Day(*t);
    }
    return date;
}

// A line without a purchase price adds no cost and counts its quantity as without price, so its
// whole takings show as margin; margin is recomputed from the running totals after each addition.
void Add(MarginRow& row, Money quantity, Money takings, std::optional<Money> cost) {
    row.quantity += quantity;
    row.takings += takings;
    if (cost) {
        row.cost += *cost;
    } else {
        row.quantityWithoutPrice += quantity;
    }
    row.margin = row.takings - row.cost;
}

// The rows come out in the map's key order: codes and category names by text, days by their
// yyyymmdd key.
std::vector<MarginRow> Rows(const std::map<std::string, MarginRow>& rows) {
    std::vector<MarginRow> out;
    for (const auto& [key, row] : rows) out.push_back(row);
    return out;
}

// The supplier and the delivery note, as far as they were given.
std::string Document(const Delivery& d) {
    // The space is added only when both are given; supplier "A" and note "12" give "A 12", and
    // either alone gives itself.
    return d.supplier.empty() || d.note.empty() ? d.supplier + d.note : d.supplier + " " + d.note;
}

}  // namespace

StockMovementReport MakeStockMovementReport(const fs::path& dataDir) {
    struct Row {
        LocalTime when;
        GridRow cells;
    };
    std::vector<Row> rows;
    StockMovementReport report;
    for (const fs::path& file : ListDeliveryFiles(dataDir)) {
        const Outcome<Delivery> d = ReadDeliveryFile(file);
        if (!d) {
            report.problems.push_back(d.message());
            continue;
        }
        for (const DeliveryLine& l : d->lines) {
            // The number cell stays empty until the rows are sorted.
            rows.push_back({d->moment,
                            {"", DeliveryMomentText(d->moment), "Příjem", Document(*d), l.code, l.name,
                             N(l.quantity), N(Amount(l.quantity, l.priceWithoutVat))}});
        }
    }
    for (const fs::path& file : ListConfirmedCountFiles(dataDir)) {
        const Outcome<ConfirmedCount> c = ReadConfirmedCountFile(file);
        if (!c) {
            report.problems.push_back(c.message());
            continue;
        }
        for (const CountDifference& l : c->lines) {
            // A counted item that matched its card's level is no movement, so it gets no row.
            if (l.difference == Money{}) {
                continue;
            }
            // A count's document column is its file's name.
            rows.push_back({c->confirmed,
                            {"", DeliveryMomentText(c->confirmed), "Inventura", file.filename().string(),
                             l.code, l.name, N(l.difference), N(l.differenceValue)}});
        }
    }
    const auto key = [](const LocalTime& t) {
        return std::tuple(t.year, t.month, t.day, t.hour, t.minute, t.second);
    };
    // Stable sort by moment to the second: rows with equal moments keep deliveries before counts,
    // each in the order the files were listed.
    std::stable_sort(rows.begin(), rows.end(),
                     [&](const Row& a, const Row& b) { return key(a.when) < key(b.when); });
    Grid& g = report.grid;
    g.title = kStockMovementTitle;
    g.header = {"Č.:", "Datum:", "Pohyb:", "Doklad:", "EAN:", "Jméno zboží:", "Kusů:", "Hodnota:"};
    g.numeric = {true, false, false, false, false, false, true, true};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        rows[i].cells[0] = std::to_string(i + 1);
        g.rows.push_back(std::move(rows[i].cells));
    }
    return report;
}

MarginReport MakeMarginReport(const fs::path& dataDir, const Grid& movement) {
    // Columns by their headers, as Grid2.csv has them.
    const auto column = [&](std::string_view name) -> std::optional<std::size_t> {
        for (std::size_t c = 0; c < movement.header.size(); ++c) {
            if (movement.header[c] == name) {
                return c;
            }
        }
        return std::nullopt;
    };
    const auto code = column("EAN:"), when = column("Datum a čas prodeje:"), quantity = column("Kusů:"),
               amount = column("Celkem:"), rate = column("Sazba DPH:");
    MarginReport report;
    report.total.key = "Celkem";
    if (!code || !when || !quantity || !amount || !rate) {
        return report;
    }
    struct CardInfo {
        std::string name, category;
        std::optional<Money> price;
    };
    std::map<std::string, CardInfo> cards;
    std::map<std::string, MarginRow> byCard, byCategory, byDay;
    for (const GridRow& row : movement.rows) {
        const auto cell = [&](std::size_t c) { return c < row.size() ? row[c] : std::string(); };
        const std::string ean = cell(*code);
        if (ean.empty() || cell(*when).empty()) {
            continue;  // the totals row
        }
        // A quantity or amount that does not parse counts as zero.
        const Money q = ParseCzechMoney(cell(*quantity)).value_or(Money{});
        const Money gross = ParseCzechMoney(cell(*amount)).value_or(Money{});
        std::string percent = cell(*rate);
        // A rate cell such as "21%" is passed as "21".
        if (!percent.empty() && percent.back() == '%') {
            percent.pop_back();
        }
        const Money takings = PriceWithoutVat(gross, percent);
        // try_emplace reads each code's card only once; a code that cannot be a file name or has
        // no card keeps the code as its name, the no-category key and no price.
        auto [it, added] = cards.try_emplace(ean);
        if (added) {
            it->second.name = ean;
            it->second.category = std::string(kNoCategory);
            if (IsPortableFileName(ean) && FileExists(StockCardPath(dataDir, ean))) {
                const ProfileFile card(StockCardPath(dataDir, ean));
                const ReportCard r = ReadCardForReports(card);
                it->second.name = r.Jmeno;
                it->second.category = r.KategorieVyber;
                it->second.price = ReadPurchasePrice(card);
            }
        }
        const CardInfo& info = it->second;
        // Cost is quantity times the purchase price in whole hellers, or absent when the card has
        // no purchase price.
        const std::optional<Money> cost =
            info.price ? std::optional<Money>(Amount(q, *info.price)) : std::optional<Money>();
        MarginRow& c = byCard[ean];
        c.key = ean;
        c.name = info.name;
        Add(c, q, takings, cost);
        MarginRow& k = byCategory[info.category];
        k.key = info.category;
        Add(k, q, takings, cost);
        const std::string day = DayOfSaleTime(cell(*when));
        // Days in calendar order: the map's key is yyyymmdd.
        const std::optional<LocalTime> t = ParseDeliveryMoment(day + " 0:00:00");
        // year×10000 + month×100 + day makes day 5 of month 3 end in 0305, sorting after 0228,
        // whereas the text "5.3." would sort before "28.2."; a day that does not parse keys by its
        // text.
        const std::string dayKey = t ? std::to_string(t->year * 10000 + t->month * 100 + t->day) : day;
        MarginRow& d = byDay[dayKey];
        d.key = day;
        Add(d, q, takings, cost);
        Add(report.total, q, takings, cost);
    }
    report.byCard = Rows(byCard);
    report.byCategory = Rows(byCategory);
    report.byDay = Rows(byDay);
    return report;
}

Grid MarginGrid(const MarginReport& report) {
    Grid g;
    g.title = kMarginTitle;
    g.header = {"Č.:",    "Skupina:", "Položka:",         "Název:", "Kusů:", "Tržba bez DPH:",
                "Nákup:", "Marže:",   "Bez nákupní ceny:"};
    g.numeric = {true, false, false, false, true, true, true, true, true};
    // The number comes from the row count so far, so numbering runs on across all four groups.
    const auto add = [&](const char* group, const MarginRow& r) {
        g.rows.push_back({std::to_string(g.rows.size() + 1), group, r.key, r.name, N(r.quantity),
                          N(r.takings), N(r.cost), N(r.margin), N(r.quantityWithoutPrice)});
    };
    for (const MarginRow& r : report.byCard) add("Karta", r);
    for (const MarginRow& r : report.byCategory) add("Kategorie", r);
    for (const MarginRow& r : report.byDay) add("Den", r);
    add("Celkem", report.total);
    return g;
}

Grid LowStockOrderGrid(const fs::path& dataDir) {
    Grid g;
    g.title = kLowStockOrderTitle;
    g.header = {
        "Č.:", "EAN:", "Jméno zboží:", "Skladem:", "Minimum:", "Objednat:", "Nákupní cena:", "Hodnota:"};
    g.numeric = {true, false, false, true, true, true, true, true};
    Money total;
    for (const std::string& code : LowStockCodes(dataDir)) {
        const ProfileFile card(StockCardPath(dataDir, code));
        const SaleCard sale = ReadCardForSale(card);
        const Money minimum = ReadMinimalniStav(card).value_or(Money{});
        // Twice the minimum less the stock, at least one: minimum 5 and stock 3 give 7, while
        // stock 12 gives −2 and so 1.
        Money order = minimum + minimum - sale.Skladem;
        if (order < Money::fromUnits(1)) {
            order = Money::fromUnits(1);
        }
        const std::optional<Money> price = ReadPurchasePrice(card);
        // Without a purchase price the value adds zero to the total and both price cells stay
        // empty.
        const Money value = price ? Amount(order, *price) : Money{};
        total += value;
        g.rows.push_back({std::to_string(g.rows.size() + 1), code, sale.Jmeno, N(sale.Skladem), N(minimum),
                          N(order), price ? N(*price) : "", price ? N(value) : ""});
    }
    // The totals row is numbered too and carries only the summed value.
    g.rows.push_back({std::to_string(g.rows.size() + 1), "", "Celkem:", "", "", "", "", N(total)});
    return g;
}

}  // namespace vendaro
