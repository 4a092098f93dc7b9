/*
 * Reads and rewrites the per-category code lists, one file per category in the category folder,
 * and finds which categories hold a given goods code. Each function that changes a list reads the
 * file afresh, edits the vector in memory and writes the whole list back through WriteCategory.
 * WriteCategory will not overwrite an unreadable entry under the name. Names come from
 * ListDatStems in file system order; only CategoryChoiceList sorts them.
 */
#include "core/stock/category_file.h"

#include <algorithm>

#include "core/base/atomic_file.h"
#include "core/base/errors.h"
#include "core/base/text_file.h"
#include "core/stock/czech_order.h"
#include "core/stock/file_names.h"
#include "core/stock/stock_card.h"

namespace vendaro {

std::vector<std::string> ListCategories(const std::filesystem::path& dataDir) {
    return ListDatStems(dataDir / kCategoryFolder);
}

std::vector<std::string> ReadCategory(const std::filesystem::path& file) {
    return SplitLines(ReadTextFile(file));
}

void WriteCategory(const std::filesystem::path& file, const std::vector<std::string>& codes) {
    // A file under the name that cannot be read (a pipe, a folder, no permission) is never
    // replaced: the codes it may hold would be lost.
    std::string bytes;
    // When FileExists is false the read is skipped and the file is created. The bytes only test
    // whether the entry can be read and are then dropped.
    if (FileExists(file) && !ReadFileBytes(file, bytes)) {
        throw WriteError(file.string());
    }
    std::error_code ec;
    // The error code is dropped: a folder that already exists is fine, and any real failure is
    // left to the write below.
    std::filesystem::create_directories(file.parent_path(), ec);
    WriteTextLines(file, codes, LineEnd::CrLf);
}

std::vector<std::string> CategoryChoiceList(const std::filesystem::path& dataDir) {
    std::vector<std::string> names = ListCategories(dataDir);
    SortCzech(names);
    // The no-category entry goes in after sorting, so it stays first wherever the collation would
    // place it.
    names.insert(names.begin(), std::string(kNoCategory));
    return names;
}

std::vector<std::string> CategoryCodes(const std::filesystem::path& dataDir, std::string_view name) {
    // A name that cannot be a file name is treated like a missing file, and no path is ever built
    // from it.
    if (!IsPortableFileName(name)) {
        return {};
    }
    return ReadCategory(CategoryPath(dataDir, name));
}

std::vector<std::string> FileCardInCategory(const std::filesystem::path& dataDir, std::string_view category,
                                            std::string_view code) {
    const auto file = CategoryPath(dataDir, category);
    // Read afresh: a list held on screen may predate changes made on the category tab.
    std::vector<std::string> codes = ReadCategory(file);
    // The comparison is exact byte equality, so codes that differ only by letter case or blanks
    // are separate entries. Appending keeps the existing button order.
    if (std::find(codes.begin(), codes.end(), code) == codes.end()) {
        codes.emplace_back(code);
        WriteCategory(file, codes);
    }
    return codes;
}

std::vector<std::string> CategoriesListing(const std::filesystem::path& dataDir, std::string_view code) {
    std::vector<std::string> found;
    for (std::string& name : ListCategories(dataDir)) {
        const std::vector<std::string> codes = ReadCategory(CategoryPath(dataDir, name));
        if (std::find(codes.begin(), codes.end(), code) != codes.end()) {
            // The name is moved out of the temporary listing, which is not used after the loop.
            found.push_back(std::move(name));
        }
    }
    return found;
}

void RemoveFromCategories(const std::filesystem::path& dataDir, const std::vector<std::string>& categories,
                          std::string_view code) {
    for (const std::string& name : categories) {
        const auto file = CategoryPath(dataDir, name);
        std::vector<std::string> codes = ReadCategory(file);
        // std::remove shifts the kept codes forward in their order and returns the new logical
        // end. It equals end() only when no line matched, so an unchanged file is never rewritten.
        const auto kept = std::remove(codes.begin(), codes.end(), code);
        if (kept != codes.end()) {
            codes.erase(kept, codes.end());
            WriteCategory(file, codes);
        }
    }
}

}  // namespace vendaro
