#pragma once
// Category files: Kategorie/<name>.dat, the goods codes of the category one per line in the order
// of their buttons. Read whole (any line end, no trimming, an empty line is an empty code),
// written whole with CR LF after every line.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace vendaro {

// The category names in file system order.
std::vector<std::string> ListCategories(const std::filesystem::path& dataDir);

// The lines of a category file; empty when the file is missing.
std::vector<std::string> ReadCategory(const std::filesystem::path& file);
// Atomic and durable; WriteError("Unable to write to <path>") on failure, and when something
// that cannot be read is under the name (it is left as it is). Creates the folder.
void WriteCategory(const std::filesystem::path& file, const std::vector<std::string>& codes);

// NactiKategorieButClick: the card editor's category choices in Czech order (Č after C, Š after S,
// letter case ignored), with "-" first.
std::vector<std::string> CategoryChoiceList(const std::filesystem::path& dataDir);

// The codes of the named category, in its order (the card editor's and the goods report's
// category choice); empty when its file is missing or the name cannot be a file name.
std::vector<std::string> CategoryCodes(const std::filesystem::path& dataDir, std::string_view name);

// Files a saved card in its preferred category: appends the code unless it is already listed
// (exact comparison), creating the file when it is missing. The name must be a valid category
// name. Returns the category's codes afterwards.
std::vector<std::string> FileCardInCategory(const std::filesystem::path& dataDir, std::string_view category,
                                            std::string_view code);

// The categories whose file lists the code (file system order).
std::vector<std::string> CategoriesListing(const std::filesystem::path& dataDir, std::string_view code);
// Takes every line of the code out of each named category's file.
void RemoveFromCategories(const std::filesystem::path& dataDir, const std::vector<std::string>& categories,
                          std::string_view code);

}  // namespace vendaro
