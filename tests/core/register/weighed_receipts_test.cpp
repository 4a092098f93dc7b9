// Receipts of weighed goods paid in cash, by card and by QR, golden as text and as ESC/POS bytes:
// every amount printed is whole hellers, and the QR code's amount, the archive and the closing
// count the same hellers the receipt printed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "core/base/profile_file.h"
#include "core/receipt/payment.h"
#include "core/receipt/receipt_money.h"
#include "core/receipt/receipt_output.h"
#include "core/receipt/receipt_text.h"
#include "core/reports/report_generation.h"
#include "finishing_fixture.h"
#include "support/escpos_reader.h"

namespace vendaro::testing {
namespace {

// Output goes to an ESC/POS printer with a drawer and QR payment. VAT is on at 21 % and 12 %, and
// both kg cards sit at rate 2, the 12 % one.
class WeighedReceipts : public FinishingTest {
  protected:
    WeighedReceipts() {
        settings.TypTiskarny = static_cast<int>(PrinterType::EscPos);
        settings.EscPosZasuvka = true;
        settings.EscPosQRPlatba = true;
        settings.QRUcet = "CZ6508000000192000145399";
        settings.QRText = "Děkujeme, Šťastný nákup";
        settings.BezDPH = false;
        settings.DPHSazba1 = "21";
        settings.DPHSazba2 = "12";
        WriteCard(
            dir.path(), "EIDAM",
            {{"Jmeno", "Eidam"}, {"Cena", "59,9"}, {"SazbaDPH", "2"}, {"Skladem", "10"}, {"Jednotka", "kg"}});
        WriteCard(dir.path(), "JABLKA",
                  {{"Jmeno", "Jablka"},
                   {"Cena", "29,9"},
                   {"SazbaDPH", "2"},
                   {"Skladem", "50"},
                   {"Jednotka", "kg"}});
    }

    // 0,335 kg × 59,90 + 2,5 kg × 29,90 + a direct sale 1,335 × 100,49 at 21 %.
    void sellBasket() {
        // Each item passes through the code field with its weight in the quantity field. The 0 in
        // the direct sale puts Dort in the 21 % group.
        for (const auto& [code, quantity] : {std::pair{"EIDAM", "0,335"}, std::pair{"JABLKA", "2,5"}}) {
            codeField = code;
            quantityField = quantity;
            ASSERT_TRUE(enterCode()) << code;
        }
        ASSERT_TRUE(session.addDirectSale({"Dort", "100,49", "1,335", 0}));
    }

    // With VENDARO_UPDATE_GOLDEN set, the actual output overwrites the stored file before it is
    // read back, so the comparison passes and the file is refreshed.
    static std::string Golden(const std::string& name, const std::string& actual) {
        const auto file = std::filesystem::path(VENDARO_TEST_FIXTURES) / "receipt" / name;
        if (std::getenv("VENDARO_UPDATE_GOLDEN") != nullptr) {
            WriteAll(file, actual);
        }
        return ReadAll(file);
    }
};

// The account total must be 228,97 at the start of every case: 0,335 × 59,90 = 20,0665 rounds to
// 20,07, and 1,335 × 100,49 = 134,154 rounds to 134,15.
TEST_F(WeighedReceipts, EveryOutputCountsTheSameHellers) {
    struct Case {
        const char* name;
        PaymentKind kind;
        std::optional<Money> received;
        std::string paid;  // what changed hands, as printed
        std::string am;    // the QR code's amount; empty: no code
    };
    // 20,07 + 74,75 + 134,15 = 228,97
    const Case cases[] = {
        {"cash", PaymentKind::Cash, Money::fromUnits(500), "229", ""},
        {"card", PaymentKind::Card, std::nullopt, "228,97", ""},
        {"qr", PaymentKind::Qr, std::nullopt, "228,97", "228.97"},
    };
    // Group 2 holds the decimals after the comma of each amount before "Kč"; whole hellers allow
    // at most two.
    const std::regex amount(R"((-?\d+(?:,(\d+))?) ?Kč)");
    Money takenInAll;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        printer.rawJobs.clear();
        sellBasket();
        ASSERT_EQ(session.account().total, Money::fromRaw(2289700));
        ASSERT_EQ(session.account().CelkovaCena, "228,97Kč");
        // Only cash sets an amount received; card and QR leave it empty.
        Payment payment = PaymentFor(c.kind, session.account().total);
        payment.received = c.received;
        const till::FinishOutcome out = finishing.issue(ReceiptKind::Paid, payment);
        ASSERT_TRUE(out.composed) << (op.log.empty() ? "" : op.log.back());
        ASSERT_TRUE(out.receipt);
        const Receipt& receipt = *out.receipt;

        const std::string text = ReceiptText(receipt.lines);
        EXPECT_EQ(text, Golden(std::string("weighed_") + c.name + ".txt", text));
        ASSERT_EQ(printer.rawJobs.size(), 1u);
        const std::string& bytes = printer.rawJobs[0].bytes;
        EXPECT_EQ(bytes, Golden(std::string("weighed_") + c.name + ".escpos", bytes));

        // No amount with more than two decimals, on paper or on the screen's copy.
        for (const std::string& line : receipt.lines) {
            for (std::sregex_iterator m(line.begin(), line.end(), amount), end; m != end; ++m) {
                EXPECT_LE((*m)[2].length(), 2) << line;
            }
        }
        EXPECT_NE(text.find("(0,335 kg × 59,90 Kč/kg) = 20,07Kč [12%]"), std::string::npos) << text;
        EXPECT_NE(text.find("(2,5 kg × 29,90 Kč/kg) = 74,75Kč [12%]"), std::string::npos) << text;
        EXPECT_NE(text.find("1,335xDort"), std::string::npos) << text;
        // The 12 % group holds 94,82, split as 84,66 + 10,16. The 21 % group holds 134,15, split
        // as 110,87 + 23,28.
        EXPECT_NE(text.find("DPH 12% = 10,16Kč (bez DPH: 84,66Kč)"), std::string::npos) << text;
        EXPECT_NE(text.find("DPH 21% = 23,28Kč (bez DPH: 110,87Kč)"), std::string::npos) << text;
        // Cash prints 229, the total rounded to whole crowns; card and QR print the exact 228,97.
        EXPECT_NE(text.find(c.paid + "Kč"), std::string::npos) << text;

        // The QR code asks for the receipt's hellers, its message without diacritics.
        const EscPosReading read = ReadEscPos(bytes, "CP852");
        if (c.am.empty()) {
            EXPECT_EQ(read.qrData, "");
        } else {
            EXPECT_NE(read.qrData.find("*AM:" + c.am + "*"), std::string::npos) << read.qrData;
            EXPECT_NE(read.qrData.find("*MSG:Uctenka " + std::to_string(receipt.number) +
                                       ", Dekujeme, Stastny nakup"),
                      std::string::npos)
                << read.qrData;
        }

        // The archive keeps the same sums.
        ASSERT_TRUE(out.archived);
        const ProfileFile archived(out.archived->account);
        EXPECT_EQ(archived.readString(kMoneySection, "Celkem", ""), "228,97");
        EXPECT_EQ(archived.readString(kMoneySection, "DPH2", ""), "10,16");
        EXPECT_EQ(archived.readString(kMoneySection, "Zaklad1", ""), "110,87");
        EXPECT_EQ(archived.readString(kPaymentSection, "Castka", ""), c.paid);
        takenInAll += receipt.money.paid();
    }

    // The closing counts what the receipts recorded.
    const GenerationResult day = GenerateReports(dir.path(), settings);
    ASSERT_TRUE(day.reports) << day.problem;
    const GeneratedReports& r = *day.reports;
    // Takings are 229 + 2 × 228,97 = 686,94, while goods are 3 × 228,97 = 686,91, leaving 0,03 of
    // cash rounding. Each VAT row is three receipts' worth: 3 × 10,16 = 30,48 and 3 × 23,28 =
    // 69,84.
    EXPECT_EQ(takenInAll, Money::fromRaw(2290000 + 2 * 2289700));
    EXPECT_EQ(r.labels.CelkovaCena, formatMoney(takenInAll) + "Kč");
    EXPECT_EQ(r.labels.Zbozi, "Zboží: 686,91Kč");
    EXPECT_EQ(r.labels.Zaokrouhleni, "Zaokrouhlení hotovosti: 0,03Kč");
    EXPECT_EQ(r.labels.DPHLabel[1], "DPH 12%: 30,48Kč");
    EXPECT_EQ(r.labels.DPHLabel[0], "DPH 21%: 69,84Kč");
    // Cash takings plus the rounding give back the 229 that changed hands.
    EXPECT_EQ(r.takings.of(PaymentKind::Cash) + r.takings.cashRounding, Money::fromUnits(229));
    EXPECT_EQ(r.takings.of(PaymentKind::Card), Money::fromRaw(2289700));
    EXPECT_EQ(r.takings.of(PaymentKind::Qr), Money::fromRaw(2289700));
}

}  // namespace
}  // namespace vendaro::testing
