#pragma once
// The record of sensitive actions: Ukony.dat of the data folder, one line per action (time,
// cashier, approving cashier, what, amount, note), e.g.
//     14.12.2026 9:07:03;Jana;Petr;Storno;-25;
// The file only grows: each action rewrites it atomically with the old bytes and one line more,
// so a crash leaves it with or without that line, never torn. The closing summarises the lines
// after those the previous closings counted (key UkonyUzavreno of Uzaverky.dat).
#include <cstddef>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/clock.h"
#include "core/base/money.h"

namespace vendaro {

inline constexpr const char* kActionRecordFile = "Ukony.dat";
inline constexpr const char* kActionsCountedKey = "UkonyUzavreno";

enum class SensitiveAction { CancelledAccount, Storno, Refund, Discount, DrawerOpening, CashIn, CashOut };

// The word in the file and in the summary: "Zrušený účet", "Storno", "Vrácení", "Sleva",
// "Otevření zásuvky", "Vklad", "Výběr".
std::string_view ActionName(SensitiveAction action);

struct ActionEntry {
    LocalTime time;
    std::string cashier;   // empty on a register without cashiers
    std::string approver;  // who approved with their PIN; empty when the cashier had the right
    SensitiveAction action = SensitiveAction::Storno;
    Money amount;
    std::string note;  // a reason, an account's name
};

// The line (without line end). ";" and line breaks inside the texts become blanks, so every line
// keeps its six fields.
std::string ActionLine(const ActionEntry& entry);

// The bytes Ukony.dat holds with the entry added: the file as it is (missing: empty) and the line
// with CR LF, on a line of its own.
std::string ActionRecordWith(const std::filesystem::path& dataDir, const ActionEntry& entry);

// Adds the entry to Ukony.dat. Throws WriteError; the file is then as it was.
void RecordAction(const std::filesystem::path& dataDir, const ActionEntry& entry);

struct ActionTotals {
    std::size_t count = 0;
    Money amount;
};

struct ActionSummary {
    std::map<SensitiveAction, ActionTotals> byAction;
    std::size_t approved = 0;     // lines that name an approving cashier
    std::size_t linesInFile = 0;  // every line of the file: what this closing has counted
    Money cashIn, cashOut;        // Vklad and Výběr (both positive)
};

// The actions after the lines previous closings counted; a line that cannot be read counts in
// linesInFile only. A file shorter than that count (put back from elsewhere) counts from its start.
ActionSummary SummarizeActions(const std::filesystem::path& dataDir);

// The closing's rows: "Storno: 2, částka -50Kč" per action, and "Schváleno PIN vedoucího: 1".
// Nothing when there were no actions.
std::vector<std::string> ActionSummaryRows(const ActionSummary& summary, const std::string& currency);

}  // namespace vendaro
