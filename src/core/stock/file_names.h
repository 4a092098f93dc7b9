#pragma once
// Goods codes and category names become file names. A name that could leave its folder or is not
// a portable file name is refused before any file is touched; these checks and the paths built
// from names live here so that no caller builds a data path by hand.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/outcome.h"

namespace vendaro {

// The folders of the data folder that hold stock cards and categories.
inline constexpr std::string_view kStockCardFolder = "SkladoveKarty";
inline constexpr std::string_view kCategoryFolder = "Kategorie";

// False for the empty name, ".", "..", names holding / \ : * ? " < > | or a control character
// (below U+0020, and DEL), and names too long for a file name once ".dat" is added.
bool IsPortableFileName(std::string_view name);
// Leaves room for ".dat" and for the temporary name of an atomic write within 255 bytes.
inline constexpr std::size_t kMaxNameBytes = 200;

// True when the path names an existing file; false on any error instead of throwing.
bool FileExists(const std::filesystem::path& path) noexcept;

// Done when the code can name a card file, or refused with the Czech message. A code that starts
// or ends with a blank is refused too: "A " and "A" would be one code in some places and two cards
// in others. So is a code that begins with a dot (a hidden file name).
Outcome<> CheckGoodsCode(std::string_view code);
// The longest code a new card takes: EAN-13, EAN-8, UPC, ITF-14 and a shop's own codes fit; two
// codes read one after the other into the same field do not.
inline constexpr std::size_t kMaxNewCodeLength = 20;
// CheckGoodsCode, and for a new card also: at most kMaxNewCodeLength characters, only those a
// barcode scanner sends (letters without diacritics, digits, - . + _ $ %). A scanner set to
// another keyboard layout types "+ěščř" for "12345": such a code is refused, not made a card.
Outcome<> CheckNewGoodsCode(std::string_view code);
// Done when a new category can have the name, or refused with the Czech message (the empty text,
// "-", a name with a blank at either end and a name beginning with a dot included).
Outcome<> CheckCategoryName(std::string_view name);

// dataDir/SkladoveKarty/<code>.dat and dataDir/Kategorie/<name>.dat. The name must have passed
// IsPortableFileName; callers check first.
std::filesystem::path StockCardPath(const std::filesystem::path& dataDir, std::string_view code);
std::filesystem::path CategoryPath(const std::filesystem::path& dataDir, std::string_view name);

// The stems of the regular "*.dat" entries of a folder, in the order the file system returns
// them (no sorting); the stem is the file name without its last four characters. Entries whose
// stem is not a portable name (IsPortableFileName) are left out. A missing folder lists nothing.
std::vector<std::string> ListDatStems(const std::filesystem::path& folder);

}  // namespace vendaro
