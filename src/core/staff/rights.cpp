/*
 * Maps roles to their stored names, their rights and their discount limits. ParseRole accepts
 * exactly the texts RoleName gives, so a role written by RoleName always reads back.
 * DiscountWithinLimit compares the discount's share of the amount with the role's percent using
 * 64-bit integer arithmetic.
 */
#include "core/staff/rights.h"

#include <cstdint>

namespace vendaro {

std::string_view RoleName(CashierRole role) {
    switch (role) {
        case CashierRole::Owner:
            return "majitel";
        case CashierRole::Manager:
            return "vedoucí";
        case CashierRole::Cashier:
            break;
    }
    return "pokladní";
}

// The match is exact and case-sensitive: "Majitel" or "majitel " gives nothing.
std::optional<CashierRole> ParseRole(std::string_view name) {
    for (const CashierRole role : {CashierRole::Owner, CashierRole::Manager, CashierRole::Cashier}) {
        if (name == RoleName(role)) {
            return role;
        }
    }
    return std::nullopt;
}

bool RoleHasRight(CashierRole role, Right right) {
    switch (role) {
        case CashierRole::Owner:
            return true;
        case CashierRole::Manager:
            // Everything of the day's work; the settings (and so the cashiers and their PINs)
            // stay with the owner.
            return right != Right::Settings;
        // The cashier role has no right, so every listed action needs an owner or a manager.
        case CashierRole::Cashier:
            break;
    }
    return false;
}

std::string_view RightText(Right right) {
    switch (right) {
        case Right::Storno:
            return "storno";
        case Right::CancelAccount:
            return "zrušení účtu";
        case Right::Refund:
            return "vrácení účtenky";
        case Right::DiscountOverLimit:
            return "slevu nad limit";
        case Right::OpenDrawer:
            return "otevření zásuvky";
        case Right::Closing:
            return "uzávěrku";
        case Right::Settings:
            return "nastavení";
        case Right::Warehouse:
            break;
    }
    return "sklad";
}

int DiscountLimitPercent(CashierRole role) {
    switch (role) {
        case CashierRole::Owner:
            return 100;
        case CashierRole::Manager:
            return 30;
        case CashierRole::Cashier:
            break;
    }
    return 10;
}

// Example for a manager: a discount of raw 300 on an amount of raw 1000 gives 300*100 = 30000
// against 1000*30 = 30000, which is within the limit. A discount of 301 is over it.
bool DiscountWithinLimit(CashierRole role, Money discount, Money amount) {
    // A zero or negative discount is within any limit.
    if (discount.raw() <= 0) {
        return true;
    }
    if (role == CashierRole::Owner) {
        return true;
    }
    // Reached only by a non-owner with a positive discount, which cannot be a share of a zero or
    // negative amount.
    if (amount.raw() <= 0) {
        return false;
    }
    // discount / amount <= limit / 100, in integers; amounts too large to multiply are refused.
    std::int64_t lhs = 0;
    std::int64_t rhs = 0;
    if (__builtin_mul_overflow(discount.raw(), std::int64_t{100}, &lhs) ||
        __builtin_mul_overflow(amount.raw(), std::int64_t{DiscountLimitPercent(role)}, &rhs)) {
        return false;
    }
    return lhs <= rhs;
}

}  // namespace vendaro
