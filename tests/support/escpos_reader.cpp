/*
 * Walks ESC/POS bytes one command at a time, naming each known command with its arguments and
 * collecting the printed text by line. Text bytes build up until a line feed and are then decoded
 * with iconv from the charset in force: the caller's at first, again after ESC @, and UTF-8 after
 * the FS ( C selection. The first sequence it cannot read sets the problem and ends the walk, so
 * nothing after it is recorded.
 */
#include "support/escpos_reader.h"

#include <iconv.h>

#include <cerrno>

namespace vendaro::testing {

// Decodes the whole input in one iconv call; an unknown charset or any invalid or incomplete
// sequence gives the marker instead of partial text.
std::string DecodeWithIconv(std::string_view bytes, const std::string& charset) {
    iconv_t cd = iconv_open("UTF-8", charset.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        return "<undecodable>";
    }
    std::string in(bytes);
    // Four output bytes per input byte plus slack, since a UTF-8 character takes at most four
    // bytes.
    std::string out(in.size() * 4 + 16, '\0');
    char* inPtr = in.data();
    std::size_t inLeft = in.size();
    char* outPtr = out.data();
    std::size_t outLeft = out.size();
    const std::size_t rc = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    iconv_close(cd);
    if (rc == static_cast<std::size_t>(-1)) {
        return "<undecodable>";
    }
    out.resize(out.size() - outLeft);
    return out;
}

EscPosReading ReadEscPos(std::string_view b, const std::string& charset) {
    EscPosReading r;
    std::string current = charset;
    std::string pending;  // text bytes of the line being printed
    bool doubleHeight = false;
    bool lineDoubleHeight = false;
    const auto byteAt = [&](std::size_t i) { return static_cast<unsigned char>(b[i]); };
    // need(i, n) checks that a command starting at i has n bytes and records the problem when it
    // does not; the later else-branches then keep that message, as they only set a problem while
    // none exists.
    const auto need = [&](std::size_t i, std::size_t n) {
        if (i + n > b.size()) {
            r.problem = "command cut short at byte " + std::to_string(i);
            return false;
        }
        return true;
    };
    std::size_t i = 0;
    // An unknown command sets the problem without moving i, so this condition is what ends the
    // walk.
    while (i < b.size() && r.problem.empty()) {
        const unsigned char c = byteAt(i);
        if (c == 0x0A) {
            r.lines.push_back(
                {DecodeWithIconv(pending, current), pending.empty() ? doubleHeight : lineDoubleHeight});
            pending.clear();
            lineDoubleHeight = false;
            ++i;
        } else if (c == 0x1B) {
            if (!need(i, 2)) {
                break;
            }
            const unsigned char cmd = byteAt(i + 1);
            if (cmd == '@') {
                r.commands.push_back("init");
                current = charset;
                doubleHeight = false;
                i += 2;
            } else if (cmd == 't' && need(i, 3)) {
                r.commands.push_back("code table " + std::to_string(byteAt(i + 2)));
                i += 3;
            } else if (cmd == '!' && need(i, 3)) {
                r.commands.push_back("mode " + std::to_string(byteAt(i + 2)));
                // Only the double-height bit of the mode byte is tracked: mode 16 sets it, mode 0
                // clears it.
                doubleHeight = (byteAt(i + 2) & 0x10) != 0;
                i += 3;
            } else if (cmd == 'a' && need(i, 3)) {
                r.commands.push_back("align " + std::to_string(byteAt(i + 2)));
                i += 3;
            } else if (cmd == 'd' && need(i, 3)) {
                r.commands.push_back("feed " + std::to_string(byteAt(i + 2)));
                i += 3;
            } else if (cmd == 'p' && need(i, 5)) {
                // 0 or '0' selects pin 2, anything else pin 5; times come in 2 ms units, so bytes
                // 25 and 250 read as "drawer pin 2 50/500 ms".
                const int pin = byteAt(i + 2) == 0 || byteAt(i + 2) == '0' ? 2 : 5;
                r.commands.push_back("drawer pin " + std::to_string(pin) + " " +
                                     std::to_string(byteAt(i + 3) * 2) + "/" +
                                     std::to_string(byteAt(i + 4) * 2) + " ms");
                i += 5;
            } else if (r.problem.empty()) {
                r.problem = "unknown ESC command at byte " + std::to_string(i);
            }
        } else if (c == 0x1C) {
            if (!need(i, 2)) {
                break;
            }
            if (byteAt(i + 1) == '.') {
                r.commands.push_back("kanji off");
                i += 2;
            } else if (byteAt(i + 1) == '(' && need(i, 5) && byteAt(i + 2) == 'C') {
                // The two bytes after 'C' are a little-endian count n of the bytes that follow, so
                // the command is 5 + n bytes long.
                const std::size_t n = byteAt(i + 3) | (byteAt(i + 4) << 8);
                if (!need(i, 5 + n)) {
                    break;
                }
                if (n == 2 && byteAt(i + 5) == 48 && byteAt(i + 6) == 2) {
                    r.commands.push_back("encoding utf-8");
                    current = "UTF-8";
                } else {
                    r.commands.push_back("FS ( C other");
                }
                i += 5 + n;
            } else if (r.problem.empty()) {
                r.problem = "unknown FS command at byte " + std::to_string(i);
            }
        } else if (c == 0x1D) {
            if (!need(i, 2)) {
                break;
            }
            const unsigned char cmd = byteAt(i + 1);
            if (cmd == 'V' && need(i, 3)) {
                const unsigned char m = byteAt(i + 2);
                // Forms 65 and 66 carry one more byte and take four bytes; forms 0/48 and 1/49
                // take three.
                if ((m == 65 || m == 66) && need(i, 4)) {
                    r.commands.push_back(m == 65 ? "cut full" : "cut partial");
                    i += 4;
                } else if (m == 0 || m == 48 || m == 1 || m == 49) {
                    r.commands.push_back(m == 0 || m == 48 ? "cut full" : "cut partial");
                    i += 3;
                } else {
                    r.problem = "unknown cut at byte " + std::to_string(i);
                }
            } else if (cmd == 'v' && need(i, 8) && byteAt(i + 2) == '0') {
                // x is the width in bytes of eight dots, y the row count; x=2, y=3 needs 6 data
                // bytes, gives three rows of 16 dots, most significant bit leftmost, and moves i
                // by 14.
                const std::size_t x = byteAt(i + 4) | (byteAt(i + 5) << 8);
                const std::size_t y = byteAt(i + 6) | (byteAt(i + 7) << 8);
                if (!need(i, 8 + x * y)) {
                    break;
                }
                r.commands.push_back("raster " + std::to_string(x) + "x" + std::to_string(y));
                for (std::size_t row = 0; row < y; ++row) {
                    std::vector<bool> dots;
                    for (std::size_t k = 0; k < x * 8; ++k) {
                        dots.push_back((byteAt(i + 8 + row * x + k / 8) & (0x80 >> (k % 8))) != 0);
                    }
                    r.raster.push_back(std::move(dots));
                }
                i += 8 + x * y;
            } else if (cmd == '(' && need(i, 7) && byteAt(i + 2) == 'k') {
                // n counts the bytes after the length bytes: the group byte, which must be 49, the
                // function byte and its arguments.
                const std::size_t n = byteAt(i + 3) | (byteAt(i + 4) << 8);
                if (!need(i, 5 + n) || n < 2 || byteAt(i + 5) != 49) {
                    if (r.problem.empty()) {
                        r.problem = "bad GS ( k at byte " + std::to_string(i);
                    }
                    break;
                }
                const unsigned char fn = byteAt(i + 6);
                if (fn == 65) {
                    r.commands.push_back("qr model " + std::to_string(byteAt(i + 7) - 48));
                } else if (fn == 67) {
                    r.commands.push_back("qr module " + std::to_string(byteAt(i + 7)));
                } else if (fn == 69) {
                    const char* levels = "LMQH";
                    // The digit picks the letter: '1' gives index 1, "qr level M"; & 3 keeps any
                    // byte inside the four letters.
                    r.commands.push_back(std::string("qr level ") + levels[(byteAt(i + 7) - 48) & 3]);
                } else if (fn == 80) {
                    r.commands.push_back("qr store");
                    // The data follows the group, function and one parameter byte, so it is n - 3
                    // bytes; storing "ABC" means n = 6.
                    r.qrData = std::string(b.substr(i + 8, n - 3));
                } else if (fn == 81) {
                    r.commands.push_back("qr print");
                } else {
                    r.commands.push_back("qr function " + std::to_string(fn));
                }
                i += 5 + n;
            } else if (r.problem.empty()) {
                r.problem = "unknown GS command at byte " + std::to_string(i);
            }
        } else if (c < 0x20 || c == 0x7F) {
            r.problem = "control byte " + std::to_string(c) + " at byte " + std::to_string(i);
        } else {
            if (pending.empty()) {
                lineDoubleHeight = doubleHeight;
            }
            pending += static_cast<char>(c);
            ++i;
        }
    }
    // Text is printed only on a line feed, so leftover text is a problem.
    if (!pending.empty() && r.problem.empty()) {
        r.problem = "text without a line feed at the end: " + DecodeWithIconv(pending, current);
    }
    return r;
}

}  // namespace vendaro::testing
