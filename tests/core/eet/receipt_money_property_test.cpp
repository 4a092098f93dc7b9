// Random baskets (weighed and whole goods, every rate, direct sales, payments in every kind,
// stornos and refunds) issued through the real finishing with the real EET step: every message's
// parts add up to its celk_trzba, which is what changed hands; per rate base + VAT = gross; and at
// the end of the day the closing's VAT per rate is the VAT the receipts printed and its takings per
// kind are what was paid.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "core/base/decimal_text.h"
#include "core/base/profile_file.h"
#include "core/config/vat_kinds.h"
#include "core/mail/email_module.h"
#include "core/register/finishing.h"
#include "core/register/refund.h"
#include "core/register/sales_session.h"
#include "core/reports/report_generation.h"
#include "core/stock/stock_test_files.h"
#include "register_step_fixture.h"
#include "support/recording_printer.h"

namespace vendaro {
namespace {

using namespace vendaro::testing::eet;
using vendaro::testing::RecordingPrinter;
using vendaro::testing::WriteCard;

// A receipt window that shows nothing, so finishing can run with no display.
class HiddenReceiptWindow final : public till::ReceiptWindow {
  public:
    void showReceipt(const std::vector<std::string>&) override {}
    void hideReceipt() override {}
};

// A message's amount: "" (not sent) is zero.
Money Amount(const std::string& text) {
    // A message that does not send an amount counts as zero. Otherwise the dot is turned into a
    // comma for ParseCzechMoney, and value() assumes the text parses.
    if (text.empty()) {
        return Money{};
    }
    std::string czech = text;
    for (char& c : czech) {
        if (c == '.') {
            c = ',';
        }
    }
    return ParseCzechMoney(czech).value();
}

// The VAT the receipt printed for the rate text ("DPH 12% = 10,16Kč (bez DPH: 84,66Kč)").
Money PrintedVat(const std::vector<std::string>& lines, const std::string& rate) {
    // Takes the first line that starts with "DPH <rate>% = " and parses up to "Kč". For "DPH 12% =
    // 10,16Kč (bez DPH: 84,66Kč)" the result is 10,16. A rate the receipt never prints counts as
    // zero.
    const std::string head = "DPH " + rate + "% = ";
    for (const std::string& line : lines) {
        if (line.rfind(head, 0) == 0) {
            const std::size_t end = line.find("Kč", head.size());
            return ParseCzechMoney(line.substr(head.size(), end - head.size())).value();
        }
    }
    return Money{};
}

using ReceiptMoneyProperty = RegisterStep;

TEST_F(ReceiptMoneyProperty, EveryMessageAddsUpAndTheDayClosesOnWhatWasPrinted) {
    StepWorld w(*playground);
    Settings& s = w.settings;
    // Slot order matters. The assertions below map slot 1 (21) to dan1, slot 5 (15) to dan2 and
    // slot 2 (12) to dan3. Slots 3 (0) and 4 (10) appear only in the total.
    const std::array<std::string, 5> rates = {"21", "12", "0", "10", "15"};
    s.DPHSazba1 = rates[0];
    s.DPHSazba2 = rates[1];
    s.DPHSazba3 = rates[2];
    s.DPHSazba4 = rates[3];
    s.DPHSazba5 = rates[4];
    // 21 % basic, 15 % first reduced, 12 % second reduced; 10 % and 0 % have no field of their own.
    SetVatKindsFromRates(s);
    s.UseD1 = s.UseD2 = s.UseD3 = s.UseD4 = s.UseD5 = true;
    s.PouzitDPH = true;
    s.TiskUctenky = true;
    s.ProdejMinus = true;

    struct Goods {
        std::string code, price, rate, unit;
    };
    // Weighed and whole goods cover rate slots 1 to 5. KNIHA has a four-decimal price.
    const std::vector<Goods> goods = {
        {"EIDAM", "59,9", "2", "kg"}, {"JABLKA", "29,9", "2", "kg"}, {"SYR", "219,9", "1", "kg"},
        {"ROHLIK", "3,5", "1", "ks"}, {"VINO", "149", "4", "ks"},    {"KNIHA", "12,3456", "5", "ks"},
        {"LEK", "0,35", "3", "kg"},
    };
    for (const Goods& g : goods) {
        WriteCard(w.data.path(), g.code,
                  {{"Jmeno", g.code},
                   {"Cena", g.price},
                   {"SazbaDPH", g.rate},
                   {"Skladem", "1000"},
                   {"Jednotka", g.unit}});
    }
    till::SalesSession session(w.data.path(), s, w.op, w.clock);
    RecordingPrinter printer;
    EmailModule mail(w.data.path(), w.clock);
    HiddenReceiptWindow receiptWindow;
    till::SaleFinishing finishing(session, s, printer, mail, w.waiting, receiptWindow, w.op, w.clock);
    finishing.setEetStep(&w.step);
    session.selectAccount(1);

    // A fixed seed makes every run draw the same baskets.
    std::mt19937 random(20241214);
    const auto pick = [&random](int below) {
        return std::uniform_int_distribution<int>(0, below - 1)(random);
    };
    std::array<Money, 5> printedVat{};
    std::array<Money, 3> paid{};
    std::vector<std::filesystem::path> refundable;
    int issued = 0;

    for (int round = 0; round < 24; ++round) {
        SCOPED_TRACE(round);
        const PaymentKind kind = kPaymentKinds[static_cast<std::size_t>(pick(3))];
        // A refund is tried only when something is refundable; otherwise what == 0 becomes a sale.
        const int what = pick(10);  // 0: refund, 1: storno, else a sale
        till::FinishOutcome out;
        if (what == 0 && !refundable.empty()) {
            const std::size_t which = static_cast<std::size_t>(pick(static_cast<int>(refundable.size())));
            const ProfileFile original(refundable[which]);
            till::RefundChoice choice;
            // The archive name is the account copy's path without its extension. The quantity
            // refunded is that of the original's first line.
            choice.archiveName = std::filesystem::path(refundable[which]).replace_extension();
            choice.quantities.emplace_back(1, ReadMoney(original, "Data1", "Kusu", Money{}));
            // Removed from the list, so a receipt is refunded at most once.
            refundable.erase(refundable.begin() + static_cast<std::ptrdiff_t>(which));
            out = finishing.issue(choice, PaymentFor(kind, Money{}));
        } else {
            const int lines = 1 + pick(5);
            for (int l = 0; l < lines; ++l) {
                if (pick(4) == 0) {
                    // A direct sale: any rate or none, a price and quantity of their own.
                    const std::string price = std::to_string(pick(500)) + "," + std::to_string(10 + pick(90));
                    const std::string quantity =
                        std::to_string(pick(3)) + "," + std::to_string(100 + pick(900));
                    ASSERT_TRUE(session.addDirectSale({"Přímý", price, quantity, pick(6) - 1}))
                        << price << " " << quantity;
                } else {
                    const Goods& g = goods[static_cast<std::size_t>(pick(static_cast<int>(goods.size())))];
                    // Weighed goods get 0,001 to 2,999; whole goods get 1 to 4 pieces.
                    const std::string quantity =
                        g.unit == "kg" ? std::to_string(pick(3)) + "," + std::to_string(1 + pick(999))
                                       : std::to_string(1 + pick(4));
                    ASSERT_TRUE(session.sellCode(g.code, quantity).sold) << g.code << " " << quantity;
                }
            }
            const bool storno = what == 1;
            // A storno pays the negated account total.
            const Money total = storno ? -session.account().total : session.account().total;
            out = finishing.issue(storno ? ReceiptKind::Storno : ReceiptKind::Paid, PaymentFor(kind, total));
        }
        ASSERT_TRUE(out.composed) << ::testing::PrintToString(w.op.log);
        ASSERT_TRUE(out.receipt && out.archived);
        const Receipt& receipt = *out.receipt;
        const ReceiptMoney& money = receipt.money;
        ++issued;
        // Only paid receipts with items become candidates for a later refund.
        if (receipt.kind == ReceiptKind::Paid && !receipt.items.empty()) {
            refundable.push_back(out.archived->account);
        }

        // The message: every part whole hellers, together the total that changed hands. Rates
        // without a kind (slots 3 and 4) and lines without a rate count in the total only.
        ASSERT_EQ(w.sent().size(), static_cast<std::size_t>(issued));
        Money parts;
        for (const char* part :
             {"zakl_nepodl_dph", "zakl_dan1", "dan1", "zakl_dan2", "dan2", "zakl_dan3", "dan3"}) {
            const Money amount = Amount(w.lastData(part));
            EXPECT_TRUE(amount.wholeHellers()) << part;
            parts += amount;
        }
        const Money celkTrzba = Amount(w.lastData("celk_trzba"));
        EXPECT_EQ(celkTrzba, money.paid());
        // The five message parts, plus the gross of slots 3 and 4, plus lines without a rate, must
        // equal celk_trzba.
        EXPECT_EQ(parts + money.rate(3).gross + money.rate(4).gross + money.withoutRate, celkTrzba);
        EXPECT_EQ(Amount(w.lastData("zakl_dan1")), money.rate(1).base);
        EXPECT_EQ(Amount(w.lastData("dan2")), money.rate(5).vat);
        EXPECT_EQ(Amount(w.lastData("dan3")), money.rate(2).vat);

        Money lines;
        for (const Money amount : money.lines) {
            lines += amount;
        }
        EXPECT_EQ(lines, money.total);
        for (int n = 1; n <= 5; ++n) {
            const RateMoney& r = money.rate(n);
            EXPECT_EQ(r.base + r.vat, r.gross) << n;
            const Money printed = PrintedVat(receipt.lines, rates[static_cast<std::size_t>(n - 1)]);
            EXPECT_EQ(printed, r.vat) << n;
            printedVat[static_cast<std::size_t>(n - 1)] += printed;
        }
        // Payments are summed by receipt.paidIn(). Indexes 0, 1 and 2 are compared at the end with
        // cash, card and QR takings.
        paid[static_cast<std::size_t>(receipt.paidIn())] += money.paid();
        // 61 seconds is more than a minute, so consecutive receipts never share the same clock
        // minute.
        w.clock.advance(std::chrono::seconds(61));
    }

    const GenerationResult day = GenerateReports(w.data.path(), s);
    ASSERT_TRUE(day.reports) << day.problem;
    const GeneratedReports& r = *day.reports;
    EXPECT_EQ(r.receipts, static_cast<std::size_t>(issued));
    for (std::size_t n = 0; n < 5; ++n) {
        EXPECT_EQ(r.vat[n], printedVat[n]) << n + 1;
    }
    // Cash takings plus the cash rounding must equal what was paid in cash.
    EXPECT_EQ(r.takings.of(PaymentKind::Cash) + r.takings.cashRounding, paid[0]);
    EXPECT_EQ(r.takings.of(PaymentKind::Card), paid[1]);
    EXPECT_EQ(r.takings.of(PaymentKind::Qr), paid[2]);
    // The CelkovaCena label is the sum of all three kinds, formatted with "Kč".
    EXPECT_EQ(r.labels.CelkovaCena, formatMoney(paid[0] + paid[1] + paid[2]) + "Kč");
}

}  // namespace
}  // namespace vendaro
