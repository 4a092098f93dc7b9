#pragma once
// Blanks off both ends of a text. Each caller names its blanks: profile values lose spaces and tabs
// only (as the Windows profile functions do), mail and EET fields every line blank.
#include <string_view>

namespace vendaro {

inline constexpr std::string_view kSpaceAndTab = " \t";
inline constexpr std::string_view kLineBlanks = " \t\r\n";
inline constexpr std::string_view kAsciiWhiteSpace = " \t\n\v\f\r";

inline std::string_view Trim(std::string_view s, std::string_view blanks = kAsciiWhiteSpace) {
    const std::size_t first = s.find_first_not_of(blanks);
    if (first == std::string_view::npos) {
        // Empty, but still pointing into s (at its end): callers take offsets from the result.
        return s.substr(s.size());
    }
    return s.substr(first, s.find_last_not_of(blanks) - first + 1);
}

}  // namespace vendaro
