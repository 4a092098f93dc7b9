#pragma once
// Cells of the CSV files people open in a spreadsheet (the card export, the report exports).
// A spreadsheet evaluates a cell that begins with "=", "+", "-" or "@" as a formula (and a tab or
// CR before one of them is dropped on import), so a goods name such as =HYPERLINK(...) would run
// on the shop owner's computer. Such a text is written with a leading apostrophe, which marks
// text in a spreadsheet and is never evaluated. A number ("-12,5") and a sign alone are left as
// they are.
#include <string>
#include <string_view>

namespace vendaro {

// The cell's text as written: with the apostrophe in front when it would start a formula.
std::string NeutralisedCsvCell(std::string_view cell);

// A cell read back from a file this program wrote: the apostrophe NeutralisedCsvCell put in front
// is dropped (an apostrophe before anything else stays).
std::string_view WithoutCsvNeutraliser(std::string_view cell);

// The cell as RFC 4180 writes it with this separator: in double quotes, each quote doubled, when it
// holds the separator, a quote, CR or LF; as it is otherwise.
std::string QuotedCsvCell(std::string_view cell, char separator);

}  // namespace vendaro
