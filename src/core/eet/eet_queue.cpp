/*
 * Stores each unconfirmed sale as a profile file in the queue folder and reads such files back,
 * checking every field. SerializeQueuedSale and ParseQueueEntry are the two halves of one format.
 * Message values go in one section and sending state in another, and the kAmounts table drives the
 * amounts in both directions. ReadEetQueue turns every .dat file into a QueueEntry, holding either
 * a sale or a problem text, and orders the entries for sending; UnsentSales builds operator rows
 * from that list. Once a FIK is known, WriteFikToArchive finds the receipt's archived account, by
 * the name stored in the entry or by scanning day folders for the receipt number, and records the
 * FIK there.
 */
#include "core/eet/eet_queue.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <system_error>

#include "core/base/atomic_file.h"
#include "core/base/clock.h"
#include "core/base/profile_file.h"
#include "core/base/text_file.h"
#include "core/ledger/archive.h"
#include "core/ledger/archived_account_update.h"

namespace vendaro {

namespace {

// Section names: message values go under kMessage and sending state under kState, and the writer
// and the reader must use the same pair.
constexpr const char* kMessage = "Trzba";
constexpr const char* kState = "Fronta";
// An entry is a few kilobytes; anything much larger is not one of ours and is not read whole.
constexpr std::uintmax_t kMaxEntryBytes = std::uintmax_t{64} * 1024;
constexpr const char* kArchive = kArchiveFolder;
// The archive search covers the sale's own day and this many days after it, eight day folders in
// all.
constexpr int kArchiveSearchDays = 7;
// Bounds of the year accepted by ParseEetDateTime.
constexpr int kFirstSaleYear = 1900;
constexpr int kLastSaleYear = 2200;

// The amounts in the order of the message, with their members.
struct AmountField {
    const char* key;
    // A pointer to member, so one table serves both directions: serializing reads d.*member and
    // parsing assigns it.
    std::string TrzbaDataPart::*member;
};
// This order is both the order written to the file and the order in which amounts are checked, so
// the first bad one in this order is the key named in the problem.
constexpr std::array<AmountField, 14> kAmounts = {{
    {"celk_trzba", &TrzbaDataPart::celk_trzba},
    {"zakl_nepodl_dph", &TrzbaDataPart::zakl_nepodl_dph},
    {"zakl_dan1", &TrzbaDataPart::zakl_dan1},
    {"dan1", &TrzbaDataPart::dan1},
    {"zakl_dan2", &TrzbaDataPart::zakl_dan2},
    {"dan2", &TrzbaDataPart::dan2},
    {"zakl_dan3", &TrzbaDataPart::zakl_dan3},
    {"dan3", &TrzbaDataPart::dan3},
    {"cest_sluz", &TrzbaDataPart::cest_sluz},
    {"pouzit_zboz1", &TrzbaDataPart::pouzit_zboz1},
    {"pouzit_zboz2", &TrzbaDataPart::pouzit_zboz2},
    {"pouzit_zboz3", &TrzbaDataPart::pouzit_zboz3},
    {"urceno_cerp_zuct", &TrzbaDataPart::urceno_cerp_zuct},
    {"cerp_zuct", &TrzbaDataPart::cerp_zuct},
}};

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// -?digits.dd, as FormatEetAmount writes it.
bool IsAmountText(std::string_view s) {
    // The sign is stripped first, so the length limits of 4 to 20 apply to the digits and the
    // point alone: "-0.50" is checked as "0.50".
    if (!s.empty() && s.front() == '-')
        s.remove_prefix(1);
    // Exactly two decimals are required: "12.5" fails because its point is not third from the end,
    // and ".50" is too short.
    if (s.size() < 4 || s.size() > 20 || s[s.size() - 3] != '.')
        return false;
    for (std::size_t i = 0; i < s.size(); ++i)
        if (i != s.size() - 3 && !IsDigit(s[i]))
            return false;
    return true;
}

bool IsBase64Pkp(std::string_view s) {
    // 344 base64 characters ending in "==" encode 256 bytes; the padding is checked on its own and
    // left out of the alphabet test.
    if (s.size() != 344 || s.substr(342) != "==")
        return false;
    return std::all_of(s.begin(), s.end() - 2, [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '+' || c == '/';
    });
}

// The expected shape is five groups of eight upper-case hexadecimal digits joined by hyphens.
// Positions 8, 17, 26 and 35 (i % 9 == 8) must be '-', and every other position must be 0-9 or
// A-F, so lower-case hex is rejected.
bool IsBkp(std::string_view s) {
    if (s.size() != 44)
        return false;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const bool hyphen = i % 9 == 8;
        const char c = s[i];
        if (hyphen ? c != '-' : !(IsDigit(c) || (c >= 'A' && c <= 'F')))
            return false;
    }
    return true;
}

// Turns the 44-character BKP into the 40-character file stem used by QueueEntryPath.
std::string WithoutHyphens(const std::string& bkp) {
    std::string out;
    for (char c : bkp)
        if (c != '-')
            out += c;
    return out;
}

// Reads the two decimal digits at offset at, or gives nothing when the text is too short or either
// character is not a digit: "07" gives 7.
std::optional<int> TwoDigits(std::string_view s, std::size_t at) {
    if (at + 2 > s.size() || !IsDigit(s[at]) || !IsDigit(s[at + 1]))
        return std::nullopt;
    return (s[at] - '0') * 10 + (s[at + 1] - '0');
}

// An entry with no sale, holding only the file and the reason it was rejected.
QueueEntry Damaged(const std::filesystem::path& file, std::string problem) {
    QueueEntry e;
    e.file = file;
    e.problem = std::move(problem);
    return e;
}

// A removal is durable once the folder that held the name is synced.
void SyncFolder(const std::filesystem::path& folder) {
    FlushFolder(folder);
}

// The number of a sale for ordering; entries with the same number keep the order of their time.
long long SaleNumber(const QueuedSale& s) {
    long long n = 0;
    for (char c : s.data.porad_cis) {
        // A non-digit, or a value large enough to overflow on the next step, gives -1, which sorts
        // ahead of every real number; "0042" gives 42.
        if (!IsDigit(c) || n > 100000000000000LL)
            return -1;
        n = n * 10 + (c - '0');
    }
    return n;
}

}  // namespace

// Copies the message data but clears its parsed time, because the time is kept as text in
// datTrzby. That text is datTrzbyText as it is, or the parsed value formatted when that text is
// empty. The state fields keep their defaults.
QueuedSale QueuedFromMessage(const Trzba& m) {
    QueuedSale s;
    s.data = m.Data;
    s.data.dat_trzby.reset();
    s.datTrzby =
        m.datTrzbyText.empty() && m.Data.dat_trzby ? FormatEetDateTime(*m.Data.dat_trzby) : m.datTrzbyText;
    s.codes = m.KontrolniKody;
    return s;
}

std::filesystem::path QueueFolder(const std::filesystem::path& dataDir) {
    return dataDir / kEetQueueFolder;
}

std::filesystem::path QueueEntryPath(const std::filesystem::path& dataDir, const QueuedSale& sale) {
    // The name depends only on the BKP, so writing the same sale again overwrites its own entry.
    return QueueFolder(dataDir) / (WithoutHyphens(sale.codes.bkp) + ".dat");
}

std::string SerializeQueuedSale(const QueuedSale& s) {
    // Starts from an empty profile, and every key is written each time, empty values included, so
    // the file reflects the whole struct.
    ProfileFile p = ProfileFile::FromBytes({}, {});
    const TrzbaDataPart& d = s.data;
    p.writeString(kMessage, "dic_popl", d.dic_popl);
    p.writeString(kMessage, "dic_poverujiciho", d.dic_poverujiciho);
    p.writeInteger(kMessage, "id_provoz", d.id_provoz);
    p.writeString(kMessage, "id_pokl", d.id_pokl);
    p.writeString(kMessage, "porad_cis", d.porad_cis);
    p.writeString(kMessage, "dat_trzby", s.datTrzby);
    for (const AmountField& a : kAmounts) p.writeString(kMessage, a.key, d.*a.member);
    p.writeString(kMessage, "rezim", d.rezim);
    p.writeString(kMessage, "pkp", s.codes.pkp);
    p.writeString(kMessage, "bkp", s.codes.bkp);
    p.writeBool(kState, "PrvniOdesilani", s.firstPending);
    p.writeString(kState, "Archiv", s.archive);
    p.writeInteger(kState, "Pokusu", s.attempts);
    p.writeString(kState, "Zprava", s.lastMessage);
    p.writeString(kState, "Posledni", s.lastAttempt);
    p.writeString(kState, "FIK", s.fik);
    return p.serialize();
}

// Type and size are checked before reading, so a directory or an oversized file becomes a damaged
// entry instead of being read whole; every failure is returned, not thrown.
QueueEntry ReadQueueEntry(const std::filesystem::path& file) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec))
        return Damaged(file, "Záznam není soubor.");
    const std::uintmax_t size = std::filesystem::file_size(file, ec);
    if (ec || size > kMaxEntryBytes)
        return Damaged(file, "Záznam nelze přečíst.");
    std::string bytes;
    if (!ReadFileBytes(file, bytes))
        return Damaged(file, "Záznam nelze přečíst.");
    return ParseQueueEntry(file, bytes);
}

// Parses the bytes as a profile and validates the message values. Any failure yields a damaged
// entry that names the first bad key, for example "rezim" when it holds neither "0" nor "1".
QueueEntry ParseQueueEntry(const std::filesystem::path& file, std::string_view bytes) {
    const ProfileFile p = ProfileFile::FromBytes(file, bytes);

    QueuedSale s;
    TrzbaDataPart& d = s.data;
    auto text = [&](const char* key) { return p.readString(kMessage, key, ""); };
    d.dic_popl = text("dic_popl");
    d.dic_poverujiciho = text("dic_poverujiciho");
    d.id_pokl = text("id_pokl");
    d.porad_cis = text("porad_cis");
    s.datTrzby = text("dat_trzby");
    d.rezim = text("rezim");
    s.codes.pkp = text("pkp");
    s.codes.bkp = text("bkp");
    // Read as text and parsed separately, so a missing or non-numeric value fails instead of
    // reading as zero.
    const std::optional<std::int64_t> provoz = ParseProfileInteger(text("id_provoz"));

    // The checks run in this fixed order and stop at the first failure, which is the key named in
    // the problem.
    std::string missing;
    if (d.dic_popl.empty())
        missing = "dic_popl";
    else if (!provoz || *provoz < INT32_MIN || *provoz > INT32_MAX)
        missing = "id_provoz";
    else if (d.id_pokl.empty())
        missing = "id_pokl";
    else if (d.porad_cis.empty())
        missing = "porad_cis";
    else if (!ParseEetDateTime(s.datTrzby))
        missing = "dat_trzby";
    else if (d.rezim != "0" && d.rezim != "1")
        missing = "rezim";
    else if (!IsBase64Pkp(s.codes.pkp))
        missing = "pkp";
    else if (!IsBkp(s.codes.bkp))
        missing = "bkp";
    // Every amount is read, but a bad one is reported only when no earlier key failed.
    for (const AmountField& a : kAmounts) {
        d.*a.member = text(a.key);
        if (missing.empty() && !IsAmountText(d.*a.member))
            missing = a.key;
    }
    if (!missing.empty())
        return Damaged(file, "Záznam je poškozen (" + missing + ").");
    // The cast cannot truncate, because the value was range-checked to int32 above.
    d.id_provoz = static_cast<std::int32_t>(*provoz);

    // State values are optional, and missing keys fall back to defaults; only a non-empty Archiv
    // that is not a valid archive entry name marks the entry as damaged.
    s.firstPending = p.readBool(kState, "PrvniOdesilani", false);
    s.archive = p.readString(kState, "Archiv", "");
    if (!s.archive.empty() && !IsArchiveEntryName(s.archive))
        return Damaged(file, "Záznam je poškozen (Archiv).");
    // Out-of-range counts are clamped rather than rejected: -5 reads as 0, and anything above a
    // million reads as a million.
    s.attempts = static_cast<int>(std::clamp<std::int64_t>(p.readInteger(kState, "Pokusu", 0), 0, 1000000));
    s.lastMessage = p.readString(kState, "Zprava", "");
    s.lastAttempt = p.readString(kState, "Posledni", "");
    s.fik = p.readString(kState, "FIK", "");
    QueueEntry e;
    e.file = file;
    e.sale = std::move(s);
    return e;
}

std::vector<QueueEntry> ReadEetQueue(const std::filesystem::path& dataDir) {
    std::vector<QueueEntry> entries;
    std::error_code ec;
    // A missing or unreadable folder sets ec, so the loop runs zero times and the queue is empty;
    // an error during listing ends the loop with the entries read so far.
    std::filesystem::directory_iterator it(QueueFolder(dataDir), ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // Hidden files and the temporary files of an unfinished atomic write are skipped.
        if (name.empty() || name.front() == '.' || IsAtomicTempName(name))
            continue;
        // Only names ending in ".dat" with at least one character before the suffix count as
        // entries.
        if (name.size() < 5 || name.substr(name.size() - 4) != ".dat")
            continue;
        entries.push_back(ReadQueueEntry(it->path()));
    }
    // Readable entries come first, ordered by instant of sale, then by receipt number, then by
    // file name; damaged ones follow, ordered by file name alone. Times compare as instants, so
    // the same moment written with different offsets compares equal.
    std::sort(entries.begin(), entries.end(), [](const QueueEntry& a, const QueueEntry& b) {
        if (a.sale.has_value() != b.sale.has_value())
            return a.sale.has_value();
        if (a.sale && b.sale) {
            const auto ta = ParseEetDateTime(a.sale->datTrzby);
            const auto tb = ParseEetDateTime(b.sale->datTrzby);
            if (ta != tb)
                return ta < tb;
            if (SaleNumber(*a.sale) != SaleNumber(*b.sale))
                return SaleNumber(*a.sale) < SaleNumber(*b.sale);
        }
        return a.file.filename() < b.file.filename();
    });
    return entries;
}

void WriteQueueEntry(const std::filesystem::path& dataDir, const QueuedSale& sale) {
    const std::filesystem::path folder = QueueFolder(dataDir);
    std::error_code ec;
    // An error is tolerated if the folder exists anyway; only a folder that is still missing
    // throws.
    std::filesystem::create_directories(folder, ec);
    if (ec && !std::filesystem::is_directory(folder))
        throw WriteError(folder.string());
    // WriteFileAtomic replaces the whole file, so a reader never sees half of an entry.
    WriteFileAtomic(QueueEntryPath(dataDir, sale), SerializeQueuedSale(sale));
}

bool RemoveQueueEntry(const std::filesystem::path& file) {
    std::error_code ec;
    // The removal error is ignored, and success is judged by the file being gone afterwards, so a
    // file that was already missing also counts as removed.
    std::filesystem::remove(file, ec);
    if (std::filesystem::exists(file, ec))
        return false;
    // Synced only after the file is gone, so that the deletion is durable.
    SyncFolder(file.parent_path());
    return true;
}

std::optional<EetTime> ParseEetDateTime(std::string_view s) {
    // Accepts 19 characters (no offset, taken as UTC) or 25 (with ±hh:mm).
    if (s.size() != 19 && s.size() != 25)
        return std::nullopt;
    if (s[4] != '-' || s[7] != '-' || s[10] != 'T' || s[13] != ':' || s[16] != ':')
        return std::nullopt;
    int year = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        if (!IsDigit(s[i]))
            return std::nullopt;
        year = year * 10 + (s[i] - '0');
    }
    // Far beyond any sale, and within what the clock's time points hold (1678 to 2262).
    if (year < kFirstSaleYear || year > kLastSaleYear)
        return std::nullopt;
    const auto month = TwoDigits(s, 5), day = TwoDigits(s, 8), hour = TwoDigits(s, 11),
               minute = TwoDigits(s, 14), second = TwoDigits(s, 17);
    // Hour, minute and second are range-checked here, so a second of 60 is rejected; month and day
    // are checked by date.ok() below.
    if (!month || !day || !hour || !minute || !second || *hour > 23 || *minute > 59 || *second > 59)
        return std::nullopt;
    const std::chrono::year_month_day date{std::chrono::year(year),
                                           std::chrono::month(static_cast<unsigned>(*month)),
                                           std::chrono::day(static_cast<unsigned>(*day))};
    // Rejects a day past the length of its month, leap-year rules included, for example day 29 of
    // month 2 in a non-leap year.
    if (!date.ok())
        return std::nullopt;
    int offsetMinutes = 0;
    if (s.size() == 25) {
        const auto oh = TwoDigits(s, 20), om = TwoDigits(s, 23);
        if ((s[19] != '+' && s[19] != '-') || s[22] != ':' || !oh || !om || *oh > 23 || *om > 59)
            return std::nullopt;
        // "+01:00" gives 60 minutes, and subtracting it turns 10:00:00 local into 09:00:00 UTC; a
        // '-' sign flips the direction.
        offsetMinutes = (*oh * 60 + *om) * (s[19] == '-' ? -1 : 1);
    }
    const auto local = std::chrono::sys_days(date) + std::chrono::hours(*hour) +
                       std::chrono::minutes(*minute) + std::chrono::seconds(*second);
    return EetTime(
        std::chrono::time_point_cast<EetTime::duration>(local - std::chrono::minutes(offsetMinutes)));
}

bool RepeatOverdue(const QueuedSale& sale, EetTime now, std::chrono::hours limit) {
    const std::optional<EetTime> when = ParseEetDateTime(sale.datTrzby);
    // The comparison is strict: a sale exactly at the limit is not yet overdue.
    return !when || now - *when > limit;
}

std::vector<UnsentSale> UnsentSales(const std::filesystem::path& dataDir, EetTime now,
                                    std::chrono::hours limit) {
    std::vector<UnsentSale> rows;
    for (const QueueEntry& e : ReadEetQueue(dataDir)) {
        UnsentSale row;
        // Damaged entries are listed with their file name and problem, not filtered out.
        if (!e.sale) {
            row.number = e.file.filename().string();
            row.message = e.problem;
            row.damaged = true;
            rows.push_back(std::move(row));
            continue;
        }
        const QueuedSale& s = *e.sale;
        // Entries holding a FIK are already confirmed and only wait for the archive, so they are
        // not unsent.
        if (!s.fik.empty())
            continue;
        row.number = s.data.porad_cis;
        const std::string& t = s.datTrzby;  // validated on reading: yyyy-mm-ddThh:mm:ss...
        // Rearranges yyyy-mm-ddThh:mm:ss by position into dd.mm.yyyy hh:mm:ss; any offset after
        // index 19 is dropped.
        row.time = t.substr(8, 2) + "." + t.substr(5, 2) + "." + t.substr(0, 4) + " " + t.substr(11, 8);
        row.amount = s.data.celk_trzba;
        // "123.45" is shown as "123,45".
        std::replace(row.amount.begin(), row.amount.end(), '.', ',');
        row.attempts = s.attempts;
        row.message = s.lastMessage;
        row.overdue = RepeatOverdue(s, now, limit);
        rows.push_back(std::move(row));
    }
    return rows;
}

std::size_t UnsentSaleCount(const std::filesystem::path& dataDir) {
    // now and limit only affect the overdue flag, which a count ignores; damaged entries are
    // counted too.
    return UnsentSales(dataDir, EetTime{}, kRepeatLimitStandard).size();
}

namespace {

// The archive day folder archive/yyyy/mm/dd under the data folder, built from a local date.
std::filesystem::path DayFolder(const std::filesystem::path& dataDir, const LocalTime& t) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d/%02d/%02d", t.year, t.month, t.day);
    return dataDir / kArchive / buf;
}

// The archived account (.dat) whose receipt text (.txt beside it) has the line of this number.
std::optional<std::filesystem::path> FindArchivedReceipt(const std::filesystem::path& dataDir,
                                                         const QueuedSale& sale) {
    const std::optional<EetTime> when = ParseEetDateTime(sale.datTrzby);
    if (!when)
        return std::nullopt;
    const std::string wanted = "Číslo účtenky: " + sale.data.porad_cis;
    // d runs from 0 to 7. Each step shifts the instant by whole days and converts it to local
    // time, so the folder follows the local calendar.
    for (int d = 0; d <= kArchiveSearchDays; ++d) {
        const LocalTime day = Clock::ToLocal(*when + std::chrono::hours(24 * d));
        std::error_code ec;
        std::filesystem::directory_iterator it(DayFolder(dataDir, day), ec), end;
        for (; !ec && it != end; it.increment(ec)) {
            const std::filesystem::path& txt = it->path();
            // Only visible .txt files with a .dat file beside them are candidates, and the .dat
            // path is what gets returned.
            if (txt.extension() != ".txt" || txt.filename().string().front() == '.')
                continue;
            std::filesystem::path dat = txt;
            dat.replace_extension(".dat");
            if (!std::filesystem::is_regular_file(dat, ec))
                continue;
            std::string bytes;
            std::error_code sizeEc;
            // A text larger than 16 times the entry limit (1 MiB), or one that cannot be read, is
            // skipped without an error.
            if (std::filesystem::file_size(txt, sizeEc) > kMaxEntryBytes * 16 || sizeEc ||
                !ReadFileBytes(txt, bytes))
                continue;
            const std::string text = DecodeText(bytes);
            std::size_t start = 0;
            // The loop runs while start <= size, so a final line without a newline is still
            // checked; a trailing '\r' is trimmed so CRLF text also matches.
            while (start <= text.size()) {
                std::size_t stop = text.find('\n', start);
                if (stop == std::string::npos)
                    stop = text.size();
                std::string_view line(text.data() + start, stop - start);
                if (!line.empty() && line.back() == '\r')
                    line.remove_suffix(1);
                // The line must match exactly; the first matching receipt found, in directory
                // iteration order, wins.
                if (line == wanted)
                    return dat;
                start = stop + 1;
            }
        }
    }
    return std::nullopt;
}

}  // namespace

bool WriteFikToArchive(const std::filesystem::path& dataDir, const QueuedSale& sale, const std::string& fik) {
    std::optional<std::filesystem::path> dat;
    std::error_code ec;
    // The entry named, else (not named, or archived under another name after waiting in
    // Nearchivovano) the receipt found by its number.
    if (IsArchiveEntryName(sale.archive)) {
        // The stored name is relative to the data folder and has no extension.
        const std::filesystem::path named = dataDir / (sale.archive + ".dat");
        if (std::filesystem::is_regular_file(named, ec))
            dat = named;
    }
    // Falls back to the search when no name was stored or the named file is not there.
    if (!dat)
        dat = FindArchivedReceipt(dataDir, sale);
    // Only the FIK is written, into the file as it is now: a refund may be changing it too.
    return dat && UpdateArchivedAccount(*dat, {{"EET", "FIK", fik}});
}

}  // namespace vendaro
