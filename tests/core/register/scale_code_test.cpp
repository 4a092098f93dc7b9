/*
 * Reads EAN-13 scale codes (a weight or price prefix, a PLU and a value, guarded by the last
 * digit) under a ScaleCodeLayout that ScaleLayoutOf builds from Settings. A layout comes only when
 * scale codes are switched on and the digits fit. The ScaleSale fixture then drives the register
 * as a scanner would, showing that a weight code sells its weight of the PLU's card, a price code
 * sells the weight its price buys, refusals sell nothing, and a card named by the whole code still
 * sells normally.
 */
#include "core/register/scale_code.h"

#include <gtest/gtest.h>

#include "core/base/operator_seam.h"
#include "core/register/sales_session.h"
#include "register_fixture.h"

namespace vendaro::till {
namespace {

using testing::RegisterTest;
using testing::WriteCard;

// Twelve digits and their check digit.
std::string Ean(const std::string& twelve) {
    // Cases write only the twelve meaningful digits, so every code built here passes the check
    // unless a case spells out a wrong last digit.
    return twelve + EanCheckDigit(twelve);
}

// EAN-13 weighting, traced for "280012301500": the odd places sum to 7, the even places to 15,
// times three 45; 7 + 45 = 52, and 10 − 2 gives '8'.
TEST(EanCheckDigit, AgreesWithPrintedCodes) {
    const std::pair<const char*, char> cases[] = {
        {"400638133393", '1'},  // 4006381333931
        {"590123412345", '7'},  // 5901234123457
        {"000000000000", '0'},
        {"280012301500", '8'},
    };
    for (const auto& [digits, check] : cases) {
        EXPECT_EQ(EanCheckDigit(digits), check) << digits;
    }
}

TEST(ReadScaleCode, ReadsPrefixPluAndValueOfThirteenDigits) {
    // The fields are weight prefix, price prefix, PLU digits, value digits, and whether leading
    // zeros are dropped from the PLU.
    const ScaleCodeLayout standard{"28", "29", 5, 5, true};
    ScaleCodeLayout withZeros = standard;
    withZeros.pluWithoutZeros = false;
    // "281234901500" splits as prefix 28, PLU 1234, an unused 9, then value 01500, so the value is
    // taken from the digits just before the check digit.
    const ScaleCodeLayout shortPlu{"28", "29", 4, 5, true};  // one digit between PLU and value
    // An empty weight prefix turns weight codes off, so a 28 code is not a scale code.
    const ScaleCodeLayout noWeight{"", "29", 5, 5, true};
    using O = ScaleRead::Outcome;
    struct Case {
        const char* what;
        std::string code;
        const ScaleCodeLayout& layout;
        O outcome;
        ScaleKind kind;
        const char* plu;
        std::int64_t value;
    };
    // "280012301500" is prefix 28, PLU 00123 (123 with zeros dropped, "0" when all five are zeros)
    // and value 01500. A wrong length, a letter or an unknown prefix gives NotScale.
    const Case cases[] = {
        {"weight", Ean("280012301500"), standard, O::Read, ScaleKind::Weight, "123", 1500},
        {"price", Ean("290012300234"), standard, O::Read, ScaleKind::Price, "123", 234},
        {"zeros kept", Ean("280012301500"), withZeros, O::Read, ScaleKind::Weight, "00123", 1500},
        {"PLU of zeros", Ean("280000001500"), standard, O::Read, ScaleKind::Weight, "0", 1500},
        {"digit between", Ean("281234901500"), shortPlu, O::Read, ScaleKind::Weight, "1234", 1500},
        {"bad check digit", "2800123015003", standard, O::BadCheckDigit, {}, "", 0},
        {"other prefix", Ean("859012301500"), standard, O::NotScale, {}, "", 0},
        {"prefix off", Ean("280012301500"), noWeight, O::NotScale, {}, "", 0},
        {"twelve digits", "280012301500", standard, O::NotScale, {}, "", 0},
        {"fourteen digits", Ean("280012301500") + "0", standard, O::NotScale, {}, "", 0},
        {"not digits", "28001230150A2", standard, O::NotScale, {}, "", 0},
    };
    for (const Case& c : cases) {
        const ScaleRead read = ReadScaleCode(c.code, c.layout);
        EXPECT_EQ(read.outcome, c.outcome) << c.what;
        if (c.outcome == O::Read) {
            EXPECT_EQ(read.code.kind, c.kind) << c.what;
            EXPECT_EQ(read.code.plu, c.plu) << c.what;
            EXPECT_EQ(read.code.value, c.value) << c.what;
        }
    }
}

// VahoveKody stays true through the loop, and each case overwrites both prefixes and both counts.
// Prefix length plus PLU plus value digits must stay within twelve, so 2 + 6 + 5 fails and 3 + 4 +
// 5 fits.
TEST(ScaleLayoutOf, OffByDefaultAndRefusedWhenTheDigitsCannotFit) {
    Settings settings;
    EXPECT_FALSE(ScaleLayoutOf(settings));  // an ordinary EAN-13 keeps its meaning
    settings.VahoveKody = true;
    ASSERT_TRUE(ScaleLayoutOf(settings));
    EXPECT_EQ(ScaleLayoutOf(settings)->weightPrefix, "28");
    EXPECT_EQ(ScaleLayoutOf(settings)->pricePrefix, "29");

    struct Case {
        const char* weight;
        const char* price;
        int plu;
        int value;
        bool usable;
    };
    const Case cases[] = {
        {"28", "", 5, 5, true},     // one prefix is enough
        {"", "", 5, 5, false},      // none
        {"2a", "29", 5, 5, false},  // not digits
        {"28", "28", 5, 5, false},  // one prefix for both
        {"28", "29", 6, 5, false},  // 2 + 6 + 5 > 12
        {"280", "29", 4, 5, true},  // 3 + 4 + 5 = 12
    };
    for (const Case& c : cases) {
        settings.VahovyPrefixHmotnost = c.weight;
        settings.VahovyPrefixCena = c.price;
        settings.VahovyPocetPLU = c.plu;
        settings.VahovyPocetHodnoty = c.value;
        EXPECT_EQ(ScaleLayoutOf(settings).has_value(), c.usable) << c.weight << "/" << c.price;
        EXPECT_EQ(ScaleLayoutProblem(settings).empty(), c.usable) << c.weight << "/" << c.price;
    }
}

// Card 123 is kg goods with 10 in stock at 189,9. Every test starts on account 1 with scale codes
// switched on.
class ScaleSale : public RegisterTest {
  protected:
    ScaleSale() {
        // Weighed goods ask for the quantity when tapped; a scale code carries it instead.
        WriteCard(dir.path(), "123",
                  {{"Jmeno", "Eidam 30 %"},
                   {"Cena", "189,9"},
                   {"SazbaDPH", "1"},
                   {"Skladem", "10"},
                   {"PozadovatMnozstvi", "1"},
                   {"Jednotka", "kg"}});
        settings.VahoveKody = true;
        session.selectAccount(1);
    }
    bool scan(const std::string& code) {
        codeField = code;
        return enterCode();
    }
};

// Value 1500 reads as 1,5 kg. The line names card 123 rather than the scanned code, stock falls to
// 8,5, and 1,5 × 189,90 = 284,85 is 2848500 ten-thousandths.
TEST_F(ScaleSale, AWeightCodeSellsItsWeightOfThePluCardAtItsPrice) {
    ASSERT_TRUE(scan(Ean("280012301500")));
    EXPECT_EQ(lineKey(1, 1, "EAN"), "123");
    EXPECT_EQ(lineKey(1, 1, "Jmeno"), "Eidam 30 %");
    EXPECT_EQ(lineKey(1, 1, "Kusu"), "1,5");
    EXPECT_EQ(lineKey(1, 1, "Cena"), "189,9");
    EXPECT_EQ(stock("123"), "8,5");
    EXPECT_EQ(session.account().total, Money::fromRaw(2848500));  // 1,5 x 189,90
    EXPECT_EQ(codeField, "");
    EXPECT_EQ(quantityField, "1,00");  // the quantity field is not the code's
    EXPECT_TRUE(op.log.empty());       // no quantity question
}

// A price code sells the weight its price stands for at the card's unit price: the stock goes
// down by that weight and the line is the label's price.
TEST_F(ScaleSale, APriceCodeSellsTheWeightItsPriceStandsFor) {
    struct Case {
        std::string cena;  // the card's unit price
        std::string code;
        std::string kusu, stock;
        std::int64_t total;  // ten-thousandths
    };
    // 01234 is 12,34. The weight is price ÷ unit price rounded to four decimals with trailing
    // zeros dropped (0,06498 → 0,065, 0,090495 → 0,0905), and the total stays the label's price.
    const Case cases[] = {
        {"189,9", Ean("290012301234"), "0,065", "9,935", 123400},    // 12,34 ÷ 189,90 = 0,06498
        {"219,9", Ean("290012301990"), "0,0905", "9,9095", 199000},  // 19,90 ÷ 219,90 = 0,09050
        {"10", Ean("290012300005"), "0,005", "9,995", 500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        std::filesystem::remove(account(1));
        WriteCard(
            dir.path(), "123",
            {{"Jmeno", "Eidam"}, {"Cena", c.cena}, {"SazbaDPH", "1"}, {"Skladem", "10"}, {"Jednotka", "kg"}});
        ASSERT_TRUE(scan(c.code));
        EXPECT_EQ(lineKey(1, 1, "Kusu"), c.kusu);
        EXPECT_EQ(lineKey(1, 1, "Cena"), c.cena);
        EXPECT_EQ(lineKey(1, 1, "Jednotka"), "kg");
        EXPECT_EQ(stock("123"), c.stock);
        EXPECT_EQ(session.account().total, Money::fromRaw(c.total));
    }
    // Without a unit price there is no weight to sell.
    std::filesystem::remove(account(1));
    // A unit price of 0 is refused with one message, leaving stock and the account file untouched.
    WriteCard(dir.path(), "123", {{"Jmeno", "Eidam"}, {"Cena", "0"}, {"Skladem", "10"}});
    EXPECT_FALSE(scan(Ean("290012301234")));
    EXPECT_EQ(op.log.size(), 1u);
    EXPECT_EQ(stock("123"), "10");
    EXPECT_FALSE(std::filesystem::exists(account(1)));
}

TEST_F(ScaleSale, RefusalsSellNothingAndKeepTheCode) {
    struct Case {
        const char* what;
        std::string code;
        std::string message;
    };
    const Case cases[] = {
        // Told as notices: a refusal at the code field never takes the scanner's keyboard.
        {"bad check digit", "2800123015003", "notice: " + BadCheckDigitMessage("2800123015003")},
        {"PLU without a card", Ean("280099901500"), "notice: " + GoodsNotFoundMessage("999")},
        {"no weight", Ean("280012300000"),
         "notice: Váhový kód " + Ean("280012300000") + " nenese žádnou hmotnost. Nic nebylo prodáno."},
    };
    // After a refusal the code field still holds the refused code.
    for (const Case& c : cases) {
        op.log.clear();
        EXPECT_FALSE(scan(c.code)) << c.what;
        EXPECT_EQ(op.log, std::vector<std::string>{c.message}) << c.what;
        EXPECT_EQ(codeField, c.code) << c.what;
        EXPECT_FALSE(std::filesystem::exists(account(1))) << c.what;
        EXPECT_EQ(stock("123"), "10") << c.what;
    }
}

// Zero stock refuses a weight code with the same message as any scanned code.
TEST_F(ScaleSale, TheStockCheckHoldsAsForAScannedCode) {
    WriteCard(dir.path(), "123", {{"Jmeno", "Eidam"}, {"Cena", "189,9"}, {"Skladem", "0"}});
    EXPECT_FALSE(scan(Ean("280012301500")));
    EXPECT_EQ(op.log, std::vector<std::string>{std::string("notice: ") + kNotEnoughStock});
    EXPECT_FALSE(std::filesystem::exists(account(1)));
}

// A card named by the whole 13-digit code is sold one piece as an ordinary code, not read as a
// scale code.
TEST_F(ScaleSale, ACardOfTheWholeCodeAndTheSwitchKeepTheOrdinarySale) {
    const std::string code = Ean("280012301500");
    WriteCard(dir.path(), code, {{"Jmeno", "Balený sýr"}, {"Cena", "45"}, {"Skladem", "5"}});
    ASSERT_TRUE(scan(code));
    EXPECT_EQ(lineKey(1, 1, "EAN"), code);
    EXPECT_EQ(lineKey(1, 1, "Kusu"), "1");

    // Switched off (the default), a code with the prefix is an ordinary code.
    settings.VahoveKody = false;
    // With the switch off, the code is looked up whole, finds no card, and card 123 keeps its
    // stock of 10.
    EXPECT_FALSE(scan(Ean("280012302500")));
    EXPECT_EQ(op.log, std::vector<std::string>{"notice: " + GoodsNotFoundMessage(Ean("280012302500"))});
    EXPECT_EQ(stock("123"), "10");
}

}  // namespace
}  // namespace vendaro::till
