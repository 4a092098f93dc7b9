#pragma once
// The record of cancelled accounts: "Zrušit" of an account with lines adds one line to
// ZruseneUcty.dat of the data folder (time, account, number of lines, amount), written together
// with the goods back to stock and the emptied account under the transaction record. The file
// is never shortened; the closing counts the lines after those the previous closings counted
// (key ZruseneUctyUzavreno of Uzaverky.dat).
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>

#include "core/base/clock.h"
#include "core/base/money.h"

namespace vendaro {

inline constexpr const char* kCancelledAccountsFile = "ZruseneUcty.dat";
inline constexpr const char* kCancelledCountedKey = "ZruseneUctyUzavreno";

struct CancelledAccount {
    LocalTime time;
    std::string account;  // the account file's name, "Ucet1.dat"
    std::int64_t lines = 0;
    Money amount;  // the account's total as the receipt list showed it
};

// "14.12.2026 9:07:03;Ucet1.dat;3;125,5" (the time as Uzaverky.dat writes it).
std::string CancelledAccountLine(const CancelledAccount& cancel);

// The bytes ZruseneUcty.dat holds with the cancel added: the file as it is (missing: empty) and
// the line with CR LF, on a line of its own.
std::string CancelledAccountsWith(const std::filesystem::path& dataDir, const CancelledAccount& cancel);

struct CancelledSince {
    std::size_t count = 0;        // cancels not counted by a closing yet
    Money amount;                 // their amounts (a line whose amount cannot be read adds nothing)
    std::size_t linesInFile = 0;  // every line of the file: what this closing has counted
};

// The cancels after the lines the previous closings counted. A file shorter than that count (a
// file put back from elsewhere) counts from its start.
CancelledSince CountCancelledAccounts(const std::filesystem::path& dataDir);

// The small report's row: "Zrušené účty: 2, částka 125,5Kč".
std::string CancelledAccountsRow(const CancelledSince& since, const std::string& currency);

}  // namespace vendaro
