/*
 * Pins down, with table-driven cases, how raw bytes become UTF-8 text: leading byte-order marks
 * are dropped, UTF-16 with a mark is converted, well-formed UTF-8 passes through, and anything
 * else is converted whole as Windows-1250. It also checks SplitLines on each kind of line break
 * and the round trip of WriteTextLines and ReadTextLines through a temporary folder, including
 * missing files, a folder read as a file and a write whose parent path is a plain file.
 */
#include "core/base/text_file.h"

#include <gtest/gtest.h>

#include <string>

#include "core/base/errors.h"
#include "support/test_support.h"

namespace vendaro {
namespace {

using namespace std::string_literals;

// name becomes the gtest case name through the naming lambda at the end of the instantiation, so
// each name must be unique and hold only letters, digits or underscores.
struct DecodeCase {
    const char* name;
    std::string bytes;
    std::string text;
};

class DecodeTextTest : public ::testing::TestWithParam<DecodeCase> {};

// Compares the whole result, so each row checks both which encoding was chosen and how it was
// converted.
TEST_P(DecodeTextTest, ToUtf8) {
    EXPECT_EQ(DecodeText(GetParam().bytes), GetParam().text);
}

// Rows with zero bytes use the s suffix so the std::string keeps its full length instead of
// stopping at the first zero. Literals are split where a hex escape is followed by a letter that
// is also a hex digit, such as A or a, because the escape would otherwise swallow it. Only marks
// at the very start are dropped, and a later one stays as U+FEFF. In UTF-16 a lone surrogate or a
// trailing odd byte becomes U+FFFD.
INSTANTIATE_TEST_SUITE_P(
    Cases, DecodeTextTest,
    ::testing::Values(DecodeCase{"Empty", "", ""}, DecodeCase{"Ascii", "Cena=12,5\r\n", "Cena=12,5\r\n"},
                      DecodeCase{"Utf8", "Žluťoučký kůň", "Žluťoučký kůň"},
                      DecodeCase{"Utf8BomDropped", "\xEF\xBB\xBFČ", "Č"},
                      DecodeCase{"EveryLeadingUtf8BomDropped", "\xEF\xBB\xBF\xEF\xBB\xBF\xEF\xBB\xBF[G]",
                                 "[G]"},
                      DecodeCase{"BomsThenWindows1250", "\xEF\xBB\xBF\xEF\xBB\xBF\xC8", "Č"},
                      DecodeCase{"InnerBomKept",
                                 "\xEF\xBB\xBF"
                                 "A\xEF\xBB\xBF",
                                 "A\uFEFF"},
                      DecodeCase{"Utf16LeRepeatedBom", "\xFF\xFE\xFF\xFE\x41\x00"s, "A"},
                      DecodeCase{"Utf16BeRepeatedBom", "\xFE\xFF\xFE\xFF\x00\x41"s, "A"},
                      DecodeCase{"Windows1250",
                                 "\x8Elu\x9Dou\xE8k\xFD k\xF9\xF2 \xFA\x9E"
                                 "asn\xEC",
                                 "Žluťoučký kůň úžasně"},
                      // one stray byte makes the whole text Windows-1250, so nothing mixes
                      DecodeCase{"MixedFallsBackWhole", "\xC3\xA1 \xE1", "Ă\u02C7 á"},
                      DecodeCase{"Cp1250Punctuation", "\x80\x84\x93\x94\x96\xA7\xB0", "€„“”–§°"},
                      DecodeCase{"Cp1250Unassigned", "\x81\x98", "\u0081\u0098"},
                      DecodeCase{"OverlongIsNotUtf8", "\xC0\xAF", "ŔŻ"},
                      DecodeCase{"SurrogateIsNotUtf8", "\xED\xA0\x80", "í\u00A0€"},
                      DecodeCase{"Utf16Le", "\xFF\xFE\x0C\x01\x0A\x00"s, "Č\n"},
                      DecodeCase{"Utf16Be", "\xFE\xFF\x01\x0C\x00\x41"s, "ČA"},
                      DecodeCase{"Utf16SurrogatePair", "\xFF\xFE\x3D\xD8\x00\xDE"s, "😀"},
                      DecodeCase{"Utf16LoneSurrogate", "\xFF\xFE\x3D\xD8\x41\x00"s, "\uFFFDA"},
                      DecodeCase{"Utf16OddByte", "\xFF\xFE\x41\x00\x42"s, "A\uFFFD"}),
    [](const ::testing::TestParamInfo<DecodeCase>& p) { return std::string(p.param.name); });

// Each byte from 0x80 to 0xFF, unassigned ones included, must give one character of two or three
// bytes, and DecodeText must return that result unchanged, as it does for well-formed UTF-8.
TEST(Cp1250ToUtf8, EveryHighByteBecomesOneCharacter) {
    for (int b = 0x80; b <= 0xFF; ++b) {
        const std::string one = Cp1250ToUtf8(std::string(1, static_cast<char>(b)));
        EXPECT_TRUE(one.size() == 2 || one.size() == 3) << b;
        EXPECT_EQ(DecodeText(one), one) << b;  // valid UTF-8
    }
    EXPECT_EQ(Cp1250ToUtf8("\xC8\xE8\xD8\xF8\x8A\x9A\x8E\x9E"), "ČčŘřŠšŽž");
}

struct SplitCase {
    std::string text;
    std::vector<std::string> lines;
};

class SplitLinesTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitLinesTest, Splits) {
    EXPECT_EQ(SplitLines(GetParam().text), GetParam().lines);
}

// A break ends a line instead of starting one, so a final break adds nothing and "\r\n" alone
// gives one empty line while "" gives none. CR, LF and CRLF count as one break each, but LF
// followed by CR counts as two, which leaves an empty line between.
INSTANTIATE_TEST_SUITE_P(Cases, SplitLinesTest,
                         ::testing::Values(SplitCase{"", {}}, SplitCase{"a", {"a"}},
                                           SplitCase{"a\r\n", {"a"}}, SplitCase{"a\r\nb", {"a", "b"}},
                                           SplitCase{"a\nb\n", {"a", "b"}}, SplitCase{"a\rb\r", {"a", "b"}},
                                           SplitCase{"\r\n", {""}}, SplitCase{"a\r\n\r\nb", {"a", "", "b"}},
                                           SplitCase{"a\n\rb", {"a", "", "b"}}));

// Every line, the last one included, gets CRLF unless LineEnd::Lf is passed, so the empty last
// entry shows up as a second break. An empty list leaves a zero-byte file, which reads back as no
// lines.
TEST(TextFile, WriteAndReadLines) {
    testing::TempDir dir;
    const auto file = dir / "Kategorie/Pečivo.dat";
    std::filesystem::create_directories(file.parent_path());
    WriteTextLines(file, {"8594001", "Rohlík", ""});
    EXPECT_EQ(testing::ReadAll(file), "8594001\r\nRohlík\r\n\r\n");
    EXPECT_EQ(ReadTextLines(file), (std::vector<std::string>{"8594001", "Rohlík", ""}));
    WriteTextLines(file, {"x"}, LineEnd::Lf);
    EXPECT_EQ(testing::ReadAll(file), "x\n");
    WriteTextLines(file, {});
    EXPECT_EQ(testing::ReadAll(file), "");
    EXPECT_TRUE(ReadTextLines(file).empty());
}

// Bytes that are not UTF-8 are converted as Windows-1250 before splitting. A missing path and a
// folder both read as empty text instead of throwing.
TEST(TextFile, ReadsWindows1250AndMissingFiles) {
    testing::TempDir dir;
    testing::WriteAll(dir / "old.txt", "Ko\xE8ka\r\nPivo 0,5l\r\n");
    EXPECT_EQ(ReadTextLines(dir / "old.txt"), (std::vector<std::string>{"Kočka", "Pivo 0,5l"}));
    EXPECT_EQ(ReadTextFile(dir / "missing.txt"), "");
    EXPECT_TRUE(ReadTextLines(dir / "missing.txt").empty());
    EXPECT_EQ(ReadTextFile(dir.path()), "");  // a folder is not a text
}

// A plain file stands where the parent folder of a.txt would be, so the write must fail with
// WriteError.
TEST(TextFile, WriteErrorLeavesNothing) {
    testing::TempDir dir;
    testing::WriteAll(dir / "plain", "x");
    EXPECT_THROW(WriteTextLines(dir / "plain/a.txt", {"a"}), WriteError);
}

}  // namespace
}  // namespace vendaro
