/*
 * Keeps the record of sensitive actions and summarises it for the closing. ActionLine builds one
 * semicolon-separated line, with Field blanking separators inside the free texts. ActionRecordWith
 * appends that line to the file's current bytes, and RecordAction writes the result atomically.
 * SummarizeActions reads the non-blank lines and skips the count stored in the closing record. It
 * totals the rest per action through ParseAction, ParseCzechMoney and Add, and ActionSummaryRows
 * renders those totals in kAllActions order.
 */
#include "core/ledger/action_record.h"

#include <optional>

#include "core/base/atomic_file.h"
#include "core/base/decimal_text.h"
#include "core/base/profile_file.h"
#include "core/base/text_file.h"
#include "core/ledger/closing_record.h"

namespace vendaro {

namespace fs = std::filesystem;

namespace {

// Every action, in the order the summary rows follow. ParseAction only recognises names of actions
// listed here, so an action left out would be written but never counted.
constexpr SensitiveAction kAllActions[] = {
    SensitiveAction::CancelledAccount, SensitiveAction::Storno,        SensitiveAction::Refund,
    SensitiveAction::Discount,         SensitiveAction::DrawerOpening, SensitiveAction::CashIn,
    SensitiveAction::CashOut,
};

// Blanks out the separators so a text cannot add a field or a line: "a;b\nc" becomes "a b c".
std::string Field(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c == ';' || c == '\r' || c == '\n') {
            c = ' ';
        }
    }
    return out;
}

std::optional<SensitiveAction> ParseAction(std::string_view name) {
    for (const SensitiveAction a : kAllActions) {
        if (ActionName(a) == name) {
            return a;
        }
    }
    return std::nullopt;
}

// Keeps empty pieces: "t;Jana;;Storno;-25;" gives six fields, the third and sixth empty, and a
// line without ';' gives one. The views point into line, which must outlive them.
std::vector<std::string_view> SplitFields(std::string_view line) {
    std::vector<std::string_view> out;
    std::size_t start = 0;
    for (;;) {
        const std::size_t semi = line.find(';', start);
        out.push_back(
            line.substr(start, semi == std::string_view::npos ? std::string_view::npos : semi - start));
        if (semi == std::string_view::npos) {
            return out;
        }
        start = semi + 1;
    }
}

// When the raw sum would overflow, a is kept as it is, so that one amount is left out of the total
// instead of wrapping around.
Money Add(Money a, Money b) {
    std::int64_t sum = 0;
    return __builtin_add_overflow(a.raw(), b.raw(), &sum) ? a : Money::fromRaw(sum);
}

}  // namespace

std::string_view ActionName(SensitiveAction action) {
    switch (action) {
        case SensitiveAction::CancelledAccount:
            return "Zrušený účet";
        case SensitiveAction::Storno:
            return "Storno";
        case SensitiveAction::Refund:
            return "Vrácení";
        case SensitiveAction::Discount:
            return "Sleva";
        case SensitiveAction::DrawerOpening:
            return "Otevření zásuvky";
        case SensitiveAction::CashIn:
            return "Vklad";
        case SensitiveAction::CashOut:
            // CashOut, like any value outside the enumerators, falls through to "Výběr" after the
            // switch.
            break;
    }
    return "Výběr";
}

std::string ActionLine(const ActionEntry& entry) {
    return CzechDateTime(entry.time) + ";" + Field(entry.cashier) + ";" + Field(entry.approver) + ";" +
           std::string(ActionName(entry.action)) + ";" + formatMoney(entry.amount) + ";" + Field(entry.note);
}

std::string ActionRecordWith(const fs::path& dataDir, const ActionEntry& entry) {
    std::string bytes;
    if (!ReadFileBytes(dataDir / kActionRecordFile, bytes)) {
        bytes.clear();
    }
    // A last line without its line end gets CR LF first, so the new line does not join it.
    if (!bytes.empty() && bytes.back() != '\n' && bytes.back() != '\r') {
        bytes += "\r\n";
    }
    return bytes + ActionLine(entry) + "\r\n";
}

void RecordAction(const fs::path& dataDir, const ActionEntry& entry) {
    WriteFileAtomic(dataDir / kActionRecordFile, ActionRecordWith(dataDir, entry));
}

ActionSummary SummarizeActions(const fs::path& dataDir) {
    ActionSummary summary;
    std::vector<std::string> lines;
    for (std::string& line : ReadTextLines(dataDir / kActionRecordFile)) {
        // Lines of only blanks and tabs are dropped before counting, so linesInFile and the stored
        // count both refer to non-blank lines.
        if (line.find_first_not_of(" \t") != std::string::npos) {
            lines.push_back(std::move(line));
        }
    }
    summary.linesInFile = lines.size();
    const std::int64_t counted =
        ReadProfileInteger(dataDir / kClosingRecordFile, "Global", kActionsCountedKey, 0);
    // A negative count, or one beyond the lines there are, summarises from the first line: a
    // stored 12 against 8 lines counts all 8.
    const std::size_t skip = counted < 0 || static_cast<std::uint64_t>(counted) > lines.size()
                                 ? 0
                                 : static_cast<std::size_t>(counted);
    for (std::size_t i = skip; i < lines.size(); ++i) {
        const auto fields = SplitFields(lines[i]);
        // The note field is not needed. A line with fewer fields, an unknown action name or an
        // unreadable amount counts in linesInFile only.
        if (fields.size() < 5) {
            continue;
        }
        const auto action = ParseAction(fields[3]);
        const auto amount = ParseCzechMoney(fields[4]);
        if (!action || !amount) {
            continue;
        }
        ActionTotals& totals = summary.byAction[*action];
        ++totals.count;
        totals.amount = Add(totals.amount, *amount);
        if (!fields[2].empty()) {
            ++summary.approved;
        }
        if (*action == SensitiveAction::CashIn) {
            summary.cashIn = Add(summary.cashIn, *amount);
        } else if (*action == SensitiveAction::CashOut) {
            summary.cashOut = Add(summary.cashOut, *amount);
        }
    }
    return summary;
}

std::vector<std::string> ActionSummaryRows(const ActionSummary& summary, const std::string& currency) {
    std::vector<std::string> rows;
    for (const SensitiveAction a : kAllActions) {
        const auto it = summary.byAction.find(a);
        if (it == summary.byAction.end()) {
            continue;
        }
        rows.push_back(std::string(ActionName(a)) + ": " + std::to_string(it->second.count) + ", částka " +
                       formatMoney(it->second.amount) + currency);
    }
    if (summary.approved > 0) {
        rows.push_back("Schváleno PIN jiné pokladní: " + std::to_string(summary.approved));
    }
    return rows;
}

}  // namespace vendaro
