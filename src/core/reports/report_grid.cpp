/*
 * Converts between report text and the grid the screens show. ReportField quotes a value so that
 * SplitReportLine, which splits at semicolons outside quotes, gives it back whole.
 * GridFromReportLines splits the header and each data row, pads every row to the widest used
 * width, overwrites the first cell with the row number and marks numeric columns by their header
 * text. LoadGrid feeds a file's lines into it, or gives a grid holding only its title when the
 * path is not a regular file.
 */
#include "core/reports/report_grid.h"

#include <algorithm>
#include <array>

#include "core/base/text_file.h"

namespace vendaro {

std::string ReportField(std::string_view value) {
    // Only values holding ";", a quote, CR or LF are quoted; for example say "x" becomes "say
    // ""x""" and a;b becomes "a;b".
    if (value.find_first_of(";\"\r\n") == std::string_view::npos) {
        return std::string(value);
    }
    std::string out = "\"";
    for (const char c : value) {
        out += c;
        if (c == '"') {
            out += '"';
        }
    }
    out += '"';
    return out;
}

std::vector<std::string> SplitReportLine(std::string_view line) {
    std::vector<std::string> fields;
    // Semicolons plus one is an upper bound on the field count, since semicolons inside quotes
    // yield fewer fields.
    fields.reserve(static_cast<std::size_t>(std::count(line.begin(), line.end(), ';')) + 1);
    std::size_t at = 0;
    for (;;) {
        std::string field;
        if (at < line.size() && line[at] == '"') {
            // Quoted: up to the quote that is not doubled; what follows it up to ";" is kept too.
            for (++at; at < line.size(); ++at) {
                if (line[at] != '"') {
                    field += line[at];
                } else if (at + 1 < line.size() && line[at + 1] == '"') {
                    field += '"';
                    ++at;
                } else {
                    // Skips the closing quote, so the search for ";" starts after it; an unclosed
                    // quote leaves at equal to the line's size, which makes the field end the
                    // line.
                    ++at;
                    break;
                }
            }
        }
        const std::size_t end = line.find(';', at);
        field += line.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
        fields.push_back(std::move(field));
        // A line without ";" gives one field, an empty line one empty field, and a trailing ";" a
        // final empty field.
        if (end == std::string_view::npos) {
            return fields;
        }
        at = end + 1;
    }
}

bool IsNumericColumn(std::string_view headerCell) {
    static constexpr std::array<std::string_view, 9> kNumeric = {
        "Č.:", "Kusů:", "Cena:", "Celkem:", "Cena/ks:", "Hodnota:", "Cena ks:", "Cena Celkem:", "DPH:"};
    return std::find(kNumeric.begin(), kNumeric.end(), headerCell) != kNumeric.end();
}

Grid GridFromReportLines(const std::vector<std::string>& lines, std::string title) {
    Grid grid;
    grid.title = std::move(title);
    if (lines.empty()) {
        return grid;
    }
    // Rows end with ";": the empty field after it is no column of its own.
    const auto usedColumns = [](const GridRow& row) {
        // For "Č.:;EAN:;" the split gives three fields and this returns 2.
        std::size_t used = row.size();
        while (used > 0 && row[used - 1].empty()) {
            --used;
        }
        return used;
    };
    grid.header = SplitReportLine(lines.front());
    std::size_t columns = usedColumns(grid.header);
    grid.rows.reserve(lines.size() - 1);
    for (std::size_t i = 1; i < lines.size(); ++i) {
        grid.rows.push_back(SplitReportLine(lines[i]));
        columns = std::max(columns, usedColumns(grid.rows.back()));
    }
    // At least one column, so that row[0] exists for the number even when every line is empty.
    columns = std::max<std::size_t>(columns, 1);
    grid.header.resize(columns);
    for (std::size_t i = 0; i < grid.rows.size(); ++i) {
        GridRow& row = grid.rows[i];
        // Columns is at least each row's used width, so this only pads or drops trailing empty
        // cells.
        row.resize(columns);
        row[0] = std::to_string(i + 1);
    }
    grid.numeric.resize(columns);
    for (std::size_t c = 0; c < columns; ++c) {
        grid.numeric[c] = IsNumericColumn(grid.header[c]);
    }
    return grid;
}

Grid LoadGrid(const std::filesystem::path& csvFile, std::string title) {
    std::error_code ec;
    // The error_code overload does not throw; a missing path or a folder both give the title-only
    // grid.
    if (!std::filesystem::is_regular_file(csvFile, ec)) {
        Grid grid;
        grid.title = std::move(title);
        return grid;
    }
    return GridFromReportLines(ReadTextLines(csvFile), std::move(title));
}

}  // namespace vendaro
