// The receipt's money: line amounts in whole hellers, the VAT of each rate from its gross by the
// settings' method, base + VAT = gross, a negative receipt the exact negative, the cash rounding,
// the amounts EET cannot carry, and the archive's copy of the sums.
#include "core/receipt/receipt_money.h"

#include <gtest/gtest.h>

#include "core/base/profile_file.h"
#include "core/config/settings.h"

namespace vendaro {
namespace {

// Converts a count of hellers to Money through Money::kHeller.
Money Kc(std::int64_t hellers) {
    return Money::fromRaw(hellers * Money::kHeller);
}

// Quantity and price are raw Money, a ten-thousandth each, as the traces show: Line(3350, 599000,
// 2) is 0,335 × 59,90 at rate 2.
MoneyLine Line(std::int64_t quantityRaw, std::int64_t priceRaw, std::int64_t rate) {
    return {Money::fromRaw(quantityRaw), Money::fromRaw(priceRaw), rate};
}

// Rate slots 1 to 5 hold 21, 12, 0, 10 and 15 percent; a line's rate number picks its slot.
Settings Rates() {
    Settings s;
    s.DPHSazba1 = "21";
    s.DPHSazba2 = "12";
    s.DPHSazba3 = "0";
    s.DPHSazba4 = "10";
    s.DPHSazba5 = "15";
    return s;
}

TEST(ReceiptMoney, EachRateSplitsItsGrossInHellers) {
    struct Case {
        const char* name;
        bool coefficient;
        std::vector<MoneyLine> lines;
        int rate;
        std::int64_t gross, vat;  // hellers
    };
    const Case cases[] = {
        // 0,335 × 59,90 = 20,0665 -> 20,07; 2,5 × 29,90 = 74,75; 94,82 × 12/112 = 10,159 -> 10,16
        {"weighed lines at 12 %", false, {Line(3350, 599000, 2), Line(25000, 299000, 2)}, 2, 9482, 1016},
        // 1,335 × 100,49 = 134,15415 -> 134,15; × 21/121 = 23,2822 -> 23,28
        {"direct sale at 21 %", false, {Line(13350, 1004900, 1)}, 1, 13415, 2328},
        // per line 1 × 21/121 = 0,17 three times is 0,51: the receipt takes it of the gross, 0,52
        {"VAT of the gross, not of the lines",
         false,
         {Line(10000, 10000, 1), Line(10000, 10000, 1), Line(10000, 10000, 1)},
         1,
         300,
         52},
        // 115 × 0,1304 = 14,996 -> 15
        {"coefficient", true, {Line(10000, 1150000, 1)}, 1, 11500, 1500},
        // 26,75 × 0,1 = 2,675: a half, away from zero
        {"coefficient with a half", true, {Line(10000, 267500, 4)}, 4, 2675, 268},
        {"zero rate", false, {Line(20000, 125000, 3)}, 3, 2500, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Settings s = Rates();
        // In the coefficient method MatematickyOdpocet is off and K1 and K4 are on, with Koef4 at
        // 0,1; rate 1 keeps whatever coefficient the settings already hold.
        if (c.coefficient) {
            s.MatematickyOdpocet = false;
            s.K1 = s.K4 = true;
            s.Koef4 = "0,1";
        }
        // Each case also runs as a negative receipt, which must give exactly the negated sums and
        // never a different rounding.
        for (const bool negative : {false, true}) {
            const ReceiptMoney money = MakeReceiptMoney(c.lines, negative, s);
            const RateMoney& r = money.rate(c.rate);
            const std::int64_t sign = negative ? -1 : 1;
            EXPECT_EQ(r.gross, Kc(sign * c.gross));
            EXPECT_EQ(r.vat, Kc(sign * c.vat));
            EXPECT_EQ(r.base + r.vat, r.gross);
            EXPECT_EQ(money.total, r.gross);
            Money lines;
            for (const Money amount : money.lines) {
                // Each line is rounded to whole hellers on its own, and the lines add up to the
                // total: 20,07 + 74,75 = 94,82 in the first case.
                EXPECT_TRUE(amount.wholeHellers());
                lines += amount;
            }
            EXPECT_EQ(lines, money.total);
        }
    }
}

TEST(ReceiptMoney, LinesWithoutARateCountInTheTotalOnly) {
    const ReceiptMoney money =
        MakeReceiptMoney({Line(10000, 100000, 0), Line(10000, 50000, 1), Line(10000, 1, 9)}, false, Rates());
    // Rates 0 and 9 have no slot, so those lines count only in withoutRate: 10,00 plus 0,0001,
    // which rounds to nothing. With 5,00 at rate 1 the total is 15,00.
    EXPECT_EQ(money.withoutRate, Kc(1000));
    EXPECT_EQ(money.total, Kc(1500));
    EXPECT_EQ(money.rate(1).gross, Kc(500));
}

TEST(ReceiptMoney, CashRoundsTheTotalAndCardAndQrPayItExactly) {
    const std::vector<MoneyLine> lines = {Line(3350, 599000, 2), Line(25000, 299000, 2)};  // 94,82
    struct Case {
        std::optional<PaymentKind> kind;
        bool negative;
        std::int64_t rounding, paid;
    };
    // 94,82 in cash rounds to 95,00 by adding 0,18, and a negative receipt gives -0,18 and -95,00.
    // Without a payment kind nothing is rounded and the total is paid as it is.
    const Case cases[] = {
        {PaymentKind::Cash, false, 18, 9500}, {PaymentKind::Card, false, 0, 9482},
        {PaymentKind::Qr, false, 0, 9482},    {PaymentKind::Cash, true, -18, -9500},
        {std::nullopt, false, 0, 9482},
    };
    for (const Case& c : cases) {
        const ReceiptMoney money = MakeReceiptMoney(lines, c.negative, Rates(), c.kind);
        EXPECT_EQ(money.rounding, Kc(c.rounding));
        EXPECT_EQ(money.paid(), Kc(c.paid));
    }
}

TEST(ReceiptMoney, ATotalEetCannotCarryIsRefusedInCzech) {
    struct Case {
        std::int64_t priceUnits;
        bool negative;
        bool refused;
    };
    // 99 999 999 is accepted and 100 000 000 refused whatever the sign, with a message containing
    // the phrase checked below.
    const Case cases[] = {{99'999'999, false, false}, {100'000'000, false, true}, {100'000'000, true, true}};
    for (const Case& c : cases) {
        const ReceiptMoney money =
            MakeReceiptMoney({{Money::fromUnits(1), Money::fromUnits(c.priceUnits), 1}}, c.negative, Rates());
        const std::string problem = MoneyLimitProblem(money);
        EXPECT_EQ(!problem.empty(), c.refused) << c.priceUnits;
        if (c.refused) {
            EXPECT_NE(problem.find("Účtenka nebyla vydána"), std::string::npos) << problem;
        }
    }
    // A sum beyond what the register counts stops the money itself.
    const Money huge = Money::fromRaw(INT64_MAX / 2 + 1);
    const MoneyLine line{Money::fromUnits(1), huge, 1};
    EXPECT_THROW(MakeReceiptMoney({line, line, line}, false, Rates()), ReceiptMoneyError);
}

TEST(ReceiptMoney, TheArchiveKeepsTheSumsAsTheyWere) {
    Settings s = Rates();
    const ReceiptMoney money =
        MakeReceiptMoney({Line(3350, 599000, 2), Line(13350, 1004900, 1), Line(10000, 1000, 0)}, true, s);
    ProfileFile account = ProfileFile::FromBytes({}, "[Data]\r\nPolozek=0\r\n");
    ASSERT_FALSE(ReadReceiptMoney(account)) << "an account archived before reads as none";
    // Reading from the serialized bytes, not the same object, proves the written text round-trips,
    // negative signs included, for the total, the unrated amount and all five rates.
    WriteReceiptMoney(account, money);
    const std::optional<ReceiptMoney> read =
        ReadReceiptMoney(ProfileFile::FromBytes({}, account.serialize()));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->total, money.total);
    EXPECT_EQ(read->withoutRate, money.withoutRate);
    for (int n = 1; n <= 5; ++n) {
        EXPECT_EQ(read->rate(n).gross, money.rate(n).gross) << n;
        EXPECT_EQ(read->rate(n).base, money.rate(n).base) << n;
        EXPECT_EQ(read->rate(n).vat, money.rate(n).vat) << n;
    }
    // A sum that does not parse makes the whole read fail, whereas a bad rounding in the payment
    // section only reads as zero.
    const ProfileFile damaged = ProfileFile::FromBytes({}, "[Castky]\r\nCelkem=x\r\n");
    EXPECT_FALSE(ReadReceiptMoney(damaged));
}

}  // namespace
}  // namespace vendaro
