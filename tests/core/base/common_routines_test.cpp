/*
 * These tests pin down shared helper routines. ContainsOnly checks a text against an allowed set
 * character by UTF-8 character, not by byte. Colours convert to and from six hex digits with the
 * byte order reversed. Amount text parses into a fixed-point value with four decimals and rounds
 * half to even. ReplaceAll rescans from the start after each replacement. DateTime, counted in
 * days with 25569.0 as the Unix epoch, converts to and from Unix seconds. MakePath and
 * WithTrailingSlash are covered at the end. Parameterised suites pair each input with its expected
 * result, and a sentinel marks the inputs that must throw.
 */
#include "core/base/common_routines.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "core/base/clock.h"
#include "core/base/errors.h"
#include "support/test_support.h"

namespace vendaro {
namespace {

struct CharsCase {
    std::string text;
    bool ok;
};

class EanCharsTest : public ::testing::TestWithParam<CharsCase> {};

TEST_P(EanCharsTest, ContainsOnly) {
    EXPECT_EQ(ContainsOnly(GetParam().text, kEanAllowedChars), GetParam().ok) << GetParam().text;
}

// The empty text passes because it holds no character outside the set.
INSTANTIATE_TEST_SUITE_P(
    Cases, EanCharsTest,
    ::testing::Values(CharsCase{"", true}, CharsCase{"8594001234567", true}, CharsCase{"abcXYZ09", true},
                      CharsCase{"+-_., */|\\$^()[]§;°`:?\"!{}@#%&=", true}, CharsCase{"PLU 12", true},
                      CharsCase{"Č", false}, CharsCase{"859Č", false}, CharsCase{"á", false},
                      CharsCase{"~", false}, CharsCase{"'", false}, CharsCase{"<>", false},
                      CharsCase{"\t", false},
                      // "§" is C2 A7, "°" is C2 B0: a text holding only one byte of either is not allowed
                      CharsCase{"\xC2", false}, CharsCase{"\xA7", false}, CharsCase{"\xC2\xB0", true}));

TEST(ContainsOnly, ComparesWholeCharacters) {
    // "č" (C4 8D) shares no byte with "ō" (C5 8D) as a character although they share a byte.
    EXPECT_FALSE(ContainsOnly("č", "ō"));
    EXPECT_TRUE(ContainsOnly("čč", "abč"));
    // An empty allowed set rejects any non-empty text.
    EXPECT_FALSE(ContainsOnly("a", ""));
}

TEST(ColorToHex, RoundTripsAndRejectsSystemColours) {
    // The lowest byte of the number comes first in the text: 0x563412 gives "12", "34", "56".
    EXPECT_EQ(ColorToHex(0x0000FF), "FF0000");
    EXPECT_EQ(HexToColor("FF0000"), 0x0000FF);
    EXPECT_EQ(ColorToHex(0x563412), "123456");
    EXPECT_EQ(ColorToHex(0), "000000");
    EXPECT_EQ(ColorToHex(0xFFFFFF), "FFFFFF");
    EXPECT_THROW(ColorToHex(-16777201), RangeError);  // a system colour reference
    // Every negative value throws, not only the system colour references.
    EXPECT_THROW(ColorToHex(-1), RangeError);
}

struct HexCase {
    const char* text;
    Color color;  // -1: ConversionError
};

class HexNaBarvuTest : public ::testing::TestWithParam<HexCase> {};

TEST_P(HexNaBarvuTest, Reads) {
    if (GetParam().color < 0) {
        EXPECT_THROW(HexToColor(GetParam().text), ConversionError) << GetParam().text;
    } else {
        EXPECT_EQ(HexToColor(GetParam().text), GetParam().color) << GetParam().text;
    }
}

// Only the first six characters are read, so "00FF00xyz" gives 0x00FF00. Fewer than six, or a
// non-hex character among them, throws.
INSTANTIATE_TEST_SUITE_P(Cases, HexNaBarvuTest,
                         ::testing::Values(HexCase{"123456", 0x563412}, HexCase{"abcdef", 0xEFCDAB},
                                           HexCase{"AbCdEf", 0xEFCDAB}, HexCase{"00FF00xyz", 0x00FF00},
                                           HexCase{"", -1}, HexCase{"FF00", -1}, HexCase{"FF00F", -1},
                                           HexCase{"GG0000", -1}, HexCase{"FF 000", -1},
                                           HexCase{"-10000", -1}));

// raw is the amount times 10000: "1 234,50 Kč" gives 1234.50 × 10000 = 12345000.
struct AmountCase {
    const char* text;
    std::int64_t raw;  // -1: ConversionError
};

class TextNaCastkuTest : public ::testing::TestWithParam<AmountCase> {};

TEST_P(TextNaCastkuTest, Converts) {
    if (GetParam().raw < 0) {
        EXPECT_THROW(ParseAmountText(GetParam().text), ConversionError) << GetParam().text;
    } else {
        EXPECT_EQ(ParseAmountText(GetParam().text).raw(), GetParam().raw) << GetParam().text;
    }
}

// Rounding at the fifth decimal: "12,34567" is 123456.7 and gives 123457. The ties 0.5, 1.5,
// 123456.5 and 123457.5 give 0, 2, 123456 and 123458. "922337203685477,5807" is exactly the int64
// maximum, and one more unit overflows and throws.
INSTANTIATE_TEST_SUITE_P(
    Cases, TextNaCastkuTest,
    ::testing::Values(AmountCase{"0", 0}, AmountCase{"1 234,50 Kč", 12345000}, AmountCase{"-12,5", 125000},
                      AmountCase{"12.5", 1250000}, AmountCase{"12,34567", 123457},
                      AmountCase{"12,3456", 123456},
                      // exact decimal ties go to even; anything past the tie rounds up
                      AmountCase{"0,00005", 0}, AmountCase{"0,00015", 2}, AmountCase{"0,000050001", 1},
                      AmountCase{"12,34565", 123456}, AmountCase{"12,34575", 123458}, AmountCase{",5", 5000},
                      AmountCase{"5,", 50000}, AmountCase{"007", 70000},
                      AmountCase{"922337203685477,5807", 9223372036854775807}, AmountCase{"Kč", -1},
                      AmountCase{"", -1}, AmountCase{",", -1}, AmountCase{"1,2,3", -1}, AmountCase{"1,,", -1},
                      AmountCase{"922337203685477,5808", -1}, AmountCase{"99999999999999999999999999", -1}));

struct ReplaceCase {
    const char* text;
    const char* pattern;
    const char* replacement;
    const char* result;
};

class NahradTextTest : public ::testing::TestWithParam<ReplaceCase> {};

TEST_P(NahradTextTest, Replaces) {
    const auto& c = GetParam();
    EXPECT_EQ(ReplaceAll(c.text, c.pattern, c.replacement), c.result);
}

// "ab" with "a" → "aa" goes "aab", then "aaab", and stops after two rounds. An empty pattern
// leaves the text unchanged.
INSTANTIATE_TEST_SUITE_P(Cases, NahradTextTest,
                         ::testing::Values(ReplaceCase{"12,5", ",", ".", "12.5"},
                                           ReplaceCase{"100", ",", ".", "100"},
                                           ReplaceCase{"a,b,c", ",", "", "abc"},
                                           ReplaceCase{"", ",", ".", ""}, ReplaceCase{"abc", "", "x", "abc"},
                                           // each round searches from the start, so a replacement that
                                           // holds the pattern is replaced again, at most once per character
                                           ReplaceCase{"ab", "a", "aa", "aaab"},
                                           ReplaceCase{"čč", "č", "c", "cc"}));

TEST(DateTimeToUnix, DayAfterTheEpoch) {
    LocalTime t;
    t.year = 1970;
    t.month = 1;
    t.day = 2;
    const DateTime d = Clock::ToDateTime(t);
    // One day after the epoch is 86400 s. Half a day before 25569.0 is -43200 s.
    EXPECT_EQ(DateTimeToUnix(d), 86400);
    EXPECT_DOUBLE_EQ(UnixToDateTime(86400), d);
    EXPECT_EQ(DateTimeToUnix(25569.0), 0);
    EXPECT_EQ(DateTimeToUnix(25568.5), -43200);
}

struct UnixCase {
    int year, month, day, hour, minute, second;
    std::int64_t seconds;
};

class DateTimeToUnixTest : public ::testing::TestWithParam<UnixCase> {};

// Seconds are counted on the local date-time as it is written, without any time-zone shift.
TEST_P(DateTimeToUnixTest, BothWays) {
    const auto& c = GetParam();
    LocalTime t;
    t.year = c.year;
    t.month = c.month;
    t.day = c.day;
    t.hour = c.hour;
    t.minute = c.minute;
    t.second = c.second;
    const DateTime d = Clock::ToDateTime(t);
    EXPECT_EQ(DateTimeToUnix(d), c.seconds);
    // The round trip must give back the same second count, and the date read back must keep year
    // and second.
    EXPECT_EQ(DateTimeToUnix(UnixToDateTime(c.seconds)), c.seconds);
    const LocalTime back = Clock::FromDateTime(UnixToDateTime(c.seconds));
    EXPECT_EQ(back.year, c.year);
    EXPECT_EQ(back.second, c.second);
}

// The 32-bit limits of 2038 and 1901 no longer apply: time stamps after January 2038 are kept.
INSTANTIATE_TEST_SUITE_P(Cases, DateTimeToUnixTest,
                         ::testing::Values(UnixCase{2026, 12, 11, 17, 5, 33, 1797008733},
                                           UnixCase{2038, 1, 19, 3, 14, 7, 2147483647},
                                           UnixCase{2038, 1, 19, 3, 14, 8, 2147483648},
                                           UnixCase{2100, 3, 1, 0, 0, 0, 4107542400},
                                           UnixCase{1901, 12, 13, 20, 45, 52, -2147483648},
                                           UnixCase{1901, 12, 13, 20, 45, 51, -2147483649},
                                           UnixCase{1899, 12, 30, 0, 0, 0, -2209161600}));

TEST(DateTimeToUnix, HalfSecondsRoundToEven) {
    // 1/256 and 3/256 of a day are exact in binary: 337.5 and 1012.5 seconds.
    EXPECT_EQ(DateTimeToUnix(25569.0 + 1.0 / 256), 338);
    EXPECT_EQ(DateTimeToUnix(25569.0 + 3.0 / 256), 1012);
    EXPECT_EQ(DateTimeToUnix(25569.0 - 1.0 / 256), -338);
    EXPECT_EQ(DateTimeToUnix(25569.0 + 1.4 / 86400), 1);
    EXPECT_EQ(DateTimeToUnix(25569.0 + 1.6 / 86400), 2);
}

TEST(DateTimeToUnix, RangeErrors) {
    EXPECT_THROW(DateTimeToUnix(std::numeric_limits<double>::quiet_NaN()), RangeError);
    EXPECT_THROW(DateTimeToUnix(std::numeric_limits<double>::infinity()), RangeError);
    EXPECT_THROW(DateTimeToUnix(-std::numeric_limits<double>::infinity()), RangeError);
    // 1.1e14 days × 86400 is about 9.5e18 s, past the int64 maximum of about 9.22e18. 1e14 days is
    // 8.64e18 s and still fits.
    EXPECT_THROW(DateTimeToUnix(1.1e14), RangeError);  // beyond 2^63 seconds
    EXPECT_THROW(DateTimeToUnix(-1.1e14), RangeError);
    EXPECT_NO_THROW(DateTimeToUnix(1e14));
}

TEST(MakePath, CreatesParentsAndReportsTheOutcome) {
    testing::TempDir dir;
    const std::string deep = (dir / "Reports/2026/12/11").string();
    EXPECT_TRUE(MakePath(deep));
    EXPECT_TRUE(std::filesystem::is_directory(deep));
    // A path that already exists counts as success.
    EXPECT_TRUE(MakePath(deep));  // already there
    testing::WriteAll(dir / "plain", "x");
    // A plain file in the way, whether as a parent or as the path itself, makes it fail. So does
    // an empty path.
    EXPECT_FALSE(MakePath((dir / "plain/sub").string()));
    EXPECT_FALSE(MakePath((dir / "plain").string()));
    EXPECT_FALSE(MakePath(""));
}

TEST(WithTrailingSlash, AppendsOnce) {
    EXPECT_EQ(WithTrailingSlash("/data/Logs"), "/data/Logs/");
    EXPECT_EQ(WithTrailingSlash("/data/Logs/"), "/data/Logs/");
    // An empty path becomes "/".
    EXPECT_EQ(WithTrailingSlash(""), "/");
}

}  // namespace
}  // namespace vendaro
