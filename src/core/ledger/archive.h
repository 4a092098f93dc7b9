#pragma once
// The receipt archive and the sales journal. Every paid or cancelled account is kept as
// Archiv/yyyy/mm/dd/hhnnss.dat (the account file) beside hhnnss.txt (its receipt text), and the
// archived file's full path is appended to Reports/NextReport.dat, the receipts of the next
// closing. Two accounts closed within the same second get hhnnss_2, hhnnss_3 ...
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/outcome.h"

namespace vendaro {

class Clock;
class Operator;
struct LocalTime;

inline constexpr const char* kArchiveFolder = "Archiv";
inline constexpr const char* kReportsFolder = "Reports";
inline constexpr const char* kJournalFile = "NextReport.dat";

// A name of an archive entry as a file that points to one keeps it (an EET queue entry): relative
// to the data folder, below Archiv, without extension, no part empty, "." or "..". A name read
// from a file that is not one is refused: nothing may be written outside the archive through it.
bool IsArchiveEntryName(std::string_view name);

// dataDir/Reports/NextReport.dat
std::filesystem::path JournalPath(const std::filesystem::path& dataDir);
// The journal's lines as they are on disk: each names an archived account by its path, and a path
// is bytes (a folder name need not be UTF-8), so nothing is decoded or converted. A leading UTF-8
// mark is dropped; a journal an editor saved as UTF-16 (with its mark) is read as text. A missing
// journal has no lines.
std::vector<std::string> SplitJournal(std::string_view bytes);
std::vector<std::string> ReadJournalLines(const std::filesystem::path& journal);

struct ArchivedAccount {
    std::filesystem::path account;  // full path of the archived account file, as journalled
    std::filesystem::path receipt;  // the receipt text beside it
};

// An account without lines as the profile writer makes it ("[Data]" with Polozek=0).
std::string EmptyAccountBytes();

// The account a storno receipt archives: its lines as they were, each quantity negated, so that
// every reader of the archive (the reports, the closing, the stock checks) counts the storno as
// the negative of its lines. A quantity that does not read as a number is left as it is.
std::string StornoAccountBytes(const std::string& accountBytes);

// The bytes the archive keeps for an account file: the file as it is, or an empty account
// (Polozek=0) when there is none. Nothing when the file exists but cannot be read.
std::optional<std::string> AccountBytesForArchive(const std::filesystem::path& accountFile);

// The archive step itself, without the open account: the account copy and the receipt text named
// after moment (the archive day and hhnnss, with _2, _3 ... for a name taken), and the journal
// line. A step that fails undoes what this call wrote and is refused with the reason (Czech).
Outcome<ArchivedAccount> ArchiveReceipt(const std::filesystem::path& dataDir, const std::string& accountBytes,
                                        const std::vector<std::string>& receiptLines,
                                        const LocalTime& moment);

// The first free name of moment's archive day (hhnnss, then hhnnss_2 ...): neither its .dat nor
// its .txt exists. The full path without extension; the day folder is created. Refused with the
// reason (Czech) when the folder cannot be made or no name is free.
Outcome<std::filesystem::path> FreeArchiveName(const std::filesystem::path& dataDir, const LocalTime& moment);
// The archive step under a name chosen before: name.txt, then name.dat (each written whole into
// place, never visible empty), then the journal line unless the journal holds it already. Safe to
// repeat. A step that fails removes both files and is refused with the reason.
Outcome<ArchivedAccount> ArchiveReceiptAt(const std::filesystem::path& dataDir,
                                          const std::filesystem::path& name, const std::string& accountBytes,
                                          const std::vector<std::string>& receiptLines);

// An account without lines (Polozek=0) in place of the file, in one atomic step; throws
// WriteError.
void ReplaceByEmptyAccount(const std::filesystem::path& accountFile);

// Archives the account file with its receipt text and journals it, then leaves an empty account
// (Polozek=0) in its place. The account is replaced only after its archive copy, the receipt
// text and the journal line are on disk: any step that fails is told to the operator, undoes
// what this call wrote, keeps the account as it was and returns nothing. A missing account file
// is archived as an empty account, so the journal always names a file that exists.
std::optional<ArchivedAccount> ArchiveAccount(const std::filesystem::path& dataDir,
                                              const std::filesystem::path& accountFile,
                                              const std::vector<std::string>& receiptLines,
                                              const Clock& clock, Operator& op);

}  // namespace vendaro
