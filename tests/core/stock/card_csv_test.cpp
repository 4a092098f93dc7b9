/*
 * Tests the stock-card CSV import and export against card and category files in a temporary
 * folder. CheckCardImport reads CSV bytes into a CardImportPlan of accepted lines (file line,
 * kind, values or per-column changes) and refused lines with reasons, and it must write nothing.
 * ApplyCardImport then writes the plan's cards and category lists, reporting counts, cancellation
 * and errors. CardsToCsv and ExportCards produce the CSV that the import reads back. Each test
 * starts from the fixture's two cards and one category, and most compare folder snapshots or whole
 * card texts to pin down exactly what was written.
 */
#include "core/stock/card_csv.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "core/base/profile_file.h"
#include "core/stock/category_file.h"
#include "core/stock/stock_card.h"
#include "stock_test_files.h"
#include "support/test_support.h"

namespace vendaro {
namespace {

using testing::CardText;
using testing::ReadAll;
using testing::TempDir;
using testing::WriteAll;
using testing::WriteCard;
using testing::WriteCategoryFile;
using Kind = CardImportLine::Kind;
using namespace std::string_literals;

// The eleven column names in the order the export writes them, ending in CRLF; the refused-line
// cases below cap a line at 11 columns to match.
const std::string kHeader =
    "Kód;Název;Cena;Sazba DPH;Prodejní množství;Skladem;Jednotka;Kategorie;Barva tlačítka;Barva textu;"
    "Požadovat množství\r\n";

// Every file below the folder with its bytes, to show that nothing was written.
std::vector<std::pair<std::string, std::string>> Snapshot(const std::filesystem::path& dir) {
    std::vector<std::pair<std::string, std::string>> files;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir)) {
        if (e.is_regular_file()) {
            // Paths are kept relative to dir, so two snapshots of the same folder compare equal;
            // files in every subfolder, cards and categories alike, are included.
            files.emplace_back(e.path().lexically_relative(dir).string(), ReadAll(e.path()));
        }
    }
    // Sorted because directory iteration order is unspecified; without it, two equal folders could
    // compare unequal.
    std::sort(files.begin(), files.end());
    return files;
}

// Raw bytes of a card's .dat file under SkladoveKarty, so tests compare whole files rather than
// single keys.
std::string Card(const std::filesystem::path& dir, const std::string& code) {
    return ReadAll(dir / "SkladoveKarty" / (code + ".dat"));
}

// Fixture: a fresh temporary folder for each test, holding two cards and one category.
class CardCsv : public ::testing::Test {
  protected:
    TempDir dir;
    void SetUp() override {
        // A sparse card with four keys, one of them (Vlastni) not among the import's columns, so
        // tests can see that a change keeps keys it does not name.
        WriteCard(dir.path(), "8594001",
                  {{"Jmeno", "Rohlík"}, {"Cena", "3,5"}, {"Skladem", "40"}, {"Vlastni", "x"}});
        // A card holding every column's key, which lets a line repeating its values read as
        // Unchanged.
        WriteCard(dir.path(), "1111",
                  {{"Jmeno", "Mléko"},
                   {"Cena", "24,9"},
                   {"DefaultKusu", "1"},
                   {"SazbaDPH", "2"},
                   {"Pismo", "FFFFFF"},
                   {"Barva", "0000FF"},
                   {"Skladem", "12"},
                   {"Jednotka", "ks"},
                   {"PozadovatMnozstvi", "0"},
                   {"KategorieVyber", "Mléčné"}});
        // The category file already lists 1111, matching that card's KategorieVyber, so later
        // imports append to an existing list.
        WriteCategoryFile(dir.path(), "Mléčné", {"1111"});
    }
};

TEST_F(CardCsv, CheckTellsWhatItWillCreateChangeAndKeepAndWritesNothing) {
    const auto before = Snapshot(dir.path());
    const std::string csv = "\xEF\xBB\xBF" + kHeader +
                            "2222;Čaj zelený;45,50;1;1;10;ks;Čaje;00FF00;000000;0\r\n"
                            "8594001;;3,90\r\n"
                            "1111;Mléko;24,9;2;1;12;ks;Mléčné;0000FF;FFFFFF;0\r\n"
                            "\r\n"
                            "3333;Sůl;12;;;;;Mléčné\r\n";
    const CardImportPlan plan = CheckCardImport(dir.path(), csv);
    EXPECT_EQ(Snapshot(dir.path()), before);
    ASSERT_EQ(plan.lines.size(), 4u);
    EXPECT_TRUE(plan.refused.empty()) << plan.refusalReport();
    // 8594001 gives only a new price, so it is a Change; 1111 repeats the fixture's values
    // exactly, so it is Unchanged; 2222 and 3333 have no card yet.
    const std::pair<std::size_t, Kind> expected[] = {
        {2, Kind::Create}, {3, Kind::Change}, {4, Kind::Unchanged}, {6, Kind::Create}};
    for (std::size_t i = 0; i < plan.lines.size(); ++i) {
        EXPECT_EQ(plan.lines[i].line, expected[i].first) << plan.lines[i].code;
        EXPECT_EQ(plan.lines[i].kind, expected[i].second) << plan.lines[i].code;
    }
    // Only Čaje is new; Mléčné already exists as a category file, so it is not listed.
    EXPECT_EQ(plan.newCategories, std::vector<std::string>{"Čaje"});
    EXPECT_EQ(plan.summary(), "Nové karty: 2, změněné: 1, beze změny: 1, odmítnuté řádky: 0.");
    EXPECT_TRUE(plan.canApply());
}

TEST_F(CardCsv, ApplyWritesEachCardWholeAndFilesItsCategoryOnce) {
    // Spellings the plan must normalise: a lowercase and a #-prefixed colour, ano for the flag, a
    // decimal point, a trailing zero, a quoted price with a space inside, a fractional sale
    // quantity and a negative stock.
    const std::string csv = kHeader +
                            "2222;Čaj zelený;45,50;1;1;10;ks;Čaje;00ff00;#000000;ano\r\n"
                            "8594001;;3.90\r\n"
                            "3333;Sůl;12;;;;;Mléčné\r\n"
                            "4444;Černý čaj;\"1 234,5\";3;0,5;-2;g;Čaje\r\n";
    const CardImportPlan plan = CheckCardImport(dir.path(), csv);
    ASSERT_TRUE(plan.canApply()) << plan.refusalReport();
    const CardImportResult result = ApplyCardImport(dir.path(), plan);
    EXPECT_TRUE(result.error.empty()) << result.error;
    // All four lines write a card: three creations and the price change of 8594001.
    EXPECT_EQ(result.written, 4u);
    // Two category files are written: Čaje is created for 2222 and 4444, and Mléčné gets 3333
    // added.
    EXPECT_EQ(result.categoriesWritten, 2u);

    // Worked values: 45,50 is written as 45,5, 00ff00 as 00FF00, #000000 as 000000 and ano as 1.
    EXPECT_EQ(Card(dir.path(), "2222"), CardText({{"Jmeno", "Čaj zelený"},
                                                  {"Cena", "45,5"},
                                                  {"DefaultKusu", "1"},
                                                  {"SazbaDPH", "1"},
                                                  {"Pismo", "000000"},
                                                  {"Barva", "00FF00"},
                                                  {"Skladem", "10"},
                                                  {"Jednotka", "ks"},
                                                  {"PozadovatMnozstvi", "1"},
                                                  {"KategorieVyber", "Čaje"}}));
    // A new card without the optional columns gets what the card editor gives a new card.
    EXPECT_EQ(Card(dir.path(), "3333"), CardText({{"Jmeno", "Sůl"},
                                                  {"Cena", "12"},
                                                  {"DefaultKusu", "1"},
                                                  {"SazbaDPH", "1"},
                                                  {"Pismo", "FFFFFF"},
                                                  {"Barva", "0000FF"},
                                                  {"Skladem", "1"},
                                                  {"Jednotka", "ks"},
                                                  {"PozadovatMnozstvi", "0"},
                                                  {"KategorieVyber", "Mléčné"}}));
    // The quoted "1 234,5" is written as 1234,5, while the sale quantity 0,5 and the stock -2 are
    // kept as given.
    EXPECT_EQ(Card(dir.path(), "4444"), CardText({{"Jmeno", "Černý čaj"},
                                                  {"Cena", "1234,5"},
                                                  {"DefaultKusu", "0,5"},
                                                  {"SazbaDPH", "3"},
                                                  {"Pismo", "FFFFFF"},
                                                  {"Barva", "0000FF"},
                                                  {"Skladem", "-2"},
                                                  {"Jednotka", "g"},
                                                  {"PozadovatMnozstvi", "0"},
                                                  {"KategorieVyber", "Čaje"}}));
    // A change writes the keys it gives and keeps the rest, keys of the card's own included.
    EXPECT_EQ(Card(dir.path(), "8594001"),
              CardText({{"Jmeno", "Rohlík"}, {"Cena", "3,9"}, {"Skladem", "40"}, {"Vlastni", "x"}}));
    // Each list keeps its order of arrival: 1111 stays first in Mléčné and 3333 is appended after
    // it.
    EXPECT_EQ(ReadCategory(dir / "Kategorie/Čaje.dat"), (std::vector<std::string>{"2222", "4444"}));
    EXPECT_EQ(ReadCategory(dir / "Kategorie/Mléčné.dat"), (std::vector<std::string>{"1111", "3333"}));

    // The same file again changes nothing and adds no code twice.
    const CardImportPlan again = CheckCardImport(dir.path(), csv);
    // Every line now matches its card, so the same CSV would change nothing and canApply is false
    // even with no refusals.
    EXPECT_EQ(again.count(Kind::Unchanged), 4u) << again.summary();
    EXPECT_FALSE(again.canApply());
}

TEST_F(CardCsv, EveryBadLineIsListedWithItsReasonAndNothingIsWritten) {
    // Each case is one CSV line and a fragment of the reason it must be refused with; fragments
    // are matched with find, not by equality.
    struct Case {
        const char* line;
        const char* reason;
    };
    const Case cases[] = {
        {"a/b;Zboží;10", "nelze použít jako název souboru"},
        {"\"56 \";Zboží;10", "začíná nebo končí mezerou"},
        {"57;Zboží;abc", "Cena „abc“ neobsahuje žádnou číslici."},
        {"58;Zboží;12,5,0", "Cena „12,5,0“ není číslo"},
        {"59;Zboží;1,5.0", "Cena „1,5.0“ není číslo"},
        {"60;Zboží;12 Kč", "Cena „12 Kč“ není číslo"},
        {"61;Zboží;1E3", "Cena „1E3“ není číslo"},
        {"62;Zboží;922337203685478", "je mimo rozsah, který skladová karta unese"},
        {"63;Zboží;-5", "Cena „-5“ nesmí být záporná."},
        {"64;Zboží;10;7", "Neznámá sazba DPH „7“"},
        {"65;Zboží;10;21%", "Neznámá sazba DPH „21%“"},
        {"66;Zboží;10;1;0", "Prodejní množství musí být větší než nula."},
        {"67;Zboží;10;1;1;x", "Stav skladu „x“ neobsahuje žádnou číslici."},
        {"68;Zboží;10;1;1;1;ks;a:b", "Jméno kategorie „a:b“ nelze použít jako název souboru."},
        {"69;Zboží;10;1;1;1;ks;-;GG0000", "Barva tlačítka „GG0000“ není ve tvaru RRGGBB"},
        {"70;Zboží;10;1;1;1;ks;-;00FF00;12345", "Barva textu „12345“ není ve tvaru RRGGBB"},
        {"71;Zboží;10;1;1;1;ks;-;00FF00;000000;možná", "Požadovat množství „možná“ má být 1 nebo 0"},
        {"72;Zboží;10;1;1;1;ks;-;00FF00;000000;1;navíc", "Řádek má 12 sloupců, nejvýše jich může mít 11."},
        {"73;Zboží", "Nová skladová karta nemá cenu."},
        {"74;\"Dva\r\nřádky\";10", "Název obsahuje konec řádku"},
        // Within the money range, but written with 15 digits in an account line it reads back as 0.
        {"76;Zboží;922337203685477,58",
         "mimo rozsah, který skladová karta unese. Největší možná hodnota je "
         "922337203685477."},
        {"77;Zboží;10;1;1;-922337203685477,58", "Stav skladu „-922337203685477,58“ je mimo rozsah"},
        {"1111;Mléko;24,9", "Kód je v souboru už na řádku 1."},
    };
    std::string csv = "1111;Mléko;25\r\n";  // line 1, a good line, no header
    for (const Case& c : cases) {
        csv += std::string(c.line) + "\r\n";
    }
    // A quote that is never closed, appended after the cases; it is refused as the last entry, so
    // the expected count is one more than the cases.
    csv += "75;\"neuzavřené;10\r\n";
    const auto before = Snapshot(dir.path());
    const CardImportPlan plan = CheckCardImport(dir.path(), csv);
    ASSERT_EQ(plan.refused.size(), std::size(cases) + 1) << plan.refusalReport();
    std::size_t line = 2;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(plan.refused[i].line, line) << cases[i].line;
        EXPECT_NE(plan.refused[i].reason.find(cases[i].reason), std::string::npos)
            << cases[i].line << " → " << plan.refused[i].reason;
        line += std::string_view(cases[i].line).find('\n') != std::string_view::npos ? 2 : 1;
    }
    // The unclosed-quote line is refused after every case.
    EXPECT_NE(plan.refused.back().reason.find("Uvozovky nejsou uzavřeny"), std::string::npos);
    EXPECT_NE(plan.refusalReport().find("Řádek 4 (kód „57“): Cena „abc“ neobsahuje žádnou číslici.\n"),
              std::string::npos)
        << plan.refusalReport();
    EXPECT_FALSE(plan.canApply());

    // Applying a plan with refusals writes no card and returns an error instead.
    const CardImportResult result = ApplyCardImport(dir.path(), plan);
    EXPECT_EQ(result.written, 0u);
    EXPECT_FALSE(result.error.empty());
    EXPECT_EQ(Snapshot(dir.path()), before);
}

TEST_F(CardCsv, ReadsWindows1250AndUtf8WithoutAMark) {
    // "Čaj;Káva" in Windows-1250: Č = C8, á = E1.
    const std::string cp1250 =
        "5555;\xC8"
        "aj \xE8"
        "ern\xFD;10;1;1;1;ks;K\xE1va\r\n";
    // These bytes are not valid UTF-8 and carry no byte order mark, so they are read as
    // Windows-1250, and the name and category come out as UTF-8 text.
    const CardImportPlan a = CheckCardImport(dir.path(), cp1250);
    ASSERT_EQ(a.lines.size(), 1u) << a.refusalReport();
    EXPECT_EQ(*a.lines[0].values.Jmeno, "Čaj černý");
    EXPECT_EQ(*a.lines[0].values.KategorieVyber, "Káva");

    const CardImportPlan b = CheckCardImport(dir.path(), "5555;\"Čaj; \"\"zelený\"\"\";10\n6666;Káva;20");
    ASSERT_EQ(b.lines.size(), 2u) << b.refusalReport();
    EXPECT_EQ(*b.lines[0].values.Jmeno, "Čaj; \"zelený\"");
    EXPECT_EQ(b.lines[1].line, 2u);
}

// One line saved by another program in a UTF-8 file: no single reading is right, so the file is
// refused with the lines that do not fit, and nothing is read from it.
TEST_F(CardCsv, AFileInTwoEncodingsIsRefusedWithTheLinesThatDoNotFit) {
    // Each row is a file, a trace label and a fragment of the single refusal for the whole file.
    struct Row {
        const char* name;
        std::string bytes;
        const char* reason;
    };
    const Row rows[] = {
        {"one stray line",
         "5555;Čaj zelený;10\r\n6666;Káva;20\r\n7777;\xC8"
         "aj;30\r\n",
         "Soubor není celý v jednom kódování: je v UTF-8, ale řádek 3 ne."},
        {"marked, two stray lines",
         "\xEF\xBB\xBF"
         "5555;Sůl;1\n6666;\xE8"
         "aj;2\n7777;Cukr;3\r8888;M\xE1k;4\n",
         "je v UTF-8, ale řádky 2, 4 ne."},
        {"marked, otherwise ASCII",
         "\xEF\xBB\xBF"
         "5555;Sul;1\n6666;\xE8"
         "aj;2\n",
         "ale řádek 2 ne."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const CardImportPlan plan = CheckCardImport(dir.path(), row.bytes);
        // No line is accepted from such a file, and its one refusal is numbered 0, marking the
        // whole file.
        EXPECT_TRUE(plan.lines.empty());
        ASSERT_EQ(plan.refused.size(), 1u) << plan.refusalReport();
        EXPECT_EQ(plan.refused[0].line, 0u);
        EXPECT_NE(plan.refused[0].reason.find(row.reason), std::string::npos) << plan.refused[0].reason;
        EXPECT_NE(plan.refused[0].reason.find("Uložte celý soubor v UTF-8"), std::string::npos);
    }
    // Windows-1250 throughout is one encoding (read in ReadsWindows1250AndUtf8WithoutAMark).
}

// Only a first line whose price column is not a number names the columns; a card whose code is
// "PLU" or "EAN" is a card.
TEST_F(CardCsv, AFirstLineIsAHeaderOnlyWhenItsPriceIsNotANumber) {
    struct Row {
        const char* first;
        bool header;
    };
    // PLU and EAN lines with a numeric price are data, and a quoted "1 234,5" is a number too;
    // EAN;Název has no price column and counts as a header, so the rule rests on the price column
    // alone.
    const Row rows[] = {
        {"PLU;Rohlík;3,50", false}, {"EAN;Voda;15", false},       {"code;Chléb;\"1 234,5\"", false},
        {"Kód;Název;Cena", true},   {"PLU;Název;Cena;DPH", true}, {"EAN;Název", true},
        {"kod;název;cena", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.first);
        const CardImportPlan plan =
            CheckCardImport(dir.path(), std::string(row.first) + "\r\n5555;Sůl;12\r\n");
        EXPECT_TRUE(plan.refused.empty()) << plan.refusalReport();
        ASSERT_EQ(plan.lines.size(), row.header ? 1u : 2u);
        EXPECT_EQ(plan.lines.back().code, "5555");
        if (!row.header) {
            EXPECT_EQ(plan.lines[0].line, 1u);
            EXPECT_EQ(plan.lines[0].kind, Kind::Create);
        }
    }
}

// A spreadsheet's comma-separated file: read when its reading is certain, refused once, naming the
// separator, when it is not (never line by line with reasons about prices).
TEST_F(CardCsv, ACommaSeparatedFileIsReadWhenCertainAndRefusedOnceOtherwise) {
    // Every line has four comma-separated fields, and quotes and a decimal point read as in a
    // semicolon file: 45.50 becomes 45,5.
    const CardImportPlan read = CheckCardImport(
        dir.path(), "Kód,Název,Cena,Sazba DPH\r\n5555,\"Čaj \"\"zelený\"\"\",45.50,1\r\n6666,Káva,20,2\r\n");
    EXPECT_TRUE(read.refused.empty()) << read.refusalReport();
    ASSERT_EQ(read.lines.size(), 2u);
    EXPECT_EQ(*read.lines[0].values.Jmeno, "Čaj \"zelený\"");
    EXPECT_EQ(*read.lines[0].values.Cena, "45,5");
    EXPECT_EQ(*read.lines[1].values.SazbaDPH, "2");

    // Files whose commas could be separators or part of a value; each gets the same single message
    // for the whole file instead of refusals per line.
    const std::string refused[] = {
        "5555,Sůl,12,50,1\r\n6666,Káva,20,1\r\n",          // a decimal comma: lines differ in width
        "5555,\"Sůl, jemná\",12,1\r\n6666,Káva,20,1\r\n",  // a field holds a comma
        "5555,Sůl\r\n6666,Káva,20\r\n",
    };
    for (const std::string& csv : refused) {
        SCOPED_TRACE(csv);
        const CardImportPlan plan = CheckCardImport(dir.path(), csv);
        EXPECT_TRUE(plan.lines.empty());
        ASSERT_EQ(plan.refused.size(), 1u) << plan.refusalReport();
        EXPECT_EQ(
            plan.refusalReport(),
            "Soubor: Sloupce souboru jsou odděleny čárkou; oddělovačem je středník „;“. Uložte soubor jako "
            "CSV oddělený středníkem a načtěte ho znovu.\n");
    }
    // A semicolon file whose names and prices hold commas is no comma file.
    EXPECT_TRUE(CheckCardImport(dir.path(), "5555;Sůl, jemná;12,50\r\n").refused.empty());
}

// An old export read back after sales: the stock levels of existing cards stay unless the operator
// asks to overwrite them; the plan says per card which values change, old → new.
TEST_F(CardCsv, ReadingBackAnOldExportKeepsTheStockSoldSince) {
    // An export with 1111 at price 26 and stock 30, 8594001 at stock 40, and a new 5555 at stock
    // 7.
    const std::string old =
        "1111;Mléko;26;2;1;30;ks;Mléčné;0000FF;FFFFFF;0\r\n"
        "8594001;Rohlík;3,5;;;40\r\n"
        "5555;Sůl;12;1;1;7\r\n";
    // Stock sold since the export: the card now holds 31 while the file says 40.
    WriteCard(dir.path(), "8594001", {{"Jmeno", "Rohlík"}, {"Cena", "3,5"}, {"Skladem", "31"}});

    const CardImportPlan kept = CheckCardImport(dir.path(), old);
    ASSERT_TRUE(kept.canApply()) << kept.refusalReport();
    // Two existing cards differ in stock: 1111 (12 against 30) and 8594001 (31 against 40); the
    // new 5555 is not counted.
    EXPECT_EQ(kept.keptStock, 2u);
    EXPECT_EQ(kept.stockNote(),
              "Stav skladu existujících karet zůstává (u 2 karet se v souboru liší); "
              "přepíše jej volba „Přepsat stav skladu“.");
    ASSERT_EQ(kept.lines.size(), 3u);
    // 1111 lists only its price change 24,9 → 26 because its stock is kept; 8594001 differs only
    // in stock and is therefore Unchanged.
    EXPECT_EQ(kept.lines[0].kind, Kind::Change);
    ASSERT_EQ(kept.lines[0].changes.size(), 1u);
    EXPECT_EQ(kept.lines[0].changes[0].column, "Cena");
    EXPECT_EQ(kept.lines[0].changes[0].before, "24,9");
    EXPECT_EQ(kept.lines[0].changes[0].after, "26");
    EXPECT_EQ(kept.lines[1].kind, Kind::Unchanged);
    EXPECT_EQ(kept.lines[2].kind, Kind::Create);
    EXPECT_EQ(kept.summary(), "Nové karty: 1, změněné: 1, beze změny: 1, odmítnuté řádky: 0.");
    const auto snapshot = Snapshot(dir.path());

    // With overwriting on, the check still writes nothing.
    const CardImportPlan overwrite = CheckCardImport(dir.path(), old, CardImportOptions{true});
    EXPECT_EQ(Snapshot(dir.path()), snapshot);
    EXPECT_EQ(overwrite.keptStock, 0u);
    EXPECT_TRUE(overwrite.stockNote().empty());
    // Now 1111 lists two changes, price first and stock second, and 8594001 becomes a Change.
    ASSERT_EQ(overwrite.lines[0].changes.size(), 2u);
    EXPECT_EQ(overwrite.lines[0].changes[1].column, "Skladem");
    EXPECT_EQ(overwrite.lines[0].changes[1].before, "12");
    EXPECT_EQ(overwrite.lines[0].changes[1].after, "30");
    EXPECT_EQ(overwrite.lines[1].kind, Kind::Change);

    // Applying the keeping plan writes 1111's new price but leaves both existing stocks, while
    // 5555 is created with the file's stock.
    ASSERT_TRUE(ApplyCardImport(dir.path(), kept).error.empty());
    EXPECT_EQ(ProfileFile(dir / "SkladoveKarty/1111.dat").readString("Global", "Skladem", ""), "12");
    EXPECT_EQ(ProfileFile(dir / "SkladoveKarty/1111.dat").readString("Global", "Cena", ""), "26");
    EXPECT_EQ(ProfileFile(dir / "SkladoveKarty/8594001.dat").readString("Global", "Skladem", ""), "31");
    EXPECT_EQ(ProfileFile(dir / "SkladoveKarty/5555.dat").readString("Global", "Skladem", ""), "7");
    // Checked again after the first apply, so the plan is built against the new state; only the
    // stocks differ now, and they are overwritten.
    ASSERT_TRUE(
        ApplyCardImport(dir.path(), CheckCardImport(dir.path(), old, CardImportOptions{true})).error.empty());
    EXPECT_EQ(ProfileFile(dir / "SkladoveKarty/1111.dat").readString("Global", "Skladem", ""), "30");
    EXPECT_EQ(ProfileFile(dir / "SkladoveKarty/8594001.dat").readString("Global", "Skladem", ""), "40");
}

// Names the leftover sweep could take for its own, and bytes a terminal or a C string would cut:
// refused, and every refused line is in the report, readable.
TEST_F(CardCsv, HiddenNamesAndControlBytesAreRefusedAndReportedWhole) {
    const std::string csv =
        std::string("5555;Sůl;1\r\n.x.~tmp-abcd;Skrytá;1\r\n6666;Káva;2;1;1;1;ks;.y.~tmp-wxyz\r\n") +
        "ab\0c;Nula;3\r\n"s + "\x01" + "7;Start;4\r\n9999;Poslední;x\r\n";
    const CardImportPlan plan = CheckCardImport(dir.path(), csv);
    ASSERT_EQ(plan.refused.size(), 5u) << plan.refusalReport();
    const std::string report = plan.refusalReport();
    EXPECT_EQ(report.find('\0'), std::string::npos);
    EXPECT_NE(report.find("Řádek 2 (kód „.x.~tmp-abcd“): Kód zboží „.x.~tmp-abcd“ začíná tečkou."),
              std::string::npos)
        << report;
    EXPECT_NE(report.find("Řádek 3 (kód „6666“): Jméno kategorie „.y.~tmp-wxyz“ začíná tečkou."),
              std::string::npos)
        << report;
    EXPECT_NE(report.find("Řádek 4 (kód „ab\\x00c“)"), std::string::npos) << report;
    EXPECT_NE(report.find("Řádek 5 (kód „\\x017“)"), std::string::npos) << report;
    EXPECT_NE(report.find("Řádek 6 (kód „9999“): Cena „x“"), std::string::npos) << report;
}

TEST_F(CardCsv, ExportWritesEveryCardAndImportsBackUnchanged) {
    // A card with a semicolon and quotes in its name, the largest price a card holds, rate 0 and
    // no other keys.
    WriteCard(dir.path(), "7777",
              {{"Jmeno", "Citron; \"bio\""}, {"Cena", "922337203685477"}, {"SazbaDPH", "0"}});
    const std::string csv = CardsToCsv(dir.path());
    // Cards come out ordered by code as text, so 8594001 follows 7777; 7777's name is quoted with
    // doubled quotes, its rate 0 comes out empty, and its missing keys come out as 1, 1, ks, -,
    // 0000FF, FFFFFF and 0.
    EXPECT_EQ(csv, "\xEF\xBB\xBF" + kHeader +
                       "1111;Mléko;24,9;2;1;12;ks;Mléčné;0000FF;FFFFFF;0\r\n"
                       "7777;\"Citron; \"\"bio\"\"\";922337203685477;;1;1;ks;-;0000FF;FFFFFF;0\r\n"
                       "8594001;Rohlík;3,5;1;1;40;ks;-;0000FF;FFFFFF;0\r\n");
    // ExportCards writes these same bytes to a file and returns the number of cards, 3.
    EXPECT_EQ(ExportCards(dir.path(), dir / "export.csv"), 3u);
    EXPECT_EQ(ReadAll(dir / "export.csv"), csv);

    // Into another shop's folder: the same cards as the card editor would save them.
    TempDir other;
    const CardImportPlan plan = CheckCardImport(other.path(), csv);
    ASSERT_TRUE(plan.canApply()) << plan.refusalReport();
    ASSERT_EQ(ApplyCardImport(other.path(), plan).written, 3u);
    std::string withRate = csv;  // a new card without a rate gets the first one
    // The 10 bytes 77;;1;1;ks end 7777's price and empty rate; the replacement puts in the rate 1
    // that the new card got.
    withRate.replace(withRate.find("77;;1;1;ks"), 10, "77;1;1;1;ks");
    EXPECT_EQ(CardsToCsv(other.path()), withRate);
    // The raw amount here is the price times 10000: 922337203685477 × 10000 = 9223372036854770000,
    // so the largest price survives the round trip.
    EXPECT_EQ(ReadCardForReports(ProfileFile(other / "SkladoveKarty/7777.dat")).Cena.raw(),
              9223372036854770000);

    // Back into its own folder: the cards that hold every key are unchanged.
    const CardImportPlan back = CheckCardImport(dir.path(), csv);
    // 1111 holds every key and is the first exported line, so it reads back Unchanged.
    EXPECT_TRUE(back.refused.empty()) << back.refusalReport();
    EXPECT_EQ(back.lines[0].kind, Kind::Unchanged);
}

// A name, code, unit or category a spreadsheet would take for a formula is exported as text
// (an apostrophe in front), a negative stock stays a number, and importing the export gives back
// the same cards. The same texts typed into a file made elsewhere are imported as they stand.
TEST_F(CardCsv, FormulasAreExportedAsTextAndImportBackUnchanged) {
    // A code, name and unit starting with =, @, - or +, together with a negative stock.
    WriteCard(dir.path(), "=2+2",
              {{"Jmeno", "=HYPERLINK(\"http://x\";\"Klik\")"},
               {"Cena", "1"},
               {"Skladem", "-3"},
               {"Jednotka", "@ks"}});
    WriteCard(dir.path(), "2222", {{"Jmeno", "-10 % sleva"}, {"Cena", "2"}, {"Jednotka", "+kg"}});
    const std::string csv = CardsToCsv(dir.path());
    // Each fragment shows an apostrophe before a text that starts with a sign, and the stock -3
    // written bare.
    for (const char* written :
         {"\r\n2222;'-10 % sleva;2;", ";'+kg;-;",
          "\r\n'=2+2;\"'=HYPERLINK(\"\"http://x\"\";\"\"Klik\"\")\";1;", ";-3;'@ks;-;"}) {
        EXPECT_NE(csv.find(written), std::string::npos) << written << "\n" << csv;
    }
    // No field may start with a sign except a negative number: ;-1 would catch the -10 % text
    // written bare, while ;-3 stays allowed.
    for (const char* sign : {"\n=", ";=", "\n+", ";+", "\n-", ";-1", "\n@", ";@"}) {
        EXPECT_EQ(csv.find(sign), std::string::npos) << sign;
    }

    TempDir other;
    // Importing the export into an empty folder drops the apostrophes: the stored name and unit
    // are the originals, and exporting again gives the same bytes.
    const CardImportPlan plan = CheckCardImport(other.path(), csv);
    ASSERT_TRUE(plan.canApply()) << plan.refusalReport();
    ApplyCardImport(other.path(), plan);
    EXPECT_EQ(CardsToCsv(other.path()), csv);
    EXPECT_EQ(ProfileFile(other / "SkladoveKarty/=2+2.dat").readString("Global", "Jmeno", ""),
              "=HYPERLINK(\"http://x\";\"Klik\")");
    EXPECT_EQ(ProfileFile(other / "SkladoveKarty/2222.dat").readString("Global", "Jednotka", ""), "+kg");

    TempDir typed;
    // A file not made by the export, with =1+1 as a name, is stored exactly as written.
    const CardImportPlan own = CheckCardImport(typed.path(), kHeader + "1;=1+1;5\r\n");
    ASSERT_TRUE(own.canApply()) << own.refusalReport();
    ApplyCardImport(typed.path(), own);
    EXPECT_EQ(ProfileFile(typed / "SkladoveKarty/1.dat").readString("Global", "Jmeno", ""), "=1+1");
}

TEST_F(CardCsv, AStoppedImportFilesWhatItWroteAndTheSameFileFinishesIt) {
    std::string csv;
    // Five new cards, 900 to 904, all in the new category Nová.
    for (int i = 0; i < 5; ++i) {
        csv += "90" + std::to_string(i) + ";Zboží " + std::to_string(i) + ";10;1;1;1;ks;Nová\r\n";
    }
    std::vector<std::size_t> seen;
    // The callback receives the cards done so far and the total, and returning false stops the
    // import; it is called with 0, 1 and 2, and at 2 it returns false after two cards are written.
    const CardImportResult stopped = ApplyCardImport(dir.path(), CheckCardImport(dir.path(), csv),
                                                     [&](std::size_t done, std::size_t total) {
                                                         EXPECT_EQ(total, 5u);
                                                         seen.push_back(done);
                                                         return done < 2;
                                                     });
    EXPECT_TRUE(stopped.cancelled);
    EXPECT_EQ(stopped.written, 2u);
    EXPECT_EQ(seen, (std::vector<std::size_t>{0, 1, 2}));
    // The two written cards are already filed in the category even though the import stopped.
    EXPECT_EQ(ReadCategory(dir / "Kategorie/Nová.dat"), (std::vector<std::string>{"900", "901"}));

    // Checking the same file again finds 900 and 901 Unchanged and plans only the remaining three.
    const CardImportPlan rest = CheckCardImport(dir.path(), csv);
    EXPECT_EQ(rest.summary(), "Nové karty: 3, změněné: 0, beze změny: 2, odmítnuté řádky: 0.");
    EXPECT_EQ(ApplyCardImport(dir.path(), rest).written, 3u);
    EXPECT_EQ(ReadCategory(dir / "Kategorie/Nová.dat"),
              (std::vector<std::string>{"900", "901", "902", "903", "904"}));
}

TEST_F(CardCsv, ACardThatCannotBeWrittenStopsTheImportWithAMessage) {
    std::filesystem::create_directories(dir / "SkladoveKarty/9002.dat");  // a folder under the card's name
    // Only 9001 names a category, so Nová can list nothing but 9001.
    const std::string csv = "9001;A;1;1;1;1;ks;Nová\r\n9002;B;1\r\n9003;C;1\r\n";
    const CardImportResult r = ApplyCardImport(dir.path(), CheckCardImport(dir.path(), csv));
    // The import stops at the first failure: 9001 is written, 9002 fails, 9003 is never tried, and
    // the error counts 1 of 3.
    EXPECT_EQ(r.written, 1u);
    EXPECT_NE(r.error.find("Skladovou kartu „9002“ nelze uložit"), std::string::npos) << r.error;
    EXPECT_NE(r.error.find("Uloženo 1 z 3 karet"), std::string::npos) << r.error;
    EXPECT_TRUE(std::filesystem::is_directory(dir / "SkladoveKarty/9002.dat"));
    EXPECT_FALSE(std::filesystem::exists(dir / "SkladoveKarty/9003.dat"));
    // The card written before the failure is still filed in its category.
    EXPECT_EQ(ReadCategory(dir / "Kategorie/Nová.dat"), std::vector<std::string>{"9001"});
}

}  // namespace
}  // namespace vendaro
