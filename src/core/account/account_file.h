#pragma once
// Open accounts: Ucet1.dat .. Ucet3.dat in the data folder, profile files with section [Data]
// (key Polozek, the number of lines) and one section Data<i> per line (Kusu, EAN, Jmeno, Cena,
// DPH, DateTime). These routines work on a parsed ProfileFile so that an operation reads the file
// once and commits its changes with one save.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/money.h"

namespace vendaro {
class Operator;
class ProfileFile;
struct Settings;
}  // namespace vendaro

namespace vendaro::till {

// The code of a line sold without a stock card.
inline constexpr std::string_view kDirectCode = "DIRECT";
// A line's unit, kept only for goods not counted in pieces ("kg", "l" …).
inline constexpr const char* kUnitKey = "Jednotka";
// Whether a unit makes a line of weighed (measured) goods rather than of pieces.
inline bool MeasuredUnit(std::string_view unit) {
    return !unit.empty() && unit != "ks";
}

// dataDir/Ucet<vybranyucet>.dat
std::filesystem::path AccountPath(const std::filesystem::path& dataDir, std::string_view vybranyucet);

// False, after a Czech message, when a data file exists but cannot be read (a folder or a pipe
// under its name, no permission): an operation must then neither show it as empty nor write it.
bool CheckReadable(const ProfileFile& file, Operator& op);

// The number of lines the readers visit: Polozek (default 0), never below 0. It is bounded by
// the sections the file holds, so that a damaged count cannot make a reader loop for ever, but
// never below the last line section within the count: a line after a gap in the numbering is
// kept, and the next line is appended after it.
std::int64_t AccountLineCount(const ProfileFile& account);

// The quantity and price of an account line as every reader of an open account takes them: the
// receipt list and its total, the receipt text, its VAT sums and the EET amount. A key that is
// missing reads as the receipt list's default (quantity 1, price 0). A value that is there but
// is not a Czech number within the money range (a full stop, a letter, an exponent beyond the
// range), a negative price or an amount beyond the range makes the line damaged: it is shown as
// such, adds nothing and stops the payment until it is removed.
struct LineAmounts {
    Money quantity;
    Money price;
    Money amount;        // quantity x price, rounded to whole hellers (halves away from zero)
    std::string damage;  // Czech, empty for a sound line: what cannot be read
};
LineAmounts ReadLineAmounts(const ProfileFile& account, std::int64_t line);

// The message that refuses to finish an account with damaged lines, naming the first of them;
// empty when every line is sound.
std::string DamagedLinesMessage(const ProfileFile& account);

// The receipt list and total of an account, as the sales screen shows them.
struct AccountView {
    // The notes of each item of the receipt list UctenkaViditelna (inline markup), line order.
    std::vector<std::string> items;
    // sum of the lines' amounts, each rounded to whole hellers, less their discounts and the
    // receipt's: what the receipt will ask
    Money total;
    std::string CelkovaCena;  // total text followed by the currency text
    int damagedLines = 0;     // lines shown as damaged (they add nothing to the total)
    // The receipt's discount: what it takes off and its text ("Sleva 10 %: −4,50 Kč"); empty
    // without one.
    Money receiptDiscount;
    std::string receiptDiscountText;
};

// ReadAccountView of a parsed file; exists = whether the file was there (a missing file shows
// "0" and the currency).
AccountView ReadAccountView(const ProfileFile& account, bool exists, const Settings& settings);
AccountView ReadAccountView(const std::filesystem::path& soubor, const Settings& settings);

// One item of the receipt list: the quantity (with its unit for weighed goods), the price, the
// line's amount in whole hellers. Texts are escaped for the markup (&, <, >).
std::string ReceiptItemMarkup(Money quantity, std::string_view name, Money price, std::string_view currency,
                              std::string_view rateLabel, std::string_view unit = {});
// A line's discount as its item shows it after the line's own text (inline markup).
std::string DiscountMarkup(std::string_view line);
// The item of a damaged line: its name and what cannot be read, in red.
std::string DamagedItemMarkup(std::string_view name, std::string_view damage);
// The customer display's last-item text (PosledniPolozka).
std::string LastItemMarkup(Money quantity, std::string_view name);

// Whether a line of kusu x cena can join the account: its amount and the account's total with it
// stay within the money range (a line beyond it would show an amount the total cannot hold).
bool LineAmountFits(const ProfileFile& account, Money kusu, Money cena);
inline constexpr const char* kLineAmountTooLarge =
    "Částka položky (množství × cena) je příliš velká, pokladna ji nedokáže sečíst.\r"
    "Položka nebyla přidána; zadejte menší množství nebo cenu.";

// A new line for addGoods.
struct NewAccountLine {
    std::string ean;
    std::string jmeno;
    Money cena;
    Money kusu;
    std::int64_t sazbaDPH = 0;
    std::int64_t dateTime = 0;  // DateTimeToUnix of the local time the line is added
    std::string unit = {};      // the card's unit; written only for weighed goods
};
// Raises Polozek and writes section Data<n> in key order; not saved.
void AppendAccountLine(ProfileFile& account, const NewAccountLine& line);

// The code and quantity of a line, read with the defaults of the removal, cancel and storno
// readers (EAN "Bez EANu", Kusu 0).
struct RestockLine {
    std::string EAN;
    Money Kusu;
};
std::vector<RestockLine> ReadRestockLines(const ProfileFile& account);

// Removes line r (from 1) and renumbers the lines after it, as the working copy in the Temp
// sections does; not saved. Returns the removed line's code and quantity, nothing when r is
// outside 1..n (the account is then rewritten unchanged).
std::optional<RestockLine> RemoveAccountLine(ProfileFile& account, std::int64_t r);

// Erases Data1..Data<n> and writes Polozek = 0; the file stays. Not saved.
void EmptyAccount(ProfileFile& account);

}  // namespace vendaro::till
