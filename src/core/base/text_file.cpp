#include "core/base/text_file.h"

#include <array>
#include <cstdint>

#include "core/base/atomic_file.h"
#include "core/base/utf8.h"

namespace vendaro {

namespace {

// Windows-1250 bytes 0x80..0xFF. The five unassigned bytes map to the C1 controls of the same
// value, as Windows converts them.
constexpr std::array<char16_t, 128> kCp1250High = {
    0x20AC, 0x0081, 0x201A, 0x0083, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x0088, 0x2030, 0x0160, 0x2039, 0x015A, 0x0164, 0x017D, 0x0179,  // 88
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0x0098, 0x2122, 0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A,  // 98
    0x00A0, 0x02C7, 0x02D8, 0x0141, 0x00A4, 0x0104, 0x00A6, 0x00A7,  // A0
    0x00A8, 0x00A9, 0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B,  // A8
    0x00B0, 0x00B1, 0x02DB, 0x0142, 0x00B4, 0x00B5, 0x00B6, 0x00B7,  // B0
    0x00B8, 0x0105, 0x015F, 0x00BB, 0x013D, 0x02DD, 0x013E, 0x017C,  // B8
    0x0154, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7,  // C0
    0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E,  // C8
    0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7,  // D0
    0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF,  // D8
    0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7,  // E0
    0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F,  // E8
    0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7,  // F0
    0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9,  // F8
};

}  // namespace

const std::array<char16_t, 128>& Cp1250UpperHalf() {
    return kCp1250High;
}

namespace {

std::string Utf16ToUtf8(std::string_view bytes, bool bigEndian) {
    std::string out;
    out.reserve(bytes.size());
    const auto unit = [&](std::size_t i) -> std::uint32_t {
        const auto a = static_cast<unsigned char>(bytes[i]);
        const auto b = static_cast<unsigned char>(bytes[i + 1]);
        return bigEndian ? (a << 8u) | b : (b << 8u) | a;
    };
    std::size_t i = 0;
    while (i + 1 < bytes.size()) {
        std::uint32_t cp = unit(i);
        i += 2;
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < bytes.size()) {
            const std::uint32_t low = unit(i);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                cp = 0x10000 + ((cp - 0xD800) << 10u) + (low - 0xDC00);
                i += 2;
            }
        }
        if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = 0xFFFD;  // lone surrogate
        }
        AppendUtf8(out, cp);
    }
    if (i < bytes.size()) {
        AppendUtf8(out, 0xFFFD);  // odd trailing byte
    }
    return out;
}

}  // namespace

std::string Cp1250ToUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 4);
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x80) {
            out.push_back(c);
        } else {
            AppendUtf8(out, kCp1250High[b - 0x80u]);
        }
    }
    return out;
}

namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// A UTF-16 text may repeat its mark (U+FEFF, in UTF-8 the same bytes as the UTF-8 mark).
std::string WithoutLeadingMarks(std::string text) {
    std::size_t marks = 0;
    while (std::string_view(text).substr(marks).starts_with(kUtf8Bom)) {
        marks += kUtf8Bom.size();
    }
    text.erase(0, marks);
    return text;
}

}  // namespace

std::string DecodeText(std::string_view bytes) {
    if (bytes.starts_with(kUtf8Bom)) {
        // Editors that add a mark to a file that already has one leave several in a row; every
        // one goes, or the first line (a section header, a goods code) would not be recognised.
        while (bytes.starts_with(kUtf8Bom)) {
            bytes.remove_prefix(kUtf8Bom.size());
        }
        // A file marked UTF-8 that still holds stray bytes is repaired rather than rejected.
        return IsValidUtf8(bytes) ? std::string(bytes) : Cp1250ToUtf8(bytes);
    }
    if (bytes.starts_with("\xFF\xFE")) {
        return WithoutLeadingMarks(Utf16ToUtf8(bytes.substr(2), false));
    }
    if (bytes.starts_with("\xFE\xFF")) {
        return WithoutLeadingMarks(Utf16ToUtf8(bytes.substr(2), true));
    }
    if (IsValidUtf8(bytes)) {
        return std::string(bytes);
    }
    return Cp1250ToUtf8(bytes);
}

std::string ReadTextFile(const std::filesystem::path& file) {
    std::string bytes;
    if (!ReadFileBytes(file, bytes)) {
        return {};
    }
    return DecodeText(bytes);
}

std::vector<std::string> SplitLines(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            lines.emplace_back(text.substr(start, i - start));
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
                ++i;
            }
            start = i + 1;
        }
    }
    if (start < text.size()) {
        lines.emplace_back(text.substr(start));
    }
    return lines;
}

std::vector<std::string> ReadTextLines(const std::filesystem::path& file) {
    return SplitLines(ReadTextFile(file));
}

void WriteTextLines(const std::filesystem::path& file, const std::vector<std::string>& lines,
                    LineEnd lineEnd) {
    const std::string_view eol = lineEnd == LineEnd::CrLf ? "\r\n" : "\n";
    std::size_t size = 0;
    for (const auto& line : lines) {
        size += line.size() + eol.size();
    }
    std::string bytes;
    bytes.reserve(size);
    for (const auto& line : lines) {
        bytes += line;
        bytes += eol;
    }
    WriteFileAtomic(file, bytes);
}

}  // namespace vendaro
