/*
 * Parses decimal numbers written the Czech way, with a comma as the decimal point, and turns
 * profile values and operator input into doubles and Money. ParseCzechDecimal rewrites the
 * accepted text with a full stop for std::from_chars. The profile readers return the caller's
 * default for a missing or bad value. The input parsers instead build a Czech message that names
 * the field.
 */
#include "core/stock/decimal_text.h"

#include <charconv>
#include <cmath>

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

std::optional<double> ParseCzechDecimal(std::string_view text) {
    // Only spaces and tabs are trimmed, and only at the two ends. A blank inside the number ends
    // the digit loop and then fails the final length check.
    while (!text.empty() && IsBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsBlank(text.back())) {
        text.remove_suffix(1);
    }
    std::string plain;  // the same number with a full stop, for from_chars
    std::size_t i = 0;
    // A leading plus is accepted and dropped, because std::from_chars does not take one.
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        if (text[i] == '-') {
            plain += '-';
        }
        ++i;
    }
    bool digits = false;
    bool comma = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (IsDigit(c)) {
            digits = true;
            plain += c;
        } else if (c == ',' && !comma) {
            comma = true;
            plain += '.';
        } else {
            break;
        }
    }
    if (!digits) {
        return std::nullopt;
    }
    // An exponent needs at least one digit: "1e" and "1e+" are refused, while "1,5e3" gives 1500.
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        plain += 'e';
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
            plain += text[i];
            ++i;
        }
        bool expDigits = false;
        for (; i < text.size() && IsDigit(text[i]); ++i) {
            expDigits = true;
            plain += text[i];
        }
        if (!expDigits) {
            return std::nullopt;
        }
    }
    // Any trailing text, for example "1,5 Kč", makes the whole value invalid.
    if (i != text.size()) {
        return std::nullopt;
    }
    double value = 0;
    const auto [end, ec] = std::from_chars(plain.data(), plain.data() + plain.size(), value);
    // A value out of range, such as "1e999", fails here through the error code, and anything not
    // finite is refused as well.
    if (ec != std::errc() || end != plain.data() + plain.size() || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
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
    const auto number = ParseCzechDecimal(*text);
    if (!number) {
        return def;
    }
    // A number that fromDouble rejects with RangeError gets the default, just like text that
    // cannot be parsed.
    try {
        return Money::fromDouble(*number);
    } catch (const RangeError&) {
        return def;
    }
}

std::string MoneyText(Money value) {
    return formatNumber(value.toDouble());
}

MoneyInput ParseMoneyInput(std::string_view text, MoneyField field) {
    const char* what = field == MoneyField::Quantity ? "množství"
                       : field == MoneyField::Price  ? "cenu"
                                                     : "stav skladu";
    const char* whatShort = field == MoneyField::Quantity ? "Zadané množství"
                            : field == MoneyField::Price  ? "Zadaná cena"
                                                          : "Zadaný stav skladu";
    MoneyInput result;
    // The digit check comes first, so text with no digit at all gets its own message instead of
    // the general invalid-number one.
    bool digit = false;
    for (const char c : text) {
        digit = digit || IsDigit(c);
    }
    if (!digit) {
        result.problem = std::string(whatShort) + " „" + std::string(text) +
                         "“ neobsahuje žádnou číslici. Zadejte " + what + " číslem, např. 1,5.";
        return result;
    }
    try {
        result.value = TextNaCastku(text);
    } catch (const Error&) {
        // find and rfind differ only when the text holds at least two commas. Every other parse
        // failure is reported as a number that is too large.
        const bool twoCommas = text.find(',') != text.rfind(',');
        result.problem = std::string(whatShort) + " „" + std::string(text) + "“ není platné číslo. " +
                         (twoCommas ? "Zadejte " + std::string(what) + " s nejvýše jednou desetinnou čárkou."
                                    : std::string("Číslo je příliš velké."));
    }
    return result;
}

std::optional<Money> ReadMoneyInput(std::string_view text, MoneyField field, Operator& op) {
    MoneyInput input = ParseMoneyInput(text, field);
    // The operator is shown the message; the caller only receives an empty optional.
    if (!input.value) {
        op.error(input.problem);
    }
    return input.value;
}

Money StoredMoneyText(std::string_view text) {
    try {
        return TextNaCastku(text);
    } catch (const Error&) {
        // Stored text that does not parse reads as a default-constructed Money.
        return Money{};
    }
}

}  // namespace vendaro
