#pragma once
// A delivery and a stock count as report grids: shown, printed and exported (xlsx, CSV) the way
// the other reports are (report_exports.h). Every amount is the one core computed and the files
// keep; nothing is rounded here.
#include <filesystem>

#include "core/reports/report_grid.h"
#include "core/stock/goods_delivery.h"
#include "core/stock/stock_count.h"

namespace vendaro {

inline constexpr const char* kDeliveryTitle = "Příjem zboží";
inline constexpr const char* kStockCountTitle = "Inventura";

// Header: Č.:, EAN:, Název:, Kusů:, Cena/ks: (as typed), Bez DPH/ks:, DPH %:, Celkem:; a last row
// with the delivery's total. The title names the supplier and the delivery note.
Grid DeliveryGrid(const Delivery& delivery);
// Header: Č.:, EAN:, Název:, Očekáváno:, Napočítáno:, Rozdíl:, Nákupní cena:, Rozdíl Kč:; a last
// row with the sum in Kč.
Grid StockCountGrid(const std::vector<CountDifference>& lines);

// The grid written as a workbook (.xlsx) or, for any other extension, as CSV (UTF-16, as the
// report grids export). Throws WriteError with the old file untouched.
void ExportGoodsInGrid(const std::filesystem::path& file, const Grid& grid);

}  // namespace vendaro
