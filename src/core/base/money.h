#pragma once
// Money and quantities: a signed 64-bit count of ten-thousandths of the unit.
// Rounding of the count itself is to the nearest with halves to even; an amount that changes
// hands is rounded once to whole hellers (hundredths), halves away from zero.
#include <compare>
#include <cstdint>
#include <string>

namespace vendaro {

class Money {
  public:
    static constexpr std::int64_t kScale = 10000;

    constexpr Money() = default;
    static constexpr Money fromRaw(std::int64_t tenThousandths) { return Money(tenThousandths); }
    static constexpr Money fromUnits(std::int64_t units) { return Money(units * kScale); }
    // Nearest value, halves to even; throws RangeError outside the 64-bit range or for NaN.
    static Money fromDouble(double units);
    // Same, from a long double (the receipt's VAT sums run in extended precision).
    static Money fromLongDouble(long double units);

    constexpr std::int64_t raw() const { return raw_; }
    double toDouble() const { return static_cast<double>(raw_) / kScale; }
    long double toLongDouble() const { return static_cast<long double>(raw_) / kScale; }

    // Sums and differences beyond the 64-bit range stop at its nearest end instead of wrapping
    // (a stock level or a total from a damaged file must never turn its sign).
    constexpr Money operator-() const { return Money(raw_ == kMin ? kMax : -raw_); }
    constexpr Money operator+(Money o) const {
        std::int64_t r = 0;
        return Money(__builtin_add_overflow(raw_, o.raw_, &r) ? (o.raw_ > 0 ? kMax : kMin) : r);
    }
    constexpr Money operator-(Money o) const {
        std::int64_t r = 0;
        return Money(__builtin_sub_overflow(raw_, o.raw_, &r) ? (o.raw_ < 0 ? kMax : kMin) : r);
    }
    constexpr Money& operator+=(Money o) { return *this = *this + o; }
    constexpr Money& operator-=(Money o) { return *this = *this - o; }
    // True for the two ends of the range, where a saturated result stops.
    constexpr bool atLimit() const { return raw_ == kMax || raw_ == kMin; }
    // Product of two money values (price × quantity), rounded to ten-thousandths, halves to even.
    Money operator*(Money o) const;
    constexpr auto operator<=>(const Money&) const = default;

    // True when the value is a whole number of hellers (hundredths of the unit).
    constexpr bool wholeHellers() const { return raw_ % kHeller == 0; }
    // The nearest whole number of hellers, halves away from zero.
    Money roundedToHellers() const;
    static constexpr std::int64_t kHeller = kScale / 100;

  private:
    static constexpr std::int64_t kMax = INT64_MAX;
    static constexpr std::int64_t kMin = INT64_MIN;
    constexpr explicit Money(std::int64_t raw) : raw_(raw) {}
    std::int64_t raw_ = 0;
};

// The amount of a line: quantity × price rounded once to whole hellers, halves away from zero,
// from the exact product. Throws RangeError beyond the 64-bit range.
Money AmountInHellers(Money quantity, Money price);

// Number text: shortest general form with at most 15 significant digits, decimal comma whatever
// the process locale, no thousands separator, no trailing zeros ("2", "2,5", "1E-5", "1,5E20").
std::string formatNumber(double value);
// The number text of a money value (its exact decimal value, e.g. "12,3457", "-3", "0").
std::string formatMoney(Money value);

}  // namespace vendaro
