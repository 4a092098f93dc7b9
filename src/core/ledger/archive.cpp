/*
 * Moves a finished account into the dated archive and lists it in the sales journal.
 * FreeArchiveName picks an unused name under kArchiveFolder/yyyy/mm/dd from the moment's time of
 * day. ArchiveReceiptAt writes the receipt text, then the account copy, then adds the copy's path
 * to the journal, removing both files when any step fails. ArchiveAccount runs these from one
 * clock reading and empties the live account only after the archive succeeded. The helpers read
 * the journal, check entry names and build empty or negated account bytes.
 */
#include "core/ledger/archive.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/account/account_file.h"
#include "core/base/atomic_file.h"
#include "core/base/clock.h"
#include "core/base/decimal_text.h"
#include "core/base/errors.h"
#include "core/base/operator_seam.h"
#include "core/base/profile_file.h"
#include "core/base/text_file.h"

namespace vendaro {

namespace fs = std::filesystem;

namespace {

// Appended to every refusal ArchiveAccount tells; "\r" breaks the line as in the other messages.
const std::string kKeptOpen = "\rÚčet zůstává otevřený.";

// Zero-padded to width: Digits(7, 2) is "07"; a wider value keeps all its digits.
std::string Digits(int value, int width) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%0*d", width, value);
    return buf;
}

}  // namespace

// Accepts a '/'-separated name whose first part is kArchiveFolder followed by at least one more
// part. An empty part (a leading, trailing or doubled '/'), "." or ".." fails it, and so does
// kArchiveFolder on its own, since the loop then ends with parts still 0.
bool IsArchiveEntryName(std::string_view name) {
    // The view of two characters includes the NUL; a plain literal would end before it and never
    // match one.
    if (name.find_first_of(std::string_view("\\\0", 2)) != std::string_view::npos) {
        return false;
    }
    std::size_t parts = 0;
    for (std::size_t start = 0;; ++parts) {
        const std::size_t slash = name.find('/', start);
        const std::string_view part =
            name.substr(start, slash == std::string_view::npos ? slash : slash - start);
        if (part.empty() || part == "." || part == ".." || (parts == 0 && part != kArchiveFolder)) {
            return false;
        }
        if (slash == std::string_view::npos) {
            return parts >= 1;
        }
        start = slash + 1;
    }
}

fs::path JournalPath(const fs::path& dataDir) {
    return dataDir / kReportsFolder / kJournalFile;
}

std::vector<std::string> SplitJournal(std::string_view bytes) {
    if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF")) {
        // Saved again by an editor: its paths are text now, and read back as such.
        return SplitLines(DecodeText(bytes));
    }
    // A UTF-8 mark is dropped so the first path compares equal to the line ArchiveReceiptAt looks
    // for.
    if (bytes.starts_with("\xEF\xBB\xBF")) {
        bytes.remove_prefix(3);
    }
    return SplitLines(bytes);
}

std::vector<std::string> ReadJournalLines(const fs::path& journal) {
    std::string bytes;
    if (!ReadFileBytes(journal, bytes)) {
        return {};
    }
    return SplitJournal(bytes);
}

// A profile holding only Polozek = 0 in section Data, serialised without ever being saved to its
// empty path.
std::string EmptyAccountBytes() {
    ProfileFile empty{fs::path()};
    empty.writeInteger("Data", "Polozek", 0);
    return empty.serialize();
}

// Negates Kusu in each of the sections Data1 to DataN, N from till::AccountLineCount; a missing or
// unreadable quantity stays as it was.
std::string StornoAccountBytes(const std::string& accountBytes) {
    ProfileFile account = ProfileFile::FromBytes(fs::path(), accountBytes);
    const std::int64_t n = till::AccountLineCount(account);
    for (std::int64_t i = 1; i <= n; ++i) {
        const std::string section = "Data" + std::to_string(i);
        const auto text = account.value(section, "Kusu");
        if (const auto quantity = text ? ParseCzechMoney(*text) : std::nullopt) {
            account.writeString(section, "Kusu", MoneyText(-*quantity));
        }
    }
    return account.serialize();
}

// A missing account archives as an empty one; an existing one that cannot be read gives nullopt,
// and ArchiveAccount then keeps the account open.
std::optional<std::string> AccountBytesForArchive(const fs::path& accountFile) {
    std::error_code ec;
    if (!fs::exists(accountFile, ec)) {
        return EmptyAccountBytes();
    }
    std::string bytes;
    if (!ReadFileBytes(accountFile, bytes)) {
        return std::nullopt;
    }
    return bytes;
}

Outcome<fs::path> FreeArchiveName(const fs::path& dataDir, const LocalTime& moment) {
    std::error_code ec;
    const fs::path base = fs::absolute(dataDir, ec).lexically_normal();
    const fs::path day =
        base / kArchiveFolder / Digits(moment.year, 4) / Digits(moment.month, 2) / Digits(moment.day, 2);
    fs::create_directories(day, ec);
    if (!fs::is_directory(day, ec)) {
        return Refusal{"Nelze vytvořit složku archivu " + day.string() + "."};
    }
    // No name is claimed on disk: the name is kept in the transaction record until its files are
    // written, and only one operation runs at a time in a data folder.
    const std::string stem = Digits(moment.hour, 2) + Digits(moment.minute, 2) + Digits(moment.second, 2);
    // Tries stem, then stem_2 up to stem_10000: at 09:07:03 with 090703.dat present the name is
    // 090703_2. A name counts as taken when either of its two files exists.
    for (int n = 1; n <= 10000; ++n) {
        const fs::path name = day / (n == 1 ? stem : stem + "_" + std::to_string(n));
        // A failing check counts as taken, so a file that may exist is never written over.
        const bool datTaken = fs::exists(fs::path(name).concat(".dat"), ec) || ec;
        const bool txtTaken = fs::exists(fs::path(name).concat(".txt"), ec) || ec;
        if (!datTaken && !txtTaken) {
            return name;
        }
    }
    return Refusal{"Účet nelze uložit do archivu " + day.string() + "."};
}

Outcome<ArchivedAccount> ArchiveReceiptAt(const fs::path& dataDir, const fs::path& name,
                                          const std::string& accountBytes,
                                          const std::vector<std::string>& receiptLines) {
    std::error_code ec;
    const fs::path base = fs::absolute(dataDir, ec).lexically_normal();
    ArchivedAccount archived{fs::path(name).concat(".dat"), fs::path(name).concat(".txt")};
    // Removes both files; one not written yet is simply not there.
    const auto undo = [&] {
        RemoveQuietly(archived.account);
        RemoveQuietly(archived.receipt);
    };
    // An error here is ignored: a missing folder shows as the WriteError of the first write.
    fs::create_directories(name.parent_path(), ec);
    // The text first, the account copy second, each written whole and renamed into place.
    try {
        WriteTextLines(archived.receipt, receiptLines, LineEnd::CrLf);
    } catch (const WriteError& e) {
        undo();
        return Refusal{"Účtenku nelze uložit do archivu.\rSoubor " + e.path() + " nelze zapsat."};
    }
    try {
        WriteFileAtomic(archived.account, accountBytes);
    } catch (const WriteError& e) {
        undo();
        return Refusal{"Účet nelze uložit do archivu.\rSoubor " + e.path() + " nelze zapsat."};
    }

    const fs::path journal = JournalPath(base);
    std::string journalBytes;
    if (fs::exists(journal, ec) && !ReadFileBytes(journal, journalBytes)) {
        // Rewriting a journal we cannot read would drop the receipts already in it.
        undo();
        return Refusal{"Přehled tržeb " + journal.string() + " nelze přečíst."};
    }
    std::vector<std::string> lines = SplitJournal(journalBytes);
    const std::string line = archived.account.string();
    // The journal lists the .dat copy's path once: archiving again under the same name adds no
    // second line.
    if (std::find(lines.begin(), lines.end(), line) == lines.end()) {
        try {
            fs::create_directories(journal.parent_path(), ec);
            lines.push_back(line);
            WriteTextLines(journal, lines, LineEnd::CrLf);
        } catch (const WriteError& e) {
            undo();
            return Refusal{"Účet nelze zapsat do přehledu tržeb.\rSoubor " + e.path() + " nelze zapsat."};
        }
    }
    return archived;
}

Outcome<ArchivedAccount> ArchiveReceipt(const fs::path& dataDir, const std::string& accountBytes,
                                        const std::vector<std::string>& receiptLines,
                                        const LocalTime& moment) {
    const Outcome<fs::path> name = FreeArchiveName(dataDir, moment);
    if (!name) {
        return name.refusal();
    }
    return ArchiveReceiptAt(dataDir, *name, accountBytes, receiptLines);
}

void ReplaceByEmptyAccount(const fs::path& accountFile) {
    ProfileFile account(accountFile);
    account.clear();
    account.writeInteger("Data", "Polozek", 0);
    account.save();
}

// Returns nullopt, with the reason told and the live account untouched, when the account cannot be
// read or the archive is refused. When only the emptying fails, the operator is told and the
// archived files are still returned.
std::optional<ArchivedAccount> ArchiveAccount(const fs::path& dataDir, const fs::path& accountFile,
                                              const std::vector<std::string>& receiptLines,
                                              const Clock& clock, Operator& op) {
    // One moment names everything.
    const LocalTime now = clock.localNow();
    const std::optional<std::string> accountBytes = AccountBytesForArchive(accountFile);
    if (!accountBytes) {
        op.error("Účet " + accountFile.string() + " nelze přečíst." + kKeptOpen);
        return std::nullopt;
    }
    const Outcome<ArchivedAccount> archived = ArchiveReceipt(dataDir, *accountBytes, receiptLines, now);
    if (!archived) {
        op.error(archived.message() + kKeptOpen);
        return std::nullopt;
    }
    // Only now is the account replaced by an empty one, in one atomic step.
    try {
        ReplaceByEmptyAccount(accountFile);
    } catch (const WriteError& e) {
        op.error("Účet je archivován, ale nepodařilo se jej vyprázdnit.\r" + std::string(e.what()));
    }
    return *archived;
}

}  // namespace vendaro
