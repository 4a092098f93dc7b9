#pragma once
// The takings per payment type and the count of the cash drawer at a closing.
//
// Each receipt's goods total goes to the kind it was paid in (an account archived without a
// payment was paid in cash), so that the three kinds add up to the total takings; the roundings
// of cash payments are summed apart. The cash that should be in the drawer is the cash at the
// start of the day (the setting PocatecniHotovost), the cash takings and their roundings; the
// cashier may count the drawer at the closing (or skip it) and the difference is counted minus
// expected: below zero money is missing.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/base/money.h"
#include "core/receipt/payment.h"

namespace vendaro {

struct PaymentTakings {
    std::array<Money, 3> byKind{};  // in the order of kPaymentKinds
    Money cashRounding;

    Money& of(PaymentKind kind) { return byKind[static_cast<std::size_t>(kind)]; }
    Money of(PaymentKind kind) const { return byKind[static_cast<std::size_t>(kind)]; }
};

struct CashCount {
    Money opening;
    Money cashIn, cashOut;  // "Vklad" and "Výběr" since the previous closing
    Money expected;
    std::optional<Money> counted;  // nothing: not counted
    std::optional<Money> difference() const {
        return counted ? std::optional<Money>(*counted - expected) : std::nullopt;
    }
};

// cashIn and cashOut: cash put into and taken out of the drawer since the previous closing
// ("Vklad", "Výběr"), both positive.
CashCount CountCash(Money opening, const PaymentTakings& takings, std::optional<Money> counted,
                    Money cashIn = {}, Money cashOut = {});

// The setting PocatecniHotovost as a money value ("2500", "2500,50", a full stop for the comma;
// empty is 0), or the Czech reason it is not one.
struct OpeningCash {
    Money value;
    std::string problem;
};
OpeningCash ReadOpeningCash(std::string_view setting);

// The rows the small report adds after its own: the takings per kind, the rounding, the cash
// count, and a rule.
std::vector<std::string> CashCountRows(const PaymentTakings& takings, const CashCount& count);

// The closing record's keys of the same figures (section Global of Uzaverky.dat), in order. A
// count that was skipped leaves NapocitanaHotovost and RozdilHotovosti empty, not those of the
// closing before.
std::vector<std::pair<std::string, std::string>> CashCountKeys(const PaymentTakings& takings,
                                                               const CashCount& count);

}  // namespace vendaro
