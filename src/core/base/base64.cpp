/*
 * Encodes bytes as Base64 without line breaks. Each full three-byte group is packed into a 24-bit
 * value and emitted as four 6-bit alphabet indices; a final one- or two-byte group is padded with
 * '='.
 */
#include "core/base/base64.h"

#include <cstdint>

namespace vendaro {

std::string Base64(std::string_view bytes) {
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    // Four characters for every started group of three bytes: 5 bytes reserve (5 + 2) / 3 * 4 = 8.
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const std::uint32_t v = (static_cast<unsigned char>(bytes[i]) << 16u) |
                                (static_cast<unsigned char>(bytes[i + 1]) << 8u) |
                                static_cast<unsigned char>(bytes[i + 2]);
        out += kAlphabet[(v >> 18u) & 63u];
        out += kAlphabet[(v >> 12u) & 63u];
        out += kAlphabet[(v >> 6u) & 63u];
        out += kAlphabet[v & 63u];
    }
    const std::size_t rest = bytes.size() - i;
    if (rest > 0) {
        std::uint32_t v = static_cast<unsigned char>(bytes[i]) << 16u;
        if (rest == 2) {
            v |= static_cast<unsigned char>(bytes[i + 1]) << 8u;
        }
        out += kAlphabet[(v >> 18u) & 63u];
        out += kAlphabet[(v >> 12u) & 63u];
        // One leftover byte fills only two characters and gets two '='; two leftover bytes fill
        // three characters and get one '='.
        out += rest == 2 ? kAlphabet[(v >> 6u) & 63u] : '=';
        out += '=';
    }
    return out;
}

}  // namespace vendaro
