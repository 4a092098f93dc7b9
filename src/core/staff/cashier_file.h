#pragma once
// The cashiers of the register, in Pokladni.dat of the data folder: one section per cashier
// ([Pokladni1], [Pokladni2], ... in the order shown) with the name, the role and the PIN's salted
// hash. No file (or one without cashiers) means the register runs without cashiers.
#include <filesystem>
#include <string>
#include <vector>

#include "core/base/outcome.h"
#include "core/staff/pin_hash.h"
#include "core/staff/rights.h"

namespace vendaro {

inline constexpr const char* kCashiersFile = "Pokladni.dat";

struct Cashier {
    std::string name;
    CashierRole role = CashierRole::Cashier;
    PinHash pin;
};

// The cashiers in the file; a missing file gives none. A file that cannot be read, or a cashier
// whose name, role or PIN hash is damaged, gives a refusal naming the file and the section.
Outcome<std::vector<Cashier>> LoadCashiers(const std::filesystem::path& dataDir);

// Replaces the file whole, atomically (owner-only permissions). Throws WriteError.
void SaveCashiers(const std::filesystem::path& dataDir, const std::vector<Cashier>& cashiers);

}  // namespace vendaro
