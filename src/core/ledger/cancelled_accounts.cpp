/*
 * Formats one cancelled account as a semicolon-separated line and builds the file's new bytes with
 * that line appended, which the caller then writes. It also counts and sums the lines the closing
 * record has not counted yet, for the report row.
 */
#include "core/ledger/cancelled_accounts.h"

#include <charconv>
#include <vector>

#include "core/base/atomic_file.h"
#include "core/base/decimal_text.h"
#include "core/base/profile_file.h"
#include "core/base/text_file.h"
#include "core/ledger/closing_record.h"

namespace vendaro {

namespace fs = std::filesystem;

std::string CancelledAccountLine(const CancelledAccount& cancel) {
    return CzechDateTime(cancel.time) + ";" + cancel.account + ";" + std::to_string(cancel.lines) + ";" +
           formatMoney(cancel.amount);
}

std::string CancelledAccountsWith(const fs::path& dataDir, const CancelledAccount& cancel) {
    std::string bytes;
    // A file that cannot be read counts as empty, so the new bytes hold only this line.
    if (!ReadFileBytes(dataDir / kCancelledAccountsFile, bytes)) {
        bytes.clear();
    }
    // A last line without its line end gets CR LF first, so the new line never joins onto it.
    if (!bytes.empty() && bytes.back() != '\n' && bytes.back() != '\r') {
        bytes += "\r\n";
    }
    return bytes + CancelledAccountLine(cancel) + "\r\n";
}

CancelledSince CountCancelledAccounts(const fs::path& dataDir) {
    CancelledSince since;
    std::vector<std::string> lines;
    for (std::string& line : ReadTextLines(dataDir / kCancelledAccountsFile)) {
        // Blank lines are dropped before counting, so both the skip count and linesInFile refer to
        // non-blank lines only.
        if (line.find_first_not_of(" \t") != std::string::npos) {
            lines.push_back(std::move(line));
        }
    }
    since.linesInFile = lines.size();
    const std::int64_t counted =
        ReadProfileInteger(dataDir / kClosingRecordFile, "Global", kCancelledCountedKey, 0);
    const std::size_t skip = counted < 0 || static_cast<std::uint64_t>(counted) > lines.size()
                                 ? 0
                                 : static_cast<std::size_t>(counted);
    for (std::size_t i = skip; i < lines.size(); ++i) {
        ++since.count;
        const std::size_t last = lines[i].rfind(';');
        if (last == std::string::npos) {
            continue;
        }
        if (const auto amount = ParseCzechMoney(std::string_view(lines[i]).substr(last + 1))) {
            std::int64_t sum = 0;
            // An amount that would overflow the sum adds nothing, but its line is still counted.
            if (!__builtin_add_overflow(since.amount.raw(), amount->raw(), &sum)) {
                since.amount = Money::fromRaw(sum);
            }
        }
    }
    return since;
}

std::string CancelledAccountsRow(const CancelledSince& since, const std::string& currency) {
    return "Zrušené účty: " + std::to_string(since.count) + ", částka " + formatMoney(since.amount) +
           currency;
}

}  // namespace vendaro
