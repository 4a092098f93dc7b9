/*
 * Imports and exports stock cards as semicolon-separated text, and an import runs in two steps.
 * CheckCardImport decodes the bytes and converts a comma-separated file when that reading is
 * certain. It then splits the records and checks each line against the existing cards and
 * categories, building a plan of new, changed and unchanged cards plus refused lines; it writes
 * nothing. ApplyCardImport writes the plan's values key by key into the card files and adds the
 * codes to the category files. The export writes every card in code order after a header,
 * neutralising cells before quoting them. The import strips that neutraliser from the text columns
 * again.
 */
#include "core/stock/card_csv.h"

#include <algorithm>
#include <map>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "core/base/atomic_file.h"
#include "core/base/common_routines.h"
#include "core/base/csv_cell.h"
#include "core/base/decimal_text.h"
#include "core/base/errors.h"
#include "core/base/profile_file.h"
#include "core/base/text_file.h"
#include "core/base/utf8.h"
#include "core/stock/category_file.h"
#include "core/stock/file_names.h"
#include "core/stock/stock_card.h"

namespace vendaro {

namespace {

constexpr std::string_view S = kCardSection;

// ---- reading the CSV text ----

struct Record {
    // The physical line where the record starts. A quoted field with line breaks makes the next
    // record start several lines further down.
    std::size_t line = 0;
    std::vector<std::string> fields;
    // Set when a quoted field runs to the end of the text. Such a record is refused rather than
    // guessed at.
    bool unterminatedQuote = false;
};

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// Only spaces and tabs count as blanks; other whitespace stays in the field.
std::string TrimBlanks(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) {
        s.remove_prefix(1);
    }
    while (!s.empty() && IsBlank(s.back())) {
        s.remove_suffix(1);
    }
    return std::string(s);
}

// Splits the text into records of fields. An unquoted field loses its outer blanks; a quoted one is
// kept as it is and may hold ";" and line breaks.
std::vector<Record> SplitRecords(std::string_view text) {
    std::vector<Record> records;
    std::size_t line = 1;
    std::size_t i = 0;
    const std::size_t n = text.size();
    // Reports false at the end of the text, so the field loops below also stop there.
    const auto atLineEnd = [&](std::size_t at) { return at < n && (text[at] == '\r' || text[at] == '\n'); };
    const auto skipLineEnd = [&]() {
        if (text[i] == '\r' && i + 1 < n && text[i + 1] == '\n') {
            ++i;
        }
        ++i;
        ++line;
    };
    // An empty text gives no records. A blank line gives a record with one empty field, which the
    // import skips as empty.
    while (i < n) {
        Record rec;
        rec.line = line;
        for (;;) {
            std::string field;
            std::size_t start = i;
            while (start < n && IsBlank(text[start])) {
                ++start;
            }
            // A field is quoted only when its first non-blank character is a quote; a quote later
            // in an unquoted field is kept as text.
            if (start < n && text[start] == '"') {
                i = start + 1;
                bool closed = false;
                while (i < n) {
                    if (text[i] == '"') {
                        // A doubled quote inside quotes is one quote character: "a""b" reads as
                        // a"b.
                        if (i + 1 < n && text[i + 1] == '"') {
                            field += '"';
                            i += 2;
                            continue;
                        }
                        ++i;
                        closed = true;
                        break;
                    }
                    // Line breaks inside quotes are kept in the field, with both characters of a
                    // CR LF. They still advance the line count, so later records report the line
                    // numbers a text editor shows.
                    if (text[i] == '\r' || text[i] == '\n') {
                        if (text[i] == '\r' && i + 1 < n && text[i + 1] == '\n') {
                            field += '\r';
                            ++i;
                        }
                        ++line;
                    }
                    field += text[i++];
                }
                rec.unterminatedQuote = rec.unterminatedQuote || !closed;
                // Anything between the closing quote and the separator is kept after the quoted part.
                std::string rest;
                // Example: "ab"c followed by ";" reads as abc.
                while (i < n && text[i] != ';' && !atLineEnd(i)) {
                    rest += text[i++];
                }
                field += TrimBlanks(rest);
            } else {
                while (i < n && text[i] != ';' && !atLineEnd(i)) {
                    field += text[i++];
                }
                field = TrimBlanks(field);
            }
            rec.fields.push_back(std::move(field));
            // A ";" at the very end of the text still adds a final empty field on the next pass.
            if (i < n && text[i] == ';') {
                ++i;
                continue;
            }
            break;
        }
        if (i < n) {
            skipLineEnd();
        }
        records.push_back(std::move(rec));
    }
    return records;
}

// The lines of the bytes as a person counts them (CR LF, LF or CR end one), from 1.
std::vector<std::string_view> PhysicalLines(std::string_view bytes) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\r' || bytes[i] == '\n') {
            lines.push_back(bytes.substr(start, i - start));
            if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
                ++i;
            }
            start = i + 1;
        }
    }
    // The last line is counted even when it has no line end of its own.
    if (start < bytes.size()) {
        lines.push_back(bytes.substr(start));
    }
    return lines;
}

// A line with a byte of 0x80 or more is non-ASCII. Pure ASCII lines read the same in both
// encodings and so decide nothing.
bool HasHighByte(std::string_view s) {
    return std::any_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

// The file as UTF-8 text. A file that is UTF-8 in some lines and not in others (one line pasted
// from another program) has no single right reading: the lines that do not fit are given back in
// misfits and the text is not used. A file without any UTF-8 line is Windows-1250 throughout.
std::string DecodeCsv(std::string_view bytes, std::vector<std::size_t>& misfits) {
    misfits.clear();
    // Text starting with either of these two marks is handed wholly to DecodeText.
    if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF")) {
        return DecodeText(bytes);
    }
    bool marked = false;
    // Repeated leading marks are all dropped; any one of them counts as a sign that the file meant
    // UTF-8.
    while (bytes.starts_with("\xEF\xBB\xBF")) {
        bytes.remove_prefix(3);
        marked = true;
    }
    if (IsValidUtf8(bytes)) {
        return std::string(bytes);
    }
    const std::vector<std::string_view> lines = PhysicalLines(bytes);
    bool someUtf8 = marked;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (!IsValidUtf8(lines[i])) {
            misfits.push_back(i + 1);
        } else if (HasHighByte(lines[i])) {
            someUtf8 = true;
        }
    }
    if (someUtf8) {
        return {};
    }
    misfits.clear();
    return Cp1250ToUtf8(bytes);
}

// Names at most 20 lines. With 25 misfits it gives the first 20 followed by " a 5 dalších".
std::string LineList(const std::vector<std::size_t>& lines) {
    constexpr std::size_t kShown = 20;
    std::string out;
    for (std::size_t i = 0; i < lines.size() && i < kShown; ++i) {
        out += (i == 0 ? "" : ", ") + std::to_string(lines[i]);
    }
    if (lines.size() > kShown) {
        out += " a " + std::to_string(lines.size() - kShown) + " dalších";
    }
    return out;
}

// No ";" outside quotes anywhere, but commas: a file a spreadsheet saved with commas.
bool CommaSeparated(std::string_view text) {
    // Each quote toggles the quoted state. A single ";" outside quotes anywhere means the file
    // already uses semicolons.
    bool quoted = false;
    bool comma = false;
    for (const char c : text) {
        if (c == '"') {
            quoted = !quoted;
        } else if (!quoted && c == ';') {
            return false;
        } else if (!quoted && c == ',') {
            comma = true;
        }
    }
    return comma;
}

// The text with its separating commas turned into ";", when that reading is certain: every
// non-empty line has the same number of fields and no field holds a comma or a ";" of its own.
std::optional<std::string> FromCommaSeparated(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    bool quoted = false;
    // A line starts as one field, and each separating comma adds one.
    std::size_t fields = 1;
    std::optional<std::size_t> width;
    bool lineEmpty = true;
    // Lines holding only blanks take no part in the width check, so blank lines between records do
    // not break it.
    const auto endLine = [&]() {
        if (!lineEmpty) {
            if (width && *width != fields) {
                return false;
            }
            width = fields;
        }
        fields = 1;
        lineEmpty = true;
        return true;
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"') {
            quoted = !quoted;
        } else if (quoted && (c == ',' || c == ';')) {
            return std::nullopt;
        } else if (!quoted && c == ',') {
            ++fields;
            out += ';';
            lineEmpty = false;
            continue;
        } else if (!quoted && (c == '\r' || c == '\n')) {
            if (!endLine()) {
                return std::nullopt;
            }
            // Line ends and quote characters are copied unchanged, so SplitRecords still sees the
            // same records and quoting.
            out += c;
            continue;
        }
        if (c != ' ' && c != '\t') {
            lineEmpty = false;
        }
        out += c;
    }
    // A single-column file is not taken as comma-separated. Example: "a,b" then "c,d,e" gives
    // widths 2 and 3, so nothing is returned.
    if (!endLine() || !width || *width < 2) {
        return std::nullopt;
    }
    return out;
}

// Covers blank lines and lines holding only separators.
bool IsEmptyRecord(const Record& r) {
    return std::all_of(r.fields.begin(), r.fields.end(), [](const std::string& f) { return f.empty(); });
}

std::string LowerAscii(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return text;
}

// Declared here because IsHeader needs it before ParseAmount is defined.
bool PriceIsNumber(const std::string& text);

// A header names its columns: its first field is one of the names of the code column and its
// price column is not a number ("PLU;Rohlík;3,50" is a card called PLU).
bool IsHeader(const Record& r) {
    // Only A to Z are lowered, so "PLU", "Plu" and "plu" all match the same name.
    const std::string first = LowerAscii(r.fields.empty() ? std::string() : r.fields[0]);
    const bool named = first == "kód" || first == "kÓd" || first == "kod" || first == "ean" ||
                       first == "code" || first == "plu";
    // A missing price column counts as not a number, so a first line of just "Kód;Název" is still
    // a header.
    return named && !PriceIsNumber(r.fields.size() > 2 ? r.fields[2] : std::string());
}

// ---- values ----

std::string OneLine(std::string text) {
    for (char& c : text) {
        if (c == '\r') {
            c = ' ';
        }
    }
    return text;
}

bool HasControl(std::string_view s) {
    return std::any_of(s.begin(), s.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u < 0x20 || u == 0x7F;
    });
}

enum class Amount { Price, Quantity, Stock };

// A money column as the card file holds it, or the reason it is refused.
std::optional<std::string> ParseAmount(const std::string& text, Amount kind, std::string& reason) {
    // what names the column in every refusal text below.
    const char* what = kind == Amount::Price      ? "Cena"
                       : kind == Amount::Quantity ? "Prodejní množství"
                                                  : "Stav skladu";
    std::string plain;
    // Blanks and the no-break spaces used as thousands separators are removed, so "1 234,50"
    // becomes "1234,50".
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (IsBlank(text[i])) {
            continue;
        }
        if (text.compare(i, 2, "\xC2\xA0") == 0) {  // no-break space of a formatted number
            ++i;
            continue;
        }
        if (text.compare(i, 3, "\xE2\x80\xAF") == 0) {  // narrow no-break space
            i += 2;
            continue;
        }
        plain += text[i];
    }
    if (std::none_of(plain.begin(), plain.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        reason = std::string(what) + " „" + text + "“ neobsahuje žádnou číslici.";
        return std::nullopt;
    }
    // At most one decimal mark, comma or stop, is allowed, so "1.234,50" is refused rather than
    // guessed.
    const auto commas = std::count(plain.begin(), plain.end(), ',');
    const auto stops = std::count(plain.begin(), plain.end(), '.');
    bool wellFormed = commas + stops <= 1;
    // A sign is allowed only as the first character; every later character must be a digit or the
    // decimal mark.
    std::size_t at = (!plain.empty() && (plain[0] == '-' || plain[0] == '+')) ? 1 : 0;
    for (; wellFormed && at < plain.size(); ++at) {
        const char c = plain[at];
        wellFormed = (c >= '0' && c <= '9') || c == ',' || c == '.';
    }
    if (!wellFormed) {
        reason = std::string(what) + " „" + text +
                 "“ není číslo; napište ji jako 1234,50 (s jednou desetinnou čárkou).";
        return std::nullopt;
    }
    // A stop becomes a comma before ParseCzechMoney, so "3.5" and "3,5" read the same.
    std::replace(plain.begin(), plain.end(), '.', ',');
    const auto value = ParseCzechMoney(plain);
    // Near the ends of the range a value would be written by the account lines and reports with 15
    // digits that read back as 0, so it is refused as the card editor refuses it.
    if (!value || !FitsNumberText(*value)) {
        reason = std::string(what) + " „" + text +
                 "“ je mimo rozsah, který skladová karta unese. Největší možná " + "hodnota je " +
                 kLargestNumberText + ".";
        return std::nullopt;
    }
    // Only the stock column may be negative.
    if (kind != Amount::Stock && *value < Money{}) {
        reason = std::string(what) + " „" + text + "“ nesmí být " +
                 (kind == Amount::Price ? "záporná." : "záporné.");
        return std::nullopt;
    }
    if (kind == Amount::Quantity && *value == Money{}) {
        reason = "Prodejní množství musí být větší než nula.";
        return std::nullopt;
    }
    // The value is written in MoneyText's form, so "3,5" and "3.50" compare equal to the card's
    // stored text.
    return MoneyText(*value);
}

bool PriceIsNumber(const std::string& text) {
    std::string reason;
    // An empty text is never a number.
    return !text.empty() && ParseAmount(text, Amount::Price, reason).has_value();
}

std::optional<std::string> ParseColour(std::string text, const char* what, std::string& reason) {
    const std::string original = text;
    // One leading "#" is allowed, so both "#FF0000" and "FF0000" are accepted.
    if (!text.empty() && text[0] == '#') {
        text.erase(0, 1);
    }
    const bool hex = text.size() == 6 && std::all_of(text.begin(), text.end(), [](char c) {
                         return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
                     });
    if (!hex) {
        reason = std::string(what) + " „" + original + "“ není ve tvaru RRGGBB (šest šestnáctkových číslic).";
        return std::nullopt;
    }
    // The colour passes through HexToColor and ColorToHex, so the stored text takes the form
    // ColorToHex writes, whatever the file used.
    return ColorToHex(HexToColor(text));
}

std::optional<std::string> ParseFlag(const std::string& text, std::string& reason) {
    std::string lower = text;
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    // Only ASCII letters are lowered, so "ANO" and "Ne" both match, while anything besides these
    // four words is refused.
    if (lower == "1" || lower == "ano") {
        return std::string("1");
    }
    if (lower == "0" || lower == "ne") {
        return std::string("0");
    }
    reason = "Požadovat množství „" + text + "“ má být 1 nebo 0 (ano nebo ne).";
    return std::nullopt;
}

std::optional<std::string> ParseText(const std::string& text, const char* what, std::string& reason) {
    if (HasControl(text)) {
        reason = std::string(what) + " obsahuje konec řádku nebo jiný řídicí znak.";
        return std::nullopt;
    }
    // The limit is in bytes of the value as the card file stores it.
    if (text.size() > kProfileValueMax) {
        reason = std::string(what) + " je delší než " + std::to_string(kProfileValueMax) + " bajtů.";
        return std::nullopt;
    }
    return text;
}

// The keys of a card in the order the card saver writes them.
struct KeyRef {
    std::string_view key;
    // A pointer to member lets ChangesTo and ApplyCardImport walk the same list of keys and
    // fields.
    std::optional<std::string> CardCsvValues::*member;
};
constexpr KeyRef kKeys[] = {
    {"Jmeno", &CardCsvValues::Jmeno},
    {"Cena", &CardCsvValues::Cena},
    {"DefaultKusu", &CardCsvValues::DefaultKusu},
    {"SazbaDPH", &CardCsvValues::SazbaDPH},
    {"Pismo", &CardCsvValues::Pismo},
    {"Barva", &CardCsvValues::Barva},
    {"Skladem", &CardCsvValues::Skladem},
    {"Jednotka", &CardCsvValues::Jednotka},
    {"PozadovatMnozstvi", &CardCsvValues::PozadovatMnozstvi},
    {"KategorieVyber", &CardCsvValues::KategorieVyber},
};

// The values of one line, or the first reason to refuse it.
std::optional<CardCsvValues> ParseValues(const std::vector<std::string>& f, bool newCard,
                                         std::string& reason) {
    // Columns past the end of a short line read as empty, which means the value is not set.
    const auto field = [&](std::size_t i) -> const std::string& {
        static const std::string empty;
        return i < f.size() ? f[i] : empty;
    };
    CardCsvValues v;
    // Once a reason is set, later columns are skipped, so only the first refusal of a line is
    // reported. An empty field leaves its value unset, and an existing card keeps what it has for
    // that key.
    const auto take = [&](std::size_t i, std::optional<std::string>& out, auto parse) {
        if (!reason.empty() || field(i).empty()) {
            return;
        }
        out = parse(field(i));
    };
    // The column order is the one CardCsvHeader gives: code, name, price, VAT, quantity, stock,
    // unit, category, button colour, text colour, flag.
    take(1, v.Jmeno, [&](const std::string& t) { return ParseText(t, "Název", reason); });
    take(2, v.Cena, [&](const std::string& t) { return ParseAmount(t, Amount::Price, reason); });
    take(3, v.SazbaDPH, [&](const std::string& t) -> std::optional<std::string> {
        // The rate is one digit from 1 to 5. The export writes the card's index plus one, so an
        // index of 0 appears as "1".
        if (t.size() == 1 && t[0] >= '1' && t[0] <= '5') {
            return t;
        }
        reason = "Neznámá sazba DPH „" + t + "“: číslo sazby je 1 až 5.";
        return std::nullopt;
    });
    take(4, v.DefaultKusu, [&](const std::string& t) { return ParseAmount(t, Amount::Quantity, reason); });
    take(5, v.Skladem, [&](const std::string& t) { return ParseAmount(t, Amount::Stock, reason); });
    take(6, v.Jednotka, [&](const std::string& t) { return ParseText(t, "Jednotka", reason); });
    take(7, v.KategorieVyber, [&](const std::string& t) -> std::optional<std::string> {
        // The no-category value is accepted without the name check that real categories get.
        if (t == kNoCategory) {
            return t;
        }
        if (const Outcome<> usable = CheckCategoryName(t); !usable) {
            reason = OneLine(usable.message());
            return std::nullopt;
        }
        return t;
    });
    take(8, v.Barva, [&](const std::string& t) { return ParseColour(t, "Barva tlačítka", reason); });
    take(9, v.Pismo, [&](const std::string& t) { return ParseColour(t, "Barva textu", reason); });
    take(10, v.PozadovatMnozstvi, [&](const std::string& t) { return ParseFlag(t, reason); });
    if (!reason.empty()) {
        return std::nullopt;
    }
    // Defaults apply only to a new card; for an existing card an unset value keeps the card's own
    // key.
    if (newCard) {
        if (!v.Cena) {
            reason = "Nová skladová karta nemá cenu.";
            return std::nullopt;
        }
        // What the card editor gives a new card.
        v.Jmeno = v.Jmeno.value_or(f[0]);
        v.DefaultKusu = v.DefaultKusu.value_or("1");
        v.SazbaDPH = v.SazbaDPH.value_or("1");
        v.Pismo = v.Pismo.value_or("FFFFFF");
        v.Barva = v.Barva.value_or("0000FF");
        v.Skladem = v.Skladem.value_or("1");
        v.Jednotka = v.Jednotka.value_or("ks");
        v.PozadovatMnozstvi = v.PozadovatMnozstvi.value_or("0");
        v.KategorieVyber = v.KategorieVyber.value_or(std::string(kNoCategory));
    }
    return v;
}

// The column names of the keys, as the header and the preview call them.
std::string_view ColumnOf(std::string_view key) {
    static constexpr std::pair<std::string_view, std::string_view> kColumns[] = {
        {"Jmeno", "Název"},
        {"Cena", "Cena"},
        {"DefaultKusu", "Prodejní množství"},
        {"SazbaDPH", "Sazba DPH"},
        {"Pismo", "Barva textu"},
        {"Barva", "Barva tlačítka"},
        {"Skladem", "Skladem"},
        {"Jednotka", "Jednotka"},
        {"PozadovatMnozstvi", "Požadovat množství"},
        {"KategorieVyber", "Kategorie"},
    };
    for (const auto& [k, column] : kColumns) {
        if (k == key) {
            return column;
        }
    }
    // A key with no column name is shown under the key itself.
    return key;
}

// What the line would change on the card, key by key, in the order the card keeps them.
std::vector<CardValueChange> ChangesTo(const ProfileFile& card, const CardCsvValues& v) {
    std::vector<CardValueChange> changes;
    for (const KeyRef& k : kKeys) {
        const auto& value = v.*k.member;
        // A key missing from the card compares as absent, so any value set for it counts as a
        // change, shown with an empty old value.
        if (value && card.value(S, k.key) != *value) {
            changes.push_back({std::string(ColumnOf(k.key)), card.value(S, k.key).value_or(""), *value});
        }
    }
    return changes;
}

// Codes and reasons may quote bytes a terminal or a C string would cut or hide.
std::string Visible(std::string_view text) {
    // Example: a tab becomes \x09, so it shows in the report instead of moving the text.
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F) {
            out += "\\x";
            out += kHex[u >> 4u];
            out += kHex[u & 0xFu];
        } else {
            out += c;
        }
    }
    return out;
}

// The columns that hold text (the others hold numbers, colours and flags).
constexpr std::size_t kCodeColumn = 0;
constexpr std::size_t kNameColumn = 1;
constexpr std::size_t kUnitColumn = 6;
constexpr std::size_t kCategoryColumn = 7;

// ---- writing CSV ----

void AppendCsvField(std::string& out, std::string_view field) {
    // Fields with outer blanks are quoted because reading trims the blanks of unquoted fields.
    // Example: a field a"b is written as "a""b".
    const bool quote = field.find_first_of(";\"\r\n") != std::string_view::npos ||
                       (!field.empty() && (IsBlank(field.front()) || IsBlank(field.back())));
    if (!quote) {
        out += field;
        return;
    }
    out += '"';
    for (const char c : field) {
        if (c == '"') {
            out += '"';
        }
        out += c;
    }
    out += '"';
}

void AppendCsvRecord(std::string& out, const std::vector<std::string>& fields) {
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) {
            out += ';';
        }
        // The neutraliser is applied before quoting, so a quote it adds would also be doubled.
        AppendCsvField(out, NeutralisedCsvCell(fields[i]));
    }
    // Records end in CR LF, which SplitRecords reads as a single line end.
    out += "\r\n";
}

}  // namespace

std::vector<std::string> CardCsvHeader() {
    return {"Kód",      "Název",     "Cena",           "Sazba DPH",   "Prodejní množství", "Skladem",
            "Jednotka", "Kategorie", "Barva tlačítka", "Barva textu", "Požadovat množství"};
}

std::size_t CardImportPlan::count(CardImportLine::Kind kind) const {
    return static_cast<std::size_t>(std::count_if(
        lines.begin(), lines.end(), [kind](const CardImportLine& l) { return l.kind == kind; }));
}

// A plan needs no refused lines and at least one line that would write a card.
bool CardImportPlan::canApply() const {
    return refused.empty() && std::any_of(lines.begin(), lines.end(), [](const CardImportLine& l) {
               return l.kind != CardImportLine::Kind::Unchanged;
           });
}

std::string CardImportPlan::summary() const {
    return "Nové karty: " + std::to_string(count(CardImportLine::Kind::Create)) +
           ", změněné: " + std::to_string(count(CardImportLine::Kind::Change)) +
           ", beze změny: " + std::to_string(count(CardImportLine::Kind::Unchanged)) +
           ", odmítnuté řádky: " + std::to_string(refused.size()) + ".";
}

std::string CardImportPlan::refusalReport() const {
    std::string out;
    for (const CardImportRefusal& r : refused) {
        out += r.line == 0 ? std::string("Soubor") : "Řádek " + std::to_string(r.line);
        if (!r.code.empty()) {
            out += " (kód „" + Visible(r.code) + "“)";
        }
        out += ": " + Visible(r.reason) + "\n";
    }
    return out;
}

std::string CardImportPlan::stockNote() const {
    // keptStock counts existing cards whose stock in the file differed but was not imported.
    if (keptStock == 0) {
        return {};
    }
    return "Stav skladu existujících karet zůstává (u " + std::to_string(keptStock) +
           " karet se v souboru liší); přepíše jej volba „Přepsat stav skladu“.";
}

CardImportPlan CheckCardImport(const std::filesystem::path& dataDir, std::string_view csvBytes,
                               const CardImportOptions& options) {
    CardImportPlan plan;
    std::vector<std::size_t> misfits;
    // When the encodings are mixed, the decoded text is empty and only the refusal naming the
    // lines is returned.
    std::string text = DecodeCsv(csvBytes, misfits);
    if (!misfits.empty()) {
        plan.refused.push_back({0, "",
                                "Soubor není celý v jednom kódování: je v UTF-8, ale " +
                                    std::string(misfits.size() == 1 ? "řádek " : "řádky ") +
                                    LineList(misfits) +
                                    " ne. Uložte celý soubor v UTF-8 a načtěte ho znovu."});
        return plan;
    }
    if (CommaSeparated(text)) {
        if (auto converted = FromCommaSeparated(text)) {
            text = std::move(*converted);
        } else {
            plan.refused.push_back(
                {0, "",
                 "Sloupce souboru jsou odděleny čárkou; oddělovačem je středník „;“. Uložte soubor jako "
                 "CSV oddělený středníkem a načtěte ho znovu."});
            return plan;
        }
    }
    // The existing cards and categories are read once, before any line is looked at.
    const std::vector<std::string> cards = ListStockCards(dataDir);
    const std::unordered_set<std::string> existing(cards.begin(), cards.end());
    const std::vector<std::string> categories = ListCategories(dataDir);
    // Grows as new categories are found, so each one is listed in newCategories only once.
    std::unordered_set<std::string> knownCategories(categories.begin(), categories.end());
    std::unordered_map<std::string, std::size_t> firstLine;  // code -> line

    const std::vector<Record> records = SplitRecords(text);
    bool first = true;
    // Each record is copied, because the text columns are edited before the checks.
    for (Record rec : records) {
        if (IsEmptyRecord(rec)) {
            continue;
        }
        // The export's mark before a text that a spreadsheet would take for a formula.
        for (const std::size_t column : {kCodeColumn, kNameColumn, kUnitColumn, kCategoryColumn}) {
            if (column < rec.fields.size()) {
                rec.fields[column] = std::string(WithoutCsvNeutraliser(rec.fields[column]));
            }
        }
        // Only the first non-empty record can be a header.
        if (std::exchange(first, false) && IsHeader(rec)) {
            continue;
        }
        // SplitRecords gives every record at least one field, so index 0 exists.
        const std::string& code = rec.fields[0];
        const auto refuse = [&](std::string reason) {
            plan.refused.push_back({rec.line, code, std::move(reason)});
        };
        if (rec.unterminatedQuote) {
            refuse("Uvozovky nejsou uzavřeny, řádek končí uprostřed pole.");
            continue;
        }
        if (rec.fields.size() > kCardCsvColumns) {
            refuse("Řádek má " + std::to_string(rec.fields.size()) + " sloupců, nejvýše jich může mít " +
                   std::to_string(kCardCsvColumns) + ".");
            continue;
        }
        if (const Outcome<> usable = CheckGoodsCode(code); !usable) {
            refuse(OneLine(usable.message()));
            continue;
        }
        // The first line with a code is recorded before its values are parsed. A later line with
        // the same code is refused even when the first one is refused too.
        if (const auto [at, fresh] = firstLine.emplace(code, rec.line); !fresh) {
            refuse("Kód je v souboru už na řádku " + std::to_string(at->second) + ".");
            continue;
        }
        // A code without a card file is a new card, and then the price is required.
        const bool isNew = existing.count(code) == 0;
        std::string reason;
        auto values = ParseValues(rec.fields, isNew, reason);
        if (!values) {
            refuse(std::move(reason));
            continue;
        }
        CardImportLine line;
        line.line = rec.line;
        line.code = code;
        if (isNew) {
            line.kind = CardImportLine::Kind::Create;
        } else {
            const ProfileFile card(StockCardPath(dataDir, code));
            // An export read back later must not undo the sales made since.
            if (!options.overwriteStock && values->Skladem) {
                if (card.value(S, "Skladem").value_or("") != *values->Skladem) {
                    ++plan.keptStock;
                }
                values->Skladem.reset();
            }
            line.changes = ChangesTo(card, *values);
            line.kind = line.changes.empty() ? CardImportLine::Kind::Unchanged : CardImportLine::Kind::Change;
        }
        // The category is listed as new only when it was neither known nor listed earlier.
        if (const auto& cat = values->KategorieVyber;
            cat && *cat != kNoCategory && knownCategories.insert(*cat).second) {
            plan.newCategories.push_back(*cat);
        }
        line.values = std::move(*values);
        plan.lines.push_back(std::move(line));
    }
    return plan;
}

CardImportPlan CheckCardImportFile(const std::filesystem::path& dataDir, const std::filesystem::path& csv,
                                   const CardImportOptions& options) {
    std::string bytes;
    if (!ReadFileBytes(csv, bytes)) {
        CardImportPlan plan;
        plan.refused.push_back({0, "", "Soubor " + csv.string() + " nelze přečíst."});
        return plan;
    }
    return CheckCardImport(dataDir, bytes, options);
}

// Writes cards in the plan's order and stops at the first error or cancellation; cards written
// before that stay written. Categories are then updated only for the lines dealt with.
CardImportResult ApplyCardImport(const std::filesystem::path& dataDir, const CardImportPlan& plan,
                                 const CardImportProgress& progress) {
    CardImportResult result;
    // A plan with any refused line writes nothing at all.
    if (!plan.refused.empty()) {
        result.error = "Soubor obsahuje odmítnuté řádky, nic nebylo zapsáno.";
        return result;
    }
    // total counts only the lines that write, which is what progress reports against.
    const std::size_t total = plan.lines.size() - plan.count(CardImportLine::Kind::Unchanged);
    std::error_code ec;
    // A failure here shows up as a save error on the first card.
    std::filesystem::create_directories(dataDir / kStockCardFolder, ec);

    std::size_t processed = 0;  // lines of the plan dealt with, written or unchanged
    for (const CardImportLine& line : plan.lines) {
        if (line.kind != CardImportLine::Kind::Unchanged) {
            // Progress is reported before each write with the count written so far; a false return
            // cancels the rest.
            if (progress && !progress(result.written, total)) {
                result.cancelled = true;
                break;
            }
            const auto file = StockCardPath(dataDir, line.code);
            try {
                // The card as it is now: keys the line leaves out, and keys of its own, stay.
                ProfileFile card(file);
                // Only the keys with a set value are written. The card's other keys, and keys the
                // import does not know, stay as they are.
                for (const KeyRef& k : kKeys) {
                    if (const auto& value = line.values.*k.member) {
                        card.writeString(S, k.key, *value);
                    }
                }
                card.save();
            } catch (const Error& e) {
                result.error = "Skladovou kartu „" + line.code + "“ nelze uložit (" + e.what() +
                               "). Uloženo " + std::to_string(result.written) + " z " +
                               std::to_string(total) +
                               " karet; po odstranění příčiny lze import spustit znovu.";
                break;
            }
            ++result.written;
        }
        // Unchanged lines count as dealt with too. A cancelled or failed line does not, because
        // the loop breaks before this step.
        ++processed;
    }
    // A last report with written equal to total, given only when every line went through.
    if (progress && result.error.empty() && !result.cancelled) {
        progress(result.written, total);
    }

    // Each category is read and written once, however many cards the import files in it.
    std::vector<std::string> order;
    std::map<std::string, std::vector<std::string>> filed;
    // Unchanged cards are filed as well, so a card missing from its category file is added there.
    for (std::size_t i = 0; i < processed; ++i) {
        const auto& cat = plan.lines[i].values.KategorieVyber;
        if (!cat || *cat == kNoCategory) {
            continue;
        }
        auto [at, fresh] = filed.try_emplace(*cat);
        if (fresh) {
            order.push_back(*cat);
        }
        at->second.push_back(plan.lines[i].code);
    }
    for (const std::string& cat : order) {
        const auto file = CategoryPath(dataDir, cat);
        std::vector<std::string> codes = ReadCategory(file);
        std::unordered_set<std::string> listed(codes.begin(), codes.end());
        const std::size_t before = codes.size();
        // A code already listed is not added again, and the existing order is kept with new codes
        // appended.
        for (const std::string& code : filed[cat]) {
            if (listed.insert(code).second) {
                codes.push_back(code);
            }
        }
        // A category gets written when codes were added or its file is missing.
        if (codes.size() == before && FileExists(file)) {
            continue;
        }
        try {
            WriteCategory(file, codes);
            ++result.categoriesWritten;
        } catch (const Error& e) {
            // Only the first error is kept; the remaining categories are still tried.
            if (result.error.empty()) {
                result.error = "Kategorii „" + cat + "“ nelze uložit (" + e.what() +
                               "); po odstranění příčiny lze import spustit znovu.";
            }
        }
    }
    return result;
}

namespace {

// count receives the number of cards. The codes are sorted by byte value so every export has the
// same order.
std::string CsvOfCards(const std::filesystem::path& dataDir, std::size_t& count) {
    std::vector<std::string> codes = ListStockCards(dataDir);
    count = codes.size();
    std::sort(codes.begin(), codes.end());
    // The same leading mark that DecodeCsv drops on import.
    std::string out = "\xEF\xBB\xBF";
    AppendCsvRecord(out, CardCsvHeader());
    for (const std::string& code : codes) {
        const CardEditorFields f = ReadCardForEditor(ProfileFile(StockCardPath(dataDir, code)));
        AppendCsvRecord(
            out, {code, f.Jmeno, f.CenaPolozky,
                  f.DPHSazbaPolozky >= 0 ? std::to_string(f.DPHSazbaPolozky + 1) : std::string(),
                  f.DefaultKusu, f.Skladem, f.JednotkaProdej, f.KategorieVyber, ColorToHex(f.BarvaTlacitka),
                  ColorToHex(f.BarvaTextu), f.PozadovatMnozstvi ? "1" : "0"});
    }
    return out;
}

}  // namespace

std::string CardsToCsv(const std::filesystem::path& dataDir) {
    std::size_t count = 0;
    return CsvOfCards(dataDir, count);
}

std::size_t ExportCards(const std::filesystem::path& dataDir, const std::filesystem::path& csv) {
    std::size_t count = 0;
    // Written atomically; the returned count is the number of cards exported.
    WriteFileAtomic(csv, CsvOfCards(dataDir, count));
    return count;
}

}  // namespace vendaro
