/*
 * Works out a receipt's money in whole hellers from its account lines, and writes it to an
 * archived account and reads it back. MakeReceiptMoney prices each line and takes off its own
 * discount. It then sums the lines into five VAT rate groups and a group without a rate, and
 * spreads any receipt discount over those groups with SpreadDiscount. After that it derives the
 * VAT per rate through VatOfGross, and only at the end flips the signs for a storno or refund and
 * sets the cash rounding. Overflows and bad VAT settings throw ReceiptMoneyError with a Czech
 * message. ArchivedLineDiscounts repeats the spread on a stored account to recover each line's
 * share.
 */
#include "core/receipt/receipt_money.h"

#include "core/account/account_file.h"
#include "core/base/common_routines.h"
#include "core/base/decimal_text.h"
#include "core/base/profile_file.h"
#include "core/config/settings.h"

namespace vendaro {

namespace {

// 128-bit intermediates, so the product of two 64-bit raw amounts fits before dividing;
// __extension__ marks the compiler extension type.
__extension__ using i128 = __int128;

// Appended to every ReceiptMoneyError message built here.
const std::string kCannotCompose = " Účtenku nelze vytvořit.";

std::string Quoted(const std::string& text) {
    return "„" + text + "“";
}

// num / den rounded to the nearest, halves away from zero (den > 0).
i128 DivideHalfAway(i128 num, i128 den) {
    const bool negative = num < 0;
    const i128 magnitude = negative ? -num : num;
    i128 q = magnitude / den;
    if ((magnitude % den) * 2 >= den) {
        ++q;
    }
    return negative ? -q : q;
}

// Turns a count of hellers into Money's raw units and throws when that leaves the 64-bit range.
Money FromHellers(i128 hellers) {
    const i128 raw = hellers * Money::kHeller;
    if (raw > INT64_MAX || raw < INT64_MIN) {
        throw ReceiptMoneyError("DPH účtenky je mimo rozsah, který pokladna sečte." + kCannotCompose);
    }
    return Money::fromRaw(static_cast<std::int64_t>(raw));
}

// A sum that atLimit reports is refused with a range message, which aborts the receipt.
Money Sum(Money a, Money b) {
    const Money sum = a + b;
    if (sum.atLimit()) {
        throw ReceiptMoneyError("Celková částka účtu je mimo rozsah, který pokladna sečte." + kCannotCompose);
    }
    return sum;
}

}  // namespace

// Uses the rate's coefficient when the settings give it one and MatematickyOdpocet is off;
// otherwise it uses the percentage rate. Both paths round to the nearest heller, halves away from
// zero, so a negative gross gives the mirrored VAT.
Money VatOfGross(const Settings& settings, int n, Money gross) {
    if (settings.usesCoefficient(n) && !settings.MatematickyOdpocet) {
        const std::string& text = settings.vatCoefficient(n);
        Money k;
        try {
            k = ParseAmountText(text);
        } catch (const ConversionError&) {
            throw ReceiptMoneyError("Koeficient DPH " + std::to_string(n) + " " + Quoted(text) +
                                    " není číslo." + kCannotCompose);
        }
        // gross × k in 1e-8 units; a heller is 1e6 of them.
        return FromHellers(DivideHalfAway(static_cast<i128>(gross.raw()) * k.raw(),
                                          static_cast<i128>(Money::kScale) * Money::kHeller));
    }
    const std::string& text = settings.vatRate(n);
    std::int64_t r = 0;
    try {
        r = ParseIntegerField(text);
    } catch (const ConversionError&) {
        throw ReceiptMoneyError("Sazba DPH " + std::to_string(n) + " " + Quoted(text) + " není celé číslo." +
                                kCannotCompose);
    }
    // G - G / (1 + r/100) is exactly G × r / (100 + r).
    const i128 den = 100 + static_cast<i128>(r);
    // A rate of -100 or below would make the divisor zero or flip its sign, so it is refused.
    if (den <= 0) {
        throw ReceiptMoneyError("Sazba DPH " + std::to_string(n) + " " + Quoted(text) + " není platná." +
                                kCannotCompose);
    }
    // Example: a gross of 10000 hellers at 21 gives 10000*21/121 = 1735.5, rounded to 1736
    // hellers.
    return FromHellers(DivideHalfAway(static_cast<i128>(gross.raw()) * r, den * Money::kHeller));
}

// Splits taken over the groups in proportion to each positive group, in whole hellers. Every group
// first gets floor(hellers × group / weight); the hellers left over go one each to the largest
// remainders, with ties going to the earlier group. Example: 10 hellers over groups of 1, 1 and 1
// heller gives 3 each, and the one left goes to the first.
std::vector<Money> SpreadDiscount(Money taken, const std::vector<Money>& groups) {
    // A negative amount is spread as its magnitude over the negated groups, and the parts are
    // negated back, so a negative spread mirrors a positive one.
    if (taken < Money{}) {
        std::vector<Money> negated;
        for (const Money& g : groups) {
            negated.push_back(-g);
        }
        std::vector<Money> parts = SpreadDiscount(-taken, negated);
        for (Money& p : parts) {
            p = -p;
        }
        return parts;
    }
    std::vector<Money> parts(groups.size());
    i128 weight = 0;
    for (const Money& g : groups) {
        if (g > Money{}) {
            // Weights and the amount count whole hellers; any raw part below a heller is dropped
            // by the division.
            weight += g.raw() / Money::kHeller;
        }
    }
    const i128 hellers = taken.raw() / Money::kHeller;
    // When there is nothing to spread or no positive group, every part stays zero and the amount
    // is given to nobody.
    if (weight <= 0 || hellers <= 0) {
        return parts;
    }
    std::vector<i128> remainders(groups.size(), -1);
    i128 given = 0;
    for (std::size_t i = 0; i < groups.size(); ++i) {
        if (groups[i] <= Money{}) {
            continue;
        }
        const i128 product = hellers * (groups[i].raw() / Money::kHeller);
        const i128 share = product / weight;
        remainders[i] = product % weight;
        parts[i] = Money::fromRaw(static_cast<std::int64_t>(share * Money::kHeller));
        given += share;
    }
    // Fewer hellers are left than there are groups: one each, largest remainder first.
    for (i128 rest = hellers - given; rest > 0; --rest) {
        std::size_t best = groups.size();
        for (std::size_t i = 0; i < groups.size(); ++i) {
            if (remainders[i] >= 0 && (best == groups.size() || remainders[i] > remainders[best])) {
                best = i;
            }
        }
        // Every positive group has already had its one extra heller.
        if (best == groups.size()) {
            break;
        }
        parts[best] += Money::fromRaw(Money::kHeller);
        remainders[best] = -1;
    }
    return parts;
}

// The lines are worked as positive amounts and negated together at the end, so a storno's spread
// and VAT rounding mirror the sale's. The receipt discount is taken from the subtotal after the
// line discounts. rates[n-1] holds rate n.
ReceiptMoney MakeReceiptMoney(const std::vector<MoneyLine>& lines, bool negative, const Settings& settings,
                              const std::optional<PaymentKind>& payment,
                              const std::optional<Discount>& receiptDiscount) {
    ReceiptMoney money;
    money.lines.reserve(lines.size());
    money.lineDiscounts.reserve(lines.size());
    std::size_t number = 0;
    Money subtotal;
    for (const MoneyLine& line : lines) {
        ++number;
        Money amount;
        try {
            amount = AmountInHellers(line.quantity, line.price);
        } catch (const RangeError&) {
            throw ReceiptMoneyError("Částka položky " + std::to_string(number) + " účtu je příliš velká." +
                                    kCannotCompose);
        }
        // The line discount is computed on the line's amount, so lines and rate groups hold
        // amounts after it.
        const Money discount = line.discount ? DiscountOf(amount, *line.discount) : Money{};
        amount -= discount;
        money.lines.push_back(amount);
        money.lineDiscounts.push_back(discount);
        subtotal = Sum(subtotal, amount);
        if (line.rate >= 1 && line.rate <= 5) {
            RateMoney& rate = money.rates[static_cast<std::size_t>(line.rate - 1)];
            rate.gross = Sum(rate.gross, amount);
        } else {
            money.withoutRate = Sum(money.withoutRate, amount);
        }
    }
    money.total = subtotal;
    if (receiptDiscount) {
        // Groups go in the order rates 1..5, then the group without a rate, so parts.back() is
        // withoutRate's share.
        money.receiptDiscount = DiscountOf(subtotal, *receiptDiscount);
        std::vector<Money> groups;
        for (const RateMoney& rate : money.rates) {
            groups.push_back(rate.gross);
        }
        groups.push_back(money.withoutRate);
        const std::vector<Money> parts = SpreadDiscount(money.receiptDiscount, groups);
        for (std::size_t n = 0; n < money.rates.size(); ++n) {
            money.rates[n].gross -= parts[n];
        }
        money.withoutRate -= parts.back();
        money.total -= money.receiptDiscount;
    }
    for (int n = 1; n <= 5; ++n) {
        RateMoney& rate = money.rates[static_cast<std::size_t>(n - 1)];
        // VAT is worked out only for a rate with a gross amount, so the settings of an unused rate
        // are never parsed; base is gross less VAT in either case.
        if (rate.gross != Money{}) {
            rate.vat = VatOfGross(settings, n, rate.gross);
        }
        rate.base = rate.gross - rate.vat;
    }
    if (negative) {
        for (Money& amount : money.lines) {
            amount = -amount;
        }
        for (Money& amount : money.lineDiscounts) {
            amount = -amount;
        }
        for (RateMoney& rate : money.rates) {
            rate = {-rate.gross, -rate.base, -rate.vat};
        }
        money.withoutRate = -money.withoutRate;
        money.receiptDiscount = -money.receiptDiscount;
        money.total = -money.total;
    }
    // The rounding is taken from the signed total, so a refund's rounding carries the refund's
    // sign.
    if (payment) {
        money.kind = *payment;
        money.rounding = PaymentFor(*payment, money.total).rounding();
    }
    return money;
}

// Empty when the paid amount lies within kLargestRegisteredAmount on either side; otherwise it
// returns the Czech message for the operator.
std::string MoneyLimitProblem(const ReceiptMoney& money) {
    const Money paid = money.paid();
    if (paid > kLargestRegisteredAmount || paid < -kLargestRegisteredAmount) {
        return "Celková částka účtenky " + AmountText(paid) +
               " Kč je větší, než může pokladna zaevidovat (nejvýše 99 999 999,99 Kč).\r"
               "Účtenka nebyla vydána; rozdělte nákup na více účtenek.";
    }
    return {};
}

// Celkem is written always. A rate's Obrat, Zaklad and DPH are written only when its gross or VAT
// is non-zero, and BezSazby, SlevyPolozek (the sum of the line discounts) and SlevaUctu only when
// non-zero. ReadReceiptMoney takes a missing key as zero.
void WriteReceiptMoney(ProfileFile& account, const ReceiptMoney& money) {
    account.writeString(kMoneySection, "Celkem", MoneyText(money.total));
    for (int n = 1; n <= 5; ++n) {
        const RateMoney& rate = money.rate(n);
        if (rate.gross == Money{} && rate.vat == Money{}) {
            continue;
        }
        const std::string k = std::to_string(n);
        account.writeString(kMoneySection, "Obrat" + k, MoneyText(rate.gross));
        account.writeString(kMoneySection, "Zaklad" + k, MoneyText(rate.base));
        account.writeString(kMoneySection, "DPH" + k, MoneyText(rate.vat));
    }
    if (money.withoutRate != Money{}) {
        account.writeString(kMoneySection, "BezSazby", MoneyText(money.withoutRate));
    }
    Money lineDiscounts;
    for (const Money& d : money.lineDiscounts) {
        lineDiscounts += d;
    }
    if (lineDiscounts != Money{}) {
        account.writeString(kMoneySection, "SlevyPolozek", MoneyText(lineDiscounts));
    }
    if (money.receiptDiscount != Money{}) {
        account.writeString(kMoneySection, "SlevaUctu", MoneyText(money.receiptDiscount));
    }
}

// Returns nothing when Celkem is missing or not a Czech amount, and the other keys default to
// zero. Only the totals come back: lines, line discounts, kind and rounding stay empty.
std::optional<ReceiptMoney> ReadReceiptMoney(const ProfileFile& account) {
    const std::optional<std::string> total = account.value(kMoneySection, "Celkem");
    if (!total) {
        return std::nullopt;
    }
    const std::optional<Money> parsed = ParseCzechMoney(*total);
    if (!parsed) {
        return std::nullopt;
    }
    ReceiptMoney money;
    money.total = *parsed;
    for (int n = 1; n <= 5; ++n) {
        const std::string k = std::to_string(n);
        RateMoney& rate = money.rates[static_cast<std::size_t>(n - 1)];
        rate.gross = ReadMoney(account, kMoneySection, "Obrat" + k, Money{});
        rate.base = ReadMoney(account, kMoneySection, "Zaklad" + k, Money{});
        rate.vat = ReadMoney(account, kMoneySection, "DPH" + k, Money{});
    }
    money.withoutRate = ReadMoney(account, kMoneySection, "BezSazby", Money{});
    money.receiptDiscount = ReadMoney(account, kMoneySection, "SlevaUctu", Money{});
    return money;
}

// Each line's discount is its own line discount plus its share of the receipt discount. In each
// group, that share comes from the group's sum after line discounts less the gross recorded for
// the group, spread over the group's lines in proportion.
std::vector<Money> ArchivedLineDiscounts(const ProfileFile& account, const ReceiptMoney& recorded) {
    const std::int64_t n = till::AccountLineCount(account);
    std::vector<Money> taken(static_cast<std::size_t>(n));
    std::vector<Money> after(static_cast<std::size_t>(n));
    std::vector<int> group(static_cast<std::size_t>(n));  // 0..4: rates 1..5, 5: no rate
    std::array<Money, 6> groupSums{};
    for (std::int64_t i = 1; i <= n; ++i) {
        const auto k = static_cast<std::size_t>(i - 1);
        const till::LineAmounts line = till::ReadLineAmounts(account, i);
        const std::int64_t rate = account.readInteger("Data" + std::to_string(i), "DPH", 0);
        group[k] = rate >= 1 && rate <= 5 ? static_cast<int>(rate - 1) : 5;
        // A damaged line keeps a zero discount and adds nothing to its group's sum, so the spread
        // gives it nothing.
        if (!line.damage.empty()) {
            continue;
        }
        if (const std::optional<Discount> discount = StoredLineDiscount(account, i)) {
            taken[k] = DiscountOf(line.amount, *discount);
        }
        after[k] = line.amount - taken[k];
        groupSums[static_cast<std::size_t>(group[k])] += after[k];
    }
    // Without a receipt discount, the line discounts are the whole answer.
    if (recorded.receiptDiscount == Money{}) {
        return taken;
    }
    for (std::size_t g = 0; g < groupSums.size(); ++g) {
        const Money recordedGross = g < 5 ? recorded.rates[g].gross : recorded.withoutRate;
        // Example: rate-1 lines that sum to 300 Kč after their discounts, with 270 Kč recorded,
        // give a part of 30 Kč to share among those lines.
        const Money part = groupSums[g] - recordedGross;
        std::vector<Money> amounts;
        std::vector<std::size_t> of;
        for (std::size_t k = 0; k < after.size(); ++k) {
            if (static_cast<std::size_t>(group[k]) == g) {
                amounts.push_back(after[k]);
                of.push_back(k);
            }
        }
        const std::vector<Money> parts = SpreadDiscount(part, amounts);
        for (std::size_t j = 0; j < of.size(); ++j) {
            taken[of[j]] += parts[j];
        }
    }
    return taken;
}

// Rounds to hellers before formatting; used in the over-limit message.
std::string AmountText(Money amount) {
    return formatMoney(amount.roundedToHellers());
}

}  // namespace vendaro
