#pragma once
// A cashier's PIN is kept only as PBKDF2-HMAC-SHA256 of the PIN with a random salt of its own and
// the iteration count it was made with (so the count can grow for new PINs without breaking old
// ones). The PIN itself is never stored, logged or kept longer than the check needs.
#include <string>
#include <string_view>

namespace vendaro {

inline constexpr int kPinIterations = 120000;
// Counts outside this range are refused when read: a file cannot make a check take forever or
// weaken it to nothing.
inline constexpr int kPinIterationsMin = 1000;
inline constexpr int kPinIterationsMax = 10000000;

struct PinHash {
    std::string salt;  // hexadecimal, 32 digits (16 random bytes)
    int iterations = kPinIterations;
    std::string hash;  // hexadecimal, 64 digits

    bool operator==(const PinHash&) const = default;
};

// 4 to 8 digits 0-9 and nothing else.
bool IsValidPin(std::string_view pin);

// A fresh salt from the system's random source each call.
PinHash HashPin(std::string_view pin, int iterations = kPinIterations);

// Compares in constant time; false for a hash whose salt, count or digits are not well formed.
bool PinMatches(const PinHash& stored, std::string_view pin);

// True when salt, count and hash have the form HashPin gives.
bool IsWellFormed(const PinHash& stored);

}  // namespace vendaro
