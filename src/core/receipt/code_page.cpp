/*
 * Turns UTF-8 receipt text into what a printer's code page can hold. Combining marks are first
 * composed with NFC. Each code point the page lacks is then folded to the nearest characters it
 * has, and the folded text is finally mapped to single bytes. PageHas and EncodeForPage both read
 * the reverse tables that ReverseOf builds once per page, so folding and encoding agree on which
 * characters a page holds. Folding tries, in order, the page itself, the fixed replacement table,
 * the first character of the canonical decomposition, and the compatibility decomposition without
 * its marks, and refolds each result up to a depth limit. UTF-8 skips the byte step.
 */
#include "core/receipt/code_page.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <array>
#include <unordered_map>

#include "core/base/text_file.h"
#include "core/base/utf8.h"

namespace vendaro {

namespace {

using Upper = std::array<char16_t, 128>;

// Bytes 0x80 to 0xFF of CP852. Windows-1250's are the ones the data folder's texts are read with.
constexpr Upper kCp852 = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x016F, 0x0107, 0x00E7,  // 80
    0x0142, 0x00EB, 0x0150, 0x0151, 0x00EE, 0x0179, 0x00C4, 0x0106,  // 88
    0x00C9, 0x0139, 0x013A, 0x00F4, 0x00F6, 0x013D, 0x013E, 0x015A,  // 90
    0x015B, 0x00D6, 0x00DC, 0x0164, 0x0165, 0x0141, 0x00D7, 0x010D,  // 98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x0104, 0x0105, 0x017D, 0x017E,  // A0
    0x0118, 0x0119, 0x00AC, 0x017A, 0x010C, 0x015F, 0x00AB, 0x00BB,  // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x00C1, 0x00C2, 0x011A,  // B0
    0x015E, 0x2563, 0x2551, 0x2557, 0x255D, 0x017B, 0x017C, 0x2510,  // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x0102, 0x0103,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x00A4,  // C8
    0x0111, 0x0110, 0x010E, 0x00CB, 0x010F, 0x0147, 0x00CD, 0x00CE,  // D0
    0x011B, 0x2518, 0x250C, 0x2588, 0x2584, 0x0162, 0x016E, 0x2580,  // D8
    0x00D3, 0x00DF, 0x00D4, 0x0143, 0x0144, 0x0148, 0x0160, 0x0161,  // E0
    0x0154, 0x00DA, 0x0155, 0x0170, 0x00FD, 0x00DD, 0x0163, 0x00B4,  // E8
    0x00AD, 0x02DD, 0x02DB, 0x02C7, 0x02D8, 0x00A7, 0x00F7, 0x00B8,  // F0
    0x00B0, 0x00A8, 0x02D9, 0x0171, 0x0158, 0x0159, 0x25A0, 0x00A0,  // F8
};

// Code point to byte of the page's upper half.
const std::unordered_map<std::uint32_t, char>& ReverseOf(CodePage page) {
    // Entry i of the upper half becomes byte 0x80 + i, so entry 0 maps back to byte 0x80. Values
    // from 0x80 to 0x9F are left out, so those C1 code points never map to a byte. emplace keeps
    // the first byte if a code point appears twice.
    static const auto build = [](const Upper& upper) {
        std::unordered_map<std::uint32_t, char> reverse;
        for (std::size_t i = 0; i < upper.size(); ++i) {
            // Windows-1250 leaves five bytes unassigned (read as the C1 control of the same value).
            if (upper[i] >= 0xA0 || upper[i] < 0x80) {
                reverse.emplace(upper[i], static_cast<char>(0x80 + i));
            }
        }
        return reverse;
    };
    // Function-local statics, so each table is built once, on first use, with thread-safe
    // initialisation.
    static const auto cp852 = build(kCp852);
    static const auto windows1250 = build(Cp1250UpperHalf());
    // Every page other than Cp852 gets the Windows-1250 table; Utf8 callers return before reaching
    // here, in PageHas and EncodeForPage.
    return page == CodePage::Cp852 ? cp852 : windows1250;
}

// Stand-ins that no Unicode decomposition gives: letters that carry their mark in their shape,
// and the typographic signs a page may lack.
struct StandIn {
    std::uint32_t codePoint;
    const char* text;
};
// Every replacement is ASCII and is refolded character by character. Entries are only consulted
// for characters the page lacks, because AppendFolded checks PageHas first.
constexpr StandIn kStandIns[] = {
    {0x00C6, "AE"},  {0x00D0, "D"},   {0x00D8, "O"},  {0x00DE, "Th"},  {0x00E6, "ae"},  {0x00F0, "d"},
    {0x00F8, "o"},   {0x00FE, "th"},  {0x0126, "H"},  {0x0127, "h"},   {0x0131, "i"},   {0x0138, "k"},
    {0x013F, "L"},   {0x0140, "l"},   {0x014A, "N"},  {0x014B, "n"},   {0x0152, "OE"},  {0x0153, "oe"},
    {0x0166, "T"},   {0x0167, "t"},   {0x0180, "b"},  {0x0192, "f"},   {0x00B5, "u"},   {0x00B7, "."},
    {0x00A9, "(C)"}, {0x00AE, "(R)"}, {0x00B1, "+-"}, {0x00A3, "GBP"}, {0x20AC, "EUR"}, {0x2010, "-"},
    {0x2011, "-"},   {0x2012, "-"},   {0x2013, "-"},  {0x2014, "-"},   {0x2015, "-"},   {0x2212, "-"},
    {0x2018, "'"},   {0x2019, "'"},   {0x201A, ","},  {0x201B, "'"},   {0x2032, "'"},   {0x201C, "\""},
    {0x201D, "\""},  {0x201E, "\""},  {0x201F, "\""}, {0x2033, "\""},  {0x2039, "<"},   {0x203A, ">"},
    {0x2022, "*"},   {0x2020, "+"},   {0x2021, "+"},  {0x2044, "/"},   {0x00AB, "\""},  {0x00BB, "\""},
    {0x00A6, "|"},   {0x00A0, " "},   {0x00AD, "-"},
};

// Linear search that returns the first matching entry, or nullptr when none matches.
const char* StandInFor(std::uint32_t c) {
    for (const StandIn& s : kStandIns) {
        if (s.codePoint == c) {
            return s.text;
        }
    }
    return nullptr;
}

// Unicode general categories Mn, Me and Mc.
bool IsMark(std::uint32_t c) {
    const auto type = u_charType(static_cast<UChar32>(c));
    return type == U_NON_SPACING_MARK || type == U_ENCLOSING_MARK || type == U_COMBINING_SPACING_MARK;
}

// Control characters would be commands to the printer: never passed on.
bool IsControl(std::uint32_t c) {
    // C0 controls, DEL and the C1 range; tab is turned into a space before this test runs.
    return c < 0x20 || (c >= 0x7F && c < 0xA0);
}

constexpr char kNoStandIn = '_';

// The order of the checks matters. Tab becomes a space before the control test would reject it,
// and a character the page has is written as UTF-8 at any depth. depth counts refolds, and past 4
// the result is "_", which bounds the recursion. For example, ǘ has no table entry, and its raw
// decomposition is ü plus an acute. ü is folded next, and if the page lacks it too, it decomposes
// again to u.
void AppendFolded(std::string& out, std::uint32_t c, CodePage page, int depth) {
    if (c == '\t') {
        out += ' ';
        return;
    }
    if (c > 0x10FFFF || IsControl(c)) {
        out += kNoStandIn;
        return;
    }
    if (PageHas(page, c)) {
        AppendUtf8(out, c);
        return;
    }
    if (depth > 4) {
        out += kNoStandIn;
        return;
    }
    // Each byte of the ASCII replacement is folded as its own code point, so "EUR" appends three
    // characters.
    if (const char* text = StandInFor(c)) {
        for (const char* p = text; *p != '\0'; ++p) {
            AppendFolded(out, static_cast<unsigned char>(*p), page, depth + 1);
        }
        return;
    }
    UErrorCode status = U_ZERO_ERROR;
    // The letter without its last mark (ǘ is ü with an acute): the nearest the page may have.
    const icu::Normalizer2* canonical = icu::Normalizer2::getNFCInstance(status);
    // getRawDecomposition gives one level of mapping. Only its first code point, the base letter,
    // is kept, and the marks after it are dropped.
    icu::UnicodeString decomposed;
    if (U_SUCCESS(status) && canonical->getRawDecomposition(static_cast<UChar32>(c), decomposed) &&
        decomposed.length() > 0) {
        AppendFolded(out, static_cast<std::uint32_t>(decomposed.char32At(0)), page, depth + 1);
        return;
    }
    // Compatibility forms (ligatures, full-width letters, the ellipsis) as their plain letters.
    status = U_ZERO_ERROR;
    // Full compatibility decomposition, for example the ellipsis to three full stops. Marks are
    // skipped, and each remaining part is folded on its own.
    const icu::Normalizer2* compatible = icu::Normalizer2::getNFKCInstance(status);
    if (U_SUCCESS(status) && compatible->getDecomposition(static_cast<UChar32>(c), decomposed)) {
        const std::size_t before = out.size();
        for (int32_t i = 0; i < decomposed.length(); i = decomposed.moveIndex32(i, 1)) {
            const auto part = static_cast<std::uint32_t>(decomposed.char32At(i));
            if (!IsMark(part)) {
                AppendFolded(out, part, page, depth + 1);
            }
        }
        // If nothing was appended, for example because every part was a mark, the code falls
        // through to the final case.
        if (out.size() > before) {
            return;
        }
    }
    // A lone mark with no base adds nothing at all, while any other character without a fold
    // becomes "_".
    if (!IsMark(c)) {
        out += kNoStandIn;
    }
}

// Composed form, so that a letter followed by a combining mark is one character (c + ˇ is č).
std::string Composed(std::string_view utf8) {
    // If ICU fails or the input is not valid UTF-8, the text is returned untouched and left to
    // FoldToPage's decoding.
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status) || !IsValidUtf8(utf8)) {
        return std::string(utf8);
    }
    const icu::UnicodeString text =
        icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
    const icu::UnicodeString composed = nfc->normalize(text, status);
    if (U_FAILURE(status)) {
        return std::string(utf8);
    }
    std::string out;
    composed.toUTF8String(out);
    return out;
}

}  // namespace

// The trailing return covers values outside the enum, treating them as CP852.
std::string_view CodePageName(CodePage page) {
    switch (page) {
        case CodePage::Cp852:
            return "CP852";
        case CodePage::Windows1250:
            return "Windows-1250";
        case CodePage::Utf8:
            return "UTF-8";
    }
    return "CP852";
}

// As in CodePageName, a value outside the enum falls back to CP852's number.
int UsualPageNumber(CodePage page) {
    switch (page) {
        case CodePage::Cp852:
            return 18;
        case CodePage::Windows1250:
            return 45;
        case CodePage::Utf8:
            return -1;
    }
    return 18;
}

// Surrogates, controls and values above U+10FFFF are never on a page. ASCII is on every page, and
// UTF-8 takes any other scalar value.
bool PageHas(CodePage page, std::uint32_t c) {
    if (IsControl(c) || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
        return false;
    }
    if (c < 0x80 || page == CodePage::Utf8) {
        return true;
    }
    return ReverseOf(page).count(c) != 0;
}

// The reserve is only a lower bound, since multi-letter replacements can lengthen the text.
// NextCodePoint advances pos on each pass.
std::string FoldToPage(std::string_view utf8, CodePage page) {
    const std::string text = Composed(utf8);
    std::string out;
    out.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) {
        AppendFolded(out, NextCodePoint(text, pos), page, 0);
    }
    return out;
}

// Every code point left after folding is either ASCII or one that PageHas accepted for this page;
// a reverse lookup miss still yields "_".
std::string EncodeForPage(std::string_view utf8, CodePage page) {
    std::string folded = FoldToPage(utf8, page);
    if (page == CodePage::Utf8) {
        return folded;
    }
    const auto& reverse = ReverseOf(page);
    std::string out;
    out.reserve(folded.size());
    for (std::size_t pos = 0; pos < folded.size();) {
        const std::uint32_t c = NextCodePoint(folded, pos);
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            const auto it = reverse.find(c);
            out += it != reverse.end() ? it->second : kNoStandIn;
        }
    }
    return out;
}

}  // namespace vendaro
