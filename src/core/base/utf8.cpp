/*
 * Decodes and encodes strict UTF-8. SequenceLength is the one decoder: it checks the lead byte,
 * the continuation bytes, the length and the range. IsValidUtf8, NextCodePoint, CodePointCount and
 * Utf8Prefix all step through text with it. NextCodePoint consumes a malformed byte alone, so the
 * walkers advance at least one byte per step. AppendUtf8 is the encoder and maps surrogates and
 * values above U+10FFFF to U+FFFD.
 */
#include "core/base/utf8.h"

#include <cstring>

namespace vendaro {

namespace {

// Length of the well-formed sequence at pos, 0 when it is malformed.
std::size_t SequenceLength(std::string_view text, std::size_t pos, std::uint32_t& cp) {
    // pos must lie inside text; bytes after pos are read only after the length check below.
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char b0 = byte(pos);
    if (b0 < 0x80) {
        cp = b0;
        return 1;
    }
    std::size_t len = 0;
    std::uint32_t min = 0;
    // The lead byte fixes the length and its payload bits. min is the smallest value that needs
    // this length, so C0 80 decodes to 0, which is below 0x80, and is refused as overlong.
    if ((b0 & 0xE0u) == 0xC0u) {
        len = 2;
        cp = b0 & 0x1Fu;
        min = 0x80;
    } else if ((b0 & 0xF0u) == 0xE0u) {
        len = 3;
        cp = b0 & 0x0Fu;
        min = 0x800;
    } else if ((b0 & 0xF8u) == 0xF0u) {
        len = 4;
        cp = b0 & 0x07u;
        min = 0x10000;
    } else {
        return 0;
    }
    if (pos + len > text.size()) {
        return 0;
    }
    for (std::size_t i = 1; i < len; ++i) {
        const unsigned char b = byte(pos + i);
        if ((b & 0xC0u) != 0x80u) {
            return 0;
        }
        cp = (cp << 6u) | (b & 0x3Fu);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        return 0;
    }
    return len;
}

}  // namespace

void AppendUtf8(std::string& out, std::uint32_t cp) {
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        cp = 0xFFFD;
    }
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0u | (cp >> 6u)));
        out.push_back(static_cast<char>(0x80u | (cp & 0x3Fu)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0u | (cp >> 12u)));
        out.push_back(static_cast<char>(0x80u | ((cp >> 6u) & 0x3Fu)));
        out.push_back(static_cast<char>(0x80u | (cp & 0x3Fu)));
    } else {
        out.push_back(static_cast<char>(0xF0u | (cp >> 18u)));
        out.push_back(static_cast<char>(0x80u | ((cp >> 12u) & 0x3Fu)));
        out.push_back(static_cast<char>(0x80u | ((cp >> 6u) & 0x3Fu)));
        out.push_back(static_cast<char>(0x80u | (cp & 0x3Fu)));
    }
}

bool IsValidUtf8(std::string_view text) {
    std::size_t pos = 0;
    while (pos < text.size()) {
        // Data files are mostly ASCII: skip it eight bytes at a time.
        while (pos + 8 <= text.size()) {
            std::uint64_t word = 0;
            std::memcpy(&word, text.data() + pos, 8);
            // Any byte with its top bit set ends the fast path; the byte-wise steps below then
            // handle that word.
            if ((word & 0x8080808080808080ull) != 0) {
                break;
            }
            pos += 8;
        }
        if (pos >= text.size()) {
            break;
        }
        if (static_cast<unsigned char>(text[pos]) < 0x80) {
            ++pos;
            continue;
        }
        std::uint32_t cp = 0;
        const std::size_t len = SequenceLength(text, pos, cp);
        if (len == 0) {
            return false;
        }
        pos += len;
    }
    return true;
}

std::uint32_t NextCodePoint(std::string_view text, std::size_t& pos) {
    std::uint32_t cp = 0;
    const std::size_t len = SequenceLength(text, pos, cp);
    if (len == 0) {
        // A lone 0xFF gives 0x1100FF and moves pos by one byte; no well-formed sequence decodes to
        // a value that high.
        return 0x110000u + static_cast<unsigned char>(text[pos++]);
    }
    pos += len;
    return cp;
}

std::size_t CodePointCount(std::string_view text) {
    std::size_t count = 0;
    for (std::size_t pos = 0; pos < text.size(); ++count) {
        NextCodePoint(text, pos);
    }
    return count;
}

// Text that already fits is returned unchanged. Otherwise whole sequences are added while their
// end stays within maxBytes: "aé" (61 C3 A9) with maxBytes 2 stops after "a", since é would end at
// byte 3.
std::string_view Utf8Prefix(std::string_view text, std::size_t maxBytes) {
    if (text.size() <= maxBytes) {
        return text;
    }
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t next = pos;
        NextCodePoint(text, next);
        if (next > maxBytes) {
            break;
        }
        pos = next;
    }
    return text.substr(0, pos);
}

}  // namespace vendaro
