#pragma once
// The money of one receipt, made once when the receipt is composed and read by every output: the
// printed lines and VAT breakdown, the EET message, the archive, the reports and the closing, the
// payment window, the customer display and its QR code.
//
// A line's amount is its quantity × price rounded to whole hellers, halves away from zero, less
// the line's discount; the receipt's discount is then taken off the rates in proportion to their
// gross (the hellers the proportion leaves go one each to the largest remainders, the lower rate
// first on a tie, the lines without a rate last), so that the rates still add up to the total
// exactly. A rate's gross is the sum of its lines less its part of the receipt's discount; its VAT is worked
// out of that gross in hellers by the method the settings choose for the rate (coefficient or rate), and its
// base is the rest, so that base + VAT = gross to the heller. The total is the sum of the lines less the
// receipt's discount. A storno or a refund has every amount negated: it is the exact negative of the same
// lines sold.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/account/discount.h"
#include "core/base/errors.h"
#include "core/base/money.h"
#include "core/receipt/payment.h"

namespace vendaro {

class ProfileFile;
struct Settings;

// A line of a receipt as its money sees it.
struct MoneyLine {
    Money quantity;
    Money price;
    std::int64_t rate = 0;  // 1..5; outside it the line has no rate
    std::optional<Discount> discount = std::nullopt;
};

struct RateMoney {
    Money gross;  // sum of the lines of the rate, VAT included
    Money base;   // gross - vat
    Money vat;
};

struct ReceiptMoney {
    std::vector<Money> lines;  // each line's amount after its discount, with the receipt's sign
    // What each line's discount took off (zero: none), and the receipt's discount, with the
    // receipt's sign: positive on a sale.
    std::vector<Money> lineDiscounts;
    Money receiptDiscount;
    std::array<RateMoney, 5> rates{};
    Money withoutRate;  // lines without a rate, less their part of the receipt's discount
    Money total;        // sum of the lines less the receipt's discount
    PaymentKind kind = PaymentKind::Cash;
    Money rounding;  // the cash rounding to whole crowns (zero for card and QR)

    // What changes hands.
    Money paid() const { return total + rounding; }
    const RateMoney& rate(int n) const { return rates[static_cast<std::size_t>(n - 1)]; }
};

// A price, a rate or a coefficient the receipt cannot use, or an amount beyond what the register
// can count; the message is Czech, for the operator.
class ReceiptMoneyError : public Error {
  public:
    using Error::Error;
};

// The receipt's money for its lines and the receipt's discount, negated when negative; the
// payment's kind decides the rounding (none given: cash paid exactly, no rounding). Throws
// ReceiptMoneyError.
ReceiptMoney MakeReceiptMoney(const std::vector<MoneyLine>& lines, bool negative, const Settings& settings,
                              const std::optional<PaymentKind>& payment = std::nullopt,
                              const std::optional<Discount>& receiptDiscount = std::nullopt);

// The receipt's discount spread over groups of amounts (the rates' gross): what each group gives,
// in whole hellers, in proportion to its amount (groups at or below zero give nothing), the rest
// to the largest remainders, the earlier group first on a tie. The parts add up to taken. A
// negative taken (a receipt of money going back) spreads as the negative of the positive.
std::vector<Money> SpreadDiscount(Money taken, const std::vector<Money>& groups);

// The VAT in whole hellers of a rate's gross, by the method the settings choose for rate n.
// Throws ReceiptMoneyError for a rate or coefficient that is no number.
Money VatOfGross(const Settings& settings, int n, Money gross);

// The largest amount EET can register: celk_trzba stays below 100 000 000.
inline constexpr Money kLargestRegisteredAmount = Money::fromRaw(99'999'999'99 * Money::kHeller);

// Why a receipt of this money cannot be issued (an amount EET cannot carry), in Czech; empty when
// it can.
std::string MoneyLimitProblem(const ReceiptMoney& money);

// The archived account's section of the receipt's money, beside the lines: the total (Celkem),
// and per rate n that was sold the gross (Obrat<n>), base (Zaklad<n>) and VAT (DPH<n>); the lines
// without a rate (BezSazby); what the discounts took off, when they did: the lines' (SlevyPolozek)
// and the receipt's (SlevaUctu). The reports and the closing count these, not their own sums.
inline constexpr const char* kMoneySection = "Castky";
void WriteReceiptMoney(ProfileFile& account, const ReceiptMoney& money);
// What the archive recorded (the kind and rounding are the payment's, read apart); nothing for an
// account archived without the section, or with a total that does not read as money.
std::optional<ReceiptMoney> ReadReceiptMoney(const ProfileFile& account);

// What the discounts took off each line of an archived account, in the lines' sign: its own
// discount and its part of the receipt's, which is the part its rate gave (the rate's lines less
// the rate's recorded gross) spread over the rate's lines as the receipt's discount is spread.
// Zero for every line of an account without discounts.
std::vector<Money> ArchivedLineDiscounts(const ProfileFile& account, const ReceiptMoney& recorded);

// An amount as receipts print it: whole hellers in the number text ("76,97", "2,9", "-3").
std::string AmountText(Money amount);

}  // namespace vendaro
