/*
 * Runs the sales screen's calculator on money values. Typed text is parsed into a Money value at
 * ten-thousandths, and Calculate does each operation in 128-bit integers so nothing can overflow
 * before the range check. Calculator keeps three pieces of state: an accumulator, an operator
 * waiting for its second number, and a display that is either a number being typed or the last
 * result. Each operator key applies the waiting operator to the typed number. A refused key
 * returns its message before any state changes.
 */
#include "core/register/calculator.h"

#include <cstdint>
#include <limits>

namespace vendaro::till {

namespace {

__extension__ using i128 = __int128;
__extension__ using u128 = unsigned __int128;

// Typed digits after the comma are padded to this count, so "12,5" becomes 12 units and a fraction
// of 5000.
constexpr int kMaxDecimals = 4;  // ten-thousandths

// Nearest integer of n / d (d > 0), halves to even.
u128 DivideHalfEven(u128 n, u128 d) {
    // For example, 7/2 gives q 3 and r 1, a tie with q odd, so the result is 4; 5/2 is a tie with
    // q even and stays 2.
    const u128 q = n / d;
    const u128 r = n % d;
    if (r * 2 > d || (r * 2 == d && (q & 1) != 0))
        return q + 1;
    return q;
}

std::optional<Money> ToMoney(bool negative, u128 magnitude) {
    constexpr u128 kMax = static_cast<u128>(std::numeric_limits<std::int64_t>::max());
    // A negative result may be one larger than the int64 maximum, because int64's minimum has no
    // positive counterpart.
    if (magnitude > kMax + (negative ? 1 : 0))
        return std::nullopt;
    const i128 raw = negative ? -static_cast<i128>(magnitude) : static_cast<i128>(magnitude);
    return Money::fromRaw(static_cast<std::int64_t>(raw));
}

std::optional<Money> FromSigned(i128 raw) {
    return raw < 0 ? ToMoney(true, static_cast<u128>(-raw)) : ToMoney(false, static_cast<u128>(raw));
}

u128 Magnitude(std::int64_t raw) {
    return raw < 0 ? static_cast<u128>(-static_cast<i128>(raw)) : static_cast<u128>(raw);
}

// The typed text ("-12,5", "0,", "7") as a money value; nothing beyond the money range.
std::optional<Money> ParseTyped(const std::string& text) {
    bool negative = false;
    u128 units = 0;
    u128 fraction = 0;
    int decimals = 0;
    bool comma = false;
    for (const char c : text) {
        if (c == '-') {
            negative = true;
        } else if (c == ',') {
            comma = true;
        } else if (comma) {
            fraction = fraction * 10 + static_cast<u128>(c - '0');
            ++decimals;
        } else {
            units = units * 10 + static_cast<u128>(c - '0');
        }
    }
    // Pads the fraction to four digits: ",5" becomes 5000 and ",05" becomes 500.
    for (; decimals < kMaxDecimals; ++decimals) fraction *= 10;
    return ToMoney(negative, units * Money::kScale + fraction);
}

}  // namespace

std::optional<Money> Calculate(Money a, char op, Money b, std::string& message) {
    std::optional<Money> result;
    switch (op) {
        case '+':
            result = FromSigned(static_cast<i128>(a.raw()) + b.raw());
            break;
        case '-':
            result = FromSigned(static_cast<i128>(a.raw()) - b.raw());
            break;
        case '*':
            // Both factors are already scaled, so their product is divided by the scale once. The
            // product of two magnitudes up to 2^63 fits in u128. A zero factor never makes the
            // result negative.
            result = ToMoney((a.raw() < 0) != (b.raw() < 0) && a.raw() != 0 && b.raw() != 0,
                             DivideHalfEven(Magnitude(a.raw()) * Magnitude(b.raw()), Money::kScale));
            break;
        case '/':
            if (b.raw() == 0) {
                message = kCalcDivisionByZero;
                return std::nullopt;
            }
            // The dividend is scaled up before dividing so the quotient keeps four decimals.
            result = ToMoney((a.raw() < 0) != (b.raw() < 0) && a.raw() != 0,
                             DivideHalfEven(Magnitude(a.raw()) * Money::kScale, Magnitude(b.raw())));
            break;
        default:
            // Any other operator, including 0 for none waiting, just yields b unchanged.
            return b;
    }
    if (!result)
        message = kCalcOutOfRange;
    return result;
}

Money Calculator::value() const {
    if (!typing_)
        return accumulator_;
    // typeDigit refuses any text that fails to parse, so the zero fallback applies only to
    // unexpected text.
    return ParseTyped(display_).value_or(Money());
}

std::string Calculator::press(char key) {
    if (key >= '0' && key <= '9')
        return typeDigit(key);
    switch (key) {
        case ',':
        case '.':
            typeComma();
            return {};
        case '+':
        case '-':
        case '*':
        case '/':
            return settle(key);
        case '=':
            return settle(0);
        case 'C':
            *this = Calculator();
            return {};
        case '<':
            if (typing_) {
                display_.pop_back();
                // Removing the last digit of "-5" leaves "-", which is reset to "0" like an empty
                // display.
                if (display_.empty() || display_ == "-")
                    display_ = "0";
            }
            return {};
        default:
            return {};
    }
}

// Digits beyond the money precision are not taken: the display shows what counts. A digit that
// would leave the money range is refused with a message.
std::string Calculator::typeDigit(char digit) {
    if (!typing_) {
        display_ = "0";
        typing_ = true;
    }
    const auto comma = display_.find(',');
    if (comma != std::string::npos) {
        // Digits past four decimals are dropped silently, without a message.
        if (static_cast<int>(display_.size() - comma - 1) >= kMaxDecimals)
            return {};
    } else if (display_ == "0") {
        // A leading zero is replaced, so typing 7 shows "7" rather than "07".
        display_ = std::string(1, digit);
        return {};
    }
    const std::string longer = display_ + digit;
    if (!ParseTyped(longer))
        return kCalcOutOfRange;
    display_ = longer;
    return {};
}

void Calculator::typeComma() {
    if (!typing_) {
        display_ = "0";
        typing_ = true;
    }
    if (display_.find(',') == std::string::npos)
        display_ += ',';
}

std::optional<Money> Calculator::compute(std::string& message) const {
    return Calculate(accumulator_, pending_, value(), message);
}

// The waiting operation is done with the typed number, and next waits for the one after it
// (0 for "="). An operator right after another one replaces it.
std::string Calculator::settle(char next) {
    // With an operator waiting and a number typed, the operator is applied. With none waiting, the
    // shown value becomes the accumulator. With an operator waiting and nothing typed, only the
    // operator is swapped.
    if (pending_ != 0 && typing_) {
        std::string message;
        const std::optional<Money> result = compute(message);
        // Returns before pending_ or the display change, so a failed operation leaves the
        // calculator as it was.
        if (!result)
            return message;
        accumulator_ = *result;
    } else if (pending_ == 0) {
        accumulator_ = value();
    }
    pending_ = next;
    typing_ = false;
    display_ = formatMoney(accumulator_);
    return {};
}

}  // namespace vendaro::till
