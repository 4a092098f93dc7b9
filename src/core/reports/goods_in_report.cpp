/*
 * Turns a delivery and a list of count differences into report grids and writes such a grid to a
 * file. Both builders number their rows from 1, close with a "Celkem:" row whose number follows
 * the last line, and set the numeric flags that decide which cells the workbook writer stores as
 * numbers.
 */
#include "core/reports/goods_in_report.h"

#include "core/base/money.h"
#include "core/reports/report_exports.h"

namespace vendaro {

namespace {

std::string Number(Money m) {
    return formatMoney(m);
}

}  // namespace

Grid DeliveryGrid(const Delivery& d) {
    Grid g;
    // The supplier always follows the title; the delivery note is appended, after a space, only
    // when it is not empty.
    g.title = std::string(kDeliveryTitle) + " " + d.supplier + (d.note.empty() ? "" : " " + d.note);
    // The price column's label follows the delivery's pricesWithVat flag, so it matches how the
    // prices were typed.
    g.header = {
        "Č.:",         "EAN:",   "Název:", "Kusů:", d.pricesWithVat ? "Cena/ks s DPH:" : "Cena/ks bez DPH:",
        "Bez DPH/ks:", "DPH %:", "Celkem:"};
    // The EAN and name columns are flagged as text, so the workbook export writes codes as strings
    // and keeps their leading zeros.
    g.numeric = {true, false, false, true, true, true, true, true};
    for (std::size_t i = 0; i < d.lines.size(); ++i) {
        const DeliveryLine& l = d.lines[i];
        g.rows.push_back({std::to_string(i + 1), l.code, l.name, Number(l.quantity), Number(l.price),
                          Number(l.priceWithoutVat), l.vatPercent, Number(l.amount)});
    }
    // For a delivery of 3 lines this row is numbered "4". Its blank cells are skipped in the
    // workbook.
    g.rows.push_back({std::to_string(d.lines.size() + 1), "", "Celkem:", "", "", "", "", Number(d.total())});
    return g;
}

Grid StockCountGrid(const std::vector<CountDifference>& lines) {
    Grid g;
    g.title = kStockCountTitle;
    g.header = {
        "Č.:", "EAN:", "Název:", "Očekáváno:", "Napočítáno:", "Rozdíl:", "Nákupní cena:", "Rozdíl Kč:"};
    g.numeric = {true, false, false, true, true, true, true, true};
    Money total;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const CountDifference& l = lines[i];
        total += l.differenceValue;
        g.rows.push_back({std::to_string(i + 1), l.code, l.name, Number(l.expected), Number(l.counted),
                          Number(l.difference), l.purchasePrice ? Number(*l.purchasePrice) : "",
                          Number(l.differenceValue)});
    }
    g.rows.push_back({std::to_string(lines.size() + 1), "", "Celkem:", "", "", "", "", Number(total)});
    return g;
}

void ExportGoodsInGrid(const std::filesystem::path& file, const Grid& grid) {
    // Only the exact lowercase ".xlsx" selects the workbook; ".XLSX" or any other extension is
    // written as CSV.
    if (file.extension() == ".xlsx") {
        ExportGridXlsx(file, grid);
    } else {
        ExportGridCsvUtf16(file, grid);
    }
}

}  // namespace vendaro
