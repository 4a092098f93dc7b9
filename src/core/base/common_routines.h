#pragma once
// Small shared routines used by every screen: character-set test, colour text, money text,
// text replacement, date-times and Unix seconds, folder helpers.
#include <cstdint>
#include <string>
#include <string_view>

#include "core/base/money.h"

namespace vendaro {

// Day count since 1899-12-30, the fraction being the local time of day.
using DateTime = double;
// 0x00BBGGRR: red in the lowest byte.
using Color = std::int32_t;

// The characters a goods code field accepts.
extern const std::string_view kEanAllowedChars;

// True when every character (UTF-8 code point) of text occurs among allowed; empty text passes.
bool ContainsOnly(std::string_view text, std::string_view allowed);
// "RRGGBB" upper-case; RangeError for a negative colour.
std::string ColorToHex(Color color);
// Reads "RRGGBB" (either case, characters after the sixth ignored); ConversionError otherwise.
Color HexToColor(std::string_view text);
// Keeps digits and commas, converts exactly, rounds half-even to ten-thousandths. ConversionError
// when nothing is kept, there are two commas or the amount is beyond the money range.
Money ParseAmountText(std::string_view text);
// Every occurrence of pattern replaced, searching from the start each round.
std::string ReplaceAll(std::string text, std::string_view pattern, std::string_view replacement);
// Seconds since 1970 from a local date-time, 64-bit (no 2038 limit); RangeError when not finite
// or beyond the 64-bit range.
std::int64_t DateTimeToUnix(DateTime dateTime);
DateTime UnixToDateTime(std::int64_t seconds);
// Creates the folder with its parents; true when it exists afterwards.
bool MakePath(const std::string& path);
// Appends "/" unless the path already ends in one.
std::string WithTrailingSlash(std::string path);

}  // namespace vendaro
