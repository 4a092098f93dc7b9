#pragma once
// The fixed shop of the report tests (tests/fixtures/reports/shop): archived receipts, a journal
// naming them by @DATA@, stock cards, a category, settings and the last closing's time. It is
// copied into a fresh folder per test; goldens sit in tests/fixtures/reports/expected.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "core/base/common_routines.h"
#include "core/base/trace_log.h"
#include "core/config/config_file.h"
#include "core/config/settings.h"
#include "core/ledger/archive.h"
#include "core/mail/email_module.h"
#include "support/test_support.h"

namespace vendaro::testing {

inline std::filesystem::path ReportFixtures() {
    return std::filesystem::path(VENDARO_TEST_FIXTURES) / "reports";
}

// Copies the shop into dir and points its journal at the copy.
inline void CopyShop(const std::filesystem::path& dir) {
    namespace fs = std::filesystem;
    fs::copy(ReportFixtures() / "shop", dir,
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    const fs::path journal = JournalPath(dir);
    WriteAll(journal, ReplaceAll(ReadAll(journal), "@DATA@", fs::absolute(dir).lexically_normal().string()));
}

inline Settings ShopSettings(const std::filesystem::path& dir) {
    Settings settings = DefaultSettings(dir);
    MailSettings mail;
    TraceLog trace;
    LoadConfig(settings, mail, dir, LoadMoment::Startup, trace);
    return settings;
}

// The golden's lines with @DATA@ standing for the data folder.
inline std::vector<std::string> Golden(const std::string& relative, const std::filesystem::path& dir) {
    std::vector<std::string> lines = ReadFixtureLines("reports/expected/" + relative);
    for (auto& line : lines) {
        line = ReplaceAll(line, "@DATA@", std::filesystem::absolute(dir).lexically_normal().string());
    }
    return lines;
}

// The lines of a file written with CR LF after every line (a bare LF fails the test).
inline std::vector<std::string> CrLfLines(const std::filesystem::path& file) {
    const std::string text = ReadAll(file);
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
        lines.push_back(text.substr(start, end - start));
        EXPECT_EQ(lines.back().find('\n'), std::string::npos) << file;
    }
    EXPECT_EQ(start, text.size()) << file << " ends in CR LF";
    return lines;
}

// Header first, the data rows in any order (a folder lists its cards in its own order).
inline std::vector<std::string> HeaderThenSorted(std::vector<std::string> lines) {
    if (lines.size() > 1) {
        std::sort(lines.begin() + 1, lines.end());
    }
    return lines;
}

}  // namespace vendaro::testing
