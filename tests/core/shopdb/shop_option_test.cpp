// The --shop-db option and the decimal texts the shop database exchanges with a till.
#include <gtest/gtest.h>

#include <string>

#include "core/shopdb/shop_option.h"
#include "core/shopdb/shop_report.h"
#include "core/shopdb/shop_store.h"

namespace vendaro::shopdb {
namespace {

// The form is user@host[:port]/database. Without a port, 5432 is used, and an IPv6 host goes in
// brackets, which are stripped from the host.
TEST(ShopDbOption, ReadsUserServerPortAndDatabase) {
    struct Case {
        const char* text;
        ConnectionSettings expected;
    };
    const Case cases[] = {
        {"kasa@192.168.1.10/obchod", {"192.168.1.10", 5432, "obchod", "kasa", ""}},
        {"kasa@server.local:5433/obchod", {"server.local", 5433, "obchod", "kasa", ""}},
        {"kasa@[::1]:6000/obchod", {"::1", 6000, "obchod", "kasa", ""}},
        {"kasa@[fe80::1]/obchod", {"fe80::1", 5432, "obchod", "kasa", ""}},
    };
    for (const Case& c : cases) {
        const Outcome<ConnectionSettings> parsed = ParseShopDbOption(c.text);
        ASSERT_TRUE(parsed) << c.text << ": " << parsed.message();
        EXPECT_EQ(*parsed, c.expected) << c.text;
    }
}

// A user:password form is refused with a message that mentions the password (heslo) without
// repeating it.
TEST(ShopDbOption, RefusesAPasswordAndIncompleteForms) {
    const Outcome<ConnectionSettings> password = ParseShopDbOption("kasa:tajne@server/obchod");
    ASSERT_FALSE(password);
    EXPECT_NE(password.message().find("heslo"), std::string::npos);
    EXPECT_EQ(password.message().find("tajne"), std::string::npos);
    // Refused forms: no user, host or database; an empty, zero, over-65535 or non-digit port; and
    // an unclosed bracket.
    for (const char* text : {"", "server/obchod", "kasa@server", "kasa@/obchod", "@server/obchod",
                             "kasa@server/", "kasa@server:/obchod", "kasa@server:0/obchod",
                             "kasa@server:70000/obchod", "kasa@server:54x/obchod", "kasa@[::1/obchod"}) {
        EXPECT_FALSE(ParseShopDbOption(text)) << text;
    }
}

// Money keeps four decimal places in its raw value, so the database text is raw / 10000 with
// exactly four decimals and a point. INT64_MIN + 1 is the negative of INT64_MAX, so the tested
// range is symmetric.
TEST(ShopDbNumbers, MoneyTravelsExactlyBothWays) {
    struct Case {
        std::int64_t raw;
        const char* text;
    };
    const Case cases[] = {{0, "0.0000"},
                          {10000, "1.0000"},
                          {-35000, "-3.5000"},
                          {1, "0.0001"},
                          {-1, "-0.0001"},
                          {123456789, "12345.6789"},
                          {INT64_MAX, "922337203685477.5807"},
                          {INT64_MIN + 1, "-922337203685477.5807"}};
    for (const Case& c : cases) {
        EXPECT_EQ(MoneyToDb(Money::fromRaw(c.raw)), c.text);
        EXPECT_EQ(MoneyFromDb(c.text).raw(), c.raw) << c.text;
    }
    // Shorter fractions are padded (7 → 70000, 7.5 → 75000); more than four decimals, a comma, a
    // double sign or an exponent throw DatabaseError.
    EXPECT_EQ(MoneyFromDb("7").raw(), 70000);
    EXPECT_EQ(MoneyFromDb("7.5").raw(), 75000);
    for (const char* bad : {"", "x", "1.00001", "1,5", "--1", "1e5"}) {
        EXPECT_THROW(MoneyFromDb(bad), DatabaseError) << bad;
    }
}

}  // namespace
}  // namespace vendaro::shopdb

namespace vendaro::shopdb {
namespace {

// Here a heller is 100 raw units. The VAT in a gross of 900 at 12 % is 900 × 12 / 112 = 96,43 →
// 96. At 100 %, 1 gives 0,5 → 1 and −1 gives −1, rounding away from zero. An empty or non-numeric
// percent gives no VAT.
TEST(ShopReportVat, TheVatInAGrossIsRoundedToHellersAwayFromZero) {
    struct Case {
        std::int64_t grossHellers;
        const char* percent;
        std::int64_t vatHellers;
    };
    const Case cases[] = {
        {900, "12", 96}, {-900, "12", -96}, {12100, "21", 2100}, {11050, "10,5", 1050}, {1, "100", 1},
        {-1, "100", -1}, {900, "0", 0},     {900, "", 0},        {900, "x", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(VatInGross(Money::fromRaw(c.grossHellers * 100), c.percent),
                  Money::fromRaw(c.vatHellers * 100))
            << c.grossHellers << " at " << c.percent;
    }
    // Half a heller (50 raw) rounds away from zero to a whole one; 149 raw is under one and a half
    // and rounds down to 100.
    EXPECT_EQ(RoundToHellers(Money::fromRaw(50)), Money::fromRaw(100));
    EXPECT_EQ(RoundToHellers(Money::fromRaw(-50)), Money::fromRaw(-100));
    EXPECT_EQ(RoundToHellers(Money::fromRaw(149)), Money::fromRaw(100));
}

}  // namespace
}  // namespace vendaro::shopdb
