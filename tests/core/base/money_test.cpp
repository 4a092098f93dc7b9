/*
 * Tests the fixed-point Money type, whose raw value counts ten-thousandths (raw 25000 is 2,5),
 * together with the texts made from numbers. The cases cover formatNumber on doubles, formatMoney,
 * conversion from double and long double, exact products, saturating sums and negation, and
 * rounding to whole hellers. Most suites are parameterised tables that pair an input with the
 * exact expected result. A helper class switches the process to a decimal-comma locale for the
 * duration of one test, to show that the text never follows that setting.
 */
#include "core/base/money.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>

#include "core/base/errors.h"
#include "support/test_support.h"

namespace vendaro {
namespace {

struct NumberCase {
    double value;
    const char* text;
};

class FormatNumberTest : public ::testing::TestWithParam<NumberCase> {};

TEST_P(FormatNumberTest, GeneralFormWithDecimalComma) {
    EXPECT_EQ(formatNumber(GetParam().value), GetParam().text);
}

// Taken together, the cases expect at most 15 significant digits with trailing zeros dropped.
// Fixed notation is used from 0,0001 up to 999999999999999; outside that range an E form is used
// with no plus sign and no padded exponent, so 1.5e20 gives "1,5E20" and 1e-5 gives "1E-5".
// Negative zero prints as "0".
INSTANTIATE_TEST_SUITE_P(
    Cases, FormatNumberTest,
    ::testing::Values(NumberCase{2, "2"}, NumberCase{2.5, "2,5"}, NumberCase{0.1, "0,1"},
                      NumberCase{-2.5, "-2,5"}, NumberCase{0, "0"}, NumberCase{-0.0, "0"},
                      NumberCase{100, "100"}, NumberCase{1234.5, "1234,5"},
                      NumberCase{1.0 / 3, "0,333333333333333"}, NumberCase{2.0 / 3, "0,666666666666667"},
                      NumberCase{0.1 + 0.2, "0,3"},  // 0.30000000000000004 at 17 digits
                      NumberCase{12.3457, "12,3457"},
                      // four leading zeros after the comma are the last fixed form
                      NumberCase{0.0001, "0,0001"}, NumberCase{0.00012, "0,00012"}, NumberCase{1e-5, "1E-5"},
                      NumberCase{9e-5, "9E-5"}, NumberCase{-1.5e-7, "-1,5E-7"}, NumberCase{1.5e20, "1,5E20"},
                      NumberCase{999999999999999.0, "999999999999999"}, NumberCase{1e15, "1E15"},
                      NumberCase{123456789012345678.0, "1,23456789012346E17"}, NumberCase{1e100, "1E100"},
                      NumberCase{5e-324, "4,94065645841247E-324"},
                      // rounding to 15 digits can carry into a new leading digit
                      NumberCase{0.99999999999999999, "1"}, NumberCase{9.9999999999999995e-5, "0,0001"}));

// Non-finite values are spelled in capitals, and a sign appears only for negative infinity.
TEST(FormatNumber, NonFiniteValues) {
    EXPECT_EQ(formatNumber(std::numeric_limits<double>::quiet_NaN()), "NAN");
    EXPECT_EQ(formatNumber(std::numeric_limits<double>::infinity()), "INF");
    EXPECT_EQ(formatNumber(-std::numeric_limits<double>::infinity()), "-INF");
}

// The number text must not follow the process locale. Without an installed locale that uses a
// decimal comma and thousands separators, build a minimal one (numbers only) in a private folder.
class ForeignNumericLocale {
  public:
    // The current LC_NUMERIC name is copied into a std::string before any change, because the
    // pointer that setlocale returns may be overwritten by the next setlocale call.
    ForeignNumericLocale() : saved_(std::setlocale(LC_NUMERIC, nullptr)) {
        // An installed decimal-comma locale is preferred. The first name that setlocale accepts
        // ends the constructor, and the private folder then stays unused.
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "cs_CZ.UTF-8", "cs_CZ.utf8"}) {
            if (std::setlocale(LC_NUMERIC, name) != nullptr) {
                return;
            }
        }
        // The source defines only the numeric category: a comma as the decimal point, a dot as the
        // thousands separator, and groups of three.
        testing::WriteAll(dir_ / "numeric.src",
                          "comment_char %\nescape_char /\nLC_NUMERIC\ndecimal_point \",\"\n"
                          "thousands_sep \".\"\ngrouping 3;3\nEND LC_NUMERIC\n");
        // The -c flag makes localedef write its output despite warnings, and all of its output is
        // discarded. Whether the build worked is not checked here; active() checks the effect
        // afterwards.
        const std::string cmd = "localedef -c -i '" + (dir_ / "numeric.src").string() + "' -f UTF-8 '" +
                                (dir_ / "xx_XX.UTF-8").string() + "' >/dev/null 2>&1";
        [[maybe_unused]] const int rc = std::system(cmd.c_str());  // warns about the missing categories
        ::setenv("LOCPATH", dir_.path().c_str(), 1);
        // The name is looked up under LOCPATH, which was just set. If it fails, the locale stays
        // unchanged and the test that uses this class skips.
        std::setlocale(LC_NUMERIC, "xx_XX.UTF-8");
    }
    // The saved name is restored and LOCPATH is removed on every path out of the constructor,
    // including the early return.
    ~ForeignNumericLocale() {
        std::setlocale(LC_NUMERIC, saved_.c_str());
        ::unsetenv("LOCPATH");
    }
    // Copying is forbidden because each copy's destructor would restore the locale again.
    ForeignNumericLocale(const ForeignNumericLocale&) = delete;
    ForeignNumericLocale& operator=(const ForeignNumericLocale&) = delete;

    // True when printf now writes a decimal comma.
    static bool active() {
        // This is a probe through printf itself, so it detects whichever of the two ways above
        // took effect.
        char buf[16];
        std::snprintf(buf, sizeof buf, "%.1f", 2.5);
        return std::string(buf) == "2,5";
    }

  private:
    // This holds the LC_NUMERIC name in force before construction, which the destructor sets back.
    std::string saved_;
    // The folder that holds the compiled locale. It is used only when no installed locale was
    // accepted.
    testing::TempDir dir_;
};

TEST(FormatNumber, IndependentOfProcessLocale) {
    const ForeignNumericLocale locale;
    if (!ForeignNumericLocale::active()) {
        GTEST_SKIP() << "no locale with a decimal comma could be set";
    }
    EXPECT_EQ(formatNumber(1234567.25), "1234567,25");
    EXPECT_EQ(formatNumber(1.5e20), "1,5E20");
    EXPECT_EQ(formatNumber(0.1), "0,1");
    // formatMoney with 15 or fewer significant digits: raw 12345678 gives "1234,5678" even under
    // the comma locale.
    EXPECT_EQ(formatMoney(Money::fromRaw(12345678)), "1234,5678");
    // 16 significant digits fall back to the 15-digit general form: 123456789012,3456 becomes
    // "123456789012,346".
    EXPECT_EQ(formatMoney(Money::fromRaw(1234567890123456)), "123456789012,346");
}

struct MoneyTextCase {
    std::int64_t raw;
    const char* text;
};

class FormatMoneyTest : public ::testing::TestWithParam<MoneyTextCase> {};

TEST_P(FormatMoneyTest, ExactDecimal) {
    EXPECT_EQ(formatMoney(Money::fromRaw(GetParam().raw)), GetParam().text);
}

// formatMoney is exact up to 15 significant digits. Past that, the cases expect the 15-digit form
// of the double, so the largest raw value, 922337203685477,5807, prints as "922337203685478".
INSTANTIATE_TEST_SUITE_P(
    Cases, FormatMoneyTest,
    ::testing::Values(MoneyTextCase{0, "0"}, MoneyTextCase{1, "0,0001"}, MoneyTextCase{-1, "-0,0001"},
                      MoneyTextCase{123457, "12,3457"}, MoneyTextCase{-30000, "-3"},
                      MoneyTextCase{25000, "2,5"}, MoneyTextCase{10000000, "1000"},
                      // 15 significant digits still exact
                      MoneyTextCase{999999999999999, "99999999999,9999"},
                      // 16 and more follow the general form of the double
                      MoneyTextCase{1234567890123456, "123456789012,346"},
                      MoneyTextCase{std::numeric_limits<std::int64_t>::max(), "922337203685478"},
                      MoneyTextCase{std::numeric_limits<std::int64_t>::min(), "-922337203685478"},
                      MoneyTextCase{9000000000000000000, "900000000000000"}));

struct FromDoubleCase {
    double units;
    std::int64_t raw;
};

class MoneyFromDoubleTest : public ::testing::TestWithParam<FromDoubleCase> {};

// Each double is passed to both conversions. A long double holds every double exactly, so both
// must round the same binary value to the same raw.
TEST_P(MoneyFromDoubleTest, NearestHalfToEven) {
    EXPECT_EQ(Money::fromDouble(GetParam().units).raw(), GetParam().raw);
    EXPECT_EQ(Money::fromLongDouble(GetParam().units).raw(), GetParam().raw);
}

// The double's exact binary value decides; a decimal text that looks like a tie usually is not one.
INSTANTIATE_TEST_SUITE_P(Cases, MoneyFromDoubleTest,
                         ::testing::Values(FromDoubleCase{0, 0}, FromDoubleCase{-0.0, 0},
                                           FromDoubleCase{1.5, 15000}, FromDoubleCase{-1.5, -15000},
                                           FromDoubleCase{0.1, 1000},
                                           FromDoubleCase{12.34565, 123456},  // 123456.49999999999...
                                           FromDoubleCase{0.12345, 1235},     // 1234.50000000000004...
                                           FromDoubleCase{0.00015, 1},        // 1.49999999999999986...
                                           FromDoubleCase{-0.12345, -1235},
                                           // exact ties in binary: 1/32 = 312.5, 3/32 = 937.5 ten-thousandths
                                           FromDoubleCase{1.0 / 32, 312}, FromDoubleCase{3.0 / 32, 938},
                                           FromDoubleCase{-1.0 / 32, -312}, FromDoubleCase{-3.0 / 32, -938},
                                           FromDoubleCase{1e-30, 0}, FromDoubleCase{-1e-30, 0},
                                           FromDoubleCase{922337203685477.0, 9223372036854770000},
                                           FromDoubleCase{-922337203685477.0, -9223372036854770000}));

// A value is refused when its raw value would fall outside int64. For example, 922337203685477.6 ×
// 10000 is about 9223372036854776000, which is above 9223372036854775807.
TEST(MoneyFromDouble, RangeErrors) {
    EXPECT_THROW(Money::fromDouble(std::numeric_limits<double>::quiet_NaN()), RangeError);
    EXPECT_THROW(Money::fromDouble(std::numeric_limits<double>::infinity()), RangeError);
    EXPECT_THROW(Money::fromDouble(922337203685477.6), RangeError);  // just past 2^63 raw
    EXPECT_THROW(Money::fromDouble(-922337203685477.6), RangeError);
    EXPECT_THROW(Money::fromDouble(1e300), RangeError);
    EXPECT_THROW(Money::fromLongDouble(-std::numeric_limits<long double>::infinity()), RangeError);
    EXPECT_THROW(Money::fromLongDouble(std::numeric_limits<long double>::quiet_NaN()), RangeError);
}

TEST(MoneyFromLongDouble, ExtendedBitsTakePart) {
    // 1/32 plus one unit of the last long double place: above the tie, so it rounds up, where a
    // conversion through double would have lost that bit and rounded to even.
    const long double v = 1.0L / 32 + std::ldexp(1.0L, -68);
    // 1/32 is exactly 312,5 ten-thousandths. The added 2^-68 lifts it above the tie, so
    // half-to-even does not apply and the result is 313.
    EXPECT_EQ(Money::fromLongDouble(v).raw(), 313);
    EXPECT_EQ(Money::fromLongDouble(-v).raw(), -313);
}

// a and b are raw operands; raw is the expected raw product.
struct ProductCase {
    std::int64_t a, b, raw;
};

class MoneyProductTest : public ::testing::TestWithParam<ProductCase> {};

// The raw product is divided by 10000 and rounded half to even. For example, 5 × 5000 = 25000
// gives 2,5 and rounds to 2, while 15 × 5000 = 75000 gives 7,5 and rounds to 8. 1 × 1 is 0,0001 of
// a raw unit and gives 0.
TEST_P(MoneyProductTest, ExactProductRoundedHalfToEven) {
    EXPECT_EQ((Money::fromRaw(GetParam().a) * Money::fromRaw(GetParam().b)).raw(), GetParam().raw);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MoneyProductTest,
    ::testing::Values(ProductCase{25000, 30000, 75000},  // 2.5 × 3 = 7.5
                      ProductCase{5, 5000, 2},           // 0.0005 × 0.5 = 0.00025 -> 0.0002
                      ProductCase{15, 5000, 8},          // 0.0015 × 0.5 = 0.00075 -> 0.0008
                      ProductCase{-15, 5000, -8}, ProductCase{-5, 5000, -2}, ProductCase{1, 1, 0},
                      ProductCase{12345, 12345, 15240},  // 1.2345² = 1.52399025 -> 1.5240
                      // the intermediate product is far beyond 64 bits
                      ProductCase{9000000000000000000, 10000, 9000000000000000000},
                      ProductCase{-9000000000000000000, 10000, -9000000000000000000}));

// Unlike a sum, a product that does not fit throws: 9e18 raw × 2 units is 1.8e19 raw.
TEST(MoneyProduct, OverflowIsRangeError) {
    EXPECT_THROW(Money::fromRaw(9000000000000000000) * Money::fromRaw(20000), RangeError);
}

constexpr std::int64_t kMaxRaw = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMinRaw = std::numeric_limits<std::int64_t>::min();

// The name becomes the test's suffix through the generator at the end of the instantiation.
struct SumCase {
    const char* name;
    std::int64_t a, b;
    std::int64_t sum, difference;  // a + b and a - b
};

class MoneySumTest : public ::testing::TestWithParam<SumCase> {};

// Beyond the range a sum stops at the end it passed: a stock level or a total never turns its sign.
TEST_P(MoneySumTest, SaturatesInsteadOfWrapping) {
    // Both the binary operators and the compound assignments are checked against the same two
    // expected values.
    const SumCase& c = GetParam();
    const Money a = Money::fromRaw(c.a);
    const Money b = Money::fromRaw(c.b);
    EXPECT_EQ((a + b).raw(), c.sum);
    EXPECT_EQ((a - b).raw(), c.difference);
    Money acc = a;
    acc += b;
    EXPECT_EQ(acc.raw(), c.sum);
    acc = a;
    acc -= b;
    EXPECT_EQ(acc.raw(), c.difference);
}

// Worked edges: kMaxRaw + 1 stays at kMaxRaw. kMinRaw − kMaxRaw stops at kMinRaw. 0 − kMinRaw
// would be +2^63, which does not fit, so it stops at kMaxRaw. kMinRaw + kMaxRaw is exactly −1,
// with no saturation.
INSTANTIATE_TEST_SUITE_P(Cases, MoneySumTest,
                         ::testing::Values(SumCase{"Plain", 25000, 5000, 30000, 20000},
                                           SumCase{"Signs", -5, 7, 2, -12},
                                           SumCase{"UpToTheLargest", kMaxRaw - 1, 1, kMaxRaw, kMaxRaw - 2},
                                           SumCase{"PastTheLargest", kMaxRaw, 1, kMaxRaw, kMaxRaw - 1},
                                           SumCase{"TwoHalvesOfTheRange", kMaxRaw, kMaxRaw, kMaxRaw, 0},
                                           SumCase{"PastTheSmallest", kMinRaw, -1, kMinRaw, kMinRaw + 1},
                                           SumCase{"SmallestMinusLargest", kMinRaw, kMaxRaw, -1, kMinRaw},
                                           SumCase{"LargestMinusSmallest", kMaxRaw, kMinRaw, -1, kMaxRaw},
                                           SumCase{"ZeroMinusSmallest", 0, kMinRaw, kMinRaw, kMaxRaw}),
                         [](const ::testing::TestParamInfo<SumCase>& p) {
                             return std::string(p.param.name);
                         });

// Negation saturates as well: −kMinRaw does not exist and gives kMaxRaw. atLimit is true for both
// ends and false one step inside.
TEST(MoneyNegation, SmallestValueBecomesTheLargest) {
    EXPECT_EQ((-Money::fromRaw(kMinRaw)).raw(), kMaxRaw);
    EXPECT_EQ((-Money::fromRaw(kMaxRaw)).raw(), kMinRaw + 1);
    EXPECT_EQ((-Money::fromRaw(5)).raw(), -5);
    EXPECT_TRUE(Money::fromRaw(kMinRaw).atLimit());
    EXPECT_TRUE(Money::fromRaw(kMaxRaw).atLimit());
    EXPECT_FALSE(Money::fromRaw(kMaxRaw - 1).atLimit());
}

// An amount that changes hands: whole hellers, halves away from zero, decided on the exact value.
TEST(MoneyHellers, LineAmountsRoundOnceToTheHeller) {
    // quantity and price are raw values. amount is the expected raw result, a multiple of 100.
    struct Case {
        const char* name;
        std::int64_t quantity, price;  // ten-thousandths
        std::int64_t amount;
    };
    // For example, 3350 × 599000 / 10000 = 200665 raw (20,0665), which goes to the heller as 20,07
    // = 200700. For 1 × 499999 the exact 0,00499999 gives 0; rounding first to four places
    // (0,0050) would give 0,01.
    const Case cases[] = {
        {"weighed cheese 0,335 x 59,90", 3350, 599000, 200700},   // 20,0665
        {"apples 2,5 x 29,90", 25000, 299000, 747500},            // 74,75
        {"direct sale 1,335 x 100,49", 13350, 1004900, 1341500},  // 134,15415
        {"a half goes up", 25000, 100500, 251300},                // 25,125
        {"a half goes away from zero below it", -25000, 100500, -251300},
        {"just below a half goes down", 1, 499999, 0},  // 0,00499999
        {"exactly a heller", 10000, 100, 100},
        {"four decimals of both", 9999, 9999, 10000},  // 0,99980001
        {"whole prices stay", 20000, 35000, 70000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The rounding is applied once, to the exact product, never to a product already rounded
        // to ten-thousandths.
        const Money amount = AmountInHellers(Money::fromRaw(c.quantity), Money::fromRaw(c.price));
        EXPECT_EQ(amount.raw(), c.amount);
        EXPECT_TRUE(amount.wholeHellers());
    }
    // kMaxRaw × 2 units does not fit, so the call throws rather than saturating.
    EXPECT_THROW(AmountInHellers(Money::fromRaw(kMaxRaw), Money::fromUnits(2)), RangeError);
}

// Pairs of raw input and expected raw result. Raw 50 is half a heller and goes away from zero, to
// 100 and −100; raw 49 goes to 0.
TEST(MoneyHellers, RoundingAValueToTheHeller) {
    const std::pair<std::int64_t, std::int64_t> cases[] = {
        {12349, 12300}, {12350, 12400}, {-12350, -12400}, {-12349, -12300}, {50, 100},
        {-50, -100},    {49, 0},        {0, 0},           {100, 100},
    };
    for (const auto& [raw, rounded] : cases) {
        EXPECT_EQ(Money::fromRaw(raw).roundedToHellers().raw(), rounded) << raw;
    }
    // The ends of the range round inwards: no whole heller lies beyond them.
    EXPECT_EQ(Money::fromRaw(kMaxRaw).roundedToHellers().raw(), kMaxRaw - 7);
    // kMaxRaw ends in …5807, and the nearest whole heller below is …5800, which is kMaxRaw − 7.
    // kMinRaw ends in …5808, which gives kMinRaw + 8.
    EXPECT_EQ(Money::fromRaw(kMinRaw).roundedToHellers().raw(), kMinRaw + 8);
}

}  // namespace
}  // namespace vendaro
