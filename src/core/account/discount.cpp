/*
 * Turns a discount into the text kept in an account file and back, checks a discount the cashier
 * typed, works out what a discount takes off an amount, and prints it. Stored and typed texts both
 * go through ParseCzechMoney and the same limits: above zero, a percent at most 100, an amount in
 * whole hellers. The Stored functions read the keys that the Write functions set, and a missing
 * key reads the same as an unparsable one: as no discount. DiscountOf gives the hellers that
 * DiscountLine prints after DiscountCaption's name.
 */
#include "core/account/discount.h"

#include <algorithm>

#include "core/base/decimal_text.h"
#include "core/base/profile_file.h"

namespace vendaro {

namespace {

// 128-bit products let amount × percent run past the range of the 64-bit raw values before the
// division brings the result back.
__extension__ using i128 = __int128;

// 100 as Money, on the same raw scale as a percent's value: the upper limit of a percent and the
// divisor in DiscountOf.
const Money kHundred = Money::fromUnits(100);

// Only spaces and tabs are stripped, from both ends; any other whitespace is left for the number
// parser.
std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    return text;
}

std::string LineSection(std::int64_t line) {
    return "Data" + std::to_string(line);
}

}  // namespace

std::string DiscountStoredText(const Discount& discount) {
    return MoneyText(discount.value) + (discount.kind == DiscountKind::Percent ? "%" : "");
}

std::optional<Discount> ParseStoredDiscount(std::string_view text) {
    text = Trimmed(text);
    Discount discount;
    discount.kind = DiscountKind::Amount;
    // The '%' must be the last character after trimming; without it the text is an amount, so
    // "12,5%" is a percent of 12,5 and "20" is 20 Kč.
    if (text.ends_with('%')) {
        discount.kind = DiscountKind::Percent;
        text.remove_suffix(1);
    }
    const std::optional<Money> value = ParseCzechMoney(text);
    if (!value || *value <= Money{}) {
        return std::nullopt;
    }
    // A percent may keep parts finer than a heller's step; an amount may not, so "4,505" is
    // refused as an amount.
    if (discount.kind == DiscountKind::Percent ? *value > kHundred : !value->wholeHellers()) {
        return std::nullopt;
    }
    discount.value = *value;
    return discount;
}

Outcome<Discount> ReadTypedDiscount(std::string_view text, DiscountKind kind) {
    const std::string typed(Trimmed(text));
    // The full stops are changed in a copy, so a refusal quotes the text exactly as typed.
    std::string number = typed;
    // A full stop stands for the decimal comma, as in every money field.
    for (char& c : number) {
        if (c == '.') {
            c = ',';
        }
    }
    const std::optional<Money> value = ParseCzechMoney(number);
    // Any e or E refuses the text, whatever the parser made of it.
    if (!value || number.find_first_of("eE") != std::string::npos) {
        return Refusal{"Sleva „" + typed + "“ není číslo. Zadejte ji číslicemi, například 10 nebo 4,50."};
    }
    if (*value <= Money{}) {
        return Refusal{"Sleva musí být větší než nula."};
    }
    if (kind == DiscountKind::Percent && *value > kHundred) {
        return Refusal{"Sleva v procentech může být nejvýše 100 %."};
    }
    if (kind == DiscountKind::Amount && !value->wholeHellers()) {
        return Refusal{"Sleva v Kč se zadává nejvýše na haléře (dvě desetinná místa)."};
    }
    return Discount{kind, *value};
}

// 45,00 Kč at 10 % gives 4,50 Kč; a fixed 50 Kč off a 30 Kč line gives 30 Kč, because the result
// is capped at the amount.
Money DiscountOf(Money amount, const Discount& discount) {
    if (amount < Money{}) {
        // A line given back (a storno's lines as archived): the same discount, negated.
        return -DiscountOf(-amount, discount);
    }
    if (amount == Money{}) {
        return Money{};
    }
    if (discount.kind == DiscountKind::Amount) {
        return std::min(discount.value.roundedToHellers(), amount);
    }
    // amount × percent / 100 in whole hellers, halves away from zero (both are positive).
    const i128 num = static_cast<i128>(amount.raw()) * discount.value.raw();
    const i128 den = static_cast<i128>(kHundred.raw()) * Money::kHeller;
    i128 hellers = num / den;
    // Twice the remainder reaching den means the dropped part is half a heller or more.
    if ((num % den) * 2 >= den) {
        ++hellers;
    }
    // An amount with parts of a heller can round above itself at 100 % (100,5 hellers becomes
    // 101); the cap keeps the result at most the amount.
    return std::min(Money::fromRaw(static_cast<std::int64_t>(hellers * Money::kHeller)), amount);
}

std::string DiscountCaption(const Discount& discount) {
    if (discount.kind == DiscountKind::Percent) {
        return "Sleva " + formatMoney(discount.value) + " %";
    }
    return "Sleva";
}

std::string DiscountLine(const Discount& discount, Money taken, std::string_view currency) {
    // The printed figure is rounded to hellers even when taken carries finer parts.
    const Money shown = taken.roundedToHellers();
    // The minus sign of the printed texts; a storno's receipt shows what was taken off as sold.
    const std::string sign = shown > Money{} ? "−" : shown < Money{} ? "+" : "";
    const std::int64_t hellers = (shown < Money{} ? -shown : shown).raw() / Money::kHeller;
    // 405 hellers give the cents "5", padded to "05", so the line reads "4,05".
    const std::string cents = std::to_string(hellers % 100);
    return DiscountCaption(discount) + ": " + sign + std::to_string(hellers / 100) + "," +
           (cents.size() < 2 ? "0" : "") + cents + " " + std::string(currency);
}

std::optional<Discount> StoredLineDiscount(const ProfileFile& account, std::int64_t line) {
    const std::optional<std::string> text = account.value(LineSection(line), kDiscountKey);
    return text ? ParseStoredDiscount(*text) : std::nullopt;
}

std::optional<Discount> StoredReceiptDiscount(const ProfileFile& account) {
    const std::optional<std::string> text = account.value("Data", kDiscountKey);
    return text ? ParseStoredDiscount(*text) : std::nullopt;
}

// An empty optional erases the key, so the account reads as having no discount; only the file in
// memory changes here, nothing is saved.
void WriteLineDiscount(ProfileFile& account, std::int64_t line, const std::optional<Discount>& discount) {
    if (discount) {
        account.writeString(LineSection(line), kDiscountKey, DiscountStoredText(*discount));
    } else {
        account.eraseKey(LineSection(line), kDiscountKey);
    }
}

void WriteReceiptDiscount(ProfileFile& account, const std::optional<Discount>& discount) {
    if (discount) {
        account.writeString("Data", kDiscountKey, DiscountStoredText(*discount));
    } else {
        account.eraseKey("Data", kDiscountKey);
    }
}

}  // namespace vendaro
