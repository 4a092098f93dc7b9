/*
 * Writes a report in each export format. Report text becomes semicolon CSV, and a grid becomes a
 * single-sheet workbook, an RTF table, or UTF-16 CSV. The workbook and RTF size their columns with
 * the same code-point count of each column's widest cell. Text is taken as UTF-8, and any code
 * point that is invalid becomes U+FFFD before it is encoded. Each grid file is built whole in
 * memory, or in a scratch workbook, and only then handed to WriteFileAtomic.
 */
#include "core/reports/report_exports.h"

#include <xlsxwriter.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <utility>

#include "core/base/atomic_file.h"
#include "core/base/csv_cell.h"
#include "core/base/decimal_text.h"
#include "core/base/errors.h"
#include "core/base/text_file.h"
#include "core/base/utf8.h"

namespace vendaro {

namespace fs = std::filesystem;

namespace {

// The rows one worksheet holds, the header row included.
constexpr std::size_t kSheetRowLimit = 1048576;

bool IsCodePoint(std::uint32_t cp) {
    // Rejects values past U+10FFFF and the surrogate range, which UTF-8 text may not carry.
    return cp < 0x110000 && !(cp >= 0xD800 && cp <= 0xDFFF);
}

// Column widths in characters: the widest cell, the header included.
std::vector<std::size_t> ColumnChars(const Grid& grid) {
    std::vector<std::size_t> widths(grid.columnCount(), 0);
    const auto measure = [&](const GridRow& row) {
        // Cells beyond the grid's column count are not measured, and a short row leaves the other
        // columns as they are.
        for (std::size_t c = 0; c < row.size() && c < widths.size(); ++c) {
            widths[c] = std::max(widths[c], CodePointCount(row[c]));
        }
    };
    measure(grid.header);
    for (const auto& row : grid.rows) {
        measure(row);
    }
    return widths;
}

// The deleter for the workbook handle. Closing a workbook also writes its file.
struct WorkbookCloser {
    void operator()(lxw_workbook* wb) const {
        if (wb != nullptr) {
            workbook_close(wb);
        }
    }
};

// Sheet names may not hold []:*?/\ and are at most 31 characters long.
std::string SheetName(const std::string& title) {
    std::string name;
    std::size_t pos = 0;
    std::size_t count = 0;
    // A skipped character does not count toward the 31, so the name keeps up to 31 usable
    // characters. A title left with none becomes "List1".
    while (pos < title.size() && count < 31) {
        const std::size_t start = pos;
        const std::uint32_t cp = NextCodePoint(title, pos);
        if (!IsCodePoint(cp) ||
            std::string_view("[]:*?/\\").find(static_cast<char>(cp)) != std::string_view::npos) {
            continue;
        }
        name.append(title, start, pos - start);
        ++count;
    }
    return name.empty() ? "List1" : name;
}

// Writes one 16-bit unit, low byte first (little endian). Callers pass units below 0x10000.
void AppendUtf16(std::string& out, std::uint32_t unit) {
    out.push_back(static_cast<char>(unit & 0xFF));
    out.push_back(static_cast<char>(unit >> 8));
}

void AppendUtf16Text(std::string& out, std::string_view text) {
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::uint32_t cp = NextCodePoint(text, pos);
        if (!IsCodePoint(cp)) {
            cp = 0xFFFD;
        }
        // The code point is split into a surrogate pair. For example, U+1F600 less 0x10000 is
        // 0xF600, which gives the units 0xD83D and 0xDE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            AppendUtf16(out, 0xD800 + (cp >> 10));
            AppendUtf16(out, 0xDC00 + (cp & 0x3FF));
        } else {
            AppendUtf16(out, cp);
        }
    }
}

void AppendRtfText(std::string& out, std::string_view text) {
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::uint32_t cp = NextCodePoint(text, pos);
        if (!IsCodePoint(cp)) {
            cp = 0xFFFD;
        }
        if (cp == '\\' || cp == '{' || cp == '}') {
            out += '\\';
            out += static_cast<char>(cp);
        } else if (cp == '\t') {
            out += "\\tab ";
        } else if (cp < 0x20) {
            out += ' ';
        } else if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else {
            // \uN takes a signed 16-bit number; characters beyond the BMP as a surrogate pair.
            const auto escape = [&out](std::uint32_t unit) {
                out +=
                    "\\u" + std::to_string(static_cast<std::int16_t>(static_cast<std::uint16_t>(unit))) + "?";
            };
            if (cp >= 0x10000) {
                cp -= 0x10000;
                escape(0xD800 + (cp >> 10));
                escape(0xDC00 + (cp & 0x3FF));
            } else {
                escape(cp);
            }
        }
    }
}

}  // namespace

std::string ReportCsvLine(std::string_view line) {
    std::string out;
    bool first = true;
    for (const std::string& cell : SplitReportLine(line)) {
        // std::exchange returns the old flag and clears it, so only cells after the first get a
        // separator.
        if (!std::exchange(first, false)) {
            out += ';';
        }
        out += QuotedCsvCell(NeutralisedCsvCell(cell), ';');
    }
    return out;
}

void ExportReportCsv(const fs::path& file, const std::vector<std::string>& text) {
    std::vector<std::string> lines;
    lines.reserve(text.size());
    for (const std::string& line : text) {
        lines.push_back(ReportCsvLine(line));
    }
    WriteTextLines(file, lines, LineEnd::CrLf);
}

void ExportGridXlsx(const fs::path& file, const Grid& grid) {
    // The header takes one row. 1,048,575 data rows pass, and 1,048,576 throw before anything is
    // written.
    if (grid.rows.size() + 1 > kSheetRowLimit) {
        throw RangeError("Report má " + std::to_string(grid.rows.size()) +
                         " řádků, list sešitu jich pojme nejvýše 1048575.");
    }
    // libxlsxwriter writes to a file name: a hidden file beside the target, then copied into
    // place whole.
    const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
    const fs::path scratch = folder / ("." + file.filename().string() + ".xlsxtmp");
    struct RemoveScratch {
        const fs::path& path;
        // Runs on every exit: after a failure, and also after the finished copy.
        ~RemoveScratch() {
            std::error_code ignored;
            fs::remove(path, ignored);
        }
    } removeScratch{scratch};
    {
        lxw_workbook_options options{};
        // In this mode libxlsxwriter needs rows written in ascending order, so the header goes
        // first and the data rows follow in grid order.
        options.constant_memory = LXW_TRUE;  // rows go out as they are written
        std::unique_ptr<lxw_workbook, WorkbookCloser> workbook(workbook_new_opt(scratch.c_str(), &options));
        if (!workbook) {
            throw WriteError(file.string());
        }
        lxw_worksheet* sheet = workbook_add_worksheet(workbook.get(), SheetName(grid.title).c_str());
        lxw_format* bold = workbook_add_format(workbook.get());
        format_set_bold(bold);
        if (sheet == nullptr || bold == nullptr) {
            throw WriteError(file.string());
        }
        const std::vector<std::size_t> widths = ColumnChars(grid);
        for (std::size_t c = 0; c < widths.size(); ++c) {
            // Widths are clamped to 3–80 characters and then padded. For example, 10 characters
            // give 10 × 1.1 + 2 = 13.
            const double width = static_cast<double>(std::clamp<std::size_t>(widths[c], 3, 80)) * 1.1 + 2;
            worksheet_set_column(sheet, static_cast<lxw_col_t>(c), static_cast<lxw_col_t>(c), width, nullptr);
        }
        worksheet_freeze_panes(sheet, 1, 0);
        for (std::size_t c = 0; c < grid.header.size(); ++c) {
            worksheet_write_string(sheet, 0, static_cast<lxw_col_t>(c), grid.header[c].c_str(), bold);
        }
        for (std::size_t r = 0; r < grid.rows.size(); ++r) {
            const auto rowNumber = static_cast<lxw_row_t>(r + 1);
            const GridRow& row = grid.rows[r];
            for (std::size_t c = 0; c < row.size(); ++c) {
                const std::string& cell = row[c];
                // An empty cell is left blank rather than written as an empty string.
                if (cell.empty()) {
                    continue;
                }
                const auto col = static_cast<lxw_col_t>(c);
                std::optional<double> number;
                if (c < grid.numeric.size() && grid.numeric[c]) {
                    number = ParseCzechDecimal(cell);
                }
                // A cell in a numeric column that does not parse as a Czech decimal is kept as
                // text.
                if (number) {
                    worksheet_write_number(sheet, rowNumber, col, *number, nullptr);
                } else {
                    worksheet_write_string(sheet, rowNumber, col, cell.c_str(), nullptr);
                }
            }
        }
        // The handle is released first, so the deleter does not close the workbook a second time,
        // and the result of this close is checked. On an earlier throw, the deleter closes the
        // workbook before the scratch file is removed.
        const lxw_error closed = workbook_close(workbook.release());
        if (closed != LXW_NO_ERROR) {
            throw WriteError(file.string());
        }
    }
    std::string bytes;
    if (!ReadFileBytes(scratch, bytes)) {
        throw WriteError(file.string());
    }
    // The scratch file is read back so the target is replaced by the durable atomic write, like
    // every other export.
    WriteFileAtomic(file, bytes);
}

std::string GridToRtf(const Grid& grid) {
    std::string out;
    out += "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1\n";
    out += "{\\fonttbl{\\f0\\fswiss\\fcharset0 DejaVu Sans;}}\n";
    out += "{\\info{\\title ";
    AppendRtfText(out, grid.title);
    out += "}}\n";
    out += "\\paperw11906\\paperh16838\\margl1134\\margr1134\\margt1134\\margb1134\n";
    out += "\\pard\\plain\\qc\\b\\fs28 ";
    AppendRtfText(out, grid.title);
    out += "\\b0\\par\n";
    // A grid without columns yields only the title paragraph.
    if (grid.columnCount() == 0) {
        out += "}\n";
        return out;
    }
    // Cell boundaries from the widest cell of each column; 9 pt text is about 100 twips a character.
    std::string rowDefinition = "\\trowd\\trgaph70\\trleft0";
    std::string cellDefinitions;
    long right = 0;
    for (std::size_t chars : ColumnChars(grid)) {
        // Each \cellx is a running right edge. Columns of 2 and 10 characters give 3×110+200 =
        // 530, then 530 + 10×110+200 = 1830.
        right += static_cast<long>(std::clamp<std::size_t>(chars, 3, 60)) * 110 + 200;
        cellDefinitions +=
            "\\clbrdrt\\brdrs\\brdrw10\\clbrdrl\\brdrs\\brdrw10\\clbrdrb\\brdrs\\brdrw10\\clbrdrr\\brdrs\\brd"
            "rw10"
            "\\cellx" +
            std::to_string(right);
    }
    const auto writeRow = [&](const GridRow& row, bool header) {
        out += rowDefinition;
        if (header) {
            // \trhdr marks the header row to be repeated at the top of each page.
            out += "\\trhdr";
        }
        out += cellDefinitions;
        out += "\n";
        for (const auto& cell : row) {
            out += header ? "\\pard\\plain\\intbl\\fs18\\b " : "\\pard\\plain\\intbl\\fs18 ";
            AppendRtfText(out, cell);
            out += header ? "\\b0\\cell\n" : "\\cell\n";
        }
        out += "\\row\n";
    };
    writeRow(grid.header, true);
    for (const auto& row : grid.rows) {
        writeRow(row, false);
    }
    out += "\\pard\\par\n}\n";
    return out;
}

void ExportGridRtf(const fs::path& file, const Grid& grid) {
    WriteFileAtomic(file, GridToRtf(grid));
}

std::string GridToUtf16Csv(const Grid& grid) {
    std::string out;
    // The byte-order mark comes out as FF FE, marking the file as little endian.
    AppendUtf16(out, 0xFEFF);
    const auto writeRow = [&out](const GridRow& row) {
        for (std::size_t c = 0; c < row.size(); ++c) {
            if (c > 0) {
                AppendUtf16(out, ';');
            }
            // The cell is neutralised and quoted while still UTF-8, and only then converted to
            // UTF-16.
            AppendUtf16Text(out, QuotedCsvCell(NeutralisedCsvCell(row[c]), ';'));
        }
        AppendUtf16(out, '\r');
        AppendUtf16(out, '\n');
    };
    // A grid without columns writes no header, but any rows it has are still written.
    if (grid.columnCount() > 0) {
        writeRow(grid.header);
    }
    for (const auto& row : grid.rows) {
        writeRow(row);
    }
    return out;
}

void ExportGridCsvUtf16(const fs::path& file, const Grid& grid) {
    WriteFileAtomic(file, GridToUtf16Csv(grid));
}

}  // namespace vendaro
