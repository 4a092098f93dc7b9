/*
 * Turns PINs into salted PBKDF2-HMAC-SHA256 hashes kept as lowercase hex text, and checks a PIN
 * against such a hash. HashPin draws a fresh salt, derives 32 bytes and hex-encodes both the salt
 * and the result. PinMatches first requires the stored form to be well formed, decodes it, derives
 * again with the stored salt and count, and compares in constant time. Both paths wipe the derived
 * bytes after use.
 */
#include "core/staff/pin_hash.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <array>
#include <optional>
#include <stdexcept>
#include <vector>

namespace vendaro {

namespace {

constexpr std::size_t kSaltBytes = 16;
constexpr std::size_t kHashBytes = 32;

// Writes lowercase digits, two per byte, high half first: a byte of 0x3C gives "3c".
std::string ToHex(const unsigned char* bytes, std::size_t n) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(n * 2);
    for (std::size_t i = 0; i < n; ++i) {
        out += kDigits[bytes[i] >> 4];
        out += kDigits[bytes[i] & 0x0f];
    }
    return out;
}

// Accepts only lowercase digits and exactly two digits per byte. Everything ToHex writes reads
// back, while "AB" or a salt of 31 digits is refused.
std::optional<std::vector<unsigned char>> FromHex(std::string_view text, std::size_t bytes) {
    if (text.size() != bytes * 2) {
        return std::nullopt;
    }
    const auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') {
            return c - '0';
        }
        if (c >= 'a' && c <= 'f') {
            return c - 'a' + 10;
        }
        return -1;
    };
    std::vector<unsigned char> out(bytes);
    for (std::size_t i = 0; i < bytes; ++i) {
        const int hi = digit(text[2 * i]);
        const int lo = digit(text[2 * i + 1]);
        if (hi < 0 || lo < 0) {
            return std::nullopt;
        }
        out[i] = static_cast<unsigned char>(hi * 16 + lo);
    }
    return out;
}

// Throws when the OpenSSL call fails, so a failure never yields an all-zero hash that could be
// compared.
std::array<unsigned char, kHashBytes> Derive(std::string_view pin, const std::vector<unsigned char>& salt,
                                             int iterations) {
    std::array<unsigned char, kHashBytes> out{};
    if (PKCS5_PBKDF2_HMAC(pin.data(), static_cast<int>(pin.size()), salt.data(),
                          static_cast<int>(salt.size()), iterations, EVP_sha256(),
                          static_cast<int>(out.size()), out.data()) != 1) {
        throw std::runtime_error("PBKDF2 failed");
    }
    return out;
}

}  // namespace

// Example: "0123" passes, while "123", "12a4" and "123456789" do not.
bool IsValidPin(std::string_view pin) {
    if (pin.size() < 4 || pin.size() > 8) {
        return false;
    }
    for (const char c : pin) {
        if (c < '0' || c > '9') {
            return false;
        }
    }
    return true;
}

PinHash HashPin(std::string_view pin, int iterations) {
    std::vector<unsigned char> salt(kSaltBytes);
    // Throws rather than hashing with a salt that was not filled from the random source.
    if (RAND_bytes(salt.data(), static_cast<int>(salt.size())) != 1) {
        throw std::runtime_error("no random bytes for a PIN salt");
    }
    std::array<unsigned char, kHashBytes> derived = Derive(pin, salt, iterations);
    PinHash result{ToHex(salt.data(), salt.size()), iterations, ToHex(derived.data(), derived.size())};
    // The derived bytes are wiped once their hex copy is made.
    OPENSSL_cleanse(derived.data(), derived.size());
    return result;
}

// The count range and the exact digit lengths are checked together, so a hash with a bad count is
// rejected even when its digits are fine.
bool IsWellFormed(const PinHash& stored) {
    return stored.iterations >= kPinIterationsMin && stored.iterations <= kPinIterationsMax &&
           FromHex(stored.salt, kSaltBytes).has_value() && FromHex(stored.hash, kHashBytes).has_value();
}

// The well-formed check lets the two FromHex results below be dereferenced without testing them
// again.
bool PinMatches(const PinHash& stored, std::string_view pin) {
    if (!IsWellFormed(stored)) {
        return false;
    }
    const auto salt = FromHex(stored.salt, kSaltBytes);
    const auto expected = FromHex(stored.hash, kHashBytes);
    std::array<unsigned char, kHashBytes> derived = Derive(pin, *salt, stored.iterations);
    // CRYPTO_memcmp takes the same time wherever the bytes differ, so the timing does not reveal
    // how much of a guess matched.
    const bool same = CRYPTO_memcmp(derived.data(), expected->data(), kHashBytes) == 0;
    OPENSSL_cleanse(derived.data(), derived.size());
    return same;
}

}  // namespace vendaro
