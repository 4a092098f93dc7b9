#pragma once
// Cash put into the drawer ("Vklad") or taken out of it ("Výběr") between closings: the amount
// typed checked, the slip printed for the drawer, and the line of the record of sensitive
// actions the closing counts into the expected cash.
#include <string>
#include <string_view>
#include <vector>

#include "core/base/clock.h"
#include "core/base/money.h"
#include "core/base/outcome.h"
#include "core/config/settings.h"

namespace vendaro::till {

// The typed amount: a positive amount of whole hellers at most, or the reason why not (Czech).
Outcome<Money> ParseCashMovementAmount(std::string_view text);

// The slip: the shop, "VKLAD DO POKLADNY" or "VÝBĚR Z POKLADNY", the time, the amount, the reason
// and who did it, with room for a signature.
std::vector<std::string> CashMovementSlip(const Settings& settings, bool in, Money amount,
                                          const std::string& reason, const std::string& cashier,
                                          const LocalTime& time);

}  // namespace vendaro::till
