/*
 * Checks the scale-code settings, turns them into a layout, and splits a scanned 13-digit code
 * into its kind, PLU and value. ScaleLayoutOf only returns a layout when ScaleLayoutProblem finds
 * nothing, and ReadScaleCode takes that layout. EanCheckDigit is shared by the reading and by
 * anything that needs to print or verify an EAN. QuantityForAmount turns a price label's amount
 * into a quantity at a card's unit price.
 */
#include "core/register/scale_code.h"

#include "core/config/settings.h"

namespace vendaro::till {

namespace {

// The thirteenth digit is the check digit, so prefix, PLU and value must share the first twelve.
constexpr std::size_t kEan13 = 13;

bool AllDigits(std::string_view text) {
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
    }
    return true;
}

}  // namespace

// The checks run in order and the first failure is returned. Example: prefix "28", 5 PLU digits
// and 5 value digits use 2+5+5=12 digits and pass; with 6 value digits they need 13 and are
// refused.
std::string ScaleLayoutProblem(const Settings& settings) {
    if (!settings.VahoveKody) {
        return {};
    }
    const std::string& weight = settings.VahovyPrefixHmotnost;
    const std::string& price = settings.VahovyPrefixCena;
    if (!AllDigits(weight) || !AllDigits(price)) {
        return "Prefix váhového kódu smí obsahovat jen číslice.";
    }
    if (weight.empty() && price.empty()) {
        return "Pro váhové kódy vyplňte alespoň jeden prefix (hmotnost nebo cena).";
    }
    // Both prefixes empty returned already, so this only rejects two equal non-empty prefixes.
    if (!weight.empty() && weight == price) {
        return "Prefixy pro hmotnost a pro cenu musí být různé.";
    }
    const std::size_t longest = weight.size() > price.size() ? weight.size() : price.size();
    if (settings.VahovyPocetPLU < 1 || settings.VahovyPocetHodnoty < 1 ||
        longest + static_cast<std::size_t>(settings.VahovyPocetPLU) +
                static_cast<std::size_t>(settings.VahovyPocetHodnoty) >
            kEan13 - 1) {
        return "Prefix, číslice PLU a číslice hodnoty se nevejdou do 12 číslic kódu EAN-13.";
    }
    return {};
}

std::optional<ScaleCodeLayout> ScaleLayoutOf(const Settings& settings) {
    if (!settings.VahoveKody || !ScaleLayoutProblem(settings).empty()) {
        return std::nullopt;
    }
    ScaleCodeLayout layout;
    layout.weightPrefix = settings.VahovyPrefixHmotnost;
    layout.pricePrefix = settings.VahovyPrefixCena;
    layout.pluDigits = settings.VahovyPocetPLU;
    layout.valueDigits = settings.VahovyPocetHodnoty;
    layout.pluWithoutZeros = settings.VahovePLUBezNul;
    return layout;
}

char EanCheckDigit(std::string_view digits) {
    // Weights 3 and 1 from the digit next to the check digit leftwards.
    int sum = 0;
    int weight = 3;
    // Example: digits "12" give 2×3 + 1×1 = 7, so the check digit is (10−7)%10 = '3'. The outer
    // %10 turns a sum that is a multiple of ten into '0'.
    for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
        sum += (*it - '0') * weight;
        weight = weight == 3 ? 1 : 3;
    }
    return static_cast<char>('0' + (10 - sum % 10) % 10);
}

ScaleRead ReadScaleCode(std::string_view code, const ScaleCodeLayout& layout) {
    ScaleRead read;
    if (code.size() != kEan13 || !AllDigits(code)) {
        return read;
    }
    std::string_view prefix;
    ScaleKind kind = ScaleKind::Weight;
    // The weight prefix is tried first, so a code that starts with both prefixes reads as a weight
    // code.
    if (!layout.weightPrefix.empty() && code.starts_with(layout.weightPrefix)) {
        prefix = layout.weightPrefix;
    } else if (!layout.pricePrefix.empty() && code.starts_with(layout.pricePrefix)) {
        prefix = layout.pricePrefix;
        kind = ScaleKind::Price;
    } else {
        return read;
    }
    const auto plu = static_cast<std::size_t>(layout.pluDigits);
    const auto digits = static_cast<std::size_t>(layout.valueDigits);
    // Repeats the length rule for layouts that were not built by ScaleLayoutOf, so the substrings
    // below stay inside the code.
    if (prefix.size() + plu + digits > kEan13 - 1) {
        return read;
    }
    if (EanCheckDigit(code.substr(0, kEan13 - 1)) != code.back()) {
        read.outcome = ScaleRead::Outcome::BadCheckDigit;
        return read;
    }
    std::string pluText(code.substr(prefix.size(), plu));
    if (layout.pluWithoutZeros) {
        const std::size_t first = pluText.find_first_not_of('0');
        // PLU 00000 stays "0": a code must not be empty.
        pluText = first == std::string::npos ? "0" : pluText.substr(first);
    }
    std::int64_t value = 0;
    // The value is the last valueDigits digits before the check digit. With 5 digits this is
    // positions 7..11, so "01500" gives 1500.
    for (const char c : code.substr(kEan13 - 1 - digits, digits)) {
        value = value * 10 + (c - '0');
    }
    read.outcome = ScaleRead::Outcome::Read;
    read.code = {kind, std::move(pluText), value};
    return read;
}

std::string BadCheckDigitMessage(std::string_view code) {
    return "Váhový kód " + std::string(code) +
           " má chybnou kontrolní číslici, nic nebylo prodáno. Načtěte kód znovu, nebo zboží zadejte ručně.";
}

std::optional<Money> QuantityForAmount(Money amount, Money price) {
    // A zero or negative price would divide by zero or give no meaningful weight.
    if (price <= Money{}) {
        return std::nullopt;
    }
    // raw × kScale can exceed 64 bits before the division, so the arithmetic uses the 128-bit
    // GCC/Clang type.
    __extension__ using i128 = __int128;
    // amount ÷ price in ten-thousandths, to the nearest.
    const i128 num = static_cast<i128>(amount.raw()) * Money::kScale;
    const i128 den = price.raw();
    i128 q = num / den;
    if ((num % den) * 2 >= den) {
        ++q;
    }
    // A quotient that does not fit Money's 64-bit raw value gives no quantity instead of a wrapped
    // one.
    if (q > INT64_MAX || q < INT64_MIN) {
        return std::nullopt;
    }
    return Money::fromRaw(static_cast<std::int64_t>(q));
}

}  // namespace vendaro::till
