/*
 * Checks how a payment is settled and recorded. PaymentFor rounds cash to whole crowns and leaves
 * card and QR exact. CheckReceived parses a typed amount against the cash due, ShownAmount and
 * PaymentReceiptLines format amounts, and WritePayment and ReadPayment keep the payment in the
 * account's [Platba] section. A raw Money unit is a ten-thousandth of a crown, so 5000 raw is half
 * a crown.
 */
#include "core/receipt/payment.h"

#include <gtest/gtest.h>

#include <string>

#include "core/base/profile_file.h"

namespace vendaro {
namespace {

// Crowns and hundredths: Kc(21, 90) is 21,90.
Money Kc(std::int64_t crowns, std::int64_t hundredths = 0) {
    // The hundredths take the crowns' sign: Kc(-21, 90) is (-2100 - 90) × 100 = -219000 raw, that
    // is -21,90 and not -20,10.
    return Money::fromRaw((crowns * 100 + (crowns < 0 ? -hundredths : hundredths)) * 100);
}

TEST(Payment, CashRoundsToWholeCrownsHalvesAwayFromZeroCardAndQrPayExactly) {
    struct Case {
        Money total;
        Money cash;
    };
    // Halves go away from zero, so 21,50 becomes 22 and -21,50 becomes -22, while 4999 raw
    // (0,4999) stays 0.
    const Case cases[] = {
        {Kc(21, 90), Kc(22)},
        {Kc(21, 50), Kc(22)},
        {Kc(21, 49), Kc(21)},
        {Kc(22, 50), Kc(23)},
        {Kc(21), Kc(21)},
        {Kc(0, 49), Kc(0)},
        {Kc(-21, 90), Kc(-22)},  // a storno gives back what the payment took
        {Kc(-21, 50), Kc(-22)},
        {Money::fromRaw(4999), Kc(0)},
        {Money::fromRaw(5000), Kc(1)},
    };
    for (const Case& c : cases) {
        const Payment cash = PaymentFor(PaymentKind::Cash, c.total);
        EXPECT_EQ(cash.due, c.cash) << formatMoney(c.total);
        // The rounding is what cash adds to the total: 22 - 21,90 gives 0,10, and -22 - (-21,90)
        // gives -0,10.
        EXPECT_EQ(cash.rounding(), c.cash - c.total) << formatMoney(c.total);
        for (const PaymentKind kind : {PaymentKind::Card, PaymentKind::Qr}) {
            const Payment exact = PaymentFor(kind, c.total);
            EXPECT_EQ(exact.due, c.total);
            EXPECT_EQ(exact.rounding(), Money{});
        }
    }
    // The end of the range cannot round up: it stays as it is instead of wrapping.
    const Money top = Money::fromRaw(INT64_MAX);
    // INT64_MAX ends in 5807 raw, more than half a crown past a whole one, so it is a value that
    // would round up.
    EXPECT_EQ(CashRounded(top), top);
}

TEST(Payment, ReceivedBelowTheCashDueIsRefused) {
    struct Case {
        const char* typed;
        bool accepted;
        Money value;
        const char* problem;
    };
    // 21,90 in cash is 22 Kč due: 21,90 would be short of the rounded amount.
    const Money due = PaymentFor(PaymentKind::Cash, Kc(21, 90)).due;
    // A comma and a dot are both taken as the decimal mark. Blank input is told apart from text
    // that is not a number, and a minus sign makes the amount not a number rather than too low.
    const Case cases[] = {
        {"500", true, Kc(500), ""},
        {"22", true, Kc(22), ""},
        {"22,5", true, Kc(22, 50), ""},
        {"22.5", true, Kc(22, 50), ""},  // a keyboard without the Czech layout
        {"21,90", false, {}, "Přijato je méně, než je k úhradě (22,00 Kč)."},
        {"0", false, {}, "Přijato je méně, než je k úhradě (22,00 Kč)."},
        {"", false, {}, "Zadejte přijatou částku."},
        {"  ", false, {}, "Zadejte přijatou částku."},
        {"5,0,0", false, {}, "Přijatá částka „5,0,0“ není číslo."},
        {"-500", false, {}, "Přijatá částka „-500“ není číslo."},
    };
    for (const Case& c : cases) {
        const Outcome<Money> r = CheckReceived(c.typed, due);
        EXPECT_EQ(r.ok(), c.accepted) << c.typed;
        EXPECT_EQ(r.ok() ? std::string() : r.message(), c.problem) << c.typed;
        if (c.accepted) {
            EXPECT_EQ(*r, c.value) << c.typed;
        }
    }
}

TEST(Payment, ShownAmountHasTwoDecimalsAndThousandsApart) {
    // Amounts show two decimals after a comma and a space every three digits; a non-empty unit
    // follows after one space.
    EXPECT_EQ(ShownAmount(Kc(478), "Kč"), "478,00 Kč");
    EXPECT_EQ(ShownAmount(Kc(1478, 5), "Kč"), "1 478,05 Kč");
    EXPECT_EQ(ShownAmount(Kc(1234567), ""), "1 234 567,00");
    EXPECT_EQ(ShownAmount(Kc(0, 10), "Kč"), "0,10 Kč");
    EXPECT_EQ(ShownAmount(Money::fromRaw(-1000), "Kč"), "-0,10 Kč");
    // -49 raw is -0,0049, which shows as zero and therefore without a minus sign.
    EXPECT_EQ(ShownAmount(Money::fromRaw(-49), "Kč"), "0,00 Kč");  // no "-0,00"
}

TEST(Payment, ReceiptLinesPadToTheWidthAndShowRoundingOnlyForCash) {
    Payment cash = PaymentFor(PaymentKind::Cash, Kc(21, 90));
    cash.received = Kc(500);
    // Labels start at the left and amounts end at column 30, with trailing zeros dropped and no
    // space before the unit. The change is received minus due: 500 - 22 = 478.
    EXPECT_EQ(PaymentReceiptLines(cash, 30, "Kč"), (std::vector<std::string>{
                                                       "Zaokrouhlení:            0,1Kč",
                                                       "Placeno: hotově           22Kč",
                                                       "Přijato:                 500Kč",
                                                       "Vráceno:                 478Kč",
                                                   }));
    // Cash without an amount entered, already whole: the payment line alone.
    EXPECT_EQ(PaymentReceiptLines(PaymentFor(PaymentKind::Cash, Kc(30)), 30, "Kč"),
              (std::vector<std::string>{"Placeno: hotově           30Kč"}));
    EXPECT_EQ(PaymentReceiptLines(PaymentFor(PaymentKind::Card, Kc(21, 90)), 30, "Kč"),
              (std::vector<std::string>{"Placeno: kartou         21,9Kč"}));
    EXPECT_EQ(PaymentReceiptLines(PaymentFor(PaymentKind::Qr, Kc(21, 90)), 30, "Kč"),
              (std::vector<std::string>{"Placeno: QR platbou     21,9Kč"}));
    // A storno: the rounding keeps the receipt's sign, the money given back is counted out.
    EXPECT_EQ(PaymentReceiptLines(PaymentFor(PaymentKind::Cash, Kc(-21, 90)), 30, "Kč"),
              (std::vector<std::string>{"Zaokrouhlení:           -0,1Kč", "Vráceno: hotově           22Kč"}));
    // Longer than the width: written whole, as the receipt's other lines.
    EXPECT_EQ(PaymentReceiptLines(PaymentFor(PaymentKind::Qr, Kc(100)), 10, "Kč"),
              (std::vector<std::string>{"Placeno: QR platbou100Kč"}));
}

TEST(Payment, ArchiveKeysReadBackAndAnAccountWithoutThemWasPaidInCash) {
    Payment cash = PaymentFor(PaymentKind::Cash, Kc(21, 90));
    cash.received = Kc(500);
    ProfileFile account = ProfileFile::FromBytes("a.dat", "[Data]\r\nPolozek=0\r\n");
    // WritePayment appends the section after the existing keys and writes amounts with a comma and
    // without trailing zeros.
    WritePayment(account, cash);
    EXPECT_EQ(
        account.serialize(),
        "[Data]\r\nPolozek=0\r\n[Platba]\r\nTyp=Hotove\r\nCastka=22\r\nZaokrouhleni=0,1\r\nPrijato=500\r\n");
    const auto read = ReadPayment(ProfileFile::FromBytes("a.dat", account.serialize()));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->kind, PaymentKind::Cash);
    EXPECT_EQ(read->rounding, Kc(0, 10));
    EXPECT_EQ(read->received, Kc(500));

    struct Case {
        const char* bytes;
        bool recorded;
        PaymentKind kind;
        Money rounding;
    };
    // Section and key names match in any case, and an unknown Typ reads as no payment. A rounding
    // that cannot hold (any on a card, over half a crown, or not a number) reads as zero, but the
    // payment stays recorded; -0,49 is within half a crown and is kept.
    const Case cases[] = {
        {"[Data]\r\nPolozek=0\r\n", false, PaymentKind::Cash, {}},  // archived before payments
        {"[Platba]\r\nTyp=Karta\r\nCastka=21,9\r\nZaokrouhleni=0\r\n", true, PaymentKind::Card, {}},
        {"[Platba]\r\nTyp=QR\r\nCastka=21,9\r\n", true, PaymentKind::Qr, {}},
        {"[platba]\r\ntyp=Hotove\r\nZaokrouhleni=-0,49\r\n", true, PaymentKind::Cash, Money::fromRaw(-4900)},
        {"[Platba]\r\nTyp=šek\r\n", false, PaymentKind::Cash, {}},
        // Damaged by hand: a card is never rounded, nor cash by more than half a crown.
        {"[Platba]\r\nTyp=Karta\r\nZaokrouhleni=0,4\r\n", true, PaymentKind::Card, {}},
        {"[Platba]\r\nTyp=Hotove\r\nZaokrouhleni=7\r\n", true, PaymentKind::Cash, {}},
        {"[Platba]\r\nTyp=Hotove\r\nZaokrouhleni=x\r\n", true, PaymentKind::Cash, {}},
    };
    for (const Case& c : cases) {
        const auto r = ReadPayment(ProfileFile::FromBytes("a.dat", c.bytes));
        ASSERT_EQ(r.has_value(), c.recorded) << c.bytes;
        if (r) {
            EXPECT_EQ(r->kind, c.kind) << c.bytes;
            EXPECT_EQ(r->rounding, c.rounding) << c.bytes;
        }
    }
}

}  // namespace
}  // namespace vendaro
