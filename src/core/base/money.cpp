/*
 * Converts binary floats to Money exactly, multiplies and rounds Money values, and writes the
 * Czech number text. Conversions and products work on 128-bit integers: DivideHalfEven rounds a
 * quotient halves to even, and ToRaw checks the result against the signed 64-bit range, throwing
 * RangeError beyond it. formatNumber and formatMoney each build a Decimal of sign, significant
 * digits and decimal exponent, and both hand it to FormatDecimal, which picks plain or exponent
 * form with a decimal comma.
 */
#include "core/base/money.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string_view>

#include "core/base/errors.h"

namespace vendaro {

namespace {

__extension__ using u128 = unsigned __int128;
__extension__ using i128 = __int128;

constexpr int kGeneralDigits = 15;

// q rounded from num / den (den > 0, num >= 0), halves to even.
u128 DivideHalfEven(u128 num, u128 den) {
    // Compares twice the remainder with the divisor: 25/10 gives 2 (an exact half, and 2 is even),
    // 35/10 gives 4, and 26/10 gives 3.
    u128 q = num / den;
    const u128 r = num % den;
    const u128 twice = r * 2;
    if (twice > den || (twice == den && (q & 1) != 0)) {
        ++q;
    }
    return q;
}

// A negative value may reach 2^63, because INT64_MIN has that magnitude. It is negated in 128
// bits, so that case does not overflow; what names the value in the message.
std::int64_t ToRaw(bool negative, u128 magnitude, const char* what) {
    constexpr u128 kMaxPositive = static_cast<u128>(std::numeric_limits<std::int64_t>::max());
    if (magnitude > kMaxPositive + (negative ? 1 : 0)) {
        throw RangeError(std::string(what) + " out of range");
    }
    if (negative) {
        return static_cast<std::int64_t>(-static_cast<i128>(magnitude));
    }
    return static_cast<std::int64_t>(magnitude);
}

// Exact value × 10000 rounded half to even. The binary value is mantissa × 2^exponent with an
// integer mantissa, so the product fits in 128 bits and the rounding sees every bit.
template <typename Float>
Money FromBinary(Float units) {
    if (!std::isfinite(units)) {
        throw RangeError("Invalid floating point value for a money amount");
    }
    const bool negative = std::signbit(units);
    int exponent = 0;
    const Float fraction = std::frexp(std::fabs(units), &exponent);  // in [0.5, 1)
    constexpr int kDigits = std::numeric_limits<Float>::digits;      // 53 or 64
    // The fraction times 2^digits is an exact integer below 2^64, so scaled fits in 128 bits.
    // Example: 1.5 gives fraction 0.75 and exponent 1, so shift is 1 − 53 = −52, and scaled / 2^52
    // = 0.75 × 2 × 10000 = 15000.
    const auto mantissa = static_cast<std::uint64_t>(std::ldexp(fraction, kDigits));
    const u128 scaled = static_cast<u128>(mantissa) * static_cast<u128>(Money::kScale);
    const int shift = exponent - kDigits;  // value × 10000 = scaled × 2^shift
    u128 magnitude = 0;
    if (mantissa == 0) {  // NOLINT(bugprone-branch-clone): zero and far below a unit round alike
        magnitude = 0;
    } else if (shift >= 0) {
        // Such a value is far beyond the money range, and the shift itself could pass the width of
        // the type.
        if (shift >= 64) {
            throw RangeError("Money amount out of range");
        }
        magnitude = scaled << shift;
        if ((magnitude >> shift) != scaled) {
            throw RangeError("Money amount out of range");
        }
    } else if (-shift >= 100) {
        magnitude = 0;  // far below half of one ten-thousandth
    } else {
        magnitude = DivideHalfEven(scaled, static_cast<u128>(1) << -shift);
    }
    return Money::fromRaw(ToRaw(negative, magnitude, "Money amount"));
}

struct Decimal {
    bool negative = false;
    std::string digits;  // significant digits, no leading zeros, at least one digit
    int exponent = 0;    // value = 0.d1d2d3... × 10^exponent
};

// Rounds to at most kGeneralDigits significant digits and drops trailing zeros.
Decimal ToDecimal(double value) {
    Decimal d;
    d.negative = std::signbit(value) && value != 0.0;
    char buf[64];
    // Scientific form with 14 digits after the point gives 15 significant digits, correctly
    // rounded. For example, 2.5 becomes 2.50000000000000e+00, then digits 250000000000000 with
    // exponent 1, and finally 25 once the trailing zeros go; zero reduces to the single digit 0.
    const auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific,
                                   kGeneralDigits - 1);
    const std::string_view text(buf, static_cast<std::size_t>(res.ptr - buf));
    // d.dddddddddddddde[+-]xx
    const auto ePos = text.find('e');
    for (char c : text.substr(0, ePos)) {
        if (c != '.') {
            d.digits.push_back(c);
        }
    }
    int e10 = 0;
    std::string_view expText = text.substr(ePos + 1);
    if (!expText.empty() && expText.front() == '+') {
        expText.remove_prefix(1);
    }
    std::from_chars(expText.data(), expText.data() + expText.size(), e10);
    // Plus one, because Decimal counts from 0.d1 rather than d1.d2.
    d.exponent = e10 + 1;
    while (d.digits.size() > 1 && d.digits.back() == '0') {
        d.digits.pop_back();
    }
    return d;
}

std::string FormatDecimal(const Decimal& d) {
    std::string out;
    if (d.digits == "0") {
        return "0";
    }
    if (d.negative) {
        out.push_back('-');
    }
    const int n = static_cast<int>(d.digits.size());
    // Plain form covers exponents −3 to 15, that is 0,0001 up to under 10^15. Outside it, digits
    // 15 with exponent 21 give 1,5E20, and digits 1 with exponent −4 give 1E-5.
    if (d.exponent > kGeneralDigits || d.exponent < -3) {
        out.push_back(d.digits[0]);
        if (n > 1) {
            out.push_back(',');
            out.append(d.digits, 1, std::string::npos);
        }
        out.push_back('E');
        out += std::to_string(d.exponent - 1);
        return out;
    }
    if (d.exponent <= 0) {
        out += "0,";
        out.append(static_cast<std::size_t>(-d.exponent), '0');
        out += d.digits;
        return out;
    }
    if (n <= d.exponent) {
        out += d.digits;
        out.append(static_cast<std::size_t>(d.exponent - n), '0');
        return out;
    }
    out.append(d.digits, 0, static_cast<std::size_t>(d.exponent));
    out.push_back(',');
    out.append(d.digits, static_cast<std::size_t>(d.exponent), std::string::npos);
    return out;
}

}  // namespace

Money Money::fromDouble(double units) {
    return FromBinary(units);
}

Money Money::fromLongDouble(long double units) {
    return FromBinary(units);
}

// The raw product is in 10^−8 units and always fits in 128 bits; dividing by kScale returns to
// ten-thousandths. For example, 2,5 × 1,5 is 25000 × 15000 / 10000 = 37500.
Money Money::operator*(Money o) const {
    const i128 product = static_cast<i128>(raw_) * static_cast<i128>(o.raw_);
    const bool negative = product < 0;
    const u128 magnitude = negative ? static_cast<u128>(-product) : static_cast<u128>(product);
    return fromRaw(ToRaw(negative, DivideHalfEven(magnitude, kScale), "Money product"));
}

// % truncates toward zero, so rest carries raw's sign and down lies toward zero. Raw 12350 has
// rest 50, an exact half, and goes to 12400; raw −12350 goes to −12400.
Money Money::roundedToHellers() const {
    const std::int64_t rest = raw_ % kHeller;
    if (rest == 0) {
        return *this;
    }
    const i128 down = static_cast<i128>(raw_) - rest;  // toward zero
    const bool away = (rest < 0 ? -rest : rest) * 2 >= kHeller;
    const i128 result = away ? down + (raw_ < 0 ? -kHeller : kHeller) : down;
    if (result > kMax || result < kMin) {
        throw RangeError("Money amount out of range");
    }
    return fromRaw(static_cast<std::int64_t>(result));
}

// Rounds the exact product once, with no ten-thousandths step between. Quantity 3 (raw 30000) ×
// price 0,3333 (raw 3333) is 99990000, which is 99 hellers with a remainder of 990000, at least
// half a heller, so the result is 100 hellers, raw 10000.
Money AmountInHellers(Money quantity, Money price) {
    // The product in 1e-8 units; a heller is 1e6 of them.
    const i128 product = static_cast<i128>(quantity.raw()) * static_cast<i128>(price.raw());
    const bool negative = product < 0;
    const u128 magnitude = negative ? static_cast<u128>(-product) : static_cast<u128>(product);
    constexpr u128 kPerHeller = static_cast<u128>(Money::kScale) * Money::kHeller;
    u128 hellers = magnitude / kPerHeller;
    if ((magnitude % kPerHeller) * 2 >= kPerHeller) {
        ++hellers;
    }
    return Money::fromRaw(ToRaw(negative, hellers * Money::kHeller, "Money product"));
}

std::string formatNumber(double value) {
    if (std::isnan(value)) {
        return "NAN";
    }
    if (std::isinf(value)) {
        return value > 0 ? "INF" : "-INF";
    }
    return FormatDecimal(ToDecimal(value));
}

std::string formatMoney(Money value) {
    const std::int64_t raw = value.raw();
    const bool negative = raw < 0;
    const std::uint64_t magnitude =
        negative ? static_cast<std::uint64_t>(-(raw + 1)) + 1 : static_cast<std::uint64_t>(raw);
    if (magnitude == 0) {
        return "0";
    }
    Decimal d;
    d.negative = negative;
    d.digits = std::to_string(magnitude);
    // Raw 123457 gives digits 123457 and exponent 2, read as 0,123457 × 10^2, which is written
    // 12,3457.
    d.exponent = static_cast<int>(d.digits.size()) - 4;  // value = 0.digits × 10^exponent
    while (d.digits.size() > 1 && d.digits.back() == '0') {
        d.digits.pop_back();
    }
    // More than 15 significant digits go through the double instead, so the text is rounded to 15
    // digits rather than exact.
    if (static_cast<int>(d.digits.size()) > kGeneralDigits) {
        return formatNumber(value.toDouble());
    }
    return FormatDecimal(d);
}

}  // namespace vendaro
