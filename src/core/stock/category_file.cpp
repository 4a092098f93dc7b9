#include "core/stock/category_file.h"

#include <algorithm>

#include "core/base/atomic_file.h"
#include "core/base/errors.h"
#include "core/base/text_file.h"
#include "core/stock/file_names.h"
#include "core/stock/stock_card.h"

namespace vendaro {

namespace {

char FoldCase(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool LessIgnoringCase(const std::string& a, const std::string& b) {
    const auto n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const char x = FoldCase(a[i]);
        const char y = FoldCase(b[i]);
        if (x != y) {
            return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
        }
    }
    return a.size() < b.size();
}

}  // namespace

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
    if (FileExists(file) && !ReadFileBytes(file, bytes)) {
        throw WriteError(file.string());
    }
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    WriteTextLines(file, codes, LineEnd::CrLf);
}

std::vector<std::string> CategoryChoiceList(const std::filesystem::path& dataDir) {
    std::vector<std::string> names = ListCategories(dataDir);
    std::stable_sort(names.begin(), names.end(), LessIgnoringCase);
    names.insert(names.begin(), std::string(kNoCategory));
    return names;
}

std::vector<std::string> KategorieVyberChange(const std::filesystem::path& dataDir, std::string_view name) {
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
    if (std::find(codes.begin(), codes.end(), code) == codes.end()) {
        codes.emplace_back(code);
        WriteCategory(file, codes);
    }
    return codes;
}

}  // namespace vendaro
