/*
 * Reads and rewrites open account files held in a parsed ProfileFile, where [Data] keeps the line
 * count Polozek and each Data<i> section keeps one line. AccountLineCount bounds every reader's
 * loop, and ReadLineAmounts parses each line's quantity and price so that the view, the damage
 * message and the fit check agree on which lines count. ReadAccountView turns the sound lines into
 * markup with a running total, and damaged lines into red items that add nothing. The writing
 * routines change only the parsed file; the caller saves it.
 */
#include "core/account/account_file.h"
#include "core/account/discount.h"

#include <algorithm>

#include "core/base/decimal_text.h"
#include "core/base/errors.h"
#include "core/base/operator_seam.h"
#include "core/base/profile_file.h"
#include "core/config/settings.h"
#include "core/stock/file_names.h"

namespace vendaro::till {

namespace {

constexpr std::string_view kData = "Data";
// Missing line sections a reader fills with defaults before it stops believing the count.
constexpr std::int64_t kMaxMissingLines = 10000;

// For example, LineSection("Data", 3) gives "Data3".
std::string LineSection(std::string_view prefix, std::int64_t i) {
    return std::string(prefix) + std::to_string(i);
}

// i of a section named prefix + i (the prefix without regard to case, as section names compare),
// or 0 for any other name.
std::int64_t LineNumber(std::string_view name, std::string_view prefix) {
    // At least one digit must follow the prefix, and at most 18, so n * 10 + digit cannot overflow
    // int64. For example, "Data" and "Data" followed by 19 digits both give 0.
    if (name.size() <= prefix.size() || name.size() > prefix.size() + 18) {
        return 0;
    }
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        const char c = name[i];
        const char lower = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        const char want =
            (prefix[i] >= 'A' && prefix[i] <= 'Z') ? static_cast<char>(prefix[i] - 'A' + 'a') : prefix[i];
        if (lower != want) {
            return 0;
        }
    }
    const std::string_view digits = name.substr(prefix.size());
    if (digits.front() == '0') {
        return 0;
    }
    std::int64_t n = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') {
            return 0;
        }
        n = n * 10 + (c - '0');
    }
    return n;
}

// Erases prefix1 .. prefix<n> in one pass.
void EraseLineSections(ProfileFile& account, std::string_view prefix, std::int64_t n) {
    if (n <= 0) {
        return;
    }
    account.eraseSectionsIf([&](std::string_view name) {
        const std::int64_t i = LineNumber(name, prefix);
        return i >= 1 && i <= n;
    });
}

// Names and currency texts go into markup; their own angle brackets and ampersands must show as
// text, not start tags.
std::string Escaped(std::string_view text) {
    // Only &, < and > are replaced; quotes pass through unchanged.
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// The line's amount in whole hellers, as the total adds it up.
std::string ProductText(Money a, Money b) {
    // AmountInHellers throws Error when the amount leaves the money range; the item then shows "?"
    // instead of a number.
    try {
        return formatMoney(AmountInHellers(a, b));
    } catch (const Error&) {
        return "?";
    }
}

// Two decimals at least for a unit price ("219,90").
std::string UnitPriceText(Money price) {
    // For example, "219,9" has its comma at index 3 and a size of 5, so one '0' is appended to
    // give "219,90". "219" becomes "219,00". More than two decimals are kept as they are.
    std::string text = formatMoney(price);
    const std::size_t comma = text.find(',');
    if (comma == std::string::npos) {
        return text + ",00";
    }
    if (text.size() - comma == 2) {
        text += '0';
    }
    return text;
}

// Adds without overflowing: a damaged file must not end the program.
Money Add(Money a, Money b) {
    // On overflow the addend is dropped and a comes back unchanged, so the total stops growing
    // instead of wrapping.
    std::int64_t sum = 0;
    if (__builtin_add_overflow(a.raw(), b.raw(), &sum)) {
        return a;
    }
    return Money::fromRaw(sum);
}

// The six keys of a line as the removal reads and rewrites them.
struct StoredLine {
    Money Kusu;
    std::string EAN;
    std::string Jmeno;
    std::string Cena;
    std::int64_t DPH = 0;
    std::optional<std::string> DateTime;
    std::optional<std::string> unit;
    std::optional<std::string> discount;
};

StoredLine ReadStoredLine(const ProfileFile& account, const std::string& section) {
    StoredLine line;
    // Straight into the money integer: a double would cut the quantity to 15 digits.
    line.Kusu = ReadMoney(account, section, "Kusu", Money{});
    line.EAN = account.readString(section, "EAN", "Bez EANu");
    line.Jmeno = account.readString(section, "Jmeno", "?");
    line.Cena = account.readString(section, "Cena", "0");
    line.DPH = account.readInteger(section, "DPH", 0);
    line.DateTime = account.value(section, "DateTime");
    line.unit = account.value(section, kUnitKey);
    line.discount = account.value(section, kDiscountKey);
    return line;
}

// Every mandatory key is always written; DateTime, unit and discount are written only when the
// read found them.
void WriteStoredLine(ProfileFile& account, const std::string& section, const StoredLine& line) {
    account.writeString(section, "Kusu", MoneyText(line.Kusu));
    account.writeString(section, "EAN", line.EAN);
    account.writeString(section, "Jmeno", line.Jmeno);
    account.writeString(section, "Cena", line.Cena);
    account.writeInteger(section, "DPH", line.DPH);
    if (line.DateTime) {
        account.writeString(section, "DateTime", *line.DateTime);
    }
    if (line.unit) {
        account.writeString(section, kUnitKey, *line.unit);
    }
    if (line.discount) {
        account.writeString(section, kDiscountKey, *line.discount);
    }
}

}  // namespace

std::filesystem::path AccountPath(const std::filesystem::path& dataDir, std::string_view vybranyucet) {
    return dataDir / ("Ucet" + std::string(vybranyucet) + ".dat");
}

std::int64_t AccountLineCount(const ProfileFile& account) {
    // A missing, zero or negative Polozek gives 0 lines.
    const std::int64_t stored = account.readInteger(kData, "Polozek", 0);
    if (stored <= 0) {
        return 0;
    }
    // A count beyond what the file holds must not make a reader loop for ever, but a line that
    // follows a gap (Data4 and Data5 with Polozek=5) is still a line: it is read, and the next
    // sale goes after it, never over it. A damaged file may claim a line far beyond a huge gap;
    // such a gap is not walked.
    const std::vector<std::string> names = account.sections();
    // names includes [Data] itself and any non-line section, so this bound is a little above the
    // real line count.
    const auto sections = static_cast<std::int64_t>(names.size());
    std::int64_t last = 0;
    for (const std::string& name : names) {
        const std::int64_t i = LineNumber(name, kData);
        // For example, Polozek=5 with sections Data, Data4 and Data5 gives sections=3 and last=5,
        // so the result is min(5, max(3, 5)) = 5. With Polozek=1000000 and only Data and Data1,
        // the result is min(1000000, max(2, 1)) = 2.
        if (i <= stored && i <= sections + kMaxMissingLines) {
            last = std::max(last, i);
        }
    }
    return std::min(stored, std::max(sections, last));
}

std::string ReceiptItemMarkup(Money quantity, std::string_view name, Money price, std::string_view currency,
                              std::string_view rateLabel, std::string_view unit) {
    const std::string q = formatNumber(quantity.toDouble());
    const std::string cur = Escaped(currency);
    const bool measured = MeasuredUnit(unit);
    const std::string u = Escaped(unit);
    std::string s;
    s.reserve(160 + name.size());
    s += R"(<Font face="Courier"><b>)";
    s += q;
    // Weighed goods show their unit after the quantity; pieces show "x".
    s += measured ? " " + u + "</b> " : std::string("x</b> ");
    s += R"(<font color="#3300CC">)";
    s += Escaped(name);
    s += "</font> (";
    s += q;
    if (measured) {
        // "0,335 kg × 219,90 Kč/kg"
        s += " " + u + " × " + UnitPriceText(price) + " " + cur + "/" + u;
    } else {
        s += "x ";
        s += formatNumber(price.toDouble());
        s += cur;
    }
    s += ")= <b>";
    // This is the line amount rounded to whole hellers, the same value the total adds up, not
    // quantity times price as a double.
    s += ProductText(quantity, price);
    s += cur;
    s += "</b> <i>[";
    s += Escaped(rateLabel);
    s += "]</i></font>";
    return s;
}

std::string DiscountMarkup(std::string_view line) {
    return R"(<Font face="Courier"> <font color="#CC0000"><b>)" + Escaped(line) + "</b></font></Font>";
}

std::string DamagedItemMarkup(std::string_view name, std::string_view damage) {
    return R"(<Font face="Courier"><font color="#CC0000"><b>POŠKOZENÁ POLOŽKA</b> )" + Escaped(name) + " (" +
           Escaped(damage) + ")</font></font>";
}

std::string LastItemMarkup(Money quantity, std::string_view name) {
    return R"(<P align="center"><B><FONT face="Arial Black"  color="#008000">)" +
           formatNumber(quantity.toDouble()) + R"( x</FONT></B> <B><FONT face="Arial Black">)" +
           Escaped(name) + "</FONT></B></P>";
}

LineAmounts ReadLineAmounts(const ProfileFile& account, std::int64_t line) {
    const std::string section = LineSection(kData, line);
    LineAmounts out;
    // A missing Kusu means one piece, and a missing Cena means price 0 (the Money default).
    out.quantity = Money::fromUnits(1);
    if (const auto text = account.value(section, "Kusu")) {
        if (const auto q = ParseCzechMoney(*text)) {
            out.quantity = *q;
        } else {
            out.damage = "množství „" + *text + "“ nelze přečíst";
        }
    }
    if (const auto text = account.value(section, "Cena")) {
        const auto p = ParseCzechMoney(*text);
        if (p && *p >= Money{}) {
            out.price = *p;
        } else if (out.damage.empty()) {
            out.damage = "cenu „" + *text + "“ nelze přečíst";
        }
    }
    if (out.damage.empty()) {
        try {
            out.amount = AmountInHellers(out.quantity, out.price);
        } catch (const Error&) {
            out.damage = "částka (množství × cena) je mimo rozsah, který pokladna sečte";
        }
    }
    return out;
}

std::string DamagedLinesMessage(const ProfileFile& account) {
    // The lines are walked in order with a running total. The first line that is damaged, or that
    // would overflow the total of the lines before it, ends the walk and is named with its number
    // and Jmeno. "\r" separates the two sentences of the message.
    const std::int64_t n = AccountLineCount(account);
    Money total;
    for (std::int64_t i = 1; i <= n; ++i) {
        const LineAmounts line = ReadLineAmounts(account, i);
        std::string damage = line.damage;
        std::int64_t sum = 0;
        if (damage.empty() && __builtin_add_overflow(total.raw(), line.amount.raw(), &sum)) {
            damage = "s ní by celková částka účtu překročila rozsah, který pokladna sečte";
        }
        if (!damage.empty()) {
            const std::string name = account.readString(LineSection(kData, i), "Jmeno", "Neoznačené zboží");
            return "Položka " + std::to_string(i) + " účtu („" + name + "“) je poškozená: " + damage +
                   ".\rÚčet nelze zaplatit ani stornovat, dokud tuto položku neodeberete.";
        }
        // This is reached only for a sound line, after the overflow check has written sum.
        total = Money::fromRaw(sum);
    }
    return {};
}

bool CheckReadable(const ProfileFile& file, Operator& op) {
    if (!file.unreadable()) {
        return true;
    }
    // The operator is told and false returned; the caller must stop without writing.
    op.error("Soubor „" + file.path().string() + "“ nelze přečíst. Nic nebylo změněno.");
    return false;
}

bool LineAmountFits(const ProfileFile& account, Money kusu, Money cena) {
    Money amount;
    try {
        amount = AmountInHellers(kusu, cena);
    } catch (const Error&) {
        return false;
    }
    // The total as the receipt list adds it up.
    Money total;
    const std::int64_t n = AccountLineCount(account);
    for (std::int64_t i = 1; i <= n; ++i) {
        const LineAmounts line = ReadLineAmounts(account, i);
        if (line.damage.empty()) {
            total = Add(total, line.amount);
        }
    }
    std::int64_t sum = 0;
    return !__builtin_add_overflow(total.raw(), amount.raw(), &sum);
}

AccountView ReadAccountView(const ProfileFile& account, bool exists, const Settings& settings) {
    AccountView view;
    // A missing file shows "0" followed by the currency, with no items.
    view.CelkovaCena = "0" + settings.Mena;
    if (!exists) {
        return view;
    }
    const std::int64_t n = AccountLineCount(account);
    view.items.reserve(static_cast<std::size_t>(n));
    std::string rateLabel;  // a rate number outside 1..5 keeps the label of the line above
    for (std::int64_t i = 1; i <= n; ++i) {
        const std::string section = LineSection(kData, i);
        const LineAmounts line = ReadLineAmounts(account, i);
        const std::string name = account.readString(section, "Jmeno", "Neoznačené zboží");
        // A missing DPH reads as rate 1.
        const std::int64_t rate = account.readInteger(section, "DPH", 1);
        if (rate >= 1 && rate <= 5) {
            rateLabel = settings.vatRate(static_cast<int>(rate)) + "%";
        }
        std::int64_t sum = 0;
        std::string damage = line.damage;
        // When damage is empty, the add always runs, so sum holds the new total for every sound
        // line.
        if (damage.empty() && __builtin_add_overflow(view.total.raw(), line.amount.raw(), &sum)) {
            damage = "celková částka by překročila rozsah";
        }
        if (!damage.empty()) {
            // Shown, so that it can be found and removed, but never counted.
            ++view.damagedLines;
            view.items.push_back(DamagedItemMarkup(name, damage));
            continue;
        }
        std::string item = ReceiptItemMarkup(line.quantity, name, line.price, settings.Mena, rateLabel,
                                             account.readString(section, kUnitKey, ""));
        if (const std::optional<Discount> discount = StoredLineDiscount(account, i)) {
            // The same hellers the receipt takes off this line.
            const Money taken = DiscountOf(line.amount, *discount);
            item += DiscountMarkup(DiscountLine(*discount, taken, settings.Mena));
            // The line discount comes off sum, so view.total already includes it before the next
            // line is added.
            sum -= taken.raw();
        }
        view.items.push_back(std::move(item));
        view.total = Money::fromRaw(sum);
    }
    // The receipt discount is taken from the total after all line discounts.
    if (const std::optional<Discount> discount = StoredReceiptDiscount(account)) {
        view.receiptDiscount = DiscountOf(view.total, *discount);
        view.receiptDiscountText = DiscountLine(*discount, view.receiptDiscount, settings.Mena);
        view.total -= view.receiptDiscount;
    }
    view.CelkovaCena = formatMoney(view.total) + settings.Mena;
    return view;
}

AccountView ReadAccountView(const std::filesystem::path& soubor, const Settings& settings) {
    // Whether the file exists is checked before parsing, so a missing file shows as empty rather
    // than as read.
    const bool exists = FileExists(soubor);
    return ReadAccountView(ProfileFile(soubor), exists, settings);
}

void AppendAccountLine(ProfileFile& account, const NewAccountLine& line) {
    // The new line goes after the counted lines. With Polozek=5 and sections Data4 and Data5
    // present, it is written as Data6, not over a line after the gap.
    const std::int64_t n = AccountLineCount(account) + 1;
    account.writeInteger(kData, "Polozek", n);
    const std::string section = LineSection(kData, n);
    account.writeString(section, "Kusu", MoneyText(line.kusu));
    account.writeString(section, "EAN", line.ean);
    account.writeString(section, "Jmeno", line.jmeno);
    account.writeString(section, "Cena", MoneyText(line.cena));
    account.writeInteger(section, "DPH", line.sazbaDPH);
    // DateTime is written as an integer, while WriteStoredLine later copies it back as text.
    account.writeInteger(section, "DateTime", line.dateTime);
    if (MeasuredUnit(line.unit)) {
        account.writeString(section, kUnitKey, line.unit);
    }
}

std::vector<RestockLine> ReadRestockLines(const ProfileFile& account) {
    // No damage check is made here: unreadable Kusu gives 0 and a missing EAN gives "Bez EANu".
    std::vector<RestockLine> lines;
    const std::int64_t n = AccountLineCount(account);
    lines.reserve(static_cast<std::size_t>(n));
    for (std::int64_t i = 1; i <= n; ++i) {
        const std::string section = LineSection(kData, i);
        lines.push_back(
            {account.readString(section, "EAN", "Bez EANu"), ReadMoney(account, section, "Kusu", Money{})});
    }
    return lines;
}

std::optional<RestockLine> RemoveAccountLine(ProfileFile& account, std::int64_t r) {
    const std::int64_t n = AccountLineCount(account);
    std::optional<RestockLine> removed;
    // Temporary sections left by an earlier run would lend their keys (a line's time) to the lines
    // copied through them.
    EraseLineSections(account, "Temp", n);
    // For example, with n=3 and r=2: Data1 goes to Temp1 and Data3 to Temp2; Data1..3 are erased;
    // Temp1 and Temp2 come back as Data1 and Data2; the Temp sections are erased and Polozek
    // becomes 2. When r is outside 1..n, k ends equal to n and every line is rewritten in place.
    std::int64_t k = 0;
    for (std::int64_t i = 1; i <= n; ++i) {
        const StoredLine line = ReadStoredLine(account, LineSection(kData, i));
        if (i == r) {
            removed = RestockLine{line.EAN, line.Kusu};
        } else {
            ++k;
            WriteStoredLine(account, LineSection("Temp", k), line);
        }
    }
    // The old line sections are erased before the copies come back, so keys of the old Data<i>
    // cannot mix into the renumbered lines.
    EraseLineSections(account, kData, n);
    for (std::int64_t j = 1; j <= k; ++j) {
        WriteStoredLine(account, LineSection(kData, j), ReadStoredLine(account, LineSection("Temp", j)));
    }
    EraseLineSections(account, "Temp", k);
    account.writeInteger(kData, "Polozek", k);
    return removed;
}

void EmptyAccount(ProfileFile& account) {
    // Only sections up to AccountLineCount are erased; a Data section beyond that count stays in
    // the file.
    EraseLineSections(account, kData, AccountLineCount(account));
    account.writeInteger(kData, "Polozek", 0);
}

}  // namespace vendaro::till
