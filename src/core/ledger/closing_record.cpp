/*
 * Formats and parses the Czech closing time and records a closing. The time and any extra keys go
 * to Uzaverky.dat, and the sales journal is removed. Both steps are entered in one transaction
 * record before either happens, so a crash in between is completed later from that record.
 */
#include "core/ledger/closing_record.h"

#include <charconv>
#include <cstdio>

#include "core/base/errors.h"
#include "core/base/profile_file.h"
#include "core/ledger/archive.h"
#include "core/ledger/transaction.h"

namespace vendaro {

namespace fs = std::filesystem;

namespace {

std::string TwoDigits(int v) {
    char buf[16];
    // %02d pads to two digits, and a buffer of 16 holds any int.
    std::snprintf(buf, sizeof buf, "%02d", v);
    return buf;
}

// Both days valid in the calendar.
bool ValidDate(int year, int month, int day) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1) {
        return false;
    }
    // This is the Gregorian leap rule: 2024 and 2000 are leap years, 1900 is not, so 29.2.1900 is
    // refused.
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return day <= kDays[month - 1] + (month == 2 && leap ? 1 : 0);
}

}  // namespace

std::string CzechDateTime(const LocalTime& t) {
    // The hour is unpadded and the year is written in full. For example, day 5, month 3, year
    // 2024, hour 9, minute 7, second 3 give 05.03.2024 9:07:03.
    return TwoDigits(t.day) + "." + TwoDigits(t.month) + "." + std::to_string(t.year) + " " +
           std::to_string(t.hour) + ":" + TwoDigits(t.minute) + ":" + TwoDigits(t.second);
}

std::optional<LocalTime> ParseCzechDateTime(std::string_view text) {
    // d.m.yyyy H:m:s, each part one or more digits.
    int parts[6] = {};
    const char separators[6] = {'.', '.', ' ', ':', ':', '\0'};
    std::size_t pos = 0;
    for (int i = 0; i < 6; ++i) {
        const std::size_t start = pos;
        // Each part takes at most four digits, so from_chars cannot overflow an int. A longer run
        // then fails at the separator check, or at the end check for the last part.
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9' && pos - start < 4) {
            ++pos;
        }
        if (pos == start ||
            std::from_chars(text.data() + start, text.data() + pos, parts[i]).ec != std::errc()) {
            return std::nullopt;
        }
        if (i < 5) {
            if (pos >= text.size() || text[pos] != separators[i]) {
                return std::nullopt;
            }
            ++pos;
        }
    }
    // Trailing text is refused. The parts hold day, month, year, hour, minute and second in text
    // order, which is why ValidDate receives them reordered as year, month, day.
    if (pos != text.size() || !ValidDate(parts[2], parts[1], parts[0]) || parts[3] > 23 || parts[4] > 59 ||
        parts[5] > 59) {
        return std::nullopt;
    }
    LocalTime t;
    t.day = parts[0];
    t.month = parts[1];
    t.year = parts[2];
    t.hour = parts[3];
    t.minute = parts[4];
    t.second = parts[5];
    return t;
}

LocalTime ReadPredchozi(const fs::path& dataDir, const Clock& clock) {
    const std::string text = ReadProfileString(dataDir / kClosingRecordFile, "Global", "Predchozi", "");
    if (const auto t = ParseCzechDateTime(text)) {
        return *t;
    }
    return clock.localNow();
}

std::vector<std::string> RecordClosing(const fs::path& dataDir, const LocalTime& moment,
                                       const ClosingKeys& keys) {
    std::vector<std::string> problems;
    // The time of the closing and the emptied journal belong together: recorded first, so that a
    // crash between them is finished at the next start (the journal then empty, never counted
    // in two closings).
    const fs::path recordFile = dataDir / kClosingRecordFile;
    ProfileFile record(recordFile);
    record.writeString("Global", "Predchozi", CzechDateTime(moment));
    for (const auto& [key, value] : keys) {
        record.writeString("Global", key, value);
    }
    const fs::path journal = JournalPath(dataDir);
    TransactionRecord transaction;
    transaction.operation = "Uzávěrka";
    // The journal's removal is entered as a write of empty bytes.
    AddWrite(dataDir, recordFile, record.serialize(), transaction);
    AddWrite(dataDir, journal, std::string(), transaction);
    BeginTransaction(dataDir, transaction);
    // A WriteError becomes a Czech problem line instead of aborting, so the journal step below
    // still runs and EndTransaction is still reached.
    try {
        record.save();
    } catch (const WriteError& e) {
        problems.push_back("Čas uzávěrky se nepodařilo uložit: soubor " + e.path() +
                           " nelze zapsat (plný disk, nebo datová složka jen pro čtení).\rUvolněte místo "
                           "na disku nebo povolte zápis do datové složky.");
    }
    std::error_code ec;
    // Removing a journal that does not exist sets no error, so a closing with no sales reports
    // nothing here.
    fs::remove(journal, ec);
    if (ec) {
        problems.push_back("Přehled tržeb " + journal.string() + " nelze smazat.\r" + ec.message());
    }
    // The record is ended after both steps have run, whether or not they succeeded.
    EndTransaction(dataDir);
    return problems;
}

}  // namespace vendaro
