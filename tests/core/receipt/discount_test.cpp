// Discounts of a line and of the receipt: typed and stored texts, what they take off in whole
// hellers, the receipt's discount spread over the rates with the VAT worked out after it, a
// negative receipt the exact negative, the account's keys and the archive's sums.
#include "core/account/discount.h"

#include <gtest/gtest.h>

#include "core/base/profile_file.h"
#include "core/config/settings.h"
#include "core/receipt/receipt_money.h"

namespace vendaro {
namespace {

// Takes hellers, so Kc(450) is 4,50 Kč, scaled by Money::kHeller into Money's raw units.
Money Kc(std::int64_t hellers) {
    return Money::fromRaw(hellers * Money::kHeller);
}

// Takes whole percent; 12,5 % is written below as Money::fromRaw(125000), so one unit is 10000
// raw.
Discount Percent(std::int64_t units) {
    return {DiscountKind::Percent, Money::fromUnits(units)};
}

Discount Amount(std::int64_t hellers) {
    return {DiscountKind::Amount, Kc(hellers)};
}

// Lines name a rate by its number, so rate 1 is 21 % and rate 2 is 12 %.
Settings Rates() {
    Settings s;
    s.DPHSazba1 = "21";
    s.DPHSazba2 = "12";
    s.DPHSazba3 = "0";
    s.DPHSazba4 = "10";
    s.DPHSazba5 = "15";
    return s;
}

// Quantity in whole units, unit price in hellers, the rate's number and an optional discount for
// the line.
MoneyLine Line(std::int64_t quantityUnits, std::int64_t priceHellers, std::int64_t rate,
               std::optional<Discount> discount = std::nullopt) {
    return {Money::fromUnits(quantityUnits), Kc(priceHellers), rate, discount};
}

// Comma and dot both mark decimals and surrounding spaces are ignored. Percent may be at most 100,
// zero and negatives are refused, amounts must be whole hellers, and exponent notation is not read
// as a number.
TEST(Discount, TypedTextsAreReadOrRefusedInCzech) {
    struct Case {
        const char* typed;
        DiscountKind kind;
        std::optional<Discount> read;
        const char* refusal;  // a part of the message
    };
    const Case cases[] = {
        {"10", DiscountKind::Percent, Percent(10), ""},
        {" 12,5 ", DiscountKind::Percent, Discount{DiscountKind::Percent, Money::fromRaw(125000)}, ""},
        {"100", DiscountKind::Percent, Percent(100), ""},
        {"4.50", DiscountKind::Amount, Amount(450), ""},
        {"20", DiscountKind::Amount, Amount(2000), ""},
        {"100,01", DiscountKind::Percent, std::nullopt, "nejvýše 100 %"},
        {"0", DiscountKind::Amount, std::nullopt, "větší než nula"},
        {"-5", DiscountKind::Percent, std::nullopt, "větší než nula"},
        {"4,505", DiscountKind::Amount, std::nullopt, "na haléře"},
        {"", DiscountKind::Amount, std::nullopt, "není číslo"},
        {"deset", DiscountKind::Percent, std::nullopt, "není číslo"},
        {"1E2", DiscountKind::Percent, std::nullopt, "není číslo"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        const Outcome<Discount> read = ReadTypedDiscount(c.typed, c.kind);
        if (c.read) {
            ASSERT_TRUE(read.ok()) << read.message();
            EXPECT_EQ(*read, *c.read);
        } else {
            ASSERT_FALSE(read.ok());
            EXPECT_NE(read.message().find(c.refusal), std::string::npos) << read.message();
        }
    }
}

// A percent is stored with a trailing %, an amount with a comma and no trailing zeros (4,50
// becomes "4,5"). Damaged or out-of-range texts read as no discount, not as an error.
TEST(Discount, StoredTextsRoundTripAndDamageReadsAsNone) {
    for (const Discount& d :
         {Percent(10), Amount(450), Discount{DiscountKind::Percent, Money::fromRaw(125000)}}) {
        EXPECT_EQ(ParseStoredDiscount(DiscountStoredText(d)), d) << DiscountStoredText(d);
    }
    EXPECT_EQ(DiscountStoredText(Percent(10)), "10%");
    EXPECT_EQ(DiscountStoredText(Amount(450)), "4,5");
    for (const char* damaged : {"", "abc", "-3", "0%", "150%", "1,005"}) {
        EXPECT_FALSE(ParseStoredDiscount(damaged)) << damaged;
    }
}

// A percent rounds half away from zero: 10 % of 45,05 is 4,505, giving 4,51, and 10 % of 45,04 is
// 4,504, giving 4,50. An amount is capped at the line and takes the sign of a line given back.
TEST(Discount, TakesWholeHellersNeverMoreThanTheAmount) {
    struct Case {
        const char* name;
        std::int64_t amount;  // hellers
        Discount discount;
        std::int64_t taken;
    };
    const Case cases[] = {
        {"10 % of 45", 4500, Percent(10), 450},
        {"a half heller away from zero", 4505, Percent(10), 451},  // 4,505
        {"below a half heller", 4504, Percent(10), 450},           // 4,504
        {"100 %", 4500, Percent(100), 4500},
        {"an amount", 4500, Amount(2000), 2000},
        {"an amount larger than the line", 4500, Amount(6000), 4500},
        {"nothing off a line at zero", 0, Percent(50), 0},
        {"a line given back: the negative", -4500, Percent(10), -450},
        {"an amount off a line given back", -4500, Amount(6000), -4500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DiscountOf(Kc(c.amount), c.discount), Kc(c.taken));
    }
}

// The printed sign is the opposite of the amount taken: a positive take prints with a minus, and a
// negative one, off a line given back, prints with a plus.
TEST(Discount, PrintedLineNamesThePercentAndTheAmountTakenOff) {
    EXPECT_EQ(DiscountLine(Percent(10), Kc(450), "Kč"), "Sleva 10 %: −4,50 Kč");
    EXPECT_EQ(DiscountLine(Amount(2000), Kc(2000), "Kč"), "Sleva: −20,00 Kč");
    EXPECT_EQ(DiscountLine(Amount(2000), Kc(-2000), "Kč"), "Sleva: +20,00 Kč");
    EXPECT_EQ(DiscountLine(Discount{DiscountKind::Percent, Money::fromRaw(125000)}, Kc(5), "Kč"),
              "Sleva 12,5 %: −0,05 Kč");
}

// Each group gets the floor of its share, and the hellers left over go by largest remainder, with
// ties to the earlier group. Groups at zero or below get nothing, and in each case the parts add
// up to the amount taken.
TEST(Discount, SpreadOfTheReceiptsDiscountAddsUpExactly) {
    struct Case {
        const char* name;
        std::int64_t taken;
        std::vector<std::int64_t> groups;  // hellers
        std::vector<std::int64_t> parts;
    };
    const Case cases[] = {
        {"in proportion", 1000, {3000, 1000}, {750, 250}},
        // 100 × 1/3 each is 33,33…: the one heller left goes to the first group of the tie
        {"rest on a tie to the earlier group", 100, {100, 100, 100}, {34, 33, 33}},
        // 10 × 2/3 = 6,67 and 10 × 1/3 = 3,33: the heller goes to the larger remainder
        {"rest to the largest remainder", 10, {100, 200}, {3, 7}},
        {"groups at zero or below give nothing", 500, {0, 1000, -200}, {0, 500, 0}},
        {"all of it", 1300, {1000, 300}, {1000, 300}},
        {"a negative receipt: the negative spread", -10, {-100, -200}, {-3, -7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Money> groups;
        for (std::int64_t g : c.groups) {
            groups.push_back(Kc(g));
        }
        const std::vector<Money> parts = SpreadDiscount(Kc(c.taken), groups);
        ASSERT_EQ(parts.size(), c.parts.size());
        for (std::size_t i = 0; i < parts.size(); ++i) {
            EXPECT_EQ(parts[i], Kc(c.parts[i])) << i;
        }
    }
}

TEST(Discount, VatOfEachRateIsWorkedOutAfterTheDiscounts) {
    // 45,00 at 21 % with 10 % off the line (−4,50), 100,00 at 12 %, and 20 Kč off the receipt:
    // 40,50 + 100,00 = 140,50; 20 × 40,50/140,50 = 5,765 -> 5,76 and 20 × 100/140,50 = 14,234 ->
    // 14,23, the heller left to the larger remainder (21 %): 5,77 and 14,23.
    const std::vector<MoneyLine> lines = {Line(1, 4500, 1, Percent(10)), Line(2, 5000, 2)};
    // The arguments are the lines, the storno flag, the rates, no payment kind and the receipt's
    // discount.
    const ReceiptMoney m = MakeReceiptMoney(lines, false, Rates(), std::nullopt, Amount(2000));
    EXPECT_EQ(m.lines, (std::vector<Money>{Kc(4050), Kc(10000)}));
    EXPECT_EQ(m.lineDiscounts, (std::vector<Money>{Kc(450), Kc(0)}));
    EXPECT_EQ(m.receiptDiscount, Kc(2000));
    EXPECT_EQ(m.total, Kc(12050));
    // Gross per rate is the line after its own discount less its share of the receipt discount:
    // 45,00 − 4,50 − 5,77 = 34,73 and 100,00 − 14,23 = 85,77.
    EXPECT_EQ(m.rate(1).gross, Kc(3473));
    EXPECT_EQ(m.rate(2).gross, Kc(8577));
    EXPECT_EQ(m.rate(1).vat, Kc(603));    // 34,73 × 21/121 = 6,0275
    EXPECT_EQ(m.rate(2).vat, Kc(919));    // 85,77 × 12/112 = 9,1896
    EXPECT_EQ(m.rate(1).base, Kc(2870));  // base + VAT = gross
    // Gross of the rates adds up to the total, 34,73 + 85,77 = 120,50.
    EXPECT_EQ(m.rate(1).gross + m.rate(2).gross, m.total);

    // A storno of the same account is its exact negative.
    const ReceiptMoney s = MakeReceiptMoney(lines, true, Rates(), std::nullopt, Amount(2000));
    // A storno negates each sum rather than working it out again, so rounding cannot make it
    // differ.
    EXPECT_EQ(s.total, -m.total);
    EXPECT_EQ(s.receiptDiscount, -m.receiptDiscount);
    EXPECT_EQ(s.lineDiscounts[0], -m.lineDiscounts[0]);
    for (int n = 1; n <= 2; ++n) {
        EXPECT_EQ(s.rate(n).gross, -m.rate(n).gross);
        EXPECT_EQ(s.rate(n).vat, -m.rate(n).vat);
    }
}

// With 100 % off the receipt every sum is zero and nothing is paid, even in cash.
TEST(Discount, WholeReceiptOffLeavesNothingToPayAndCashRoundsTheRest) {
    const std::vector<MoneyLine> lines = {Line(1, 4500, 1), Line(1, 1999, 0)};
    const ReceiptMoney all = MakeReceiptMoney(lines, false, Rates(), PaymentKind::Cash, Percent(100));
    EXPECT_EQ(all.total, Money{});
    EXPECT_EQ(all.rate(1).gross, Money{});
    EXPECT_EQ(all.rate(1).vat, Money{});
    EXPECT_EQ(all.withoutRate, Money{});
    EXPECT_EQ(all.paid(), Money{});

    // More than the receipt is worth takes the receipt, never below zero.
    const ReceiptMoney more = MakeReceiptMoney(lines, false, Rates(), std::nullopt, Amount(100000));
    // The receipt discount is capped at what the receipt is worth: 45,00 + 19,99 = 64,99, so 1000
    // Kč off takes only 6499 hellers.
    EXPECT_EQ(more.receiptDiscount, Kc(6499));
    EXPECT_EQ(more.total, Money{});

    // 100 % off a line leaves the line at zero and the other lines as they were.
    const ReceiptMoney line = MakeReceiptMoney({Line(1, 4500, 1, Percent(100)), Line(1, 1000, 1)}, false,
                                               Rates(), PaymentKind::Cash);
    EXPECT_EQ(line.lines, (std::vector<Money>{Kc(0), Kc(1000)}));
    EXPECT_EQ(line.total, Kc(1000));
    // A total of exactly 10,00 Kč needs no cash rounding.
    EXPECT_EQ(line.rounding, Money{});
}

// Without discounts the total is 3 × 19,90 + 45,00 = 104,70, and the archive gets no discount
// keys, so it looks as it did before discounts existed.
TEST(Discount, WithoutDiscountsTheMoneyIsAsBefore) {
    const std::vector<MoneyLine> lines = {Line(3, 1990, 1), Line(1, 4500, 2)};
    const ReceiptMoney m = MakeReceiptMoney(lines, false, Rates());
    EXPECT_EQ(m.total, Kc(10470));
    EXPECT_EQ(m.receiptDiscount, Money{});
    EXPECT_EQ(m.lineDiscounts, (std::vector<Money>{Money{}, Money{}}));
    ProfileFile archived = ProfileFile::FromBytes({}, "");
    WriteReceiptMoney(archived, m);
    EXPECT_FALSE(archived.value(kMoneySection, "SlevyPolozek"));
    EXPECT_FALSE(archived.value(kMoneySection, "SlevaUctu"));
}

// Discounts are stored as an added "Sleva" key beside the existing ones, the line's in its DataN
// section and the receipt's in Data, and Polozek is left alone. Writing nullopt removes the key.
TEST(Discount, AccountKeysAndArchivedSumsAreAddedKeys) {
    ProfileFile account =
        ProfileFile::FromBytes({}, "[Data]\r\nPolozek=1\r\n[Data1]\r\nKusu=1\r\nCena=45\r\n");
    EXPECT_FALSE(StoredLineDiscount(account, 1));
    EXPECT_FALSE(StoredReceiptDiscount(account));
    WriteLineDiscount(account, 1, Percent(10));
    WriteReceiptDiscount(account, Amount(2000));
    EXPECT_EQ(account.readString("Data1", "Sleva", ""), "10%");
    EXPECT_EQ(account.readString("Data", "Sleva", ""), "20");
    EXPECT_EQ(account.readInteger("Data", "Polozek", 0), 1);
    EXPECT_EQ(StoredLineDiscount(account, 1), Percent(10));
    EXPECT_EQ(StoredReceiptDiscount(account), Amount(2000));
    WriteLineDiscount(account, 1, std::nullopt);
    WriteReceiptDiscount(account, std::nullopt);
    EXPECT_FALSE(account.value("Data1", "Sleva"));
    EXPECT_FALSE(account.value("Data", "Sleva"));

    const ReceiptMoney m = MakeReceiptMoney({Line(1, 4500, 1, Percent(10)), Line(2, 5000, 2)}, false, Rates(),
                                            std::nullopt, Amount(2000));
    ProfileFile archived = ProfileFile::FromBytes({}, "");
    WriteReceiptMoney(archived, m);
    // The archive keeps the sum of the line discounts and the receipt discount in the stored
    // number form; reading it back gives the same sums.
    EXPECT_EQ(archived.readString(kMoneySection, "SlevyPolozek", ""), "4,5");
    EXPECT_EQ(archived.readString(kMoneySection, "SlevaUctu", ""), "20");
    const std::optional<ReceiptMoney> read = ReadReceiptMoney(archived);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->total, m.total);
    EXPECT_EQ(read->receiptDiscount, m.receiptDiscount);
    EXPECT_EQ(read->rate(1).gross, m.rate(1).gross);
}

}  // namespace
}  // namespace vendaro
