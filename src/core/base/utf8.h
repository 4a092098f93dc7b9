#pragma once
// UTF-8 helpers for the in-memory text of the register.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vendaro {

// Appends the UTF-8 form of a code point (U+FFFD for a value that is not one).
void AppendUtf8(std::string& out, std::uint32_t codePoint);
// True for well-formed UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool IsValidUtf8(std::string_view text);
// Reads the code point at pos and advances pos. A byte that does not start a well-formed
// sequence is returned alone as 0x110000 + byte, so it only ever equals the same byte.
std::uint32_t NextCodePoint(std::string_view text, std::size_t& pos);
// Number of code points (a malformed byte counts as one).
std::size_t CodePointCount(std::string_view text);
// The longest prefix of at most maxBytes bytes that does not split a UTF-8 sequence.
std::string_view Utf8Prefix(std::string_view text, std::size_t maxBytes);

}  // namespace vendaro
