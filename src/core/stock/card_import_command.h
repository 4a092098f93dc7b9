#pragma once
// The card import of the command line (vendaro --import-cards FILE), for a shop being set up:
// no window, one summary line for the person at the terminal, the refused lines for the log.
#include <filesystem>
#include <string>

namespace vendaro {

struct CardImportRun {
    int exitCode = 0;  // 0 written; kRefused or kWriteFailed otherwise
    std::string out;   // the summary line (with its line end)
    std::string err;   // every refused line, or the write error, one per line

    static constexpr int kRefused = 1;      // lines refused or the file unreadable: nothing written
    static constexpr int kWriteFailed = 4;  // a card or category could not be written
};

// Checks the whole file first; writes only when no line is refused. The stock levels of existing
// cards are kept unless overwriteStock.
CardImportRun ImportCardsCommand(const std::filesystem::path& dataDir, const std::filesystem::path& csv,
                                 bool overwriteStock = false);

}  // namespace vendaro
