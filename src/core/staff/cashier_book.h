#pragma once
// The register's cashiers while it runs: the list (kept in Pokladni.dat), who is logged in, the
// PIN checks with their lock-out, and the answer to "may the cashier at the till do this alone".
// Without cashiers every action is allowed, as on a register that never had any.
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/clock.h"
#include "core/base/outcome.h"
#include "core/staff/cashier_file.h"
#include "core/staff/rights.h"

namespace vendaro {

inline constexpr int kPinTriesBeforeLock = 5;
inline constexpr std::chrono::seconds kPinLockTime{60};

class CashierBook {
  public:
    // pinIterations: the count new PINs are hashed with (tests make them cheap).
    CashierBook(std::filesystem::path dataDir, const Clock& clock, int pinIterations = kPinIterations);

    // Reads Pokladni.dat. A damaged file gives its refusal and leaves the book without cashiers.
    Outcome<> load();

    bool active() const { return !cashiers_.empty(); }
    const std::vector<Cashier>& cashiers() const { return cashiers_; }

    // Changes of the list, each saved at once. Refused (nothing changes) for an empty or repeated
    // name, a PIN that is not 4 to 8 digits, or a list that would have cashiers but no owner.
    Outcome<> add(const std::string& name, CashierRole role, std::string_view pin);
    // An empty newPin keeps the PIN.
    Outcome<> change(std::size_t index, const std::string& name, CashierRole role, std::string_view newPin);
    Outcome<> remove(std::size_t index);

    // The PIN check of one cashier. Five wrong PINs in a row lock that cashier for a minute; while
    // locked, no PIN is checked.
    Outcome<> check(std::size_t index, std::string_view pin);
    bool locked(std::size_t index) const;

    Outcome<> logIn(std::size_t index, std::string_view pin);
    void logOut() { current_.reset(); }
    std::optional<std::size_t> current() const { return current_; }
    // The logged-in cashier's name; empty without cashiers or when nobody is logged in.
    std::string currentName() const;

    // True when no cashiers are set, or when the logged-in cashier's role has the right.
    bool mayAlone(Right right) const;
    // True when no cashiers are set, or when taking discount off amount stays within the logged-in
    // cashier's limit (above it, DiscountOverLimit must approve).
    bool discountWithinLimit(Money discount, Money amount) const;
    // The cashiers whose role has the right, in the list's order.
    std::vector<std::size_t> approversFor(Right right) const;
    // The approval of one of approversFor(right) by their PIN (the same lock-out as check()).
    Outcome<> approve(std::size_t index, Right right, std::string_view pin);

  private:
    struct Tries {
        int wrong = 0;
        std::optional<Clock::TimePoint> lockedUntil;
    };
    Outcome<> validate(const std::vector<Cashier>& list, std::size_t edited) const;
    Outcome<> store(std::vector<Cashier> list);

    std::filesystem::path dataDir_;
    const Clock& clock_;
    int pinIterations_;
    std::vector<Cashier> cashiers_;
    std::optional<std::size_t> current_;
    std::map<std::string, Tries> tries_;  // by name: indexes move when a cashier is removed
};

}  // namespace vendaro
