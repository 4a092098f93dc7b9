#pragma once
// The exports of a report: its semicolon text as a CSV file, and its grid as a workbook (.xlsx,
// libxlsxwriter), an RTF document, or the grid's own CSV (UTF-16 with a byte-order mark). Every
// file is replaced whole and durably; a failure throws WriteError("Unable to write to <path>")
// and leaves the old file as it was.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/reports/report_grid.h"

namespace vendaro {

// Every CSV cell written is neutralised against formulas and quoted where needed (csv_cell.h).

// A line of the report's own text as an exported CSV line.
std::string ReportCsvLine(std::string_view line);
// The report's own text, lines ended by CR LF.
void ExportReportCsv(const std::filesystem::path& file, const std::vector<std::string>& text);

// A workbook with one sheet named by the title: the header row bold and frozen, cells of numeric
// columns written as numbers (as text when they are not one), each column as wide as its widest
// cell. More rows than a sheet holds (1,048,576) throw RangeError and write nothing.
void ExportGridXlsx(const std::filesystem::path& file, const Grid& grid);

// The grid as an RTF document: the title, then a table whose bold header row repeats on every
// page. Characters beyond ASCII are written as \uN escapes, so the document does not depend on a
// code page.
std::string GridToRtf(const Grid& grid);
void ExportGridRtf(const std::filesystem::path& file, const Grid& grid);

// The grid's cells as shown (header row, numbered rows), separated by ";", lines ended by CR LF,
// as UTF-16 little endian text with a byte-order mark.
std::string GridToUtf16Csv(const Grid& grid);
void ExportGridCsvUtf16(const std::filesystem::path& file, const Grid& grid);

}  // namespace vendaro
