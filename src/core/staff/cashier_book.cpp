/*
 * Keeps the register's cashier list in memory, together with who is logged in and the count of
 * wrong PINs per cashier name. Each edit (add, change, remove) copies the list and edits the copy.
 * It then runs validate on the copy and hashes any new PIN. Last, store writes the copy to the
 * data folder and swaps it in only after the write succeeds, so a refused or failed edit leaves
 * the book as it was. check is the one PIN gate behind logIn and approve, and it owns the
 * lock-out. mayAlone and discountWithinLimit answer for the logged-in cashier and allow everything
 * while the list is empty.
 */
#include "core/staff/cashier_book.h"

#include <algorithm>
#include <utility>

#include "core/base/atomic_file.h"
#include "core/base/trim.h"

namespace vendaro {

CashierBook::CashierBook(std::filesystem::path dataDir, const Clock& clock, int pinIterations)
    : dataDir_(std::move(dataDir)), clock_(clock), pinIterations_(pinIterations) {}

// The list and the login are cleared before reading, so a refused file leaves an empty book
// (inactive, everything allowed) rather than a stale one. The lock-out counts in tries_ are kept.
Outcome<> CashierBook::load() {
    cashiers_.clear();
    current_.reset();
    auto loaded = LoadCashiers(dataDir_);
    if (!loaded) {
        return loaded.refusal();
    }
    cashiers_ = std::move(*loaded);
    return {};
}

// edited is the index of the entry whose name is checked. Passing list.size(), as remove does,
// skips the name checks so only the owner rule runs. Example: removing the only owner from [owner
// A, cashier B] leaves [B] and is refused, while removing the very last cashier leaves an empty
// list, which passes.
Outcome<> CashierBook::validate(const std::vector<Cashier>& list, std::size_t edited) const {
    if (edited < list.size()) {
        const std::string& name = list[edited].name;
        if (name.empty()) {
            return Refusal{"Zadejte jméno pokladní."};
        }
        // size() counts bytes, not letters, so a name with accented letters reaches the limit
        // sooner.
        if (name.size() > 40) {
            return Refusal{"Jméno pokladní může mít nejvýše 40 znaků."};
        }
        // Names must be unique because tries_ and the re-finding of the logged-in cashier in store
        // both go by name.
        for (std::size_t i = 0; i < list.size(); ++i) {
            if (i != edited && list[i].name == name) {
                return Refusal{"Pokladní " + name + " už existuje."};
            }
        }
    }
    // An empty list is allowed: it means a register without cashiers.
    if (!list.empty() && std::none_of(list.begin(), list.end(),
                                      [](const Cashier& c) { return c.role == CashierRole::Owner; })) {
        return Refusal{"Mezi pokladními musí zůstat alespoň jeden majitel."};
    }
    return {};
}

// The file is written before any member changes. On a WriteError the refusal carries the write
// failure text, and cashiers_ and current_ stay as they were.
Outcome<> CashierBook::store(std::vector<Cashier> list) {
    try {
        SaveCashiers(dataDir_, list);
    } catch (const WriteError& e) {
        return Refusal{WriteFailureText(e, "Uložení pokladních")};
    }
    // The name is read while current_ still indexes the old list, then looked up again in the new
    // one. If the logged-in cashier is no longer in the list, nobody stays logged in.
    const std::string currentName = this->currentName();
    cashiers_ = std::move(list);
    current_.reset();
    for (std::size_t i = 0; i < cashiers_.size(); ++i) {
        if (!currentName.empty() && cashiers_[i].name == currentName) {
            current_ = i;
        }
    }
    return {};
}

Outcome<> CashierBook::add(const std::string& name, CashierRole role, std::string_view pin) {
    if (!IsValidPin(pin)) {
        return Refusal{"PIN musí mít 4 až 8 číslic."};
    }
    std::vector<Cashier> list = cashiers_;
    // The trimmed name is what gets validated and stored, so " Eva" and "Eva" count as the same
    // name.
    list.push_back(Cashier{std::string(Trim(name)), role, {}});
    if (auto ok = validate(list, list.size() - 1); !ok) {
        return ok;
    }
    // The PIN is hashed only after validation passes, so a refused name costs no PBKDF2 run.
    list.back().pin = HashPin(pin, pinIterations_);
    return store(std::move(list));
}

Outcome<> CashierBook::change(std::size_t index, const std::string& name, CashierRole role,
                              std::string_view newPin) {
    if (index >= cashiers_.size()) {
        return Refusal{"Pokladní neexistuje."};
    }
    if (!newPin.empty() && !IsValidPin(newPin)) {
        return Refusal{"PIN musí mít 4 až 8 číslic."};
    }
    std::vector<Cashier> list = cashiers_;
    const std::string oldName = list[index].name;
    list[index].name = std::string(Trim(name));
    list[index].role = role;
    if (auto ok = validate(list, index); !ok) {
        return ok;
    }
    if (!newPin.empty()) {
        list[index].pin = HashPin(newPin, pinIterations_);
    }
    // store looks the logged-in cashier up by the old name, which no longer matches after a
    // rename. Remembering the index here and restoring it after the store keeps that cashier
    // logged in.
    const bool wasCurrent = current_ == index;
    if (auto ok = store(std::move(list)); !ok) {
        return ok;
    }
    if (wasCurrent) {
        current_ = index;
    }
    // The old name's wrong-PIN count is dropped, so it cannot carry over to a later cashier who
    // takes that name.
    if (oldName != cashiers_[index].name) {
        tries_.erase(oldName);
    }
    return {};
}

Outcome<> CashierBook::remove(std::size_t index) {
    if (index >= cashiers_.size()) {
        return Refusal{"Pokladní neexistuje."};
    }
    std::vector<Cashier> list = cashiers_;
    const std::string name = list[index].name;
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(index));
    // list.size() as the edited index means no name is checked; only the owner rule applies to the
    // shortened list.
    if (auto ok = validate(list, list.size()); !ok) {
        return ok;
    }
    if (auto ok = store(std::move(list)); !ok) {
        return ok;
    }
    // The entry is erased only after a successful store, so a refused removal keeps the lock-out.
    tries_.erase(name);
    return {};
}

// Only reads. An expired lock reads as unlocked here, although its entry stays until the next
// check clears it.
bool CashierBook::locked(std::size_t index) const {
    if (index >= cashiers_.size()) {
        return false;
    }
    const auto it = tries_.find(cashiers_[index].name);
    return it != tries_.end() && it->second.lockedUntil && clock_.now() < *it->second.lockedUntil;
}

// tries_[name] creates a fresh entry the first time a cashier's PIN is checked.
Outcome<> CashierBook::check(std::size_t index, std::string_view pin) {
    if (index >= cashiers_.size()) {
        return Refusal{"Pokladní neexistuje."};
    }
    const Cashier& cashier = cashiers_[index];
    Tries& tries = tries_[cashier.name];
    const auto now = clock_.now();
    // An expired lock resets the count to zero, so the cashier gets the full five tries again.
    if (tries.lockedUntil) {
        if (now < *tries.lockedUntil) {
            return Refusal{"Pokladní " + cashier.name + " je po pěti chybných PIN na minutu zamčena."};
        }
        tries = Tries{};
    }
    // A correct PIN clears any earlier wrong tries, so the lock needs wrong PINs in a row.
    if (PinMatches(cashier.pin, pin)) {
        tries = Tries{};
        return {};
    }
    // Example: wrong tries 1 to 4 each return "Chybný PIN.". The fifth sets lockedUntil to now
    // plus 60 s, and every check before then is refused without hashing the PIN.
    if (++tries.wrong >= kPinTriesBeforeLock) {
        tries.lockedUntil = now + kPinLockTime;
        return Refusal{"Chybný PIN. Pokladní " + cashier.name +
                       " je po pěti chybných PIN na minutu zamčena."};
    }
    return Refusal{"Chybný PIN."};
}

// The login changes only when the PIN check passes; a failed attempt keeps whoever was logged in.
Outcome<> CashierBook::logIn(std::size_t index, std::string_view pin) {
    if (auto ok = check(index, pin); !ok) {
        return ok;
    }
    current_ = index;
    return {};
}

std::string CashierBook::currentName() const {
    return current_ && *current_ < cashiers_.size() ? cashiers_[*current_].name : std::string();
}

// With cashiers set but nobody logged in, nothing is allowed alone.
bool CashierBook::mayAlone(Right right) const {
    if (!active()) {
        return true;
    }
    return current_ && *current_ < cashiers_.size() && RoleHasRight(cashiers_[*current_].role, right);
}

bool CashierBook::discountWithinLimit(Money discount, Money amount) const {
    if (!active()) {
        return true;
    }
    return current_ && *current_ < cashiers_.size() &&
           DiscountWithinLimit(cashiers_[*current_].role, discount, amount);
}

// The indexes are positions in cashiers() and go stale after the list changes.
std::vector<std::size_t> CashierBook::approversFor(Right right) const {
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < cashiers_.size(); ++i) {
        if (RoleHasRight(cashiers_[i].role, right)) {
            out.push_back(i);
        }
    }
    return out;
}

Outcome<> CashierBook::approve(std::size_t index, Right right, std::string_view pin) {
    if (index >= cashiers_.size()) {
        return Refusal{"Pokladní neexistuje."};
    }
    // The role is checked before the PIN, so a PIN entered by someone without the right never adds
    // to their wrong-PIN count.
    if (!RoleHasRight(cashiers_[index].role, right)) {
        return Refusal{"Pokladní " + cashiers_[index].name + " nemá právo na " +
                       std::string(RightText(right)) + "."};
    }
    return check(index, pin);
}

}  // namespace vendaro
