#pragma once
// Decimals in data files and money texts typed by the operator.
//
// Files hold decimals in the Czech number text ("12,5", "1", "-3"); a value that is missing,
// empty or not such a number reads as the reader's default. Texts typed into money and quantity
// fields are read by ParseMoneyInput: digits with one decimal comma, for which a full stop may
// stand; a text it cannot convert is refused with a Czech message and changes nothing.
#include <optional>
#include <string>
#include <string_view>

#include "core/base/money.h"
#include "core/base/outcome.h"

namespace vendaro {

class ProfileFile;

// Czech decimal text: optional blanks, an optional sign, digits with at most one comma, an
// optional exponent ("1,5E3"). Nothing for anything else, including a full stop.
std::optional<double> ParseCzechDecimal(std::string_view text);

// The same text read straight into a money value, exactly: the decimal value rounded to
// ten-thousandths, halves to even. Nothing for a text of another form and for a value beyond the
// money range; a value below half a ten-thousandth, however small, is 0.
std::optional<Money> ParseCzechMoney(std::string_view text);

// A decimal key, or def when it is missing or not a number.
double ReadDecimal(const ProfileFile& file, std::string_view section, std::string_view key, double def);
// The same taken as a money value by ParseCzechMoney; def also when the number is beyond the
// money range.
Money ReadMoney(const ProfileFile& file, std::string_view section, std::string_view key, Money def);
// The file form of a money value: value / 10000 in the number text, with every digit it takes
// (no exponent, no 15-digit cut), so that ReadMoney gives the same value back.
std::string MoneyText(Money value);
// True when the value's number text (formatNumber: 15 significant digits, the form the account
// lines and reports write) reads back as a money value. Near the ends of the range it rounds past
// them and would read back as a default, so a value typed for a card must pass this first.
bool FitsNumberText(Money value);
// The largest whole number of units that passes FitsNumberText, for messages.
inline constexpr const char* kLargestNumberText = "922337203685477";

// What a typed money text stands for, in the messages that refuse it.
enum class MoneyField { Quantity, Price, Stock };

// A typed price, quantity or stock level, or refused with the Czech reason why it cannot be
// converted: a full stop with a digit after it is the decimal comma ("12.5" is 12,5), then
// ParseAmountText (other characters dropped, the sign too: the stock field applies it itself).
// Refused: no digit at all, two decimal signs, a value beyond the money range.
Outcome<Money> ParseMoneyInput(std::string_view text, MoneyField field);

// ParseAmountText of a stored text, 0 when it cannot be converted (a damaged file is still shown).
Money StoredMoneyText(std::string_view text);

}  // namespace vendaro
