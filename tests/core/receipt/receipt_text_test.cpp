// Receipt composition: golden receipts, the VAT sums, the EET block and the refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "core/account/account_file.h"
#include "core/base/clock.h"
#include "core/base/profile_file.h"
#include "core/base/utf8.h"
#include "core/config/settings.h"
#include "core/ledger/last_receipt.h"
#include "core/receipt/receipt_text.h"
#include "core/register/account_receipt.h"
#include "core/register/sales_session.h"
#include "support/test_support.h"

namespace vendaro {
namespace {

using namespace std::chrono;
using testing::ReadAll;
using testing::ScriptedOperator;
using testing::TempDir;
using testing::WriteAll;

// 05.03.2024 9:07:03 in Prague (UTC+1).
const Clock::TimePoint kIssued = sys_days{year{2024} / 3 / 5} + hours{8} + minutes{7} + seconds{3};

// One goods line as WriteAccount stores it, with quantity and price kept as text. A dph of 0 is a
// line without a rate, which prints as empty brackets.
struct Item {
    std::string name;
    std::string kusu;
    std::string cena;
    int dph;
};

// Writes the count under "Data"/"Polozek", then one section per item named Data1…DataN. Every item
// gets the same EAN and DateTime. Nothing reaches the file until save() runs.
void WriteAccount(const std::filesystem::path& file, const std::vector<Item>& items) {
    ProfileFile account(file);
    account.writeInteger("Data", "Polozek", static_cast<std::int64_t>(items.size()));
    for (std::size_t i = 0; i < items.size(); ++i) {
        const std::string section = "Data" + std::to_string(i + 1);
        account.writeString(section, "Kusu", items[i].kusu);
        account.writeString(section, "EAN", "DIRECT");
        account.writeString(section, "Jmeno", items[i].name);
        account.writeString(section, "Cena", items[i].cena);
        account.writeInteger(section, "DPH", items[i].dph);
        account.writeInteger(section, "DateTime", 1709626023);
    }
    account.save();
}

// Registers nothing; hands back fixed codes, takes a receipt number the way the real step does,
// and remembers what it was given.
class ScriptedEet final : public EetStep {
  public:
    EetCodes codes;
    bool zeroVatParts = false;
    int calls = 0;
    bool sawStorno = false;
    ReceiptSums seen;

    // Receipt number 57 comes from here: every receipt composed with EET shows "Číslo účtenky:
    // 57". The sums are copied into seen before any change, so tests see exactly what the step was
    // given.
    EetCodes registerSale(Settings& settings, ReceiptSums& sums, bool storno) override {
        ++calls;
        sawStorno = storno;
        seen = sums;
        settings.ePor = 57;  // the number read from the configuration
        if (zeroVatParts) {
            sums.Zakl_dan1 = sums.Dan1 = sums.Zakl_dan2 = sums.Dan2 = sums.Zakl_dan3 = sums.Dan3 = 0;
        }
        return codes;
    }
};

// Settings of the worked example: 45 characters, "Kč", rate 1 "15" in use, mathematical method,
// VAT breakdown on, no EET.
Settings ExampleSettings() {
    Settings s;
    s.BezDPH = false;
    s.UseD2 = false;
    s.PouzivatEET = false;
    return s;
}

// 2 × 3,5 + 21,9 = 28,9 Kč, all at rate 1.
const std::vector<Item> kExampleAccount = {{"Rohlík", "2", "3,5", 1}, {"Mléko", "1", "21,9", 1}};

// Each test gets a fresh temporary directory, operator log, clock fixed at kIssued, the example
// settings and a scripted EET step.
class ReceiptComposition : public ::testing::Test {
  protected:
    TempDir dir;
    ScriptedOperator op;
    FixedClock clock{kIssued};
    Settings settings = ExampleSettings();
    ScriptedEet eet;

    // A session showing account 1 holding items.
    std::unique_ptr<till::SalesSession> session(const std::vector<Item>& items) {
        // The account file is written first, then a session on the same directory is built and
        // account 1 is selected.
        WriteAccount(dir / "Ucet1.dat", items);
        auto s = std::make_unique<till::SalesSession>(dir.path(), settings, op, clock);
        s->selectAccount(1);
        return s;
    }

    // Composes the receipt of items and compares it with a golden file of the fixtures.
    Receipt composeGolden(const std::vector<Item>& items, const std::string& golden, bool storno = false) {
        auto s = session(items);
        // The receipt is composed with no number given; the storno flag picks the kind.
        std::optional<Receipt> receipt = ComposeAccountReceipt(
            *s, storno ? ReceiptKind::Storno : ReceiptKind::Paid, std::nullopt, settings, eet, clock, op);
        EXPECT_TRUE(receipt.has_value()) << (op.log.empty() ? "" : op.log.back());
        if (!receipt) {
            // The failed expectation is already recorded; an empty Receipt lets the caller
            // continue.
            return {};
        }
        const auto file = std::filesystem::path(VENDARO_TEST_FIXTURES) / "receipt" / golden;
        const std::string text = ReceiptText(receipt->lines);
        // With VENDARO_UPDATE_GOLDEN set, the fixture is rewritten from this output before the
        // comparison. Without it the fixture is the reference.
        if (std::getenv("VENDARO_UPDATE_GOLDEN") != nullptr) {
            WriteAll(file, text);
        }
        EXPECT_EQ(text, ReadAll(file)) << golden;
        // A receipt that composes successfully tells the operator nothing.
        EXPECT_TRUE(op.log.empty());
        return *receipt;
    }
};

TEST_F(ReceiptComposition, WorkedExampleComesOutCharacterForCharacter) {
    auto s = session(kExampleAccount);
    ASSERT_EQ(s->account().CelkovaCena, "28,9Kč");

    // Mathematical method: 28,9 × 15 / 115 = 3,7695, which rounds to 3,77 VAT; the base is 28,9 −
    // 3,77 = 25,13.
    const Receipt receipt = composeGolden(kExampleAccount, "worked_example.txt");

    ASSERT_GE(receipt.lines.size(), 11u);
    // The padding fills each line to exactly 45 characters; the right part brings its own space.
    EXPECT_EQ(receipt.lines[4], "2xRohlík" + std::string(15, ' ') + " (2x3,5Kč) = 7Kč [15%]");
    EXPECT_EQ(receipt.lines[5], "1xMléko" + std::string(12, ' ') + " (1x21,9Kč) = 21,9Kč [15%]");
    // 16 characters of caption + 23 spaces + 6 of "28,9Kč" = 45.
    EXPECT_EQ(receipt.lines[7], "CELKEM K ÚHRADĚ:" + std::string(23, ' ') + "28,9Kč");
    EXPECT_EQ(receipt.lines[9], "DPH 15% = 3,77Kč (bez DPH: 25,13Kč)");
    EXPECT_EQ(receipt.sums.Dan1, 3.77);
    // Zakl_dan1 holds the gross 28,9 including VAT, while the printed breakdown shows the net
    // 25,13.
    EXPECT_EQ(receipt.sums.Zakl_dan1, 28.9);
    // PouzivatEET is off, so the step is never called.
    EXPECT_EQ(eet.calls, 0);
}

// The value carries what its text shows, and composing it writes nothing: the finishing of the
// sale keeps it.
TEST_F(ReceiptComposition, TheValueCarriesWhatTheTextShows) {
    auto s = session(kExampleAccount);
    WriteAll(dir / "LastReceipt.txt", "předchozí\r\n");
    // A given number 41 is kept and printed for both kinds. The storno negates the VAT sums but
    // not Celk_trzba.
    for (const ReceiptKind kind : {ReceiptKind::Paid, ReceiptKind::Storno}) {
        const auto receipt = ComposeAccountReceipt(*s, kind, 41, settings, eet, clock, op);
        ASSERT_TRUE(receipt);
        EXPECT_EQ(receipt->kind, kind);
        EXPECT_EQ(receipt->number, 41);
        EXPECT_NE(std::find(receipt->lines.begin(), receipt->lines.end(), "Číslo účtenky: 41"),
                  receipt->lines.end());
        EXPECT_EQ(receipt->issuedAt, clock.localNow());
        ASSERT_EQ(receipt->items.size(), 2u);
        EXPECT_EQ(receipt->items[1].Jmeno, "Mléko");
        const double sign = kind == ReceiptKind::Storno ? -1 : 1;
        EXPECT_EQ(receipt->sums.Dan1, sign * 3.77);
        EXPECT_EQ(receipt->sums.Zakl_dan1, sign * 28.9);
        EXPECT_EQ(receipt->sums.Celk_trzba, 28.9);  // the account's total, as the EET step negates it
        EXPECT_FALSE(receipt->eet);
        EXPECT_TRUE(receipt->warnings.empty());
    }
    // The file prepared before composing is still unchanged, so composing wrote nothing.
    EXPECT_EQ(ReadAll(dir / "LastReceipt.txt"), "předchozí\r\n");
}

TEST_F(ReceiptComposition, StornoReceiptIsNegativeWithTheBannerBeforeTheTotal) {
    settings.Zaokrouhlovat = true;
    const Receipt receipt = composeGolden(kExampleAccount, "storno.txt", true);

    EXPECT_EQ(receipt.CelkovaCena, "-28,9Kč");
    EXPECT_EQ(receipt.lines[7], kStornoBanner);
    EXPECT_EQ(receipt.lines[8], "CELKEM K ÚHRADĚ:" + std::string(22, ' ') + "-28,9Kč");
    EXPECT_EQ(receipt.lines[9], "Po zaokrouhlení: -29Kč");
    EXPECT_EQ(receipt.sums.Dan1, -3.77);
    EXPECT_EQ(receipt.sums.Zakl_dan1, -28.9);
}

// A refund's lines are money going back: each line carries the sign of the total it adds up to.
TEST_F(ReceiptComposition, ARefundsLinesAreNegativeLikeItsTotal) {
    const auto padded = [](const std::string& left, const std::string& right) {
        return left + std::string(45 - CodePointCount(left) - CodePointCount(right), ' ') + right;
    };
    // The second item has quantity 0,335 and unit "kg", so its line uses the weighed form instead
    // of the "NxName" form.
    ReceiptInput input{{{1, "Mléko", 1, "42,9"}, {0.335, "Eidam", 1, "59,9", "kg"}}, false, "", std::nullopt};
    input.refundOf = 12;
    const auto receipt = ComposeReceipt(input, {}, settings, eet, clock, op);
    ASSERT_TRUE(receipt);
    // The quantity and both amounts carry the minus sign of a refund.
    EXPECT_EQ(receipt->lines[4], padded("-1xMléko", " (-1x42,9Kč) = -42,9Kč [15%]"));
    // 0,335 × 59,9 = 20,0665, which rounds to 20,07. The line has 48 characters, more than 45, so
    // it gets no padding.
    EXPECT_EQ(receipt->lines[5], "Eidam (-0,335 kg × 59,90 Kč/kg) = -20,07Kč [15%]");
    // refundOf puts the banner, followed by the number of the refunded receipt, before the total.
    EXPECT_EQ(receipt->lines[7], std::string(kRefundBanner) + "12");
    EXPECT_EQ(receipt->lines[8], padded("CELKEM K ÚHRADĚ: ", "-62,97Kč"));
    // 42,9 + 20,07 = 62,97. As Money that is raw -629700: four decimal places, the same scale as
    // fromRaw(289000) for 28,9.
    EXPECT_EQ(receipt->money.total, Money::fromRaw(-629700));
}

// The cashier who issues a receipt stands under its time, unless the setting leaves the name off;
// the receipt keeps the name for the archive either way.
TEST_F(ReceiptComposition, TheCashierIsNamedUnderTheTime) {
    // The receipt keeps the cashier's name whether or not it is printed. When printed, the name
    // appears exactly once, on the line straight after the time.
    for (const bool printed : {true, false}) {
        settings.PokladniNaUctence = printed;
        ReceiptInput input{{{1, "Mléko", 1, "42,9"}}, false, "", std::nullopt};
        input.cashier = "Jana";
        const auto receipt = ComposeReceipt(input, {}, settings, eet, clock, op);
        ASSERT_TRUE(receipt);
        EXPECT_EQ(receipt->cashier, "Jana");
        const auto time =
            std::find_if(receipt->lines.begin(), receipt->lines.end(),
                         [](const std::string& l) { return l.rfind("Datum a čas vydání: ", 0) == 0; });
        ASSERT_NE(time, receipt->lines.end());
        EXPECT_EQ(*(time + 1) == "Pokladní: Jana", printed);
        EXPECT_EQ(std::count(receipt->lines.begin(), receipt->lines.end(), "Pokladní: Jana"),
                  printed ? 1 : 0);
    }
}

TEST_F(ReceiptComposition, CoefficientMethodAndALineWithoutRate) {
    settings.MatematickyOdpocet = false;
    // Coefficients for rates 1 and 2 replace the mathematical method, and rate 2 is switched on.
    settings.K1 = settings.K2 = true;
    settings.UseD2 = true;
    const Receipt receipt = composeGolden(
        {{"Víno", "1", "115", 1}, {"Chléb", "3", "12,5", 2}, {"Dárek", "1", "10", 0}}, "coefficient.txt");

    // 0,1304 x 115 = 14,996; 0,1736 x 37,5 = 6,51.
    EXPECT_EQ(receipt.sums.Dan1, 15.0);
    EXPECT_EQ(receipt.sums.Dan2, 6.51);
    EXPECT_EQ(receipt.sums.Zakl_dan2, 37.5);
    // A line without a rate prints empty brackets: 7 + 19 spaces + 19 characters = 45.
    EXPECT_EQ(receipt.lines[6], "1xDárek" + std::string(19, ' ') + " (1x10Kč) = 10Kč []");
}

// The rounded total is made from the receipt's own total (the caption is not read again).
TEST_F(ReceiptComposition, RoundedTotalGoesHalfToEven) {
    settings.Zaokrouhlovat = true;
    composeGolden({{"Sýr", "1", "122,5", 1}}, "rounding.txt");

    struct Case {
        double kusu;
        std::string cena;
        std::string line;
    };
    // Halves go to the even crown (122,5 → 122, 123,5 → 124, -2,5 → -2, -1,5 → -2). -0,4 prints as
    // "0Kč" with no sign.
    const Case cases[] = {
        {1, "122,5", "Po zaokrouhlení: 122Kč"}, {1, "123,5", "Po zaokrouhlení: 124Kč"},
        {1, "28,49", "Po zaokrouhlení: 28Kč"},  {1, "28,51", "Po zaokrouhlení: 29Kč"},
        {-1, "0,4", "Po zaokrouhlení: 0Kč"},    {1, "0", "Po zaokrouhlení: 0Kč"},
        {-1, "2,5", "Po zaokrouhlení: -2Kč"},   {-1, "1,5", "Po zaokrouhlení: -2Kč"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cena);
        ReceiptInput input{{{c.kusu, "X", 0, c.cena}}, false, "", std::nullopt};
        const auto receipt = ComposeReceipt(input, {}, settings, eet, clock, op);
        ASSERT_TRUE(receipt);
        EXPECT_EQ(receipt->lines[7], c.line);
    }
}

// The payment entered follows the total in place of the rounded total (which rounds to even and
// would say 29 where a card paid 28,9); the cash rounding goes to the EET step with the sums.
TEST_F(ReceiptComposition, PaymentLinesFollowTheTotalInPlaceOfTheRoundedTotal) {
    settings.Zaokrouhlovat = true;
    settings.PouzivatEET = true;
    const auto pay = [](PaymentKind kind, Money total, std::optional<Money> received) {
        Payment p = PaymentFor(kind, total);
        p.received = received;
        return p;
    };
    const Money total = Money::fromRaw(289000);
    struct Case {
        Payment payment;
        bool storno;
        std::vector<std::string> lines;  // after the total, up to the separator
        double rounding;
    };
    const auto padded = [](const std::string& left, const std::string& right) {
        return left + std::string(45 - CodePointCount(left) - CodePointCount(right), ' ') + right;
    };
    // Cash 28,9 is paid as 29 with a rounding of +0,1, so 50 received gives 21 back. Card and QR
    // are paid to the heller with no rounding. A cash storno gives 29 back with a rounding of
    // -0,1.
    const Case cases[] = {
        {pay(PaymentKind::Cash, total, Money::fromUnits(50)),
         false,
         {padded("Zaokrouhlení:", "0,1Kč"), padded("Placeno: hotově", "29Kč"), padded("Přijato:", "50Kč"),
          padded("Vráceno:", "21Kč")},
         0.1},
        {pay(PaymentKind::Card, total, std::nullopt), false, {padded("Placeno: kartou", "28,9Kč")}, 0},
        {pay(PaymentKind::Qr, total, std::nullopt), false, {padded("Placeno: QR platbou", "28,9Kč")}, 0},
        {pay(PaymentKind::Cash, -total, std::nullopt),
         true,
         {padded("Zaokrouhlení:", "-0,1Kč"), padded("Vráceno: hotově", "29Kč")},
         -0.1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ReceiptText(c.lines));
        // A file that does not exist yields the starting item list, which is replaced straight
        // away with the worked example's two lines.
        ReceiptInput input{ReadReceiptItems(dir / "none.dat"), c.storno, "28,9Kč", std::nullopt};
        input.items = {{2, "Rohlík", 1, "3,5"}, {1, "Mléko", 1, "21,9"}};
        input.payment = c.payment;
        const auto receipt = ComposeReceipt(input, {}, settings, eet, clock, op);
        ASSERT_TRUE(receipt);
        const auto total_at =
            std::find_if(receipt->lines.begin(), receipt->lines.end(),
                         [](const std::string& l) { return l.rfind("CELKEM K ÚHRADĚ:", 0) == 0; });
        ASSERT_NE(total_at, receipt->lines.end());
        // The slice takes the expected payment lines plus one more, which must be the 40-dash
        // separator closing the block.
        const std::vector<std::string> after(total_at + 1,
                                             total_at + 1 + static_cast<long>(c.lines.size()) + 1);
        std::vector<std::string> expected = c.lines;
        expected.push_back(std::string(40, '-'));
        EXPECT_EQ(after, expected);
        // The same rounding is stored in the receipt's sums and was already in the sums handed to
        // the EET step.
        EXPECT_DOUBLE_EQ(receipt->sums.Zaokrouhleni, c.rounding);
        EXPECT_DOUBLE_EQ(eet.seen.Zaokrouhleni, c.rounding);
        ASSERT_TRUE(receipt->payment);
        EXPECT_EQ(receipt->paidIn(), c.payment.kind);
    }
}

TEST_F(ReceiptComposition, GoodsLineLongerThanTheWidthIsWrittenWhole) {
    // At width 30, 1,5 × 249,9 = 374,85 makes the first line too long, so it is written whole
    // without padding. "1xVoda" still fills exactly 30 characters: 6 + 4 + 20.
    settings.CharsPerLine = 30;
    const Receipt receipt = composeGolden(
        {{"Čokoládový dort s višněmi", "1,5", "249,9", 1}, {"Voda", "1", "9", 1}}, "line_overflow.txt");

    EXPECT_EQ(receipt.lines[4], "1,5xČokoládový dort s višněmi (1,5x249,9Kč) = 374,85Kč [15%]");
    EXPECT_EQ(receipt.lines[5], "1xVoda" + std::string(4, ' ') + " (1x9Kč) = 9Kč [15%]");
}

TEST_F(ReceiptComposition, EetReceiptCarriesTheCodesAndTheNumberTheStepTook) {
    settings.PouzivatEET = true;
    settings.EETDic = "CZ1212121218";
    settings.EETDICPoverujiciho = "CZ00000019";
    settings.EETIDPokladny = "Kasa01";
    settings.EETIDProvozovny = 11;
    eet.codes = {"b3a09b52-7c87-4014-a496-4c7a53cf9125-ff", "03ec1d0e-6d9f77fb-1d798ccb-f4739666-a4069bc3",
                 "PKPBASE64", false};

    const Receipt receipt = composeGolden(kExampleAccount, "eet.txt");

    // With EET on, the step is called exactly once. It sees the VAT already rounded for the
    // breakdown, and its FIK lands in the receipt.
    EXPECT_EQ(eet.calls, 1);
    EXPECT_EQ(eet.seen.Dan1, 3.77);  // the step sees the rounded VAT of the breakdown
    EXPECT_EQ(eet.seen.Celk_trzba, 28.9);
    ASSERT_TRUE(receipt.eet);
    EXPECT_EQ(receipt.eet->FIK, eet.codes.FIK);
}

TEST_F(ReceiptComposition, EetBlockLines) {
    struct Case {
        const char* name;
        EetCodes codes;
        bool bezny;
        bool bezDph;
        std::string poverujici;
        std::vector<std::string> block;
    };
    // BKP comes first. The FIK follows only when one is present and the last flag is false;
    // otherwise the PKP is printed. Next come the mode line, the payer's DIČ, then "Nejsme plátce
    // DPH" if BezDPH is set and the delegating DIČ if one is set, and finally the two IDs.
    const Case cases[] = {
        {"answered",
         {"FIK-1", "BKP-1", "PKP-1", false},
         true,
         false,
         "",
         {"BKP: BKP-1", "FIK: FIK-1", "Běžný režim", "DIČ poplatníka: CZ1", "ID Pokladního zařízení: K1",
          "ID Provozovny: 7"}},
        {"not answered prints the PKP",
         {"", "BKP-2", "PKP-2", false},
         false,
         false,
         "CZ2",
         {"BKP: BKP-2", "PKP: PKP-2", "Zjednodušený režim", "DIČ poplatníka: CZ1", "DIČ pověřujícího: CZ2",
          "ID Pokladního zařízení: K1", "ID Provozovny: 7"}},
        {"offline prints the PKP even with a FIK",
         {"FIK-3", "BKP-3", "PKP-3", true},
         true,
         true,
         "",
         {"BKP: BKP-3", "PKP: PKP-3", "Běžný režim", "DIČ poplatníka: CZ1", "Nejsme plátce DPH",
          "ID Pokladního zařízení: K1", "ID Provozovny: 7"}},
        {"invalid settings leave both codes empty",
         {"", "", "", false},
         true,
         false,
         "",
         {"BKP: ", "PKP: ", "Běžný režim", "DIČ poplatníka: CZ1", "ID Pokladního zařízení: K1",
          "ID Provozovny: 7"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        settings.PouzivatEET = true;
        settings.EETDic = "CZ1";
        settings.EETIDPokladny = "K1";
        settings.EETIDProvozovny = 7;
        settings.EETBeznyRezim = c.bezny;
        settings.BezDPH = c.bezDph;
        settings.EETDICPoverujiciho = c.poverujici;
        eet.codes = c.codes;
        ReceiptInput input;
        // One line without a rate: an account without lines registers nothing.
        input.items = {ReceiptItem{1, "Taška", 0, "0"}};
        input.CelkovaCena = "0Kč";

        const auto receipt = ComposeReceipt(input, {}, settings, eet, clock, op);
        ASSERT_TRUE(receipt);

        // Header (3 lines), separator, the line, separator, total, separator, [VAT line, separator].
        const std::size_t start = c.bezDph ? 8 : 10;
        const std::vector<std::string> block(
            receipt->lines.begin() + static_cast<long>(start),
            receipt->lines.begin() + static_cast<long>(start + c.block.size()));
        EXPECT_EQ(block, c.block);
        // The number after the block is the 57 set by the scripted step.
        EXPECT_EQ(receipt->lines[start + c.block.size()], "Číslo účtenky: 57");
    }
}

TEST_F(ReceiptComposition, NoVatPayerHasNoBreakdownAndTheSumsStayInHellers) {
    settings.BezDPH = true;
    // With BezDPH on, no line starts with "DPH ", even for a receipt without goods.
    const auto receipt = ComposeReceipt({ReadReceiptItems(dir / "none.dat"), false, "0Kč", std::nullopt}, {},
                                        settings, eet, clock, op);
    ASSERT_TRUE(receipt);
    for (const auto& line : receipt->lines) {
        EXPECT_EQ(line.rfind("DPH ", 0), std::string::npos) << line;
    }

    WriteAccount(dir / "Ucet1.dat", kExampleAccount);
    const auto sale = ComposeReceipt({ReadReceiptItems(dir / "Ucet1.dat"), false, "28,9Kč", std::nullopt}, {},
                                     settings, eet, clock, op);
    ASSERT_TRUE(sale);
    // The sums are still computed, here 3,77, although nothing prints them.
    EXPECT_EQ(sale->sums.Dan1, 3.77);
    // Header 3, separator, goods 2, separator, total, separator, number.
    EXPECT_EQ(sale->lines[9].rfind("Číslo účtenky: ", 0), 0u);
}

// Rate 4 at 10%: 2 × 11 = 22 gives 22 × 10 / 110 = 2. The second receipt is given the first
// receipt's sums as its second argument, yet its own 55 gives 5 with no carry-over.
TEST_F(ReceiptComposition, EachReceiptSumsOnlyItsOwnLines) {
    settings.UseD4 = true;
    settings.DPHSazba4 = "10";
    WriteAccount(dir / "Ucet1.dat", {{"A", "2", "11", 4}});
    WriteAccount(dir / "Ucet2.dat", {{"B", "1", "55", 4}});
    const ReceiptSums first =
        ComposeReceipt({ReadReceiptItems(dir / "Ucet1.dat"), false, "22Kč", std::nullopt}, {}, settings, eet,
                       clock, op)
            ->sums;
    const ReceiptSums second =
        ComposeReceipt({ReadReceiptItems(dir / "Ucet2.dat"), false, "55Kč", std::nullopt}, first, settings,
                       eet, clock, op)
            ->sums;

    EXPECT_EQ(first.Zakl_dan4, 22.0);
    EXPECT_EQ(first.Dan4, 2.0);
    EXPECT_EQ(second.Zakl_dan4, 55.0);
    EXPECT_EQ(second.Dan4, 5.0);
}

// Each VAT sum is whole hellers, halves away from zero, decided on the exact amount (2,675 is a
// half and goes up; no binary fraction decides it).
TEST_F(ReceiptComposition, VatIsRoundedToHundredthsOnTheStoredValue) {
    settings.MatematickyOdpocet = false;
    settings.K1 = true;
    settings.Koef1 = "0,1";
    struct Case {
        std::string cena;
        bool storno;
        std::string line;
    };
    // With coefficient 0,1: 0,125 → 0,13, 2,675 → 2,68, 1,005 → 1,01, 0,004 → 0 and 9999,995 →
    // 10000. Each base is the price minus that VAT.
    const Case cases[] = {
        {"1,25", false, "DPH 15% = 0,13Kč (bez DPH: 1,12Kč)"},
        {"1,25", true, "DPH 15% = -0,13Kč (bez DPH: -1,12Kč)"},
        {"26,75", false, "DPH 15% = 2,68Kč (bez DPH: 24,07Kč)"},
        {"26,75", true, "DPH 15% = -2,68Kč (bez DPH: -24,07Kč)"},
        {"10,05", false, "DPH 15% = 1,01Kč (bez DPH: 9,04Kč)"},
        {"0,04", false, "DPH 15% = 0Kč (bez DPH: 0,04Kč)"},
        {"99999,95", false, "DPH 15% = 10000Kč (bez DPH: 89999,95Kč)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cena);
        ReceiptInput input{{{1, "X", 1, c.cena}}, c.storno, "1Kč", std::nullopt};
        const auto receipt = ComposeReceipt(input, {}, settings, eet, clock, op);
        ASSERT_TRUE(receipt);
        // The storno banner moves the breakdown one line down.
        EXPECT_EQ(receipt->lines[c.storno ? 9 : 8], c.line);
    }
}

TEST_F(ReceiptComposition, NumbersThatAreNotNeededAreNotConverted) {
    // The coefficient method never reads the rate as a number; the mathematical one never reads
    // the coefficient; a rate without lines is not computed at all.
    settings.DPHSazba1 = "patnáct";
    settings.K1 = true;
    settings.MatematickyOdpocet = false;
    settings.Koef2 = "nic";
    settings.DPHSazba3 = "x";
    const auto receipt = ComposeReceipt({{{1, "A", 1, "10"}, {1, "B", 2, "10"}}, false, "20Kč", std::nullopt},
                                        {}, settings, eet, clock, op);
    ASSERT_TRUE(receipt);
    // An empty operator log shows that no conversion was attempted and failed.
    EXPECT_TRUE(op.log.empty());
}

TEST_F(ReceiptComposition, UnusableNumbersStopTheReceiptAndChangeNothing) {
    struct Case {
        const char* name;
        void (*spoil)(Settings&);
        std::vector<Item> items;
        std::string message;
    };
    // The failures are a price with no digits (the message names the item's position and its
    // name), a rate with a fraction, a rate of -100 that makes the 100 + rate divisor zero, and a
    // coefficient with no digits.
    const Case cases[] = {
        {"price without digits",
         [](Settings&) {},
         {{"A", "1", "10", 1}, {"B", "1", "zdarma", 1}},
         "Položka 2 účtu („B“) je poškozená: cenu „zdarma“ nelze přečíst.\rÚčet nelze zaplatit ani "
         "stornovat, "
         "dokud tuto položku neodeberete."},
        {"rate not a whole number",
         [](Settings& s) { s.DPHSazba1 = "15,5"; },
         {{"A", "1", "10", 1}},
         "Sazba DPH 1 „15,5“ není celé číslo. Účtenku nelze vytvořit."},
        {"rate that divides by zero",
         [](Settings& s) { s.DPHSazba1 = "-100"; },
         {{"A", "1", "10", 1}},
         "Sazba DPH 1 „-100“ není platná. Účtenku nelze vytvořit."},
        {"coefficient without digits",
         [](Settings& s) {
             s.K2 = true;
             s.MatematickyOdpocet = false;
             s.Koef2 = "x";
         },
         {{"A", "1", "10", 2}},
         "Koeficient DPH 2 „x“ není číslo. Účtenku nelze vytvořit."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Settings are reset in every case because the previous case's spoil left them changed.
        settings = ExampleSettings();
        settings.PouzivatEET = true;
        auto s = session(c.items);
        // The settings are spoiled after the session exists, so the refusal comes from composing,
        // not from opening the account.
        c.spoil(settings);
        s->setLastReceiptLines({"předchozí"});
        WriteAll(dir / "LastReceipt.txt", "předchozí\r\n");
        // The log and call count are cleared so that each case checks only its own message and
        // calls.
        op.log.clear();
        eet.calls = 0;

        EXPECT_FALSE(ComposeAccountReceipt(*s, ReceiptKind::Paid, std::nullopt, settings, eet, clock, op));

        // A refusal is exactly one error message. It never reaches the EET step and leaves both
        // the saved last receipt and the session's last lines untouched.
        EXPECT_EQ(op.log, std::vector<std::string>{"error: " + c.message});
        EXPECT_EQ(eet.calls, 0);
        EXPECT_EQ(ReadAll(dir / "LastReceipt.txt"), "předchozí\r\n");
        EXPECT_EQ(s->lastReceiptLines(), std::vector<std::string>{"předchozí"});
    }
}

TEST_F(ReceiptComposition, MissingAccountFileGivesAReceiptWithoutGoods) {
    till::SalesSession s(dir.path(), settings, op, clock);
    s.selectAccount(2);
    const auto receipt = ComposeAccountReceipt(s, ReceiptKind::Paid, std::nullopt, settings, eet, clock, op);
    ASSERT_TRUE(receipt);
    EXPECT_EQ(receipt->lines[3], receipt->lines[4]);  // the two separators enclose no goods
    EXPECT_EQ(receipt->lines[5], "CELKEM K ÚHRADĚ:" + std::string(26, ' ') + "0Kč");
}

}  // namespace
}  // namespace vendaro
