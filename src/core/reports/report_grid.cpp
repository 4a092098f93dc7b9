#include "core/reports/report_grid.h"

#include <algorithm>
#include <array>

#include "core/base/text_file.h"

namespace vendaro {

std::vector<std::string> SplitReportLine(std::string_view line) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = line.find(';', start);
        if (end == std::string_view::npos) {
            fields.emplace_back(line.substr(start));
            return fields;
        }
        fields.emplace_back(line.substr(start, end - start));
        start = end + 1;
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
    std::vector<GridRow> all;
    all.reserve(lines.size());
    std::size_t columns = 0;
    for (const auto& line : lines) {
        GridRow row = SplitReportLine(line);
        // Rows end with ";": the empty field after it is no column of its own.
        std::size_t used = row.size();
        while (used > 0 && row[used - 1].empty()) {
            --used;
        }
        columns = std::max(columns, used);
        all.push_back(std::move(row));
    }
    columns = std::max<std::size_t>(columns, 1);
    for (auto& row : all) {
        row.resize(columns);
    }
    grid.header = std::move(all.front());
    grid.rows.assign(std::make_move_iterator(all.begin() + 1), std::make_move_iterator(all.end()));
    for (std::size_t i = 0; i < grid.rows.size(); ++i) {
        grid.rows[i][0] = std::to_string(i + 1);
    }
    grid.numeric.resize(columns);
    for (std::size_t c = 0; c < columns; ++c) {
        grid.numeric[c] = IsNumericColumn(grid.header[c]);
    }
    return grid;
}

Grid LoadGrid(const std::filesystem::path& csvFile, std::string title) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(csvFile, ec)) {
        Grid grid;
        grid.title = std::move(title);
        return grid;
    }
    return GridFromReportLines(ReadTextLines(csvFile), std::move(title));
}

}  // namespace vendaro
