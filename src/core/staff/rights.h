#pragma once
// The roles of cashiers and what each may do alone. A cashier without a right may still do the
// action when someone who has it approves with their PIN at that moment.
#include <optional>
#include <string_view>

#include "core/base/money.h"

namespace vendaro {

enum class CashierRole { Owner, Manager, Cashier };

enum class Right {
    Storno,             // a storno of goods
    CancelAccount,      // "Zrušit" of an account with lines
    Refund,             // a refund of a receipt
    DiscountOverLimit,  // a discount above the role's limit
    OpenDrawer,         // opening the drawer without a sale
    Closing,            // the closing of the day
    Settings,           // the settings (cashiers among them)
    Warehouse,          // the warehouse screen
};

// "majitel", "vedoucí", "pokladní": as stored and as shown.
std::string_view RoleName(CashierRole role);
std::optional<CashierRole> ParseRole(std::string_view name);

bool RoleHasRight(CashierRole role, Right right);

// What the approval dialog names: "storno", "zrušení účtu", ...
std::string_view RightText(Right right);

// The largest discount a role gives alone, in percent of the amount it is taken off.
int DiscountLimitPercent(CashierRole role);

// True when taking `discount` off `amount` stays within the role's limit. A discount on nothing
// (amount zero or less) is within no limit but the owner's.
bool DiscountWithinLimit(CashierRole role, Money discount, Money amount);

}  // namespace vendaro
