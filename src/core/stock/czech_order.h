#pragma once
// Czech alphabetical order of names (categories in the card editor's choice list): letters with
// a caron are letters of their own (Č after C, Ř after R, Š after S, Ž after Z), "ch" comes after
// "h", letter case is ignored. Uses ICU's Czech collation, which does not depend on the locales
// installed on the machine.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace vendaro {

// True when a comes before b in Czech order; names equal but for letter case are ordered by their
// bytes, so that a sort gives one order whatever the input order.
bool CzechLess(std::string_view a, std::string_view b);
void SortCzech(std::vector<std::string>& names);

// The card editor's category choices in Czech order with "-" first (CategoryChoiceList).
std::vector<std::string> CzechCategoryChoiceList(const std::filesystem::path& dataDir);

}  // namespace vendaro
