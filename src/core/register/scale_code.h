#pragma once
// Codes printed by a shop scale: EAN-13 codes whose first digits are a configured prefix, followed
// by the goods' PLU and a weight in grams or a price in hellers, and the EAN check digit:
//
//     28 01234 01500 c     prefix 28 (weight), PLU 01234, 1 500 g, check digit c
//
// The PLU follows the prefix; the value takes the digits right before the check digit; digits
// left between them (some scales print a check digit of the price there) are not read.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/base/money.h"

namespace vendaro {
struct Settings;
}

namespace vendaro::till {

struct ScaleCodeLayout {
    std::string weightPrefix;  // empty: no weight codes
    std::string pricePrefix;   // empty: no price codes
    int pluDigits = 5;
    int valueDigits = 5;
    bool pluWithoutZeros = true;  // the card of PLU 01234 is "1234"
};

// The layout the settings describe; nothing when scale codes are off or the settings cannot
// describe one (a prefix that is not digits, more digits than an EAN-13 has).
std::optional<ScaleCodeLayout> ScaleLayoutOf(const Settings& settings);
// Why the settings describe no layout although scale codes are on, in Czech; empty when they do
// (or when they are off).
std::string ScaleLayoutProblem(const Settings& settings);

// The EAN check digit of the digits before it ('0'..'9').
char EanCheckDigit(std::string_view digits);

enum class ScaleKind { Weight, Price };

struct ScaleCode {
    ScaleKind kind = ScaleKind::Weight;
    std::string plu;         // the goods code of the card, zeros dropped as the layout says
    std::int64_t value = 0;  // grams or hellers
};

struct ScaleRead {
    enum class Outcome { NotScale, BadCheckDigit, Read };
    Outcome outcome = Outcome::NotScale;
    ScaleCode code;  // when Read
};

// A code of thirteen digits that begins with one of the prefixes is a scale code; its check digit
// must agree. Anything else is not one (and is sold as an ordinary code).
ScaleRead ReadScaleCode(std::string_view code, const ScaleCodeLayout& layout);

// The quantity, to the ten-thousandth (the stock's precision), that a label's amount stands for at
// a unit price: amount ÷ price to the nearest. Up to 100 Kč per unit its line amount is the
// label's to the heller; above, the nearest weight may come to a heller more or less. Nothing for
// a price that is not above zero.
std::optional<Money> QuantityForAmount(Money amount, Money price);

// The message that refuses a scale code whose check digit does not agree.
std::string BadCheckDigitMessage(std::string_view code);

}  // namespace vendaro::till
