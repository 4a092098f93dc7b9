/*
 * Builds the header pieces of an outgoing message. Every text first has its control characters
 * turned into spaces. NeedsEncoding then decides whether it stays plain or is split into UTF-8
 * Base64 encoded words on folded lines. FormatMailbox adds a third form, a quoted string, for
 * ASCII names that are not atom text. FormatMailDate and IsUsableAddress share no state with the
 * rest.
 */
#include "core/mail/mail_headers.h"

#include <array>
#include <cstdio>

#include "core/base/base64.h"
#include "core/base/utf8.h"

namespace vendaro {

namespace {

// 45 bytes make 60 Base64 characters: "=?UTF-8?B?" + 60 + "?=" is 72, under the 75 limit.
constexpr std::size_t kBytesPerEncodedWord = 45;
// Longer plain text is encoded too, which folds it; SMTP allows at most 998 characters a line.
constexpr std::size_t kLongestPlainHeaderText = 900;

// CR, LF and tab all fall below 0x20, so none of them survives into a header line.
bool IsControl(unsigned char c) {
    return c < 0x20 || c == 0x7f;
}

std::string WithoutControls(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (IsControl(static_cast<unsigned char>(c))) {
            c = ' ';
        }
    }
    return out;
}

bool NeedsEncoding(std::string_view text) {
    // A plain text holding "=?" would be read by a mail reader as the start of an encoded word, so
    // it is encoded too.
    if (text.size() > kLongestPlainHeaderText || text.find("=?") != std::string_view::npos) {
        return true;
    }
    for (const char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            return true;
        }
    }
    return false;
}

std::string EncodedWords(std::string_view text) {
    std::string out;
    while (!text.empty()) {
        // Each word takes at most 45 bytes, so a 1000-byte text becomes at least 23 words.
        std::string_view chunk = Utf8Prefix(text, kBytesPerEncodedWord);
        // Without this an empty prefix would remove nothing and the loop would never end; taking
        // one byte keeps it advancing.
        if (chunk.empty()) {
            chunk = text.substr(0, 1);  // a stray byte that starts no sequence
        }
        if (!out.empty()) {
            // Each further word starts a continuation line, because a header line beginning with a
            // space belongs to the line before.
            out += "\r\n ";
        }
        out += "=?UTF-8?B?" + Base64(chunk) + "?=";
        text.remove_prefix(chunk.size());
    }
    return out;
}

// Atoms of RFC 5322 may hold letters, digits and these; anything else needs a quoted string.
bool IsAtomText(std::string_view text) {
    // The space lets a name of several words, e.g. "Shop Owner", stay unquoted.
    static constexpr std::string_view kAtomSpecials = "!#$%&'*+-/=?^_`{|}~ ";
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        const bool alnum = (u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z');
        if (!alnum && kAtomSpecials.find(c) == std::string_view::npos) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::string EncodeHeaderText(std::string_view text) {
    const std::string clean = WithoutControls(text);
    return NeedsEncoding(clean) ? EncodedWords(clean) : clean;
}

std::string FormatMailbox(std::string_view name, std::string_view address) {
    const std::string clean = WithoutControls(name);
    // Covers both an empty name and one that is blank after cleaning, e.g. "\r\n" becoming two
    // spaces.
    if (clean.find_first_not_of(' ') == std::string::npos) {
        return std::string(address);
    }
    std::string shown;
    // The order matters: non-ASCII is encoded even if it would fit in quotes. An ASCII name with a
    // comma such as Smith, J. is quoted, and Say "hi" becomes "Say \"hi\"".
    if (NeedsEncoding(clean)) {
        shown = EncodedWords(clean);
    } else if (IsAtomText(clean)) {
        shown = clean;
    } else {
        shown = "\"";
        for (const char c : clean) {
            if (c == '"' || c == '\\') {
                shown += '\\';
            }
            shown += c;
        }
        shown += '"';
    }
    return shown + " <" + std::string(address) + ">";
}

std::string FormatMailDate(const LocalTime& t) {
    static constexpr std::array<const char*, 7> kDays = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr std::array<const char*, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // An offset of 3600 s gives 60 min and "+0100"; -16200 s gives -270 min, shown as "-0430"
    // (270/60 = 4, 270%60 = 30).
    const long offsetMinutes = t.utcOffsetSeconds / 60;
    const long absMinutes = offsetMinutes < 0 ? -offsetMinutes : offsetMinutes;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%s, %02d %s %04d %02d:%02d:%02d %c%02ld%02ld",
                  kDays.at(static_cast<std::size_t>(t.dayOfWeek % 7)), t.day,
                  kMonths.at(static_cast<std::size_t>((t.month + 11) % 12)), t.year, t.hour, t.minute,
                  t.second, offsetMinutes < 0 ? '-' : '+', absMinutes / 60, absMinutes % 60);
    return buf;
}

bool IsUsableAddress(std::string_view address) {
    static constexpr std::string_view kForbidden = "<>()[]\\,;:\"";
    if (address.empty() || address.size() > 254) {
        return false;
    }
    for (const char c : address) {
        const auto u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u == 0x7f || kForbidden.find(c) != std::string_view::npos) {
            return false;
        }
    }
    // Exactly one "@" with text on both sides: "a@b" passes; "@b", "a@" and "a@b@c" do not.
    const std::size_t at = address.find('@');
    return at != std::string_view::npos && at > 0 && at + 1 < address.size() &&
           address.find('@', at + 1) == std::string_view::npos;
}

}  // namespace vendaro
