#pragma once
// Report generation ("Vygenerovat") from the sales journal and the stock cards:
//   Grid2.csv  goods movement: every sold line of every journalled receipt, and a totals row;
//   Grid.csv   goods report: every stock card with its stock level and value;
//   Grid3.csv  sales report: the sold lines summed per goods code and rate, with their VAT;
//   Reports/Datka.dat  the per-code summary the sales report is made from;
// and the summary labels of the closing screen. The report texts are semicolon lines (no
// quoting), written with CR LF; numbers in the Czech number text.
//
// Amounts: a receipt archived with its money (section Castky) counts as it was printed: its total
// and its VAT per rate; each line's amount is quantity × price in whole hellers, and the receipt's
// VAT of a rate is shared out among its lines by their amounts, so that the sales report's VAT
// column adds up to the VAT labels. An older archive without that section gets its money made
// from its lines as a receipt is made today, so its VAT is whole hellers too. A sales report row is
// one code at one rate and one price; its amount is the sum of its lines' amounts.
//
// A storno receipt archives its lines with negative quantities, so it takes its amount and VAT
// off the totals; an older archive holding a storno without lines adds nothing for it. Either
// way it counts as one receipt.
#include <array>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/base/money.h"
#include "core/reports/cash_count.h"
#include "core/reports/report_grid.h"

namespace vendaro {

class Operator;
struct Settings;

inline constexpr const char* kMovementReportFile = "Grid2.csv";
inline constexpr const char* kGoodsReportFile = "Grid.csv";
inline constexpr const char* kSalesReportFile = "Grid3.csv";
inline constexpr const char* kCategoryReportFile = "Report.csv";
inline constexpr const char* kSummaryFile = "Datka.dat";  // in Reports/

inline constexpr const char* kMovementTitle = "Pohyb Zboží";
inline constexpr const char* kGoodsTitle = "Report Zboží";
inline constexpr const char* kSalesTitle = "Report Tržeb";

// Reports/Datka.dat
std::filesystem::path SummaryPath(const std::filesystem::path& dataDir);

// The summary labels of the closing screen.
struct ReportLabels {
    std::string Uctenky;                  // "Účtenek: 3"
    std::string Polozky;                  // "Položek: 7"
    std::string CelkovaCena;              // "123,5Kč": the money taken, goods and cash roundings
    std::string Zbozi;                    // "Zboží: 123,35Kč"
    std::string Zaokrouhleni;             // "Zaokrouhlení hotovosti: 0,15Kč"
    std::array<std::string, 5> DPHLabel;  // "DPH 21%: 4,34Kč" for rates 1 to 5
};

struct GeneratedReports {
    std::vector<std::string> movementText;  // Grid2.csv
    std::vector<std::string> goodsText;     // Grid.csv
    std::vector<std::string> salesText;     // Grid3.csv
    Grid movement, goods, sales;            // as the grids show the files
    ReportLabels labels;

    std::size_t receipts = 0;  // journal lines, a missing archived file included
    std::size_t missing = 0;   // journal lines whose archived file does not exist (skipped)
    std::size_t lines = 0;     // sold lines read
    Money totalQuantity;
    Money totalAmount;           // the goods: the receipts' totals (cash roundings apart, in takings)
    std::array<Money, 5> vat{};  // VAT total per rate number 1 to 5
    PaymentTakings takings;      // totalAmount by the kind each receipt was paid in
    // totalAmount by the cashier who issued each receipt (receipts without one are not here).
    std::map<std::string, Money> byCashier;
};

struct GenerationResult {
    std::optional<GeneratedReports> reports;
    std::string problem;  // Czech, when there are no reports
};

// Called after each journal line with the lines done and the count (the screen's progress bar).
using GenerationProgress = std::function<void(std::size_t done, std::size_t total)>;

// Generation: Datka.dat is deleted first; a missing journal is created empty; the three reports
// and Datka.dat are written only when every line could be computed. A rate text that is not a
// whole number (met at a line of that rate), a coefficient text without digits, or an amount
// beyond the money range stops it with a Czech message naming the rate or the receipt, and no
// report file is written. Never throws for the data folder's content.
GenerationResult GenerateReports(const std::filesystem::path& dataDir, const Settings& settings,
                                 const GenerationProgress& progress = {});

// VygenerovatButClick: the same, the problem shown as an error.
std::optional<GeneratedReports> GenerateReportsOrTell(const std::filesystem::path& dataDir,
                                                      const Settings& settings, Operator& op,
                                                      const GenerationProgress& progress = {});

// ResetButClick's file part: Reports/Datka.dat is deleted when it exists. The journal and the
// archive are not touched.
void ResetReports(const std::filesystem::path& dataDir);

// The goods report of a category (the report screen): one row per code of the category, in its
// order, duplicates included; a code without a card gives ";Smazaná položka: <card path>".
// Written to Report.csv. Nothing (and no file written) for a category without codes; a write
// failure is returned as problem.
struct CategoryReport {
    std::vector<std::string> text;
    Grid grid;
};
struct CategoryReportResult {
    std::optional<CategoryReport> report;
    std::string problem;
};
CategoryReportResult GenerateCategoryReport(const std::filesystem::path& dataDir, const Settings& settings,
                                            const std::vector<std::string>& codes);

}  // namespace vendaro
