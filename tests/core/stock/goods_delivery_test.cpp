// A delivery's lines (what a typed quantity and price become) and its kept file, which must read
// back whole or be refused with a message when damaged.
#include "core/stock/goods_delivery.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/decimal_text.h"
#include "stock_test_files.h"
#include "support/test_support.h"

namespace vendaro {
namespace {

using testing::TempDir;
using testing::WriteCard;

// Parses a test literal and dereferences without checking, so it is only given text that parses.
Money M(std::string_view text) {
    return *ParseCzechMoney(text);
}

// Card 8594's SazbaDPH of 1 selects the first entry, "12", as the line test expects.
const std::vector<std::string> kRates = {"12", "21", "0", "0", "0"};

TEST(PriceWithoutVat, RoundsOnceToWholeHellers) {
    struct Case {
        const char* gross;
        const char* percent;
        const char* net;
    };
    // Net is gross / (1 + percent/100), rounded once to hellers. For example, 10 at 21% is 8,2645,
    // which rounds to 8,26. A percent that is not a number, such as "x", leaves the price as it
    // is.
    const Case cases[] = {
        {"121", "21", "100"},   {"10", "21", "8,26"},   {"0,01", "21", "0,01"}, {"12,5", "12", "11,16"},
        {"115", "15", "100"},   {"100", "0", "100"},    {"7", "x", "7"},        {"0", "21", "0"},
        {"1,21", "21", "1"},    {"0,05", "21", "0,04"},  // 0,0413: down
        {"0,06", "21", "0,05"},                          // 0,04958: up
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PriceWithoutVat(M(c.gross), c.percent), M(c.net)) << c.gross << " at " << c.percent;
    }
}

class DeliveryLineTest : public ::testing::Test {
  protected:
    void SetUp() override {
        WriteCard(dir_.path(), "8594",
                  {{"Jmeno", "Mléko"}, {"Cena", "25"}, {"SazbaDPH", "1"}, {"Skladem", "3"}});
    }
    TempDir dir_;
};

TEST_F(DeliveryLineTest, TakesQuantityAndPriceWithTheCardsRate) {
    const Outcome<DeliveryLine> withVat = MakeDeliveryLine(dir_.path(), "8594", "12", "22,4", true, kRates);
    ASSERT_TRUE(withVat) << withVat.message();
    EXPECT_EQ(withVat->name, "Mléko");
    EXPECT_EQ(withVat->quantity, M("12"));
    EXPECT_EQ(withVat->price, M("22,4"));
    EXPECT_EQ(withVat->vatPercent, "12");
    // 22,4 / 1,12 = 20 without VAT, and the amount is 12 × 22,4 = 268,8.
    EXPECT_EQ(withVat->priceWithoutVat, M("20"));
    EXPECT_EQ(withVat->amount, M("268,8"));

    // Repricing as net prices makes the typed price the price without VAT, while the amount stays
    // the same.
    const DeliveryLine without = RepriceDeliveryLine(*withVat, false);
    EXPECT_EQ(without.priceWithoutVat, M("22,4"));
    EXPECT_EQ(without.amount, withVat->amount) << "the typed price stays";
}

TEST_F(DeliveryLineTest, RefusesWhatCannotBeAddedToStock) {
    struct Case {
        const char* code;
        const char* quantity;
        const char* price;
        const char* says;
    };
    // An empty "says" only checks the refusal, because find("") matches any message.
    const Case cases[] = {
        {"0000", "1", "1", "nemá skladovou kartu"},
        {"../x", "1", "1", ""},
        {"8594", "0", "1", "větší než nula"},
        {"8594", "-2", "1", "větší než nula"},
        {"8594", "abc", "1", ""},
        {"8594", "1", "-5", "záporná"},
        {"8594", "1", "1,234", "celých haléřích"},
        {"8594", "1", "", ""},
    };
    for (const Case& c : cases) {
        const Outcome<DeliveryLine> line =
            MakeDeliveryLine(dir_.path(), c.code, c.quantity, c.price, false, kRates);
        ASSERT_FALSE(line) << c.code << " " << c.quantity << " " << c.price;
        EXPECT_NE(line.message().find(c.says), std::string::npos) << line.message();
    }
}

// The supplier, note and name hold quotes, outer blanks, a slash and a semicolon, all of which
// must read back unchanged.
Delivery SampleDelivery() {
    Delivery d;
    d.supplier = " \"Mlékárna\" Kunín ";
    d.note = "DL-2026/118";
    d.pricesWithVat = true;
    d.moment = LocalTime{2026, 12, 14, 9, 5, 7};
    d.lines.push_back({"8594", "Mléko", M("12"), M("22,4"), M("20"), "12", M("268,8")});
    d.lines.push_back({"A-1", "Chléb; kmínový", M("1,5"), M("0,99"), M("0,88"), "12", M("1,49")});
    return d;
}

TEST(DeliveryFile, ReadsBackWhatWasWritten) {
    const Delivery d = SampleDelivery();
    const Outcome<Delivery> back = ParseDelivery("20261214-090507.dat", SerializeDelivery(d));
    ASSERT_TRUE(back) << back.message();
    EXPECT_EQ(*back, d);
    // The total is 268,8 + 1,49 = 270,29.
    EXPECT_EQ(back->total(), M("270,29"));
}

TEST(DeliveryFile, RefusesADamagedFileWithItsName) {
    const std::string whole = SerializeDelivery(SampleDelivery());
    const auto without = [&](std::string_view part) {
        std::string s = whole;
        s.erase(s.find(part), part.size());
        return s;
    };
    const auto replaced = [&](std::string_view part, std::string_view by) {
        std::string s = whole;
        s.replace(s.find(part), part.size(), by);
        return s;
    };
    // The damaged variants are: empty bytes, garbage, a missing section header, a missing date, a
    // wrong line count, a wrong total, a missing quantity key, an unreadable price, an unportable
    // code, and a file cut in half.
    const std::string damaged[] = {
        "",
        "\x01\x02garbage",
        without("[Prijemka]\r\n"),
        without("Datum=14.12.2026 9:05:07\r\n"),
        replaced("Polozek=2", "Polozek=3"),
        replaced("Celkem=270,29", "Celkem=270,3"),
        without("Kusu=1,5\r\n"),
        replaced("NakupniCena=0,99", "NakupniCena=devět"),
        replaced("EAN=A-1", "EAN=../A-1"),
        whole.substr(0, whole.size() / 2),
    };
    for (const std::string& bytes : damaged) {
        const Outcome<Delivery> d = ParseDelivery("20261214-090507.dat", bytes);
        ASSERT_FALSE(d) << bytes;
        // Every refusal names the file, so the cashier knows which delivery is damaged.
        EXPECT_NE(d.message().find("20261214-090507.dat"), std::string::npos) << d.message();
    }
}

TEST(DeliveryFile, NewNamesFollowTheMomentAndNeverReplaceOne) {
    TempDir dir;
    const LocalTime at{2026, 1, 2, 3, 4, 5};
    const auto first = NewDeliveryPath(dir.path(), at);
    EXPECT_EQ(first, dir.path() / "Prijemky" / "20260102-030405.dat");
    testing::WriteAll(first, "x");
    // The first name now exists, so the same moment gets a "-2" suffix instead of reusing it.
    EXPECT_EQ(NewDeliveryPath(dir.path(), at), dir.path() / "Prijemky" / "20260102-030405-2.dat");
}

}  // namespace
}  // namespace vendaro
