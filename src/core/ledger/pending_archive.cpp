/*
 * Keeps an issued receipt whose archiving failed as a pair of files in the pending folder, and
 * reads the moment back from such a pair's name. KeepPendingReceipt names the pair after the
 * receipt's moment and adds _2, _3 and so on when that name is taken. It writes the text first and
 * the account bytes last, and removes both if either write fails. PendingEntryMoment reverses Stem
 * for the names that ArchivePendingReceipts sorts and archives oldest first.
 */
#include "core/ledger/pending_archive.h"

#include <algorithm>
#include <cstdio>

#include "core/base/atomic_file.h"
#include "core/base/errors.h"
#include "core/base/text_file.h"
#include "core/ledger/archive.h"

namespace vendaro {

namespace fs = std::filesystem;

namespace {

// Every part is zero-padded to a fixed width, so month 3 and second 9 become 03 and 09. Names of
// the same length then sort as text in time order.
std::string Stem(const LocalTime& t) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d%02d%02d-%02d%02d%02d", t.year, t.month, t.day, t.hour, t.minute,
                  t.second);
    return buf;
}

}  // namespace

Outcome<> KeepPendingReceipt(const fs::path& dataDir, const PendingReceipt& entry) {
    const fs::path folder = dataDir / kPendingArchiveFolder;
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (!fs::is_directory(folder, ec)) {
        return Refusal{"Nelze vytvořit složku " + folder.string() + "."};
    }
    const std::string stem = Stem(entry.moment);
    // A name counts as taken when either half exists, so a stray .txt also pushes the entry on to
    // the next suffix. After 10000 taken names the entry is refused.
    for (int n = 1; n <= 10000; ++n) {
        const std::string name = n == 1 ? stem : stem + "_" + std::to_string(n);
        const fs::path text = folder / (name + ".txt");
        const fs::path account = folder / (name + ".dat");
        if (fs::exists(text, ec) || fs::exists(account, ec)) {
            continue;
        }
        try {
            // The .dat is written last because the archiving run treats a .txt without its .dat as
            // half of an interrupted keep and deletes it.
            WriteTextLines(text, entry.receiptLines, LineEnd::CrLf);
            WriteFileAtomic(account, entry.accountBytes);
        } catch (const WriteError& e) {
            // Both halves are removed whichever write failed, so a refusal leaves no part of the
            // entry behind.
            RemoveQuietly(account);
            RemoveQuietly(text);
            return Refusal{"Soubor " + e.path() + " nelze zapsat."};
        }
        return {};
    }
    return Refusal{"Ve složce " + folder.string() + " není volné jméno."};
}

// Only the first 15 characters are checked: digits with a dash at index 8. Anything after them,
// such as _2, is ignored, and the day is checked against 31 whatever the month.
bool PendingEntryMoment(const std::string& stem, LocalTime& t) {
    if (stem.size() < 15 || stem[8] != '-') {
        return false;
    }
    for (std::size_t i = 0; i < 15; ++i) {
        if (i != 8 && (stem[i] < '0' || stem[i] > '9')) {
            return false;
        }
    }
    const auto number = [&](std::size_t at, std::size_t len) { return std::stoi(stem.substr(at, len)); };
    t = LocalTime{};
    t.year = number(0, 4);
    t.month = number(4, 2);
    t.day = number(6, 2);
    t.hour = number(9, 2);
    t.minute = number(11, 2);
    t.second = number(13, 2);
    return t.month >= 1 && t.month <= 12 && t.day >= 1 && t.day <= 31 && t.hour <= 23 && t.minute <= 59 &&
           t.second <= 60;
}

}  // namespace vendaro
