#pragma once
// The receipt archive and the sales journal. Every paid or cancelled account is kept as
// Archiv/yyyy/mm/dd/hhnnss.dat (the account file) beside hhnnss.txt (its receipt text), and the
// archived file's full path is appended to Reports/NextReport.dat, the receipts of the next
// closing. Two accounts closed within the same second get hhnnss_2, hhnnss_3 ...
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vendaro {

class Clock;
class Operator;

namespace till {
class SalesSession;
}

inline constexpr const char* kArchiveFolder = "Archiv";
inline constexpr const char* kReportsFolder = "Reports";
inline constexpr const char* kJournalFile = "NextReport.dat";

// dataDir/Reports/NextReport.dat
std::filesystem::path JournalPath(const std::filesystem::path& dataDir);

struct ArchivedAccount {
    std::filesystem::path account;  // full path of the archived account file, as journalled
    std::filesystem::path receipt;  // the receipt text beside it
};

// Archives the account file with its receipt text and journals it, then leaves an empty account
// (Polozek=0) in its place. The account is replaced only after its archive copy, the receipt
// text and the journal line are on disk: any step that fails is told to the operator, undoes
// what this call wrote, keeps the account as it was and returns nothing. A missing account file
// is archived as an empty account, so the journal always names a file that exists.
std::optional<ArchivedAccount> UzavritUcet(const std::filesystem::path& dataDir,
                                           const std::filesystem::path& accountFile,
                                           const std::vector<std::string>& receiptLines, const Clock& clock,
                                           Operator& op);

// UzavritUcetClick: UzavritUcet of the session's selected account, then the account is shown
// again (NacistUcet) whatever the outcome.
std::optional<ArchivedAccount> UzavritUcetClick(till::SalesSession& session,
                                                const std::vector<std::string>& receiptLines,
                                                const Clock& clock, Operator& op);

}  // namespace vendaro
