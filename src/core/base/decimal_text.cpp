#include "core/base/decimal_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

#include "core/base/common_routines.h"
#include "core/base/errors.h"
#include "core/base/operator_seam.h"
#include "core/base/profile_file.h"

namespace vendaro {

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

}  // namespace

namespace {

// The pieces of a Czech decimal text: [blanks][sign]digits with at most one comma[E[sign]digits]
// [blanks], at least one digit before the exponent.
struct DecimalParts {
    bool negative = false;
    std::string_view whole;     // digits before the comma
    std::string_view fraction;  // digits after it
    bool hasExponent = false;
    bool exponentNegative = false;
    std::string_view exponent;  // its digits
};

std::optional<DecimalParts> ScanCzechDecimal(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsBlank(text.back())) {
        text.remove_suffix(1);
    }
    DecimalParts parts;
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        parts.negative = text[i] == '-';
        ++i;
    }
    const std::size_t wholeStart = i;
    while (i < text.size() && IsDigit(text[i])) {
        ++i;
    }
    parts.whole = text.substr(wholeStart, i - wholeStart);
    if (i < text.size() && text[i] == ',') {
        const std::size_t fractionStart = ++i;
        while (i < text.size() && IsDigit(text[i])) {
            ++i;
        }
        parts.fraction = text.substr(fractionStart, i - fractionStart);
    }
    if (parts.whole.empty() && parts.fraction.empty()) {
        return std::nullopt;
    }
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        parts.hasExponent = true;
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
            parts.exponentNegative = text[i] == '-';
            ++i;
        }
        const std::size_t expStart = i;
        while (i < text.size() && IsDigit(text[i])) {
            ++i;
        }
        parts.exponent = text.substr(expStart, i - expStart);
        if (parts.exponent.empty()) {
            return std::nullopt;
        }
    }
    if (i != text.size()) {
        return std::nullopt;
    }
    return parts;
}

__extension__ using u128 = unsigned __int128;

}  // namespace

std::optional<double> ParseCzechDecimal(std::string_view text) {
    const auto parts = ScanCzechDecimal(text);
    if (!parts) {
        return std::nullopt;
    }
    // The same number with a full stop, for from_chars.
    std::string plain;
    if (parts->negative) {
        plain += '-';
    }
    plain += parts->whole;
    if (!parts->fraction.empty()) {
        plain += '.';
        plain += parts->fraction;
    }
    if (parts->hasExponent) {
        plain += parts->exponentNegative ? "e-" : "e";
        plain += parts->exponent;
    }
    double value = 0;
    const auto [end, ec] = std::from_chars(plain.data(), plain.data() + plain.size(), value);
    if (ec != std::errc() || end != plain.data() + plain.size() || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

std::optional<Money> ParseCzechMoney(std::string_view text) {
    const auto parts = ScanCzechDecimal(text);
    if (!parts) {
        return std::nullopt;
    }
    // value x 10000 = digits x 10^shift, digits being the whole and the fraction run together.
    // Exponents far beyond any money value are cut short: the outcome is the same.
    constexpr std::int64_t kExponentCap = 100000;
    std::int64_t exponent = 0;
    for (const char c : parts->exponent) {
        exponent = std::min(exponent * 10 + (c - '0'), kExponentCap);
    }
    if (parts->exponentNegative) {
        exponent = -exponent;
    }
    std::string digits(parts->whole);
    digits += parts->fraction;
    const std::size_t firstSignificant = digits.find_first_not_of('0');
    if (firstSignificant == std::string::npos) {
        return Money{};
    }
    digits.erase(0, firstSignificant);
    const std::int64_t shift =
        exponent - static_cast<std::int64_t>(parts->fraction.size()) + 4;  // Money::kScale = 10^4
    const auto count = static_cast<std::int64_t>(digits.size());
    // Digits that land before the ten-thousandths; more than 19 of them are beyond the range.
    const std::int64_t kept = count + shift;
    if (kept > 19) {
        return std::nullopt;
    }
    u128 magnitude = 0;
    for (std::int64_t i = 0; i < std::min(kept, count); ++i) {
        magnitude = magnitude * 10 + static_cast<unsigned>(digits[static_cast<std::size_t>(i)] - '0');
    }
    for (std::int64_t i = count; i < kept; ++i) {
        magnitude *= 10;
    }
    if (kept < count) {
        // Halves to even on the first dropped digit and whatever follows it.
        const std::size_t at = static_cast<std::size_t>(std::max<std::int64_t>(kept, 0));
        const bool dropsAll = kept < 0;  // even the first dropped digit is below half a unit
        const int first = dropsAll ? 0 : digits[at] - '0';
        const bool restNonZero = dropsAll || digits.find_first_not_of('0', at + 1) != std::string::npos;
        if (first > 5 || (first == 5 && (restNonZero || (magnitude & 1) != 0))) {
            ++magnitude;
        }
    }
    constexpr auto kMaxPositive = static_cast<u128>(std::numeric_limits<std::int64_t>::max());
    if (magnitude > kMaxPositive + (parts->negative ? 1 : 0)) {
        return std::nullopt;
    }
    if (parts->negative) {
        return Money::fromRaw(static_cast<std::int64_t>(0 - static_cast<std::uint64_t>(magnitude)));
    }
    return Money::fromRaw(static_cast<std::int64_t>(magnitude));
}

double ReadDecimal(const ProfileFile& file, std::string_view section, std::string_view key, double def) {
    const auto text = file.value(section, key);
    if (!text) {
        return def;
    }
    return ParseCzechDecimal(*text).value_or(def);
}

Money ReadMoney(const ProfileFile& file, std::string_view section, std::string_view key, Money def) {
    const auto text = file.value(section, key);
    if (!text) {
        return def;
    }
    return ParseCzechMoney(*text).value_or(def);
}

std::string MoneyText(Money value) {
    // Exact digits, also beyond the 15 of the number text, so that every value reads back as it was.
    const std::int64_t raw = value.raw();
    const std::uint64_t magnitude =
        raw < 0 ? 0 - static_cast<std::uint64_t>(raw) : static_cast<std::uint64_t>(raw);
    std::string text = raw < 0 ? "-" : "";
    text += std::to_string(magnitude / Money::kScale);
    std::string fraction = std::to_string(magnitude % Money::kScale + Money::kScale).substr(1);
    while (!fraction.empty() && fraction.back() == '0') {
        fraction.pop_back();
    }
    if (!fraction.empty()) {
        text += ',';
        text += fraction;
    }
    return text;
}

bool FitsNumberText(Money value) {
    return ParseCzechMoney(formatNumber(value.toDouble())).has_value();
}

Outcome<Money> ParseMoneyInput(std::string_view text, MoneyField field) {
    const char* what = field == MoneyField::Quantity ? "množství"
                       : field == MoneyField::Price  ? "cenu"
                                                     : "stav skladu";
    const char* whatShort = field == MoneyField::Quantity ? "Zadané množství"
                            : field == MoneyField::Price  ? "Zadaná cena"
                                                          : "Zadaný stav skladu";
    const std::string quoted = std::string(whatShort) + " „" + std::string(text) + "“";
    // A keyboard without the Czech layout types a full stop on its decimal key: a full stop with a
    // digit after it stands for the comma, so that "12.5" is 12,5 and never 125. Everything else
    // keeps the ParseAmountText rule (other characters are dropped).
    std::string number(text);
    for (std::size_t i = 0; i + 1 < number.size(); ++i) {
        if (number[i] == '.' && IsDigit(number[i + 1])) {
            number[i] = ',';
        }
    }
    bool digit = false;
    for (const char c : number) {
        digit = digit || IsDigit(c);
    }
    if (!digit) {
        return Refusal{quoted + " neobsahuje žádnou číslici. Zadejte " + what + " číslem, např. 1,5."};
    }
    try {
        return ParseAmountText(number);
    } catch (const Error&) {
        const bool twoCommas = number.find(',') != number.rfind(',');
        return Refusal{quoted + " není platné číslo. " +
                       (twoCommas ? "Zadejte " + std::string(what) + " s nejvýše jednou desetinnou čárkou."
                                  : std::string("Číslo je příliš velké."))};
    }
}

Money StoredMoneyText(std::string_view text) {
    try {
        return ParseAmountText(text);
    } catch (const Error&) {
        return Money{};
    }
}

}  // namespace vendaro
