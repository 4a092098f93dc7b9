// The exports' own bytes: the grid's UTF-16 CSV and the RTF text. How other programs read the
// workbook and the RTF is checked with LibreOffice by the office integration suite.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/base/errors.h"
#include "core/base/utf8.h"
#include "core/reports/report_exports.h"
#include "support/test_support.h"

namespace vendaro {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using testing::ReadAll;
using testing::TempDir;

// The text of UTF-16 little endian bytes after their byte-order mark (no pairs in these tests).
std::string Utf8Of(const std::string& utf16) {
    std::string out;
    for (std::size_t i = 2; i + 1 < utf16.size(); i += 2) {
        AppendUtf8(out,
                   static_cast<unsigned char>(utf16[i]) | (static_cast<unsigned char>(utf16[i + 1]) << 8u));
    }
    return out;
}

Grid Sample() {
    return GridFromReportLines({"Č.:;EAN:;Jméno zboží:;Kusů:", ";A{1};Sýr \\ 🧀;2,5;"}, "Report Zboží");
}

TEST(ReportExports, GridCsvIsUtf16WithByteOrderMark) {
    const std::string bytes = GridToUtf16Csv(Sample());
    // BOM, then "Č" (U+010C) little endian, ... each line ended by CR LF; the cheese is a pair.
    EXPECT_EQ(bytes.substr(0, 4), "\xff\xfe\x0c\x01"s);
    EXPECT_NE(bytes.find("\x3e\xd8\xc0\xdd"s), std::string::npos);
    std::u16string text(reinterpret_cast<const char16_t*>(bytes.data() + 2), (bytes.size() - 2) / 2);
    EXPECT_EQ(text, u"Č.:;EAN:;Jméno zboží:;Kusů:\r\n1;A{1};Sýr \\ 🧀;2,5\r\n");
}

// Every cell a spreadsheet would take for a formula is written as text, numbers stay numbers,
// and a cell holding the separator or a quote is quoted as RFC 4180 says.
TEST(ReportExports, CsvCellsNeverStartAFormulaAndAreQuotedWhereNeeded) {
    struct Case {
        std::string cell;
        std::string written;
    };
    const Case cases[] = {
        {"=1+1", "'=1+1"},
        {"=HYPERLINK(\"http://x\";\"Klik\")", "\"'=HYPERLINK(\"\"http://x\"\";\"\"Klik\"\")\""},
        {"+420 123", "'+420 123"},
        {"-1+2", "'-1+2"},
        {"@SUM(A1)", "'@SUM(A1)"},
        {"\t=1", "'\t=1"},
        {"\r=1", "\"'\r=1\""},
        {"-12,5", "-12,5"},
        {"+3", "+3"},
        {"Rohlík; tukový", "\"Rohlík; tukový\""},
        {"Sýr \"Eidam\"", "\"Sýr \"\"Eidam\"\"\""},
        {"'=1", "'=1"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cell);
        Grid grid;
        grid.header = {"Jméno zboží:"};
        grid.rows = {{c.cell}};
        const std::string bytes = GridToUtf16Csv(grid);
        EXPECT_EQ(Utf8Of(bytes), "Jméno zboží:\r\n" + c.written + "\r\n");
        // The report's own text exported: the same cell, the same form.
        EXPECT_EQ(ReportCsvLine(";" + ReportField(c.cell) + ";"), ";" + c.written + ";");
    }
}

TEST(ReportExports, RtfEscapesTextAndMarksTheHeaderRow) {
    const std::string rtf = GridToRtf(Sample());
    EXPECT_EQ(rtf.rfind("{\\rtf1", 0), 0u);
    EXPECT_NE(rtf.find("\\u268?.:"), std::string::npos);                           // Č
    EXPECT_NE(rtf.find("A\\{1\\}"), std::string::npos);                            // braces escaped
    EXPECT_NE(rtf.find("S\\u253?r \\\\ \\u-10178?\\u-8768?"), std::string::npos);  // ý, backslash, a pair
    EXPECT_NE(rtf.find("\\trhdr"), std::string::npos);
    for (unsigned char c : rtf) {
        EXPECT_LT(c, 0x80) << "RTF holds ASCII only";
    }
    // Braces balance: the document closes.
    int depth = 0;
    for (std::size_t i = 0; i < rtf.size(); ++i) {
        if (rtf[i] == '\\') {
            ++i;
        } else if (rtf[i] == '{') {
            ++depth;
        } else if (rtf[i] == '}') {
            --depth;
        }
    }
    EXPECT_EQ(depth, 0);
}

TEST(ReportExports, WriteFailureLeavesNothingBehind) {
    TempDir dir;
    const fs::path missing = dir / "no/such/folder/report.xlsx";
    EXPECT_THROW(ExportGridXlsx(missing, Sample()), WriteError);
    EXPECT_THROW(ExportGridRtf(dir / "no/such/report.rtf", Sample()), WriteError);
    // A workbook replaces the old file whole; no scratch file is left beside it.
    testing::WriteAll(dir / "report.xlsx", "old");
    ExportGridXlsx(dir / "report.xlsx", Sample());
    EXPECT_EQ(ReadAll(dir / "report.xlsx").substr(0, 2), "PK");
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir.path())) {
        ++files;
    }
    EXPECT_EQ(files, 1u);
}

}  // namespace
}  // namespace vendaro
