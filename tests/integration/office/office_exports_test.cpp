// The workbook and RTF exports as another program reads them: LibreOffice (headless) converts
// each back to CSV or plain text, and the cells must be the grid's, Czech letters intact.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/base/decimal_text.h"
#include "core/reports/report_exports.h"
#include "core/reports/report_generation.h"
#include "core/stock/category_file.h"
#include "report_fixture.h"

namespace vendaro {
namespace {

namespace fs = std::filesystem;
using testing::CopyShop;
using testing::ReadAll;
using testing::ShopSettings;
using testing::TempDir;

// Exports each report grid (movement, goods, sales and the category report of "Pečivo") to xlsx
// and RTF, then has headless LibreOffice convert each file back to CSV or plain text and compares
// the result with the grid, cell by cell. Soffice finds the binary, and SetUp skips every test
// when it returns empty. Convert runs the binary inside the work directory and returns the
// converted path. Lines, CsvFields and SameCell turn that text back into cells, comparing numbers
// by value because the spreadsheet writes a dot where the grid has a comma.
std::string Soffice() {
    for (const char* candidate : {"/usr/bin/soffice", "/usr/lib/libreoffice/program/soffice"}) {
        if (fs::exists(candidate)) {
            return candidate;
        }
    }
    return {};
}

// Converts file into outDir with the given filter; the converted file's path.
fs::path Convert(const fs::path& file, const std::string& filter, const std::string& extension,
                 const fs::path& work) {
    const fs::path outDir = work / "out";
    fs::create_directories(outDir);
    // HOME and -env:UserInstallation both point into the work directory, so the conversion uses a
    // profile of its own; stdout and stderr go to soffice.log, which the expectations below print
    // on failure.
    const std::string command = "HOME='" + work.string() + "' '" + Soffice() +
                                "' --headless --norestore --nolockcheck -env:UserInstallation=file://" +
                                (work / "profile").string() + " --convert-to '" + filter + "' --outdir '" +
                                outDir.string() + "' '" + file.string() + "' >'" +
                                (work / "soffice.log").string() + "' 2>&1";
    const int rc = std::system(command.c_str());
    // LibreOffice names its output after the input's stem, so work/report1.xlsx with ".csv"
    // becomes work/out/report1.csv.
    const fs::path converted = outDir / (file.stem().string() + extension);
    // These are EXPECTs, not ASSERTs, so the path is returned even when the conversion failed and
    // the caller reads whatever is there.
    EXPECT_EQ(rc, 0) << ReadAll(work / "soffice.log");
    EXPECT_TRUE(fs::exists(converted)) << ReadAll(work / "soffice.log");
    return converted;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    // Each '\n' ends a line and one trailing '\r' is dropped; a final newline adds no empty line,
    // but "a\n\nb" gives "a", "", "b"; empty text gives no lines.
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

// One CSV line of LibreOffice's export (";" separated, text in double quotes when needed).
std::vector<std::string> CsvFields(const std::string& line) {
    // Starting with one empty field makes an empty line one empty field and ";" two; inside quotes
    // "" is a literal quote and ';' is text, so "a;b";"x""y" gives a;b and x"y.
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
                fields.back() += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                fields.back() += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ';') {
            fields.emplace_back();
        } else {
            fields.back() += c;
        }
    }
    return fields;
}

// A number cell as the spreadsheet writes it back ("4.34") against the grid's ("4,34").
bool SameCell(const std::string& grid, const std::string& office, bool numeric) {
    // Exact equality is tried first, so text cells must match byte for byte.
    if (grid == office) {
        return true;
    }
    if (!numeric) {
        return false;
    }
    // Example: grid "4,34" and office "4.34": the dot becomes a comma and both parse to the same
    // decimal; if either fails to parse, the cells differ.
    const auto a = ParseCzechDecimal(grid);
    std::string comma = office;
    for (char& c : comma) {
        c = c == '.' ? ',' : c;
    }
    const auto b = ParseCzechDecimal(comma);
    return a && b && *a == *b;
}

// The worksheet and style parts of a workbook, read with Python's zipfile.
std::string PartsOf(const fs::path& xlsx, const fs::path& work) {
    const fs::path out = work / "parts.xml";
    // The two parts are printed one after the other into one file, so each check below searches
    // the sheet and the styles together.
    const std::string command =
        "/usr/bin/python3 -c \"import sys, zipfile; z = zipfile.ZipFile(sys.argv[1]); "
        "print(z.read('xl/worksheets/sheet1.xml').decode()); "
        "print(z.read('xl/styles.xml').decode())\" '" +
        xlsx.string() + "' > '" + out.string() + "'";
    EXPECT_EQ(std::system(command.c_str()), 0);
    return ReadAll(out);
}

class OfficeExports : public ::testing::Test {
  protected:
    void SetUp() override {
        if (Soffice().empty()) {
            GTEST_SKIP() << "LibreOffice (soffice) is not installed: apt-get install libreoffice-calc-nogui "
                            "libreoffice-writer-nogui";
        }
        // The grids come from the shop copied into dir_: the three generated reports, then the
        // category report for "Pečivo", in that order.
        CopyShop(dir_.path());
        const auto result = GenerateReports(dir_.path(), ShopSettings(dir_.path()));
        ASSERT_TRUE(result.reports) << result.problem;
        reports_ = *result.reports;
        const auto category = GenerateCategoryReport(dir_.path(), ShopSettings(dir_.path()),
                                                     CategoryCodes(dir_.path(), "Pečivo"));
        ASSERT_TRUE(category.report);
        grids_ = {reports_.movement, reports_.goods, reports_.sales, category.report->grid};
    }

    TempDir dir_;
    TempDir work_;
    GeneratedReports reports_;
    std::vector<Grid> grids_;
};

TEST_F(OfficeExports, WorkbookCellsReadBackAsTheGrid) {
    int n = 0;
    for (const Grid& grid : grids_) {
        SCOPED_TRACE(grid.title);
        // The counter gives each grid its own file (report1 to report4), so a conversion never
        // reads an earlier grid's output.
        const fs::path file = work_ / ("report" + std::to_string(++n) + ".xlsx");
        ExportGridXlsx(file, grid);
        // The sheet's own XML: the header row frozen, column widths set, a bold font for the header.
        const std::string xml = PartsOf(file, work_.path());
        EXPECT_NE(xml.find("state=\"frozen\""), std::string::npos);
        EXPECT_NE(xml.find("<col "), std::string::npos);
        EXPECT_NE(xml.find("<b/>"), std::string::npos);
        // Field separator ";", text quoted, UTF-8, from the first line.
        const fs::path csv =
            Convert(file, "csv:Text - txt - csv (StarCalc):59,34,76,1", ".csv", work_.path());
        const std::vector<std::string> lines = Lines(ReadAll(csv));
        // One CSV line for the header plus one per grid row.
        ASSERT_EQ(lines.size(), grid.rows.size() + 1);
        std::vector<GridRow> all = {grid.header};
        all.insert(all.end(), grid.rows.begin(), grid.rows.end());
        for (std::size_t r = 0; r < all.size(); ++r) {
            std::vector<std::string> fields = CsvFields(lines[r]);
            // resize pads with empty strings when the export leaves out trailing empty cells, so a
            // missing cell compares as "".
            fields.resize(grid.columnCount());
            for (std::size_t c = 0; c < grid.columnCount(); ++c) {
                // Only data rows of numeric columns compare by value; the header row (r == 0) must
                // match exactly.
                EXPECT_TRUE(SameCell(all[r][c], fields[c], r > 0 && grid.numeric[c]))
                    << "row " << r << " column " << c << ": grid '" << all[r][c] << "', office '" << fields[c]
                    << "'";
            }
        }
    }
}

TEST_F(OfficeExports, RtfTableReadsBackAsTheGridsCells) {
    int n = 0;
    for (const Grid& grid : grids_) {
        SCOPED_TRACE(grid.title);
        const fs::path file = work_ / ("report" + std::to_string(++n) + ".rtf");
        ExportGridRtf(file, grid);
        const fs::path txt = Convert(file, "txt:Text (encoded):UTF8", ".txt", work_.path());
        std::string text = ReadAll(txt);
        // A UTF-8 byte order mark at the start would otherwise stick to the title line and fail
        // the comparison.
        if (text.rfind("\xEF\xBB\xBF", 0) == 0) {
            text.erase(0, 3);
        }
        // Writer's text export gives the title, then one line per table cell, in order.
        std::vector<std::string> expected = {grid.title};
        for (const auto& cell : grid.header) {
            expected.push_back(cell);
        }
        for (const auto& row : grid.rows) {
            expected.insert(expected.end(), row.begin(), row.end());
        }
        std::vector<std::string> got = Lines(text);
        // Empty cells at the end are indistinguishable from the document's last empty paragraph.
        for (auto* lines : {&got, &expected}) {
            while (!lines->empty() && lines->back().empty()) {
                lines->pop_back();
            }
        }
        EXPECT_EQ(got, expected);
    }
}

}  // namespace
}  // namespace vendaro
