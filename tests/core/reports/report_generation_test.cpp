// Report generation from the journal: golden reports of a fixed shop, the empty journal, the VAT
// rules and the data that must stop generation with a message instead of ending the program.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/base/decimal_text.h"
#include "core/base/profile_file.h"
#include "core/reports/report_generation.h"
#include "core/reports/report_grid.h"
#include "core/stock/category_file.h"
#include "report_fixture.h"

namespace vendaro {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using testing::CopyShop;
using testing::CrLfLines;
using testing::Golden;
using testing::HeaderThenSorted;
using testing::ReadAll;
using testing::ScriptedOperator;
using testing::ShopSettings;
using testing::TempDir;
using testing::WriteAll;

std::vector<std::string> Labels(const GeneratedReports& r) {
    std::vector<std::string> out = {r.labels.Uctenky, r.labels.Polozky, r.labels.CelkovaCena};
    out.insert(out.end(), r.labels.DPHLabel.begin(), r.labels.DPHLabel.end());
    return out;
}

std::string Account(const std::vector<std::string>& lineSections) {
    std::string text = "[Data]\r\nPolozek=" + std::to_string(lineSections.size()) + "\r\n";
    for (std::size_t i = 0; i < lineSections.size(); ++i) {
        text += "[Data" + std::to_string(i + 1) + "]\r\n" + lineSections[i];
    }
    return text;
}

// A folder whose journal holds the given accounts, archived as 1.dat, 2.dat ...
void Journal(const fs::path& dir, const std::vector<std::string>& accounts) {
    std::string journal;
    for (std::size_t i = 0; i < accounts.size(); ++i) {
        const fs::path file = fs::absolute(dir) / "Archiv" / (std::to_string(i + 1) + ".dat");
        WriteAll(file, accounts[i]);
        journal += file.string() + "\r\n";
    }
    WriteAll(JournalPath(dir), journal);
}

TEST(ReportGeneration, FixedShopGivesTheGoldenReports) {
    TempDir dir;
    CopyShop(dir.path());
    const Settings settings = ShopSettings(dir.path());
    std::vector<std::pair<std::size_t, std::size_t>> progress;
    const GenerationResult result =
        GenerateReports(dir.path(), settings,
                        [&](std::size_t done, std::size_t total) { progress.emplace_back(done, total); });
    ASSERT_TRUE(result.reports) << result.problem;
    const GeneratedReports& r = *result.reports;

    // Files and texts: movement with its totals row, the same code at two prices a row per price
    // (each the sum of its lines' amounts), NOEAN and DIRECT a row per rate and price, a line
    // without a rate with an empty rate.
    if (std::getenv("VENDARO_UPDATE_GOLDEN") != nullptr) {
        for (const auto& [file, golden] : {std::pair{dir / kSalesReportFile, "Grid3.csv"},
                                           std::pair{SummaryPath(dir.path()), "Datka.dat"}}) {
            std::string text;
            for (const std::string& line : CrLfLines(file)) text += line + "\n";
            testing::WriteAll(testing::ReportFixtures() / "expected" / golden, text);
        }
    }
    EXPECT_EQ(CrLfLines(dir / kMovementReportFile), Golden("Grid2.csv", dir.path()));
    EXPECT_EQ(CrLfLines(dir / kSalesReportFile), Golden("Grid3.csv", dir.path()));
    EXPECT_EQ(HeaderThenSorted(CrLfLines(dir / kGoodsReportFile)), Golden("Grid.csv", dir.path()));
    EXPECT_EQ(CrLfLines(SummaryPath(dir.path())), Golden("Datka.dat", dir.path()));
    EXPECT_EQ(r.movementText, Golden("Grid2.csv", dir.path()));
    EXPECT_EQ(r.salesText, Golden("Grid3.csv", dir.path()));

    // The missing archived file is counted as a receipt and skipped; the empty one adds nothing.
    EXPECT_EQ(Labels(r), Golden("labels.txt", dir.path()));
    EXPECT_EQ(r.receipts, 4u);
    EXPECT_EQ(r.missing, 1u);
    EXPECT_EQ(r.lines, 8u);
    // The fixed shop's archives are older than receipts keeping their money: each receipt's VAT of
    // rate 2 is made from its lines in whole hellers, 25 -> 4,34, 25 -> 4,34 and 10 -> 1,74.
    EXPECT_EQ(r.vat[1], Money::fromRaw(104'200));
    // The sales report's VAT column adds up to the VAT totals.
    Money column;
    for (const auto& row : r.sales.rows) {
        if (row.size() > 7 && !row[7].empty()) {
            column += ParseCzechMoney(row[7]).value();
        }
    }
    EXPECT_EQ(column, r.vat[0] + r.vat[1] + r.vat[2] + r.vat[3] + r.vat[4]);

    // The grids number their rows; the trailing ";" of a row adds no column.
    ASSERT_EQ(r.movement.rows.size(), 9u);
    EXPECT_EQ(r.movement.columnCount(), 8u);
    EXPECT_EQ(r.movement.rows[0],
              (GridRow{"1", "8594001021", "Rohlík", "05.03.2024 09:07:03", "2", "3,5", "7", "15%"}));
    EXPECT_EQ(r.movement.rows[8], (GridRow{"9", "", "", "Celkem:", "13,5", "", "137,9", ""}));
    EXPECT_EQ(r.sales.rows[7], (GridRow{"8", "X1", "Bez sazby", "1", "7", "7", "", ""}));
    // The code sold at 3,5 and at 4 is two rows, each its own lines' amount.
    EXPECT_EQ(r.sales.rows[0], (GridRow{"1", "8594001021", "Rohlík", "2", "3,5", "7", "15%", "0,91"}));
    EXPECT_EQ(r.sales.rows[4], (GridRow{"5", "8594001021", "Rohlík tmavý", "3", "4", "12", "15%", "1,57"}));
    EXPECT_EQ(r.movement.title, "Pohyb Zboží");
    EXPECT_EQ(LoadGrid(dir / kSalesReportFile, kSalesTitle).rows, r.sales.rows);

    EXPECT_EQ(progress, (std::vector<std::pair<std::size_t, std::size_t>>{{1, 4}, {2, 4}, {3, 4}, {4, 4}}));
}

TEST(ReportGeneration, ResetAndGenerationLeaveTheJournalAlone) {
    TempDir dir;
    CopyShop(dir.path());
    const Settings settings = ShopSettings(dir.path());
    const std::string journal = ReadAll(JournalPath(dir.path()));
    ASSERT_TRUE(GenerateReports(dir.path(), settings).reports);
    ResetReports(dir.path());
    EXPECT_FALSE(fs::exists(SummaryPath(dir.path())));
    ASSERT_TRUE(GenerateReports(dir.path(), settings).reports);
    EXPECT_EQ(CrLfLines(dir / kSalesReportFile), Golden("Grid3.csv", dir.path()));
    EXPECT_EQ(ReadAll(JournalPath(dir.path())), journal);
}

TEST(ReportGeneration, EmptyOrMissingJournalGivesZeroReports) {
    for (const bool journalExists : {false, true}) {
        SCOPED_TRACE(journalExists ? "empty journal" : "no journal");
        TempDir dir;
        CopyShop(dir.path());
        fs::remove(JournalPath(dir.path()));
        if (journalExists) {
            WriteAll(JournalPath(dir.path()), "");
        }
        const GenerationResult result = GenerateReports(dir.path(), ShopSettings(dir.path()));
        ASSERT_TRUE(result.reports) << result.problem;
        EXPECT_EQ(CrLfLines(dir / kMovementReportFile), Golden("empty/Grid2.csv", dir.path()));
        EXPECT_EQ(CrLfLines(dir / kSalesReportFile), Golden("empty/Grid3.csv", dir.path()));
        EXPECT_EQ(CrLfLines(SummaryPath(dir.path())), Golden("empty/Datka.dat", dir.path()));
        EXPECT_EQ(Labels(*result.reports), Golden("empty/labels.txt", dir.path()));
        // The journal now exists, empty; the goods report still lists the cards.
        EXPECT_TRUE(fs::exists(JournalPath(dir.path())));
        EXPECT_EQ(ReadAll(JournalPath(dir.path())), "");
        EXPECT_EQ(HeaderThenSorted(CrLfLines(dir / kGoodsReportFile)), Golden("Grid.csv", dir.path()));
    }
}

TEST(ReportGeneration, CategoryReportListsEveryLineAndDeletedCards) {
    TempDir dir;
    CopyShop(dir.path());
    const Settings settings = ShopSettings(dir.path());
    const CategoryReportResult result =
        GenerateCategoryReport(dir.path(), settings, CategoryCodes(dir.path(), "Pečivo"));
    ASSERT_TRUE(result.report) << result.problem;
    EXPECT_EQ(CrLfLines(dir / kCategoryReportFile), Golden("Report.csv", dir.path()));
    EXPECT_EQ(result.report->grid.rows[1][1],
              "Smazaná položka: " +
                  (fs::absolute(dir.path()).lexically_normal() / "SkladoveKarty" / "SMAZANY.dat").string());

    // A category without codes gives nothing and writes nothing.
    fs::remove(dir / kCategoryReportFile);
    EXPECT_FALSE(GenerateCategoryReport(dir.path(), settings, {}).report);
    EXPECT_FALSE(fs::exists(dir / kCategoryReportFile));
}

// An archive without its money (written before receipts kept it) gets its VAT made from its lines
// by the chosen method, in whole hellers as a receipt of today.
TEST(ReportGeneration, VatMethodsOfAnArchiveWithoutItsMoney) {
    struct Case {
        const char* name;
        const char* line;
        bool coefficient;
        Money vat2;
    };
    const Case cases[] = {
        // 2,5 x 10 = 25; 25 * 21 / 121 = 4,3388... -> 4,34.
        {"mathematical", "Kusu=2,5\r\nEAN=A\r\nCena=10\r\nDPH=2\r\n", false, Money::fromRaw(43'400)},
        // Coefficient 0,1736: 25 x 0,1736 = 4,34.
        {"coefficient", "Kusu=2,5\r\nEAN=A\r\nCena=10\r\nDPH=2\r\n", true, Money::fromRaw(43'400)},
        // A negative quantity (a return typed as such) gives negative VAT.
        {"negative quantity", "Kusu=-3\r\nEAN=A\r\nCena=4\r\nDPH=2\r\n", false, Money::fromRaw(-20'800)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        Journal(dir.path(), {Account({c.line})});
        Settings settings = DefaultSettings(dir.path());
        settings.DPHSazba2 = "21";
        settings.K2 = c.coefficient;
        settings.MatematickyOdpocet = !c.coefficient;
        settings.Koef2 = "0,1736";
        const GenerationResult result = GenerateReports(dir.path(), settings);
        ASSERT_TRUE(result.reports) << result.problem;
        EXPECT_EQ(result.reports->vat[1], c.vat2);
        EXPECT_EQ(ReadProfileString(SummaryPath(dir.path()), "A", "DPH2", ""), formatMoney(c.vat2));
    }
}

TEST(ReportGeneration, UnusableRateOrAmountStopsWithAMessage) {
    struct Case {
        const char* name;
        std::string line;
        std::string rate2, coefficient2;
        bool useCoefficient;
        std::string message;  // empty: generation succeeds
    };
    const std::string rate2Line = "Kusu=1\r\nEAN=A\r\nCena=10\r\nDPH=2\r\n";
    const Case cases[] = {
        {"decimal rate", rate2Line, "21,5", "0", false,
         "Sazba DPH 2 „21,5“ není celé číslo. Reporty nelze vytvořit."},
        {"text rate", rate2Line, "dvacet", "0", false,
         "Sazba DPH 2 „dvacet“ není celé číslo. Reporty nelze vytvořit."},
        {"rate -100 divides by zero", rate2Line, "-100", "0", false,
         "Sazba DPH 2 „-100“ není platná. Reporty nelze vytvořit."},
        {"coefficient without digits", rate2Line, "21", "x", true,
         "Koeficient DPH 2 „x“ není číslo. Reporty nelze vytvořit."},
        // The rate is converted only for a line of that rate: a rate-1 line passes.
        {"other rate's text unused", "Kusu=1\r\nEAN=A\r\nCena=10\r\nDPH=1\r\n", "21,5", "0", false, ""},
        {"amount beyond money range", "Kusu=900000000000000\r\nEAN=A\r\nCena=900000000\r\nDPH=1\r\n", "21",
         "0", false, "má částku mimo rozsah. Reporty nelze vytvořit."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        Journal(dir.path(), {Account({c.line})});
        WriteAll(dir / kSalesReportFile, "old");
        Settings settings = DefaultSettings(dir.path());
        settings.DPHSazba2 = c.rate2;
        settings.Koef2 = c.coefficient2;
        settings.K2 = c.useCoefficient;
        settings.MatematickyOdpocet = !c.useCoefficient;
        ScriptedOperator op;
        const auto reports = GenerateReportsOrTell(dir.path(), settings, op);
        if (c.message.empty()) {
            EXPECT_TRUE(reports);
            EXPECT_TRUE(op.log.empty());
            continue;
        }
        EXPECT_FALSE(reports);
        ASSERT_EQ(op.log.size(), 1u);
        EXPECT_EQ(op.log[0].rfind("error: ", 0), 0u);
        EXPECT_NE(op.log[0].find(c.message), std::string::npos) << op.log[0];
        // No report is rewritten and no summary is left.
        EXPECT_EQ(ReadAll(dir / kSalesReportFile), "old");
        EXPECT_FALSE(fs::exists(SummaryPath(dir.path())));
    }
}

// A name or code may hold ";" and quotes: each stays one value of its row in every report, on the
// screen and when the report file is loaded again.
TEST(ReportGeneration, ANameWithASemicolonStaysInItsColumn) {
    TempDir dir;
    const std::string name = "Rohlík; \"tukový\" 43 g";
    Journal(dir.path(), {Account({"Kusu=2\r\nEAN=A;B\r\nJmeno=" + name + "\r\nCena=10\r\nDPH=1\r\n"})});
    WriteAll(dir / "SkladoveKarty/A;B.dat",
             "[Global]\r\nJmeno=" + name + "\r\nCena=10\r\nSkladem=5\r\nSazbaDPH=1\r\n");
    Settings settings = DefaultSettings(dir.path());
    ScriptedOperator op;
    const auto reports = GenerateReportsOrTell(dir.path(), settings, op);
    ASSERT_TRUE(reports) << op.log.front();
    struct Report {
        const char* file;
        const Grid& grid;
        std::size_t priceColumn;  // the column right of the name holds a number
    };
    const Report all[] = {
        {kMovementReportFile, reports->movement, 3},
        {kGoodsReportFile, reports->goods, 3},
        {kSalesReportFile, reports->sales, 3},
    };
    for (const Report& r : all) {
        SCOPED_TRACE(r.file);
        for (const Grid& grid : {r.grid, LoadGrid(dir / r.file, "")}) {
            ASSERT_EQ(grid.rows.size() >= 1, true);
            const GridRow& row = grid.rows[0];
            ASSERT_GT(row.size(), r.priceColumn);
            EXPECT_EQ(row[1], "A;B");
            EXPECT_EQ(row[2], name);
            EXPECT_EQ(grid.columnCount(), grid.header.size());
            EXPECT_LE(row.size(), grid.header.size());
        }
    }
    EXPECT_EQ(reports->sales.rows[0][3], "2");
    EXPECT_EQ(reports->goods.rows[0][3], "5");
}

// A full disk at the closing's generation: Czech, with what to do, never the library's English.
TEST(ReportGeneration, AReportFileThatCannotBeWrittenIsToldInCzech) {
    TempDir dir;
    Journal(dir.path(), {Account({"Kusu=1\r\nEAN=A\r\nCena=10\r\nDPH=1\r\n"})});
    // The report file's place is taken by a folder: it cannot be replaced.
    fs::create_directories(dir / kSalesReportFile / "x");
    ScriptedOperator op;
    EXPECT_FALSE(GenerateReportsOrTell(dir.path(), DefaultSettings(dir.path()), op));
    ASSERT_EQ(op.log.size(), 1u);
    EXPECT_EQ(op.log[0].rfind("error: Reporty se nepodařilo uložit: soubor ", 0), 0u) << op.log[0];
    EXPECT_NE(op.log[0].find("Uvolněte místo na disku"), std::string::npos) << op.log[0];
    EXPECT_EQ(op.log[0].find("Unable to write"), std::string::npos) << op.log[0];
}

TEST(ReportGeneration, DamagedArchiveEntriesAreReadWithDefaults) {
    TempDir dir;
    fs::create_directories(dir / "Archiv/folder.dat");
    std::string journal = fs::absolute(dir / "Archiv/folder.dat").string() + "\r\n\r\n";
    WriteAll(dir / "Archiv/garbage.dat",
             "\xff\xfe\x00[[\xda"
             "ta]]\nPolozek=99999999999\n"s);
    journal += fs::absolute(dir / "Archiv/garbage.dat").string() + "\r\n";
    // A line with nothing but a gap in the numbering: every key takes its default.
    WriteAll(dir / "Archiv/defaults.dat", "[Data]\r\nPolozek=1\r\n[Data1]\r\nX=1\r\n");
    journal += fs::absolute(dir / "Archiv/defaults.dat").string() + "\r\n";
    WriteAll(JournalPath(dir.path()), journal);

    const GenerationResult result = GenerateReports(dir.path(), DefaultSettings(dir.path()));
    ASSERT_TRUE(result.reports) << result.problem;
    EXPECT_EQ(result.reports->receipts, 4u);
    EXPECT_EQ(result.reports->missing, 2u);  // the folder and the empty line
    EXPECT_EQ(result.reports->movementText.at(1), ";NOEAN;?;01.01.1970 00:00:00;0;0;0;15%;");
}

}  // namespace
}  // namespace vendaro
