/*
 * Finds issued receipts in the archive, where each entry is a receipt text (.txt) beside its
 * account (.dat), and reads their lines with what was already refunded. Receipts are found by
 * number across the day folders or from the journal's entries. PlanRefund re-reads the chosen
 * receipt from the archive as it stands, subtracts goods a storno already returned and checks
 * every chosen quantity. Only then does it compose the refund account's bytes, the new refunded
 * totals for the original lines and the goods to restock. Nothing is written to disk here; the
 * caller applies the plan.
 */
#include "core/register/refund.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <map>
#include <optional>
#include <system_error>

#include "core/base/decimal_text.h"
#include "core/base/profile_file.h"
#include "core/base/text_file.h"
#include "core/ledger/archive.h"
#include "core/ledger/transaction.h"
#include "core/receipt/receipt_text.h"
#include "core/register/storno_link.h"
#include "core/stock/file_names.h"
#include "core/stock/stock_card.h"

namespace vendaro::till {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kNumberPrefix = "Číslo účtenky: ";
constexpr std::string_view kTimePrefix = "Datum a čas vydání: ";
constexpr std::string_view kTotalPrefix = "CELKEM K ÚHRADĚ:";
// Appended to each refusal of PlanRefund so the operator knows no refund was made; the leading \r
// starts a new message line.
const std::string kNothingRefunded = "\rNic nebylo vráceno.";

std::string Quoted(std::string_view text) {
    return "„" + std::string(text) + "“";
}

// Accepts only a whole positive int filling the trimmed text: " 42\r" gives 42, while "42a", "0",
// "-3", an empty text or a value beyond int give nothing.
std::optional<int> WholeNumber(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) {
        text.remove_suffix(1);
    }
    int n = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (ec != std::errc() || end != text.data() + text.size() || text.empty() || n < 1) {
        return std::nullopt;
    }
    return n;
}

bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

// Only spaces are trimmed here; tabs and \r stay.
std::string Trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) {
        return {};
    }
    return std::string(text.substr(first, text.find_last_not_of(' ') - first + 1));
}

// What a receipt text tells about the receipt.
struct ReceiptTextFacts {
    std::optional<int> number;
    bool storno = false;
    bool refund = false;
    std::string issuedAt;
    std::string total;
};

// Each line is tested against the prefixes in turn, so a later line of the same kind overwrites an
// earlier one. The storno banner must match a whole line, while the refund banner only has to
// begin it.
ReceiptTextFacts ReadFacts(const fs::path& text) {
    ReceiptTextFacts facts;
    for (const std::string& line : ReadTextLines(text)) {
        if (StartsWith(line, kNumberPrefix)) {
            facts.number = WholeNumber(std::string_view(line).substr(kNumberPrefix.size()));
        } else if (StartsWith(line, kTimePrefix)) {
            facts.issuedAt = Trimmed(std::string_view(line).substr(kTimePrefix.size()));
        } else if (StartsWith(line, kTotalPrefix)) {
            facts.total = Trimmed(std::string_view(line).substr(kTotalPrefix.size()));
        } else if (line == kStornoBanner) {
            facts.storno = true;
        } else if (StartsWith(line, kRefundBanner)) {
            facts.refund = true;
        }
    }
    return facts;
}

// Appends rather than replaces, so "101500_2" becomes "101500_2.txt" even when the name holds a
// dot that replace_extension would cut at.
fs::path WithExtension(const fs::path& name, const char* extension) {
    return fs::path(name).concat(extension);
}

// The archive's day folders (Archiv/yyyy/mm/dd), the newest first.
std::vector<fs::path> DayFoldersNewestFirst(const fs::path& dataDir) {
    // Listing errors end a folder's listing quietly. Descending name order is newest first only
    // because the year, month and day folder names are fixed-width numbers.
    const auto children = [](const fs::path& folder) {
        std::vector<fs::path> out;
        std::error_code ec;
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
            if (it->is_directory(ec)) {
                out.push_back(it->path());
            }
        }
        std::sort(out.begin(), out.end(), [](const fs::path& a, const fs::path& b) { return a > b; });
        return out;
    };
    std::vector<fs::path> days;
    for (const fs::path& year : children(dataDir / kArchiveFolder)) {
        for (const fs::path& month : children(year)) {
            for (const fs::path& day : children(month)) {
                days.push_back(day);
            }
        }
    }
    return days;
}

// The receipt texts of a day folder, the newest first (hhnnss, then hhnnss_2 ...).
std::vector<fs::path> TextsNewestFirst(const fs::path& day) {
    std::vector<fs::path> texts;
    std::error_code ec;
    for (fs::directory_iterator it(day, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->path().extension() == ".txt" && it->is_regular_file(ec)) {
            texts.push_back(it->path());
        }
    }
    std::sort(texts.begin(), texts.end(), [](const fs::path& a, const fs::path& b) {
        const std::string x = a.stem().string();
        const std::string y = b.stem().string();
        // hhnnss_10 is newer than hhnnss_9.
        return x.size() != y.size() && x.substr(0, 6) == y.substr(0, 6) ? x.size() > y.size() : x > y;
    });
    return texts;
}

std::string NotRefundable(int number, const char* what) {
    return "Účtenka č. " + std::to_string(number) + " je " + what +
           "; vrátit lze jen zboží zaplacené účtenky.";
}

// The refunded quantity kept in the line: none is 0; a value that is no number, below 0 or beyond
// what was sold is damage (never read as 0, which would let the line be refunded again).
void ReadRefunded(const ProfileFile& account, RefundableLine& line) {
    // No key means nothing refunded yet, and line.refunded stays 0.
    const auto text = account.value("Data" + std::to_string(line.line), kRefundedKey);
    if (!text) {
        return;
    }
    const std::optional<Money> refunded = ParseCzechMoney(*text);
    if (!refunded || *refunded < Money{} || *refunded > line.sold) {
        line.damage = "údaj o vráceném množství " + Quoted(*text) + " nelze přečíst";
        return;
    }
    line.refunded = *refunded;
}

}  // namespace

// Walks line numbers 1..AccountLineCount. A line whose amounts carry damage, or whose sold
// quantity is zero or negative, keeps that damage and its refunded quantity is not read. Missing
// EAN and Jmeno fall back to "Bez EANu" and "?".
std::vector<RefundableLine> RefundableLines(const ProfileFile& account) {
    std::vector<RefundableLine> lines;
    const std::int64_t n = AccountLineCount(account);
    for (std::int64_t i = 1; i <= n; ++i) {
        const std::string section = "Data" + std::to_string(i);
        if (!account.hasSection(section)) {
            continue;  // a gap in the numbering holds no line
        }
        const LineAmounts amounts = ReadLineAmounts(account, i);
        RefundableLine line;
        line.line = i;
        line.code = account.readString(section, "EAN", "Bez EANu");
        line.name = account.readString(section, "Jmeno", "?");
        line.price = amounts.price;
        line.sold = amounts.quantity;
        line.damage = amounts.damage;
        if (line.damage.empty() && line.sold <= Money{}) {
            line.damage = "množství " + formatMoney(line.sold) + " nelze vrátit";
        }
        if (line.damage.empty()) {
            ReadRefunded(account, line);
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

Outcome<IssuedReceipt> ReadIssuedReceipt(const fs::path& archiveName) {
    const ReceiptTextFacts facts = ReadFacts(WithExtension(archiveName, ".txt"));
    if (!facts.number) {
        return Refusal{"Účtenku " + archiveName.string() + " nelze přečíst: její text nenese číslo účtenky."};
    }
    const int number = *facts.number;
    if (facts.storno) {
        return Refusal{NotRefundable(number, "storno účtenka")};
    }
    if (facts.refund) {
        return Refusal{NotRefundable(number, "účtenka vrácení zboží")};
    }
    const fs::path accountFile = WithExtension(archiveName, ".dat");
    std::error_code ec;
    if (!fs::is_regular_file(accountFile, ec)) {
        return Refusal{"Účtenku č. " + std::to_string(number) + " nelze vrátit: v archivu chybí její účet " +
                       accountFile.string() + "."};
    }
    const ProfileFile account(accountFile);
    if (account.unreadable()) {
        return Refusal{"Účtenku č. " + std::to_string(number) + " nelze vrátit: její účet " +
                       accountFile.string() + " nelze přečíst."};
    }
    // PlanRefund writes kRefundOfKey into every refund account, so a refund is refused here even
    // when its text lacks the banner.
    if (account.value("Data", kRefundOfKey)) {
        return Refusal{NotRefundable(number, "účtenka vrácení zboží")};
    }
    IssuedReceipt receipt;
    receipt.number = number;
    receipt.archiveName = archiveName;
    receipt.issuedAt = facts.issuedAt;
    receipt.total = facts.total;
    receipt.lines = RefundableLines(account);
    return receipt;
}

// Reads every receipt text, newest day and time first, until one bears the number and passes
// ReadIssuedReceipt, so the most recent refundable receipt of that number wins. A storno or refund
// with the same number does not stop the search. Only the first such refusal is kept, and it is
// returned only when nothing refundable turns up.
Outcome<IssuedReceipt> FindIssuedReceipt(const fs::path& dataDir, std::string_view typed) {
    const std::optional<int> number = WholeNumber(typed);
    if (!number) {
        return Refusal{Trimmed(typed).empty() ? std::string("Zadejte číslo účtenky.")
                                              : Quoted(Trimmed(typed)) + " není číslo účtenky."};
    }
    std::optional<Refusal> other;  // a storno or refund of that number, or an entry that cannot be read
    for (const fs::path& day : DayFoldersNewestFirst(dataDir)) {
        for (const fs::path& text : TextsNewestFirst(day)) {
            if (ReadFacts(text).number != number) {
                continue;
            }
            // replace_extension() with no argument drops ".txt", leaving the archive name
            // ReadIssuedReceipt expects.
            Outcome<IssuedReceipt> found = ReadIssuedReceipt(fs::path(text).replace_extension());
            if (found) {
                return found;
            }
            if (!other) {
                other = found.refusal();
            }
        }
    }
    if (other) {
        return *other;
    }
    return Refusal{"Účtenka č. " + std::to_string(*number) + " v archivu není."};
}

// Walks the journal from its last line back, so the result runs newest first. Entries are skipped
// when their .dat is gone or their text has no number or is a storno or refund.
std::vector<ReceiptSummary> OpenDayReceipts(const fs::path& dataDir) {
    std::vector<ReceiptSummary> out;
    const std::vector<std::string> journal = ReadJournalLines(JournalPath(dataDir));
    for (auto it = journal.rbegin(); it != journal.rend(); ++it) {
        const fs::path name = fs::path(*it).replace_extension();
        std::error_code ec;
        if (!fs::is_regular_file(WithExtension(name, ".dat"), ec)) {
            continue;
        }
        const ReceiptTextFacts facts = ReadFacts(WithExtension(name, ".txt"));
        if (!facts.number || facts.storno || facts.refund) {
            continue;
        }
        const std::string stem = name.stem().string();
        ReceiptSummary summary;
        summary.number = *facts.number;
        summary.time =
            stem.size() >= 6 ? stem.substr(0, 2) + ":" + stem.substr(2, 2) + ":" + stem.substr(4, 2) : stem;
        summary.total = facts.total;
        summary.archiveName = name;
        out.push_back(std::move(summary));
    }
    return out;
}

// Rebuilds a choice from refund account bytes: each line carrying kOriginalLineKey > 0 contributes
// (original line, Kusu), with Kusu 0 when absent. Lines without the key are skipped. The archive
// name is originalAccount under dataDir with its extension removed.
RefundChoice RefundChoiceOf(const fs::path& dataDir, const std::string& originalAccount,
                            const std::string& refundAccount) {
    RefundChoice choice;
    choice.archiveName = (dataDir / originalAccount).replace_extension();
    const ProfileFile refund = ProfileFile::FromBytes({}, refundAccount);
    const std::int64_t n = AccountLineCount(refund);
    for (std::int64_t i = 1; i <= n; ++i) {
        const std::string section = "Data" + std::to_string(i);
        const std::int64_t line = refund.readInteger(section, kOriginalLineKey, 0);
        if (line > 0) {
            choice.quantities.emplace_back(line, ReadMoney(refund, section, "Kusu", Money{}));
        }
    }
    return choice;
}

namespace {

// sold's share of taken for the first `upTo` of it, in whole hellers, halves away from zero.
Money ShareOf(Money taken, Money upTo, Money sold) {
    __extension__ using i128 = __int128;
    // taken is cut to whole hellers first. The product upTo × hellers, over sold, is formed in 128
    // bits so large quantities cannot overflow. sold must not be zero; RefundedDiscount refuses
    // sold ≤ 0 before calling. Example: 10.00 off, sold 3, upTo 1 gives 1000/3 = 333 r1, which
    // stays 3.33. upTo 2 gives 666 r2, which rounds to 6.67.
    const i128 num = static_cast<i128>(taken.raw() / Money::kHeller) * upTo.raw();
    const i128 den = sold.raw();
    i128 q = num / den;
    if ((num % den) * 2 >= den) {
        ++q;
    }
    return Money::fromRaw(static_cast<std::int64_t>(q * Money::kHeller));
}

}  // namespace

// Returns zero when the receipt money cannot be read, when sold ≤ 0, or when the line took no
// discount. The discounts are indexed by line number minus one. Example: 10.00 off 3 pieces, with
// 1 refunded and 1 more now, gives 6.67 − 3.33 = 3.34. The last piece gives 10.00 − 6.67 = 3.33,
// and the three refunds sum to exactly 10.00.
Money RefundedDiscount(const ProfileFile& original, const RefundableLine& line, Money quantity) {
    const std::optional<ReceiptMoney> recorded = ReadReceiptMoney(original);
    if (!recorded || line.sold <= Money{}) {
        return Money{};
    }
    const std::vector<Money> taken = ArchivedLineDiscounts(original, *recorded);
    const auto k = static_cast<std::size_t>(line.line - 1);
    if (k >= taken.size() || taken[k] <= Money{}) {
        return Money{};
    }
    // The difference of the shares after and before this refund: the refunds of a line together
    // give back exactly what the sale took off it.
    return ShareOf(taken[k], line.refunded + quantity, line.sold) -
           ShareOf(taken[k], line.refunded, line.sold);
}

Outcome<RefundPlan> PlanRefund(const fs::path& dataDir, const RefundChoice& choice, std::int64_t dateTime) {
    // The receipt is re-read from the archive rather than taken from the choice, so refunds
    // recorded since the choice was made are counted.
    Outcome<IssuedReceipt> found = ReadIssuedReceipt(choice.archiveName);
    if (!found) {
        return Refusal{found.message() + kNothingRefunded};
    }
    const IssuedReceipt& receipt = *found;
    const std::string number = std::to_string(receipt.number);
    RefundPlan plan;
    plan.number = receipt.number;
    plan.originalAccount = WithExtension(choice.archiveName, ".dat");
    ProfileFile original(plan.originalAccount);
    ProfileFile refund = ProfileFile::FromBytes({}, EmptyAccountBytes());
    for (const auto& chosen : choice.quantities) {
        // Every chosen line number must exist before any line is planned, even one chosen with
        // quantity 0.
        if (std::none_of(receipt.lines.begin(), receipt.lines.end(),
                         [&](const RefundableLine& l) { return l.line == chosen.first; })) {
            return Refusal{"Účtenka č. " + number + " nemá položku " + std::to_string(chosen.first) + "." +
                           kNothingRefunded};
        }
    }
    // Goods a storno naming this receipt took back are no more to refund: taken off its lines of
    // the same code in order.
    std::map<std::string, Money> storned = StornoReturns(dataDir, choice.archiveName);
    std::int64_t count = 0;
    for (const RefundableLine& line : receipt.lines) {
        Money byStorno;
        if (const auto it = storned.find(line.code); it != storned.end() && line.left() > Money{}) {
            byStorno = std::min(it->second, line.left());
            it->second -= byStorno;
        }
        Money quantity;
        // A line chosen more than once has its quantities summed.
        for (const auto& [lineNumber, q] : choice.quantities) {
            if (lineNumber == line.line) {
                quantity += q;
            }
        }
        if (quantity == Money{}) {
            continue;
        }
        const std::string which = "Položku " + Quoted(line.name) + " účtenky č. " + number;
        if (!line.damage.empty()) {
            return Refusal{which + " nelze vrátit: " + line.damage + "." + kNothingRefunded};
        }
        if (quantity < Money{}) {
            return Refusal{which + " nelze vrátit v záporném množství." + kNothingRefunded};
        }
        // Refusal checks in order: damage, negative quantity, nothing left, more than left, and
        // more than left after the storno share.
        if (line.left() <= Money{}) {
            return Refusal{which + " už zákazník vrátil celou (vráceno " + formatMoney(line.refunded) +
                           " z " + formatMoney(line.sold) + "). Znovu ji vrátit nelze." + kNothingRefunded};
        }
        if (quantity > line.left()) {
            return Refusal{which + " lze vrátit nejvýše v množství " + formatMoney(line.left()) +
                           " (prodáno " + formatMoney(line.sold) + ", už vráceno " +
                           formatMoney(line.refunded) + ")." + kNothingRefunded};
        }
        if (quantity > line.left() - byStorno) {
            return Refusal{which + " už zákazník vrátil stornem k této účtence (" + formatMoney(byStorno) +
                           "). Vrátit lze nejvýše " + formatMoney(std::max(Money{}, line.left() - byStorno)) +
                           "." + kNothingRefunded};
        }
        const std::string from = "Data" + std::to_string(line.line);
        // The original line gets the new cumulative total, not the increment: 1 refunded before
        // plus 2 now writes "3".
        plan.refunded.push_back({from, kRefundedKey, MoneyText(line.refunded + quantity)});
        ++count;
        const std::string to = "Data" + std::to_string(count);
        for (const std::string& key : original.keys(from)) {
            // Every key is copied except the refunded quantity and the discount. The discount is
            // replaced by this refund's share, and Kusu and DateTime are overwritten next.
            if (key != kRefundedKey && key != std::string(kDiscountKey)) {
                refund.writeString(to, key, original.readString(from, key, ""));
            }
        }
        if (const Money given = RefundedDiscount(original, line, quantity); given != Money{}) {
            // What the sale took off goes back with the goods, never more in all refunds of the line.
            WriteLineDiscount(refund, count, Discount{DiscountKind::Amount, given});
        }
        refund.writeString(to, "Kusu", MoneyText(quantity));
        refund.writeString(to, "DateTime", std::to_string(dateTime));
        refund.writeInteger(to, kOriginalLineKey, line.line);
        plan.restock.push_back({line.code, quantity});
        std::error_code ec;
        // Codes other than kDirectCode are listed in withoutCard when they cannot name a file or
        // have no stock card.
        if (line.code != kDirectCode &&
            (!IsPortableFileName(line.code) || !fs::is_regular_file(StockCardPath(dataDir, line.code), ec))) {
            plan.withoutCard.push_back(line.code);
        }
    }
    if (count == 0) {
        return Refusal{"Vyberte položky účtenky č. " + number + " a množství, které zákazník vrací." +
                       kNothingRefunded};
    }
    // The header records the line count, the number of the receipt refunded and its archive name
    // relative to the data folder.
    refund.writeInteger("Data", "Polozek", count);
    refund.writeInteger("Data", kRefundOfKey, receipt.number);
    refund.writeString("Data", kRefundSourceKey, RelativeToDataDir(dataDir, choice.archiveName));
    // Only bytes are produced; the refund account is not written to disk here.
    plan.refundAccount = refund.serialize();
    return plan;
}

}  // namespace vendaro::till
