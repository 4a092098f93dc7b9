#pragma once
// A report as its grid shows it: the header in the fixed top row, the data rows numbered in the
// first column ("Č.:"), every row as many cells as the widest one. The screens show a Grid in an
// item view; the exports (report_exports.h) write one to a workbook, an RTF table or a UTF-16 CSV.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace vendaro {

using GridRow = std::vector<std::string>;

struct Grid {
    std::string title;          // "Pohyb Zboží", "Report Zboží", "Report Tržeb"
    GridRow header;             // the fixed top row
    std::vector<GridRow> rows;  // the data rows, numbered in their first cell
    std::vector<bool> numeric;  // per column: its cells are numbers (a cell that is not stays text)

    std::size_t columnCount() const { return header.size(); }
    bool empty() const { return header.empty() && rows.empty(); }
};

// A value as a field of a report line: quoted, its quotes doubled, when it holds ";", a quote, CR
// or LF (as a spreadsheet reads CSV), so that SplitReportLine gives it back whole; as it is
// otherwise.
std::string ReportField(std::string_view value);

// The fields of one report line: split at every ";" outside a quoted field. A field that begins
// with a quote runs to the next single quote ("" inside is one quote); a line written before
// fields were quoted reads as before unless a field began with a quote.
std::vector<std::string> SplitReportLine(std::string_view line);

// The grid of a report text (header line first), as the CSV loader shows it: the first cell of
// every data row is its number from 1. A trailing empty field adds no column. An empty text gives
// an empty grid.
Grid GridFromReportLines(const std::vector<std::string>& lines, std::string title);

// "Načti GRID": the grid of the report file; an empty grid when the file is missing.
Grid LoadGrid(const std::filesystem::path& csvFile, std::string title);

// True for the columns whose values are numbers (the row number, quantities, prices, amounts,
// VAT); the goods code stays text, as codes may start with zeros.
bool IsNumericColumn(std::string_view headerCell);

}  // namespace vendaro
