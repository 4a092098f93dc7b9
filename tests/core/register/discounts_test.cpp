// Discounts through the register's own paths: given to a line and to the receipt of the selected
// account, refused with the reason and nothing written, printed on the receipt, registered with
// EET and counted by the reports after the discount, and refunded less what the sale took off.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/account/discount.h"
#include "core/base/decimal_text.h"
#include "core/base/text_file.h"
#include "core/config/receipt_numbers.h"
#include "core/ledger/archive.h"
#include "core/receipt/receipt_money.h"
#include "core/register/refund.h"
#include "core/reports/closing.h"
#include "finishing_fixture.h"

namespace vendaro {
namespace {

namespace fs = std::filesystem;
using testing::ReadAll;

Money Kc(std::int64_t hellers) {
    return Money::fromRaw(hellers * Money::kHeller);
}

// What the EET step was given for each receipt; numbers the receipts as the real step does.
class RegisteringEet final : public EetStep {
  public:
    explicit RegisteringEet(fs::path dataDir) : dataDir_(std::move(dataDir)) {}
    std::vector<ReceiptSums> sales;
    EetCodes registerSale(Settings& settings, ReceiptSums& sums, bool /*negative*/) override {
        settings.ePor = AdvanceReceiptNumber(dataDir_).issued;
        sales.push_back(sums);
        return {"fik-" + std::to_string(settings.ePor), "bkp", "pkp", false};
    }

  private:
    fs::path dataDir_;
};

// Coffee 45 Kč at 21 % with 10 % off the line, two loaves of 50 Kč at 12 %, 20 Kč off the receipt.
class Discounts : public testing::FinishingTest {
  protected:
    RegisteringEet eet{dir.path()};

    Discounts() {
        settings.PouzivatEET = true;
        settings.BezDPH = false;
        settings.PouzitDPH = true;
        settings.DPHSazba1 = "21";
        settings.DPHSazba2 = "12";
        settings.UseD2 = true;
        finishing.setEetStep(&eet);
    }

    void fillAccount() {
        ASSERT_TRUE(session.addDirectSale({"Káva", "45", "1", 0}));
        ASSERT_TRUE(session.addDirectSale({"Chléb", "50", "2", 1}));
    }
    void giveBoth() {
        const Outcome<> line =
            session.giveDiscount({0, Discount{DiscountKind::Percent, Money::fromUnits(10)}});
        ASSERT_TRUE(line.ok()) << line.message();
        const Outcome<> receipt =
            session.giveDiscount({std::nullopt, Discount{DiscountKind::Amount, Kc(2000)}});
        ASSERT_TRUE(receipt.ok()) << receipt.message();
    }
};

TEST_F(Discounts, RefusalsSayWhyAndWriteNothing) {
    struct Case {
        std::optional<int> line;
        Discount discount;
        const char* told;
    };
    const Case cases[] = {
        {-1, {DiscountKind::Percent, Money::fromUnits(10)}, "Vyberte v účtence položku"},
        {2, {DiscountKind::Percent, Money::fromUnits(10)}, "Vyberte v účtence položku"},
        {0, {DiscountKind::Amount, Kc(4501)}, "Sleva 45,01 Kč je větší než částka položky 45,00 Kč."},
        {std::nullopt, {DiscountKind::Amount, Kc(14501)}, "je větší než celková částka účtu 145,00 Kč"},
    };
    const auto before = files();
    {
        // An empty account has nothing to discount.
        const Outcome<> empty = session.giveDiscount({std::nullopt, cases[0].discount});
        ASSERT_FALSE(empty.ok());
        EXPECT_EQ(empty.message(), "Účet je prázdný: není čemu dát slevu.");
    }
    fillAccount();
    const auto filled = files();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.told);
        const Outcome<> out = session.giveDiscount({c.line, c.discount});
        ASSERT_FALSE(out.ok());
        EXPECT_NE(out.message().find(c.told), std::string::npos) << out.message();
        EXPECT_EQ(files(), filled);
    }
    EXPECT_EQ(session.account().total, Kc(14500));

    // A line's whole amount may go, and taking the discount back leaves the account as it was.
    ASSERT_TRUE(session.giveDiscount({0, Discount{DiscountKind::Amount, Kc(4500)}}).ok());
    EXPECT_EQ(session.account().total, Kc(10000));
    ASSERT_TRUE(session.giveDiscount({0, std::nullopt}).ok());
    EXPECT_EQ(session.account().total, Kc(14500));
    EXPECT_FALSE(session.discountOf(0));
    EXPECT_NE(before, filled);
}

TEST_F(Discounts, TheScreenTheReceiptEetAndTheReportsCarryTheDiscountedAmounts) {
    fillAccount();
    giveBoth();
    EXPECT_EQ(session.discountOf(0), (Discount{DiscountKind::Percent, Money::fromUnits(10)}));
    EXPECT_EQ(session.discountOf(std::nullopt), (Discount{DiscountKind::Amount, Kc(2000)}));
    const till::AccountView& view = session.account();
    EXPECT_EQ(view.total, Kc(12050));
    EXPECT_EQ(view.CelkovaCena, "120,5Kč");
    EXPECT_NE(view.items[0].find("Sleva 10 %: −4,50 Kč"), std::string::npos) << view.items[0];
    EXPECT_EQ(view.items[1].find("Sleva"), std::string::npos);
    EXPECT_EQ(view.receiptDiscountText, "Sleva: −20,00 Kč");

    const till::FinishOutcome paid = finishing.payAccount();
    ASSERT_TRUE(paid.composed);
    ASSERT_TRUE(paid.archived);
    EXPECT_TRUE(op.log.empty()) << ::testing::PrintToString(op.log);

    // The printed receipt, character for character.
    const fs::path golden = fs::path(VENDARO_TEST_FIXTURES) / "receipt" / "discounts.txt";
    const std::string text = ReadAll(dir / "LastReceipt.txt");
    if (std::getenv("VENDARO_UPDATE_GOLDEN") != nullptr) {
        testing::WriteAll(golden, text);
    }
    EXPECT_EQ(text, ReadAll(golden));

    // EET: the VAT of each rate after the discount (34,73 and 85,77; see the money's own tests).
    ASSERT_EQ(eet.sales.size(), 1u);
    EXPECT_EQ(eet.sales[0].Celk_trzba, 120.5);
    EXPECT_EQ(eet.sales[0].Zakl_dan1, 34.73);
    EXPECT_EQ(eet.sales[0].Dan1, 6.03);
    EXPECT_EQ(eet.sales[0].Zakl_dan2, 85.77);
    EXPECT_EQ(eet.sales[0].Dan2, 9.19);

    // The archive keeps the discounts as added keys beside the sums.
    const ProfileFile archived(fs::path(paid.archived->account));
    EXPECT_EQ(archived.readString("Data1", "Sleva", ""), "10%");
    EXPECT_EQ(archived.readString("Data", "Sleva", ""), "20");
    EXPECT_EQ(archived.readString(kMoneySection, "SlevaUctu", ""), "20");
    EXPECT_EQ(archived.readString(kMoneySection, "SlevyPolozek", ""), "4,5");
    EXPECT_EQ(archived.readString(kMoneySection, "Celkem", ""), "120,5");
    // The account is empty again, its discount gone with its lines.
    EXPECT_FALSE(session.discountOf(std::nullopt));

    // The reports count what was paid, each line less its part of the discounts.
    const GenerationResult result = GenerateReports(dir.path(), settings);
    ASSERT_TRUE(result.reports) << result.problem;
    const GeneratedReports& r = *result.reports;
    EXPECT_EQ(r.totalAmount, Kc(12050));
    EXPECT_EQ(r.vat[0], Kc(603));
    EXPECT_EQ(r.vat[1], Kc(919));
    Money amounts;
    for (const auto& row : r.sales.rows) {
        // "Cena Celkem:" of each row of the sales report.
        if (const auto amount = row.size() > 5 ? ParseCzechMoney(row[5]) : std::nullopt) {
            amounts += *amount;
        }
    }
    EXPECT_EQ(amounts, Kc(12050));
}

TEST_F(Discounts, ARefundGivesBackWhatWasPaidNeverMore) {
    fillAccount();
    giveBoth();
    const till::FinishOutcome paid = finishing.payAccount();
    ASSERT_TRUE(paid.archived);
    const fs::path original = fs::path(paid.archived->account).replace_extension();
    clock.advance(std::chrono::minutes(1));

    // The coffee (34,73 paid for it), then the loaves one at a time: 42,88 and 42,89, together
    // exactly the 85,77 paid for them.
    const std::vector<std::pair<std::vector<std::pair<std::int64_t, Money>>, std::int64_t>> refunds = {
        {{{1, Money::fromUnits(1)}}, -3473},
        {{{2, Money::fromUnits(1)}}, -4288},
        {{{2, Money::fromUnits(1)}}, -4289},
    };
    for (const auto& [quantities, total] : refunds) {
        const till::FinishOutcome out = finishing.issue(till::RefundChoice{original, quantities});
        ASSERT_TRUE(out.composed) << ::testing::PrintToString(op.log);
        EXPECT_EQ(eet.sales.back().Celk_trzba, Kc(-total).toDouble());
        clock.advance(std::chrono::minutes(1));
    }
    const GenerationResult result = GenerateReports(dir.path(), settings);
    ASSERT_TRUE(result.reports) << result.problem;
    EXPECT_EQ(result.reports->totalAmount, Money{});
    EXPECT_EQ(result.reports->vat[0], Money{});
    EXPECT_EQ(result.reports->vat[1], Money{});
}

}  // namespace
}  // namespace vendaro
