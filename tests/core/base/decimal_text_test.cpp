#include "core/base/decimal_text.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "core/base/profile_file.h"
#include "support/test_support.h"

namespace vendaro {
namespace {

using testing::TempDir;

constexpr std::int64_t kMaxRaw = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMinRaw = std::numeric_limits<std::int64_t>::min();

struct MoneyParseCase {
    const char* text;
    std::optional<std::int64_t> raw;  // nothing: not read (the reader's default applies)
};

class CzechMoney : public ::testing::TestWithParam<MoneyParseCase> {};

TEST_P(CzechMoney, ReadsTheDecimalExactly) {
    const auto money = ParseCzechMoney(GetParam().text);
    ASSERT_EQ(money.has_value(), GetParam().raw.has_value()) << GetParam().text;
    if (money) {
        EXPECT_EQ(money->raw(), *GetParam().raw) << GetParam().text;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, CzechMoney,
    ::testing::Values(
        // the texts the decimal reader accepts
        MoneyParseCase{"12,5", 125000}, MoneyParseCase{"1", 10000}, MoneyParseCase{"-3", -30000},
        MoneyParseCase{"+2,25", 22500}, MoneyParseCase{" 7 ", 70000}, MoneyParseCase{"1,5E3", 15000000},
        MoneyParseCase{"1,5e-3", 15}, MoneyParseCase{"1E-4", 1}, MoneyParseCase{",5", 5000},
        MoneyParseCase{"5,", 50000}, MoneyParseCase{"-0", 0}, MoneyParseCase{"0E999999999999999999", 0},
        MoneyParseCase{"0000000000000000000000000001,5", 15000},
        // halves to even at the fourth decimal, on the exact decimal (through a double 0,00005
        // is a little more than half and came out as 0,0001)
        MoneyParseCase{"0,00005", 0}, MoneyParseCase{"0,00015", 2}, MoneyParseCase{"0,00025", 2},
        MoneyParseCase{"0,000250000000000000000001", 3}, MoneyParseCase{"-0,00015", -2},
        MoneyParseCase{"5E-5", 0}, MoneyParseCase{"15E-5", 2}, MoneyParseCase{"1E-5", 0},
        MoneyParseCase{"1E-400", 0}, MoneyParseCase{"12,34565", 123456},
        // the ends of the range, and just beyond them
        MoneyParseCase{"922337203685477,5807", kMaxRaw}, MoneyParseCase{"-922337203685477,5808", kMinRaw},
        MoneyParseCase{"922337203685477,58074", kMaxRaw}, MoneyParseCase{"9,223372036854775807E14", kMaxRaw},
        MoneyParseCase{"922337203685477,5808", std::nullopt},
        MoneyParseCase{"922337203685477,58075", std::nullopt},  // rounds up past the end
        MoneyParseCase{"-922337203685477,5809", std::nullopt}, MoneyParseCase{"1E15", std::nullopt},
        MoneyParseCase{"1E999", std::nullopt}, MoneyParseCase{"1E99999999999999999999", std::nullopt},
        MoneyParseCase{"54975581,3889", 549755813889}, MoneyParseCase{"123456789012,3456", 1234567890123456},
        // anything else is not a number
        MoneyParseCase{"12.5", std::nullopt}, MoneyParseCase{"", std::nullopt},
        MoneyParseCase{"abc", std::nullopt}, MoneyParseCase{"1,2,3", std::nullopt},
        MoneyParseCase{"1 000", std::nullopt}, MoneyParseCase{"1E", std::nullopt},
        MoneyParseCase{"-", std::nullopt}, MoneyParseCase{",", std::nullopt},
        MoneyParseCase{"E5", std::nullopt}, MoneyParseCase{"1E+", std::nullopt},
        MoneyParseCase{"--1", std::nullopt}, MoneyParseCase{"1e5x", std::nullopt},
        MoneyParseCase{"\"1\"", std::nullopt}));

struct MoneyTextCase {
    std::int64_t raw;
    const char* text;
};

class MoneyFileText : public ::testing::TestWithParam<MoneyTextCase> {};

TEST_P(MoneyFileText, EveryDigit) {
    EXPECT_EQ(MoneyText(Money::fromRaw(GetParam().raw)), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Table, MoneyFileText,
                         ::testing::Values(MoneyTextCase{0, "0"}, MoneyTextCase{1, "0,0001"},
                                           MoneyTextCase{-1, "-0,0001"}, MoneyTextCase{123457, "12,3457"},
                                           MoneyTextCase{-30000, "-3"}, MoneyTextCase{25000, "2,5"},
                                           MoneyTextCase{10000000, "1000"},
                                           // beyond 15 significant digits the digits are all kept
                                           MoneyTextCase{1234567890123456, "123456789012,3456"},
                                           MoneyTextCase{kMaxRaw, "922337203685477,5807"},
                                           MoneyTextCase{kMinRaw, "-922337203685477,5808"}));

// Every money value written to a file reads back as the same value: the ends of the range, each
// power of two with its neighbours, and a spread of random values.
TEST(MoneyFileText, EveryValueSurvivesAWriteAndARead) {
    std::vector<std::int64_t> values = {0, kMaxRaw, kMinRaw, kMaxRaw - 1, kMinRaw + 1};
    for (int bit = 0; bit < 63; ++bit) {
        const std::int64_t p = std::int64_t{1} << bit;
        for (const std::int64_t v : {p - 1, p, p + 1, -p - 1, -p, -p + 1}) {
            values.push_back(v);
        }
    }
    std::mt19937_64 random(20240611);
    for (int i = 0; i < 20000; ++i) {
        // spread over every magnitude, not only the largest ones
        const int bits = static_cast<int>(random() % 64);
        values.push_back(static_cast<std::int64_t>(random() >> (64 - std::max(bits, 1))) *
                         ((random() & 1) != 0 ? -1 : 1));
    }
    for (const std::int64_t raw : values) {
        const std::string text = MoneyText(Money::fromRaw(raw));
        const auto back = ParseCzechMoney(text);
        ASSERT_TRUE(back.has_value()) << raw << " " << text;
        ASSERT_EQ(back->raw(), raw) << text;
    }

    // and through a real file
    TempDir dir;
    ProfileFile card(dir / "k.dat");
    for (std::size_t i = 0; i < 200; ++i) {
        card.writeString("Global", "V" + std::to_string(i), MoneyText(Money::fromRaw(values[i])));
    }
    card.save();
    const ProfileFile back(dir / "k.dat");
    for (std::size_t i = 0; i < 200; ++i) {
        EXPECT_EQ(ReadMoney(back, "Global", "V" + std::to_string(i), Money::fromRaw(42)).raw(), values[i]);
    }
}

TEST(ReadMoney, DefaultForMissingDamagedAndOutOfRange) {
    TempDir dir;
    testing::WriteAll(dir / "k.dat", "[Global]\r\nA=1,5\r\nB=x\r\nC=1E20\r\nD=\r\nE=\" 2 \"\r\n");
    const ProfileFile f(dir / "k.dat");
    const Money def = Money::fromRaw(-7);
    EXPECT_EQ(ReadMoney(f, "Global", "A", def).raw(), 15000);
    EXPECT_EQ(ReadMoney(f, "Global", "B", def), def);
    EXPECT_EQ(ReadMoney(f, "Global", "C", def), def);
    EXPECT_EQ(ReadMoney(f, "Global", "D", def), def);
    EXPECT_EQ(ReadMoney(f, "Global", "E", def).raw(), 20000);  // quoted with blanks: the number's blanks
    EXPECT_EQ(ReadMoney(f, "Global", "Missing", def), def);
}

}  // namespace
}  // namespace vendaro
