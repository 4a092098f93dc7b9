/*
 * Test helpers lay out a data folder's files: a card is an INI-style [Global] section of key=value
 * lines, a category file lists one code per line, both use CR LF endings, and each writer returns
 * the path it wrote.
 */
#pragma once
// Writing stock cards and category files the way a data folder holds them.
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "support/test_support.h"

namespace vendaro::testing {

using Keys = std::vector<std::pair<std::string, std::string>>;

// [Global] followed by key=value lines, CR LF.
inline std::string CardText(const Keys& keys) {
    std::string text = "[Global]\r\n";
    for (const auto& [k, v] : keys) {
        text += k + "=" + v + "\r\n";
    }
    return text;
}

inline std::filesystem::path WriteCard(const std::filesystem::path& dataDir, const std::string& code,
                                       const Keys& keys) {
    // The code becomes the file name, so code "8594001" is written to SkladoveKarty/8594001.dat.
    const auto file = dataDir / "SkladoveKarty" / (code + ".dat");
    WriteAll(file, CardText(keys));
    return file;
}

inline std::filesystem::path WriteCategoryFile(const std::filesystem::path& dataDir, const std::string& name,
                                               const std::vector<std::string>& codes) {
    // Every code, the last included, ends with CR LF; an empty list gives an empty file.
    std::string text;
    for (const auto& c : codes) {
        text += c + "\r\n";
    }
    const auto file = dataDir / "Kategorie" / (name + ".dat");
    WriteAll(file, text);
    return file;
}

inline std::string Fixture(const std::string& relative) {
    return ReadAll(std::filesystem::path(VENDARO_TEST_FIXTURES) / relative);
}

}  // namespace vendaro::testing
