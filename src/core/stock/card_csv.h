#pragma once
// Stock cards to and from CSV, for a shop that starts with hundreds or thousands of goods.
//
// The file: fields separated by ";", quoted with double quotes where needed (a doubled quote inside
// a quoted field is one quote), lines ending in CR LF, LF or CR. Import reads UTF-8 with or without
// a byte-order mark, UTF-16 with one, and Windows-1250 (see DecodeText); export writes UTF-8 with a
// byte-order mark (so that spreadsheets take it as UTF-8) and CR LF.
//
// Columns, in this order (trailing columns may be left out): code; name; price; VAT rate number
// (1 to 5); default quantity; stock; unit; category ("-" for none); button colour; text colour
// (RRGGBB, "#" allowed); ask quantity (1/0, ano/ne). Money values take a decimal comma or a full
// stop, blanks between digits are ignored ("1 234,50"). A first line whose first field is "Kód",
// "Kod", "EAN", "PLU" or "code" and whose price column is not a number is a header.
//
// A file that is UTF-8 in some lines and not in others is refused with the lines that do not fit.
// A file separated by commas instead is read when that is certain (every line has as many fields,
// no field holds a comma); otherwise it is refused once, naming the separator.
//
// An empty field keeps what the card holds; for a new card it takes what the card editor gives a
// new card (name = the code, default quantity 1, stock 1, rate 1, unit "ks", blue button with white
// text, no category, quantity not asked), except the price, which a new card must have.
//
// A text (code, name, unit, category) that a spreadsheet would take for a formula (it begins with
// = + - @, a tab or CR) is exported with an apostrophe in front (csv_cell.h); the import drops that
// one apostrophe, so an exported file imported again gives back the same cards. A text that begins
// with a formula sign in a file made elsewhere is imported as it stands.
//
// Import is two steps: CheckCardImport reads every line and tells what would be created, changed
// and refused, writing nothing; ApplyCardImport writes a plan that has no refused line.
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vendaro {

inline constexpr std::size_t kCardCsvColumns = 11;

// The header line's fields.
std::vector<std::string> CardCsvHeader();

// The keys a line writes, as the card file holds them; a key that is not set is left as it is.
struct CardCsvValues {
    std::optional<std::string> Jmeno;
    std::optional<std::string> Cena;
    std::optional<std::string> DefaultKusu;
    std::optional<std::string> SazbaDPH;
    std::optional<std::string> Pismo;
    std::optional<std::string> Barva;
    std::optional<std::string> Skladem;
    std::optional<std::string> Jednotka;
    std::optional<std::string> PozadovatMnozstvi;
    std::optional<std::string> KategorieVyber;
};

// One value a line changes on an existing card, as the card file holds it.
struct CardValueChange {
    std::string column;  // the column's name in the header ("Cena")
    std::string before;
    std::string after;
};

struct CardImportLine {
    enum class Kind { Create, Change, Unchanged };
    std::size_t line = 0;  // in the file, from 1
    std::string code;
    Kind kind = Kind::Create;
    CardCsvValues values;
    std::vector<CardValueChange> changes;  // of a Change, in the card's key order
};

struct CardImportOptions {
    // The stock column also replaces the level of an existing card ("Přepsat stav skladu",
    // --overwrite-stock). Off, only new cards take it: an old export read back must not undo the
    // sales made since it was written.
    bool overwriteStock = false;
};

struct CardImportRefusal {
    std::size_t line = 0;  // 0: the file as a whole
    std::string code;      // as far as it could be read
    std::string reason;    // Czech
};

struct CardImportPlan {
    std::vector<CardImportLine> lines;  // in file order, refused lines left out
    std::vector<CardImportRefusal> refused;
    std::vector<std::string> newCategories;  // category files the import creates, first use order
    std::size_t keptStock = 0;  // existing cards whose stock level in the file differs and is kept

    std::size_t count(CardImportLine::Kind kind) const;
    // Nothing is refused and something would be written.
    bool canApply() const;
    // One Czech line: "Nové karty: 3, změněné: 2, beze změny: 1, odmítnuté řádky: 0."
    std::string summary() const;
    // The refused lines, one per line: "Řádek 7 (kód „X“): <reason>". A control character (a NUL
    // too) is written as \xNN, so the report is one readable text.
    std::string refusalReport() const;
    // The sentence about stock levels kept; empty when none was.
    std::string stockNote() const;
};

// Reads the file's bytes against the cards of the data folder. Writes nothing.
CardImportPlan CheckCardImport(const std::filesystem::path& dataDir, std::string_view csvBytes,
                               const CardImportOptions& options = {});
// The same for a file; one whole-file refusal when it cannot be read.
CardImportPlan CheckCardImportFile(const std::filesystem::path& dataDir, const std::filesystem::path& csv,
                                   const CardImportOptions& options = {});

struct CardImportResult {
    std::size_t written = 0;  // card files written
    std::size_t categoriesWritten = 0;
    bool cancelled = false;
    std::string error;  // Czech, when a write failed; what was written before it stays
};
// Called before each card with the number of cards written so far and the number to write;
// returning false stops the import after the cards written so far (they are filed in their
// categories all the same).
using CardImportProgress = std::function<bool(std::size_t done, std::size_t total)>;

// Writes every card of the plan, each as one atomic replace (the keys the line gives, the rest of
// the card kept), then files every imported code that names a category into that category file,
// each category written once (codes already listed are not added again). Running the same import
// again after an interruption finishes it. A plan with refused lines writes nothing.
CardImportResult ApplyCardImport(const std::filesystem::path& dataDir, const CardImportPlan& plan,
                                 const CardImportProgress& progress = {});

// Every card of the data folder as CSV (header first, cards in code order), with the values the card
// editor shows (a rate outside 1 to 5 is left empty, so that importing the file keeps it).
std::string CardsToCsv(const std::filesystem::path& dataDir);
// Writes CardsToCsv atomically; the number of cards. WriteError when the file cannot be written.
std::size_t ExportCards(const std::filesystem::path& dataDir, const std::filesystem::path& csv);

}  // namespace vendaro
