/*
 * Implements the shared helpers for character sets, colours, money, dates and folders. It covers
 * code-point membership tests, BGR colour text, exact decimal parsing of amount text into Money
 * with 128-bit arithmetic, bounded text replacement, DateTime and Unix-second conversion, and
 * folder creation. Failures are thrown as RangeError or ConversionError.
 */
#include "core/base/common_routines.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <system_error>

#include "core/base/errors.h"
#include "core/base/utf8.h"

namespace vendaro {

const std::string_view kEanAllowedChars =
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"
    "+-_., */|\\$^()[]\u00A7;\u00B0`:?\"!{}@#%&=";

bool ContainsOnly(std::string_view text, std::string_view allowed) {
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::uint32_t cp = NextCodePoint(text, pos);
        bool found = false;
        // Whole code points are compared, so a multi-byte character such as § in the allowed set
        // matches only itself, never one of its bytes.
        for (std::size_t a = 0; a < allowed.size() && !found;) {
            found = NextCodePoint(allowed, a) == cp;
        }
        if (!found) {
            return false;
        }
    }
    return true;
}

std::string ColorToHex(Color color) {
    if (color < 0) {
        throw RangeError("Range check error");
    }
    static constexpr char kHex[] = "0123456789ABCDEF";
    const auto c = static_cast<std::uint32_t>(color);
    std::string out;
    // Emits the lowest byte first, so red leads: 0x00332211 gives "112233".
    for (unsigned shift : {0u, 8u, 16u}) {
        const unsigned byte = (c >> shift) & 0xFFu;
        out.push_back(kHex[byte >> 4u]);
        out.push_back(kHex[byte & 0xFu]);
    }
    return out;
}

namespace {

__extension__ using u128 = unsigned __int128;

int HexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

}  // namespace

Color HexToColor(std::string_view text) {
    Color color = 0;
    for (std::size_t i = 0; i < 3; ++i) {
        const std::size_t at = i * 2;
        const int hi = at < text.size() ? HexDigit(text[at]) : -1;
        const int lo = at + 1 < text.size() ? HexDigit(text[at + 1]) : -1;
        if (hi < 0 || lo < 0) {
            // std::min keeps substr from throwing when the text ends early: "12A" fails on the
            // second pair and quotes "$A".
            const std::string pair(text.substr(std::min(at, text.size()), 2));
            throw ConversionError("'$" + pair + "' is not a valid integer value");
        }
        // The first pair becomes the lowest (red) byte, the reverse of ColorToHex's order.
        color |= (hi * 16 + lo) << (8 * i);
    }
    return color;
}

Money ParseAmountText(std::string_view text) {
    std::string kept;
    for (const char c : text) {
        if ((c >= '0' && c <= '9') || c == ',') {
            kept.push_back(c);
        }
    }
    const auto bad = [&] { return ConversionError("'" + kept + "' is not a valid floating point value"); };
    const auto comma = kept.find(',');
    // A lone comma or any second comma is refused; text such as "abc" keeps nothing and is refused
    // too.
    if (kept.empty() || kept == "," ||
        (comma != std::string::npos && kept.find(',', comma + 1) != std::string::npos)) {
        throw bad();
    }
    const std::string_view whole = std::string_view(kept).substr(0, comma);
    const std::string_view fraction =
        comma == std::string::npos ? std::string_view() : std::string_view(kept).substr(comma + 1);

    // Exact decimal arithmetic: the text is money, not a binary fraction.
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    // With 128 bits, the whole part can be checked against the 64-bit limit digit by digit without
    // the accumulator itself overflowing.
    u128 raw = 0;
    for (const char c : whole) {
        raw = raw * 10 + static_cast<unsigned>(c - '0');
        if (raw > static_cast<u128>(kMax)) {
            throw bad();
        }
    }
    raw *= Money::kScale;
    u128 scale = Money::kScale;
    // Adds up to four fraction digits at falling place values; with a scale of 10000, ",25" adds
    // 2000 + 500.
    for (std::size_t i = 0; i < 4; ++i) {
        scale /= 10;
        if (i < fraction.size()) {
            raw += static_cast<unsigned>(fraction[i] - '0') * scale;
        }
    }
    if (fraction.size() > 4) {
        const int first = fraction[4] - '0';
        const bool restNonZero = fraction.find_first_not_of('0', 5) != std::string_view::npos;
        // Ties go to the even raw value: "0,00005" stays raw 0, while "0,00015" rounds from raw 1
        // to 2.
        if (first > 5 || (first == 5 && (restNonZero || (raw & 1) != 0))) {
            ++raw;
        }
    }
    // This check is repeated after scaling and rounding, which can push a whole part just under
    // the limit beyond it.
    if (raw > static_cast<u128>(kMax)) {
        throw bad();
    }
    return Money::fromRaw(static_cast<std::int64_t>(raw));
}

std::string ReplaceAll(std::string text, std::string_view pattern, std::string_view replacement) {
    if (pattern.empty()) {
        return text;
    }
    // Caps the rounds at the text's code point count, so a replacement that contains the pattern
    // cannot make the loop run forever.
    const std::size_t rounds = CodePointCount(text);
    for (std::size_t round = 0; round < rounds; ++round) {
        const std::size_t at = text.find(pattern);
        if (at == std::string::npos) {
            break;
        }
        text.replace(at, pattern.size(), replacement);
    }
    return text;
}

std::int64_t DateTimeToUnix(DateTime dateTime) {
    const double seconds = std::nearbyint((dateTime - 25569.0) * 86400.0);  // ties to even
    // 2^63 is exactly representable; everything from it upwards is out of range.
    constexpr double kLimit = 9223372036854775808.0;
    // The lower bound is inclusive because -2^63 itself fits in an int64.
    if (!std::isfinite(seconds) || seconds >= kLimit || seconds < -kLimit) {
        throw RangeError("Range check error");
    }
    return static_cast<std::int64_t>(seconds);
}

DateTime UnixToDateTime(std::int64_t seconds) {
    return static_cast<double>(seconds) / 86400.0 + 25569.0;
}

bool MakePath(const std::string& path) {
    if (path.empty()) {
        return false;
    }
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    // Success is judged by is_directory, not the error code, so an already existing folder also
    // yields true.
    return std::filesystem::is_directory(path, ec);
}

std::string WithTrailingSlash(std::string path) {
    if (path.empty() || path.back() != '/') {
        path.push_back('/');
    }
    return path;
}

}  // namespace vendaro
