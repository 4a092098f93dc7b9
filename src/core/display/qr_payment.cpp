/*
 * Composes the SPAYD payload of a QR payment and the address for an outside QR service. The
 * account setting is resolved first: either as an IBAN checked by length, characters and the
 * modulo 97 rule, or as a Czech prefix-number/bank account converted to a CZ IBAN. The amount is
 * rounded to hundredths, halves to even, and the message is reduced to the format's characters and
 * cut at its limit. ComposeSpayd ties these steps together and refuses with a Czech hint rather
 * than produce a payload that cannot be paid.
 */
#include "core/display/qr_payment.h"

#include <array>
#include <cstdint>
#include <optional>

#include "core/base/utf8.h"

namespace vendaro {

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
bool IsUpper(char c) {
    return c >= 'A' && c <= 'Z';
}

struct IbanLength {
    std::string_view country;
    std::size_t length;
};
// The countries a Czech shop's bank account is likely to be in; any other country is held to the
// general 15 to 34 characters.
constexpr std::array<IbanLength, 16> kIbanLengths = {{
    {"AT", 20},
    {"BE", 16},
    {"CH", 21},
    {"CZ", 24},
    {"DE", 22},
    {"DK", 18},
    {"ES", 24},
    {"FR", 27},
    {"GB", 22},
    {"HU", 28},
    {"IT", 27},
    {"LU", 20},
    {"NL", 18},
    {"PL", 28},
    {"SI", 19},
    {"SK", 24},
}};

// The number of the IBAN (its first four characters moved to the end, letters as 10..35) modulo 97.
int IbanRemainder(std::string_view iban) {
    // Digits are fed one at a time and only the remainder is kept, so even a 34-character IBAN
    // never overflows int. A letter counts as two digits, hence the factor of 100.
    int remainder = 0;
    const auto feed = [&](char c) {
        if (IsDigit(c)) {
            remainder = (remainder * 10 + (c - '0')) % 97;
        } else {
            remainder = (remainder * 100 + (c - 'A' + 10)) % 97;
        }
    };
    // The first four characters (country and check digits) are fed last, as the IBAN check
    // requires.
    for (std::size_t i = 4; i < iban.size(); ++i) {
        feed(iban[i]);
    }
    for (std::size_t i = 0; i < 4; ++i) {
        feed(iban[i]);
    }
    return remainder;
}

// The Czech weighted check of an account number part: the digits right-aligned against the weights
// 6, 3, 7, 9, 10, 5, 8, 4, 2, 1 give a sum divisible by 11.
bool PassesCzechModulo11(std::string_view digits) {
    constexpr std::array<int, 10> kWeights = {6, 3, 7, 9, 10, 5, 8, 4, 2, 1};
    int sum = 0;
    // Right-aligning means a short part uses the last weights: "19" gives 1×2 + 9×1 = 11, which
    // passes, and an empty prefix sums to 0 and also passes. Callers keep the length at 10 digits
    // or fewer.
    const std::size_t offset = kWeights.size() - digits.size();
    for (std::size_t i = 0; i < digits.size(); ++i) {
        sum += (digits[i] - '0') * kWeights[offset + i];
    }
    return sum % 11 == 0;
}

bool AllDigits(std::string_view s) {
    for (const char c : s) {
        if (!IsDigit(c)) {
            return false;
        }
    }
    return true;
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) {
        s.remove_prefix(1);
    }
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) {
        s.remove_suffix(1);
    }
    return s;
}

// Ten-thousandths to hundredths, halves to even, as every money value of the register rounds.
std::uint64_t HundredthsHalfEven(std::uint64_t tenThousandths) {
    const std::uint64_t whole = tenThousandths / 100;
    const std::uint64_t rest = tenThousandths % 100;
    // A remainder above 50 rounds up, and exactly 50 goes to the even neighbour: 123450 becomes
    // 1234 hundredths, while 123550 becomes 1236.
    if (rest > 50 || (rest == 50 && whole % 2 == 1)) {
        return whole + 1;
    }
    return whole;
}

std::string PadLeft(std::string_view digits, std::size_t width) {
    return std::string(width - digits.size(), '0') + std::string(digits);
}

// The letters with diacritics of Czech, Slovak and the neighbours' languages, and their letters
// without them.
struct Plain {
    std::uint32_t letter;
    const char* plain;
};
constexpr std::array<Plain, 89> kPlainLetters = {
    {{0xC1, "A"},  {0xC4, "A"},  {0xC0, "A"},  {0xC2, "A"},  {0xC5, "A"},  {0x104, "A"}, {0x10C, "C"},
     {0x106, "C"}, {0xC7, "C"},  {0x10E, "D"}, {0x110, "D"}, {0xC9, "E"},  {0x11A, "E"}, {0xC8, "E"},
     {0xCA, "E"},  {0xCB, "E"},  {0x118, "E"}, {0xCD, "I"},  {0xCE, "I"},  {0x139, "L"}, {0x13D, "L"},
     {0x141, "L"}, {0x147, "N"}, {0x143, "N"}, {0xD1, "N"},  {0xD3, "O"},  {0xD4, "O"},  {0xD6, "O"},
     {0x150, "O"}, {0x154, "R"}, {0x158, "R"}, {0x160, "S"}, {0x15A, "S"}, {0x15E, "S"}, {0x164, "T"},
     {0x162, "T"}, {0xDA, "U"},  {0x16E, "U"}, {0xDC, "U"},  {0x170, "U"}, {0xDD, "Y"},  {0x17D, "Z"},
     {0x179, "Z"}, {0x17B, "Z"}, {0xE1, "a"},  {0xE4, "a"},  {0xE0, "a"},  {0xE2, "a"},  {0xE5, "a"},
     {0x105, "a"}, {0x10D, "c"}, {0x107, "c"}, {0xE7, "c"},  {0x10F, "d"}, {0x111, "d"}, {0xE9, "e"},
     {0x11B, "e"}, {0xE8, "e"},  {0xEA, "e"},  {0xEB, "e"},  {0x119, "e"}, {0xED, "i"},  {0xEE, "i"},
     {0x13A, "l"}, {0x13E, "l"}, {0x142, "l"}, {0x148, "n"}, {0x144, "n"}, {0xF1, "n"},  {0xF3, "o"},
     {0xF4, "o"},  {0xF6, "o"},  {0x151, "o"}, {0x155, "r"}, {0x159, "r"}, {0x161, "s"}, {0x15B, "s"},
     {0x15F, "s"}, {0x165, "t"}, {0x163, "t"}, {0xFA, "u"},  {0x16F, "u"}, {0xFC, "u"},  {0x171, "u"},
     {0xFD, "y"},  {0x17E, "z"}, {0x17A, "z"}, {0x17C, "z"}, {0xDF, "ss"}}};

// The letter without its diacritics; nothing for a character the payment's text cannot carry.
std::optional<std::string> PlainLetter(std::uint32_t cp) {
    // This is a linear search of the table; a code point not in it gives nothing, and the
    // character is dropped.
    for (const Plain& p : kPlainLetters) {
        if (p.letter == cp) {
            return p.plain;
        }
    }
    return std::nullopt;
}

// A MSG value in the payment format's own characters: letters lose their diacritics, control
// characters become blanks (they would end the payload's line for some readers), "*" becomes
// "%2A", any other character outside ASCII is left out, and the text is cut at the field's limit
// without splitting an escape.
std::string SpaydMessage(std::string_view text) {
    std::string out;
    std::size_t count = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::uint32_t cp = NextCodePoint(text, pos);
        std::string piece;
        if (cp == '*') {
            piece = "%2A";
        } else if (cp < 0x20 || cp == 0x7F) {
            piece = " ";
        } else if (cp < 0x80) {
            piece = std::string(1, static_cast<char>(cp));
        } else if (const std::optional<std::string> plain = PlainLetter(cp)) {
            piece = *plain;
        } else {
            continue;
        }
        const std::size_t width = piece.size();
        // The limit counts output bytes, so an escape counts as 3 and a sharp s as 2. The first
        // piece that would not fit ends the text; it is neither split nor skipped.
        if (count + width > kSpaydMessageMax) {
            break;
        }
        out += piece;
        count += width;
    }
    return out;
}

}  // namespace

std::string NormalizeIban(std::string_view text) {
    std::string out;
    for (const char c : text) {
        if (c == ' ' || c == '\t') {
            continue;
        }
        out += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    }
    return out;
}

bool IsValidIban(std::string_view text) {
    const std::string iban = NormalizeIban(text);
    if (iban.size() < 15 || iban.size() > 34 || !IsUpper(iban[0]) || !IsUpper(iban[1]) || !IsDigit(iban[2]) ||
        !IsDigit(iban[3])) {
        return false;
    }
    for (const char c : iban) {
        if (!IsDigit(c) && !IsUpper(c)) {
            return false;
        }
    }
    for (const IbanLength& known : kIbanLengths) {
        // Only countries in the table are held to an exact length; any other country passes with
        // 15 to 34 characters.
        if (iban.compare(0, 2, known.country) == 0 && iban.size() != known.length) {
            return false;
        }
    }
    // A Czech or Slovak IBAN carries only digits after the country.
    if ((iban.starts_with("CZ") || iban.starts_with("SK")) && !AllDigits(std::string_view(iban).substr(2))) {
        return false;
    }
    // The rearranged number must leave 1 modulo 97, which is the IBAN check-digit rule.
    return IbanRemainder(iban) == 1;
}

std::optional<std::string> CzechAccountToIban(std::string_view account) {
    account = Trim(account);
    const auto slash = account.find('/');
    if (slash == std::string_view::npos) {
        return std::nullopt;
    }
    const std::string_view bank = account.substr(slash + 1);
    std::string_view left = account.substr(0, slash);
    std::string_view prefix;
    if (const auto dash = left.find('-'); dash != std::string_view::npos) {
        prefix = left.substr(0, dash);
        left = left.substr(dash + 1);
        // A dash with nothing before it is refused. With nothing after the dash, the number is
        // empty and the length check below refuses it.
        if (prefix.empty()) {
            return std::nullopt;
        }
    }
    const std::string_view number = left;
    // The number needs 2 to 10 digits, not all zero; the prefix may have up to 6 digits and the
    // bank code exactly 4. Both parts must pass the weighted check.
    if (bank.size() != 4 || !AllDigits(bank) || prefix.size() > 6 || !AllDigits(prefix) ||
        number.size() < 2 || number.size() > 10 || !AllDigits(number) ||
        number.find_first_not_of('0') == std::string_view::npos || !PassesCzechModulo11(prefix) ||
        !PassesCzechModulo11(number)) {
        return std::nullopt;
    }
    // The BBAN is the bank code, the prefix padded to 6 and the number padded to 10, making 20
    // digits, so the IBAN has the 24 characters the table requires for CZ.
    const std::string bban = std::string(bank) + PadLeft(prefix, 6) + PadLeft(number, 10);
    // The check digits are 98 minus the remainder computed with 00 in their place. The remainder
    // is 0 to 96, so the check is 2 to 98 and always two digits; a remainder of 30 gives "68".
    const int check = 98 - IbanRemainder("CZ00" + bban);
    std::string iban = "CZ";
    iban += static_cast<char>('0' + check / 10);
    iban += static_cast<char>('0' + check % 10);
    return iban + bban;
}

Outcome<std::string> ResolveQrAccount(std::string_view setting) {
    const std::string_view text = Trim(setting);
    if (text.empty()) {
        return Refusal{
            "Pro QR platbu není zadáno číslo účtu. Zadejte v nastavení IBAN nebo číslo účtu "
            "ve tvaru předčíslí-číslo/kód banky."};
    }
    // A valid IBAN is tried before the Czech form, and the result has its spaces removed and its
    // letters raised to upper case.
    if (IsValidIban(text)) {
        return NormalizeIban(text);
    }
    if (auto iban = CzechAccountToIban(text)) {
        return std::move(*iban);
    }
    return Refusal{"Číslo účtu pro QR platbu „" + std::string(text) +
                   "“ není platný IBAN ani platné české číslo účtu (předčíslí-číslo/kód banky). "
                   "QR kód se nezobrazí; opravte číslo účtu v nastavení."};
}

std::string SpaydAmount(Money total) {
    const std::int64_t raw = total.raw();
    // Negating in unsigned arithmetic gives the magnitude even of the most negative raw value; the
    // sign is written back separately.
    const std::uint64_t magnitude =
        raw < 0 ? 0 - static_cast<std::uint64_t>(raw) : static_cast<std::uint64_t>(raw);
    const std::uint64_t cents = HundredthsHalfEven(magnitude);
    std::string text = raw < 0 ? "-" : "";
    // Hundredths are split into whole units and two fraction digits: 1236 becomes "12.36" and 5
    // becomes "0.05".
    text += std::to_string(cents / 100);
    text += '.';
    text += static_cast<char>('0' + cents % 100 / 10);
    text += static_cast<char>('0' + cents % 10);
    return text;
}

Outcome<std::string> ComposeSpayd(const SpaydPayment& payment) {
    const Outcome<std::string> account = ResolveQrAccount(payment.account);
    if (!account) {
        return account.refusal();
    }
    // Compared after rounding: the payer is asked for the rounded amount.
    const std::string amount = SpaydAmount(payment.amount);
    // A positive amount that rounds to zero, such as raw 49, is refused as well.
    if (payment.amount <= Money{} || amount == "0.00") {
        return Refusal{"Účet nemá kladnou částku k úhradě, QR kód pro platbu se nezobrazí."};
    }
    // An amount above kSpaydMaxAmount passes only if it rounds to exactly the largest amount the
    // payload carries.
    if (payment.amount > kSpaydMaxAmount && amount != "9999999.99") {
        return Refusal{"Částka " + amount +
                       " Kč je vyšší, než kolik QR platba unese (9999999.99 Kč); "
                       "QR kód se nezobrazí."};
    }
    // Fields go in the order account, amount, currency, then the optional message and the
    // instant-payment flag.
    std::string payload = "SPD*1.0*ACC:" + *account + "*AM:" + amount + "*CC:CZK";
    const std::string message = SpaydMessage(payment.message);
    if (!message.empty()) {
        payload += "*MSG:" + message;
    }
    if (payment.instant) {
        payload += "*PT:IP";
    }
    return payload;
}

std::string UrlEncode(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        // These are the unreserved characters of URL syntax. Every other byte, including each byte
        // of a UTF-8 character, becomes %XX in upper-case hex, so a blank becomes %20.
        if (IsDigit(c) || IsUpper(c) || (c >= 'a' && c <= 'z') || c == '-' || c == '.' || c == '_' ||
            c == '~') {
            out += c;
        } else {
            out += '%';
            out += kHex[u >> 4u];
            out += kHex[u & 0xFu];
        }
    }
    return out;
}

std::string QrServiceUrl(std::string_view baseAddress, std::string_view account, Money total,
                         std::string_view message) {
    // The amount asked of the payer: hundredths, rounded as the code's own amount is.
    const std::int64_t raw = total.raw();
    const std::uint64_t magnitude =
        raw < 0 ? 0 - static_cast<std::uint64_t>(raw) : static_cast<std::uint64_t>(raw);
    const auto cents = static_cast<std::int64_t>(HundredthsHalfEven(magnitude));
    // The rounded hundredths are turned back into raw units (times 100) so that formatMoney shows
    // the rounded amount; its commas become dots for the query.
    std::string cena = formatMoney(Money::fromRaw((raw < 0 ? -cents : cents) * 100));
    for (char& c : cena) {
        if (c == ',') {
            c = '.';
        }
    }
    std::string url(baseAddress);
    // A slash is added unless one is already there, so the query always follows a slash.
    if (url.empty() || url.back() != '/') {
        url += '/';
    }
    // The currency and okamzita=1 are fixed; only the account, amount and message vary.
    url += "?ucet=" + UrlEncode(account) + "&cena=" + UrlEncode(cena) +
           "&mena=CZK&okamzita=1&msg=" + UrlEncode(message);
    return url;
}

}  // namespace vendaro
