/*
 * Closes an account by copying it and its receipt text into a per-day archive folder, appending
 * the archived path to the sales journal, and only then emptying the live account. A step that
 * fails before the account is emptied tells the operator and removes the archive files this call
 * wrote. File names come from one clock reading, and each name is reserved with an exclusive
 * create so two closings never share one. UzavritUcetClick wraps this for the session and reloads
 * the account afterwards.
 */
#include "core/reports/archive.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "core/base/atomic_file.h"
#include "core/base/clock.h"
#include "core/base/errors.h"
#include "core/base/operator_seam.h"
#include "core/base/profile_file.h"
#include "core/base/text_file.h"
#include "core/register/sales_session.h"

namespace vendaro {

namespace fs = std::filesystem;

namespace {

const std::string kKeptOpen = "\rÚčet zůstává otevřený.";

std::string Digits(int value, int width) {
    char buf[16];
    // %0*d pads to the given width with zeros, so Digits(7, 2) gives "07". Wider values are not
    // cut.
    std::snprintf(buf, sizeof buf, "%0*d", width, value);
    return buf;
}

// The bytes of an account without lines, as the profile writer makes them for a missing file.
std::string EmptyAccountBytes(const fs::path& missingAccountFile) {
    // The file does not exist, so the profile starts empty and serialize yields only the Polozek=0
    // entry written here.
    ProfileFile empty(missingAccountFile);
    empty.writeInteger("Data", "Polozek", 0);
    return empty.serialize();
}

enum class Claim { Taken, Busy, Failed };

// Creates the archive file name exclusively, so that no other receipt is ever overwritten.
Claim ClaimName(const fs::path& file) {
    // O_EXCL makes the create fail with EEXIST when the name exists, so at most one caller takes a
    // name. The empty file it leaves is filled later by WriteFileAtomic.
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd >= 0) {
        ::close(fd);
        return Claim::Taken;
    }
    // Any error other than an existing name stops the search, because further names in the same
    // folder would fail the same way.
    return errno == EEXIST ? Claim::Busy : Claim::Failed;
}

void RemoveQuietly(const fs::path& file) {
    std::error_code ec;
    // The error is ignored because this runs only while undoing, and the operator is told of the
    // failure that caused it.
    fs::remove(file, ec);
}

}  // namespace

fs::path JournalPath(const fs::path& dataDir) {
    return dataDir / kReportsFolder / kJournalFile;
}

std::optional<ArchivedAccount> UzavritUcet(const fs::path& dataDir, const fs::path& accountFile,
                                           const std::vector<std::string>& receiptLines, const Clock& clock,
                                           Operator& op) {
    // One moment names everything.
    const LocalTime now = clock.localNow();
    std::error_code ec;
    // Absolute and normalized so that the archive paths, and thus the journal lines, are full
    // paths.
    const fs::path base = fs::absolute(dataDir, ec).lexically_normal();
    const fs::path day =
        base / kArchiveFolder / Digits(now.year, 4) / Digits(now.month, 2) / Digits(now.day, 2);
    fs::create_directories(day, ec);
    // create_directories may fail or find the folder already there, and checking is_directory
    // afterwards covers both.
    if (!fs::is_directory(day, ec)) {
        op.error("Nelze vytvořit složku archivu " + day.string() + "." + kKeptOpen);
        return std::nullopt;
    }

    std::string accountBytes;
    if (fs::exists(accountFile, ec)) {
        if (!ReadFileBytes(accountFile, accountBytes)) {
            op.error("Účet " + accountFile.string() + " nelze přečíst." + kKeptOpen);
            return std::nullopt;
        }
    } else {
        accountBytes = EmptyAccountBytes(accountFile);
    }

    // At 14:05:09 the stem is 140509. On a clash the next names tried are 140509_2, 140509_3 and
    // so on, up to 10000.
    const std::string stem = Digits(now.hour, 2) + Digits(now.minute, 2) + Digits(now.second, 2);
    ArchivedAccount archived;
    bool claimed = false;
    for (int n = 1; n <= 10000 && !claimed; ++n) {
        const std::string name = n == 1 ? stem : stem + "_" + std::to_string(n);
        archived.account = day / (name + ".dat");
        archived.receipt = day / (name + ".txt");
        // A name whose .txt exists is skipped even when its .dat is free, so a receipt text is
        // never overwritten.
        if (fs::exists(archived.receipt, ec)) {
            continue;
        }
        const Claim claim = ClaimName(archived.account);
        if (claim == Claim::Failed) {
            break;
        }
        // Busy leaves claimed false, and the loop tries the next suffix.
        claimed = claim == Claim::Taken;
    }
    if (!claimed) {
        op.error("Účet nelze uložit do archivu " + day.string() + "." + kKeptOpen);
        return std::nullopt;
    }

    try {
        // Replaces the reserved empty file with the account bytes. On failure the reservation is
        // removed so no empty archive file remains.
        WriteFileAtomic(archived.account, accountBytes);
    } catch (const WriteError& e) {
        RemoveQuietly(archived.account);
        op.error("Účet nelze uložit do archivu.\r" + std::string(e.what()) + kKeptOpen);
        return std::nullopt;
    }
    try {
        WriteTextLines(archived.receipt, receiptLines, LineEnd::CrLf);
    } catch (const WriteError& e) {
        RemoveQuietly(archived.account);
        RemoveQuietly(archived.receipt);
        op.error("Účtenku nelze uložit do archivu.\r" + std::string(e.what()) + kKeptOpen);
        return std::nullopt;
    }

    const fs::path journal = JournalPath(base);
    std::string journalBytes;
    if (fs::exists(journal, ec) && !ReadFileBytes(journal, journalBytes)) {
        // Rewriting a journal we cannot read would drop the receipts already in it.
        RemoveQuietly(archived.account);
        RemoveQuietly(archived.receipt);
        op.error("Přehled tržeb " + journal.string() + " nelze přečíst." + kKeptOpen);
        return std::nullopt;
    }
    try {
        fs::create_directories(journal.parent_path(), ec);
        // The journal is rewritten whole with the new path appended. A missing journal starts from
        // empty bytes.
        std::vector<std::string> lines = SplitLines(DecodeText(journalBytes));
        // The account's path is journalled, not the receipt text's.
        lines.push_back(archived.account.string());
        WriteTextLines(journal, lines, LineEnd::CrLf);
    } catch (const WriteError& e) {
        RemoveQuietly(archived.account);
        RemoveQuietly(archived.receipt);
        op.error("Účet nelze zapsat do přehledu tržeb.\r" + std::string(e.what()) + kKeptOpen);
        return std::nullopt;
    }

    // Only now is the account replaced by an empty one, in one atomic step.
    try {
        ProfileFile account(accountFile);
        account.clear();
        account.writeInteger("Data", "Polozek", 0);
        account.save();
    } catch (const WriteError& e) {
        // A failure here does not undo the archive, because the receipt is already journalled. The
        // call still returns the archive paths.
        op.error("Účet je archivován, ale nepodařilo se jej vyprázdnit.\r" + std::string(e.what()));
    }
    return archived;
}

std::optional<ArchivedAccount> UzavritUcetClick(till::SalesSession& session,
                                                const std::vector<std::string>& receiptLines,
                                                const Clock& clock, Operator& op) {
    auto archived = UzavritUcet(session.dataDir(), session.accountPath(), receiptLines, clock, op);
    // Reloaded after either outcome, so the shown account follows what the file now holds.
    session.NacistUcet();
    return archived;
}

}  // namespace vendaro
