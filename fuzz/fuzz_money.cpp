// The money and number texts: ParseAmountText (typed texts), the Czech decimal of the data files
// read as a double and as a money value, the integer and colour readers. Input: one text.
//
// Properties: nothing crashes or overflows; every money value read is written back by MoneyText
// to a text that reads as the same value; the exact money reading agrees with the double one to
// within the double's own rounding; the integer reader's values print back to themselves.
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/base/common_routines.h"
#include "core/base/decimal_text.h"
#include "core/base/errors.h"
#include "core/base/money.h"
#include "core/base/profile_file.h"
#include "fuzz_check.h"

using namespace vendaro;

namespace {

void ExerciseArithmetic(Money m) {
    (void)(m + m);
    (void)(m - m);
    (void)(-m);
    try {
        (void)(m * m);
    } catch (const RangeError&) {
    }
    (void)formatMoney(m);
    (void)formatNumber(m.toDouble());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    try {
        const Money typed = ParseAmountText(text);
        FUZZ_CHECK(typed >= Money{});
        FUZZ_CHECK(ParseAmountText(MoneyText(typed)) == typed);
        ExerciseArithmetic(typed);
    } catch (const ConversionError&) {
    }
    for (const MoneyField field : {MoneyField::Quantity, MoneyField::Price, MoneyField::Stock}) {
        const Outcome<Money> input = ParseMoneyInput(text, field);
        FUZZ_CHECK(input.ok() || !input.message().empty());
    }
    (void)StoredMoneyText(text);

    const auto money = ParseCzechMoney(text);
    const auto number = ParseCzechDecimal(text);
    if (money) {
        const std::string written = MoneyText(*money);
        FUZZ_CHECK(ParseCzechMoney(written) == money);
        ExerciseArithmetic(*money);
        // Only a value below the smallest double is read as a money value and not as a number.
        FUZZ_CHECK(number.has_value() || money->raw() == 0);
    }
    if (number && std::fabs(*number) < 9e14) {
        FUZZ_CHECK(money.has_value());
        const Money viaDouble = Money::fromDouble(*number);
        // The double keeps 53 bits of the number; the exact reading differs by no more than that.
        const double tolerance = std::ldexp(std::fabs(static_cast<double>(money->raw())), -52) + 1;
        FUZZ_CHECK(std::fabs(static_cast<double>(viaDouble.raw() - money->raw())) <= tolerance);
    }

    if (const auto integer = ParseProfileInteger(text)) {
        FUZZ_CHECK(ParseProfileInteger(std::to_string(*integer)) == integer);
    }
    try {
        const Color color = HexToColor(text);
        FUZZ_CHECK(color >= 0 && color <= 0xFFFFFF);
        FUZZ_CHECK(HexToColor(ColorToHex(color)) == color);
    } catch (const ConversionError&) {
    }
    return 0;
}
