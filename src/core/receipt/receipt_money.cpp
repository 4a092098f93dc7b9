#include "core/receipt/receipt_money.h"

#include "core/base/common_routines.h"
#include "core/base/decimal_text.h"
#include "core/base/profile_file.h"
#include "core/config/settings.h"

namespace vendaro {

namespace {

__extension__ using i128 = __int128;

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

Money FromHellers(i128 hellers) {
    const i128 raw = hellers * Money::kHeller;
    if (raw > INT64_MAX || raw < INT64_MIN) {
        throw ReceiptMoneyError("DPH účtenky je mimo rozsah, který pokladna sečte." + kCannotCompose);
    }
    return Money::fromRaw(static_cast<std::int64_t>(raw));
}

Money Sum(Money a, Money b) {
    const Money sum = a + b;
    if (sum.atLimit()) {
        throw ReceiptMoneyError("Celková částka účtu je mimo rozsah, který pokladna sečte." + kCannotCompose);
    }
    return sum;
}

}  // namespace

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
    if (den <= 0) {
        throw ReceiptMoneyError("Sazba DPH " + std::to_string(n) + " " + Quoted(text) + " není platná." +
                                kCannotCompose);
    }
    return FromHellers(DivideHalfAway(static_cast<i128>(gross.raw()) * r, den * Money::kHeller));
}

ReceiptMoney MakeReceiptMoney(const std::vector<MoneyLine>& lines, bool negative, const Settings& settings,
                              const std::optional<PaymentKind>& payment) {
    ReceiptMoney money;
    money.lines.reserve(lines.size());
    std::size_t number = 0;
    for (const MoneyLine& line : lines) {
        ++number;
        Money amount;
        try {
            amount = AmountInHellers(line.quantity, line.price);
        } catch (const RangeError&) {
            throw ReceiptMoneyError("Částka položky " + std::to_string(number) + " účtu je příliš velká." +
                                    kCannotCompose);
        }
        money.lines.push_back(amount);
        money.total = Sum(money.total, amount);
        if (line.rate >= 1 && line.rate <= 5) {
            RateMoney& rate = money.rates[static_cast<std::size_t>(line.rate - 1)];
            rate.gross = Sum(rate.gross, amount);
        } else {
            money.withoutRate = Sum(money.withoutRate, amount);
        }
    }
    for (int n = 1; n <= 5; ++n) {
        RateMoney& rate = money.rates[static_cast<std::size_t>(n - 1)];
        if (rate.gross != Money{}) {
            rate.vat = VatOfGross(settings, n, rate.gross);
        }
        rate.base = rate.gross - rate.vat;
    }
    if (negative) {
        for (Money& amount : money.lines) {
            amount = -amount;
        }
        for (RateMoney& rate : money.rates) {
            rate = {-rate.gross, -rate.base, -rate.vat};
        }
        money.withoutRate = -money.withoutRate;
        money.total = -money.total;
    }
    if (payment) {
        money.kind = *payment;
        money.rounding = PaymentFor(*payment, money.total).rounding();
    }
    return money;
}

std::string MoneyLimitProblem(const ReceiptMoney& money) {
    const Money paid = money.paid();
    if (paid > kLargestRegisteredAmount || paid < -kLargestRegisteredAmount) {
        return "Celková částka účtenky " + AmountText(paid) +
               " Kč je větší, než může pokladna zaevidovat (nejvýše 99 999 999,99 Kč).\r"
               "Účtenka nebyla vydána; rozdělte nákup na více účtenek.";
    }
    return {};
}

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
}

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
    return money;
}

std::string AmountText(Money amount) {
    return formatMoney(amount.roundedToHellers());
}

}  // namespace vendaro
