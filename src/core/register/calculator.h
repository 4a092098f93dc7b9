#pragma once
// The touch calculator beside the sales screen: an immediate-execution calculator (each operator
// applies the pending one, "=" finishes) that counts in money values, so every result is exact to
// ten-thousandths and shown as number text ("12,5", "-3"). Its result goes into the quantity field.
#include <optional>
#include <string>

#include "core/base/money.h"

namespace vendaro::till {

inline constexpr const char* kCalcDivisionByZero = "Nulou dělit nelze.";
inline constexpr const char* kCalcOutOfRange =
    "Výsledek je mimo rozsah, který pokladna umí spočítat (nejvýše 922337203685477,5807).";

class Calculator {
  public:
    // Keys: '0'-'9', ',' (also '.'), '+', '-', '*', '/', '=', 'C' (clear all), '<' (erase the last
    // character typed). Returns the Czech message of a refused key (division by zero, a result
    // beyond the money range); the calculator is then unchanged. Other keys are ignored.
    std::string press(char key);

    // What the display shows: the number being typed, or the last result.
    const std::string& display() const { return display_; }
    // The shown number as a money value (a trailing comma ignored).
    Money value() const;
    // The operator waiting for its second number ('+', '-', '*', '/'), or 0.
    char pending() const { return pending_; }

  private:
    std::string typeDigit(char digit);
    void typeComma();
    // An operator key (next) or "=" (next 0).
    std::string settle(char next);
    // pending_ applied to accumulator_ and the typed number; empty when it failed (message set).
    std::optional<Money> compute(std::string& message) const;

    std::string display_ = "0";
    Money accumulator_;
    char pending_ = 0;
    bool typing_ = false;  // the display is a number being typed (not a result)
};

// a op b exactly, rounded to ten-thousandths (halves to even). Sets message and returns nothing
// on division by zero or a result beyond the money range.
std::optional<Money> Calculate(Money a, char op, Money b, std::string& message);

}  // namespace vendaro::till
