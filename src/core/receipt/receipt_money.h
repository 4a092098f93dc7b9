#pragma once
// The money of one receipt, made once when the receipt is composed and read by every output: the
// printed lines and VAT breakdown, the EET message, the archive, the reports and the closing, the
// payment window, the customer display and its QR code.
//
// A line's amount is its quantity × price rounded to whole hellers, halves away from zero; a
// rate's gross is the sum of its lines; its VAT is worked out of that gross in hellers by the
// method the settings choose for the rate (coefficient or rate), and its base is the rest, so that
// base + VAT = gross to the heller. The total is the sum of the lines. A storno or a refund has
// every amount negated: it is the exact negative of the same lines sold.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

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
};

struct RateMoney {
    Money gross;  // sum of the lines of the rate, VAT included
    Money base;   // gross - vat
    Money vat;
};

struct ReceiptMoney {
    std::vector<Money> lines;  // each line's amount, with the receipt's sign
    std::array<RateMoney, 5> rates{};
    Money withoutRate;  // lines without a rate
    Money total;        // sum of the lines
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

// The receipt's money for its lines, negated when negative; the payment's kind decides the
// rounding (none given: cash paid exactly, no rounding). Throws ReceiptMoneyError.
ReceiptMoney MakeReceiptMoney(const std::vector<MoneyLine>& lines, bool negative, const Settings& settings,
                              const std::optional<PaymentKind>& payment = std::nullopt);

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
// without a rate (BezSazby). The reports and the closing count these, not their own sums.
inline constexpr const char* kMoneySection = "Castky";
void WriteReceiptMoney(ProfileFile& account, const ReceiptMoney& money);
// What the archive recorded (the kind and rounding are the payment's, read apart); nothing for an
// account archived without the section, or with a total that does not read as money.
std::optional<ReceiptMoney> ReadReceiptMoney(const ProfileFile& account);

// An amount as receipts print it: whole hellers in the number text ("76,97", "2,9", "-3").
std::string AmountText(Money amount);

}  // namespace vendaro
