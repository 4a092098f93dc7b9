/*
 * Checks the amount of a cash deposit or withdrawal and builds the lines of its paper slip. The
 * amount must be positive and have at most two decimals. The slip prints the non-empty header
 * lines, a ruled block with the direction, time, amount, reason and cashier, and a line for a
 * signature.
 */
#include "core/register/cash_movement.h"

#include "core/base/decimal_text.h"
#include "core/ledger/closing_record.h"
#include "core/receipt/payment.h"

namespace vendaro::till {

Outcome<Money> ParseCashMovementAmount(std::string_view text) {
    // A minus sign is refused here, before parsing, so "-5" gets the positive-amount message
    // rather than a parse error.
    if (text.find('-') != std::string_view::npos) {
        return Refusal{"Zadejte kladnou částku."};
    }
    Outcome<Money> amount = ParseMoneyInput(text, MoneyField::Price);
    if (!amount) {
        return amount;
    }
    if (amount->raw() <= 0) {
        return Refusal{"Zadejte kladnou částku."};
    }
    // Whole hellers only: "12,345" parses as money but is refused here.
    if (amount->raw() % Money::kHeller != 0) {
        return Refusal{"Částka může mít nejvýše dvě desetinná místa."};
    }
    return amount;
}

std::vector<std::string> CashMovementSlip(const Settings& settings, bool in, Money amount,
                                          const std::string& reason, const std::string& cashier,
                                          const LocalTime& time) {
    std::vector<std::string> lines;
    for (const std::string* header : {&settings.UcetHlavickaRadek1, &settings.UcetHlavickaRadek2}) {
        if (!header->empty()) {
            lines.push_back(*header);
        }
    }
    // The rule's width is OddZnaku when it is below 200, otherwise 40.
    const std::string rule(static_cast<std::size_t>(settings.OddZnaku < 200 ? settings.OddZnaku : 40), '-');
    lines.push_back(rule);
    lines.push_back(in ? "VKLAD DO POKLADNY" : "VÝBĚR Z POKLADNY");
    lines.push_back(CzechDateTime(time));
    lines.push_back("Částka: " + ShownAmount(amount, settings.Mena));
    lines.push_back("Důvod: " + reason);
    if (!cashier.empty()) {
        lines.push_back("Pokladní: " + cashier);
    }
    lines.push_back(rule);
    lines.push_back("");
    // Blank lines on both sides leave room above the signature and feed paper past it.
    lines.push_back("Podpis: ....................");
    lines.push_back("");
    return lines;
}

}  // namespace vendaro::till
