// Finishing a sale on an ESC/POS receipt printer: the total in double height, the cash drawer
// opened once per cash receipt (also when receipts are not printed), never by a reprint.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/receipt/payment.h"
#include "core/receipt/receipt_output.h"
#include "finishing_fixture.h"
#include "support/escpos_reader.h"

namespace vendaro::testing {
namespace {

// Switches the inherited finishing setup to the ESC/POS printer with the drawer setting on.
// Printing stays on and the copy off from FinishingTest, so each finished receipt lands as raw
// bytes in printer.rawJobs and printer.jobs stays empty.
class EscPosFinishing : public FinishingTest {
  protected:
    EscPosFinishing() {
        settings.TypTiskarny = static_cast<int>(PrinterType::EscPos);
        settings.EscPosZasuvka = true;
    }

    // Counts drawer pulses in one decoded job by exact match on the reader's command text, so a
    // pulse on another pin or with other timings is not counted.
    static int Pulses(const EscPosReading& read) {
        return static_cast<int>(
            std::count(read.commands.begin(), read.commands.end(), "drawer pin 2 50/500 ms"));
    }
};

TEST_F(EscPosFinishing, APaymentPrintsOneRawJobWithTheTotalDoubleAndOnePulse) {
    sell("2");
    const till::FinishOutcome out = finishing.payAccount();
    ASSERT_EQ(out.printed, 1);
    EXPECT_TRUE(printer.jobs.empty()) << "no text job";
    ASSERT_EQ(printer.rawJobs.size(), 1u);
    // Decoded with the CP852 code page. An empty problem means the reader reported nothing it
    // could not interpret.
    const EscPosReading read = ReadEscPos(printer.rawJobs[0].bytes, "CP852");
    ASSERT_EQ(read.problem, "");
    EXPECT_EQ(Pulses(read), 1);
    // Collects every double-height line. Exactly one is allowed, and it must start with the total
    // label, so no other line may be printed double.
    std::vector<std::string> doubled;
    for (const auto& line : read.lines) {
        if (line.doubleHeight) {
            doubled.push_back(line.text);
        }
    }
    ASSERT_EQ(doubled.size(), 1u);
    EXPECT_EQ(doubled[0].rfind("CELKEM K ÚHRADĚ: ", 0), 0u) << doubled[0];
}

TEST_F(EscPosFinishing, TheDrawerOpensOncePerCashReceiptWhateverTheSliders) {
    struct Case {
        const char* name;
        bool print;
        bool copy;
        bool storno;
        std::vector<int> pulsesPerJob;
    };
    // pulsesPerJob has one entry per raw job. With a copy the second job carries no pulse, so one
    // sale opens the drawer once.
    const Case cases[] = {
        {"printed", true, false, false, {1}},
        {"printed with a copy", true, true, false, {1, 0}},
        {"not printed", false, false, false, {1}},  // a job holding only the pulse
        {"storno paid back in cash", true, false, true, {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Settings and jobs persist across cases. Each case clears the jobs and sets both sliders
        // itself, so its pulses come only from its own jobs.
        printer.rawJobs.clear();
        settings.TiskUctenky = c.print;
        settings.KopieUctenky = c.copy;
        sell("1");
        const till::FinishOutcome out = c.storno ? finishing.stornoAccount() : finishing.payAccount();
        ASSERT_TRUE(out.composed);
        std::vector<int> pulses;
        for (const auto& job : printer.rawJobs) {
            pulses.push_back(Pulses(ReadEscPos(job.bytes, "CP852")));
        }
        EXPECT_EQ(pulses, c.pulsesPerJob);
        // With printing off, the single job has no text lines at all, only the pulse.
        if (!c.print) {
            EXPECT_TRUE(ReadEscPos(printer.rawJobs.at(0).bytes, "CP852").lines.empty());
        }
    }
}

// With payments entered only cash moves the drawer; a QR payment's receipt carries the transfer's
// code (the receipt's number in its message) when the printer is to print it.
TEST_F(EscPosFinishing, OnlyCashOpensTheDrawerAndAQrPaymentPrintsItsCode) {
    // QR printing is on for every case, so the non-QR rows also check that no code is printed for
    // them.
    settings.EscPosQRPlatba = true;
    settings.QRUcet = "CZ6508000000192000145399";
    struct Case {
        const char* name;
        ReceiptKind kind;
        PaymentKind paidIn;
        int pulses;
        bool qr;
    };
    const Case cases[] = {
        {"cash", ReceiptKind::Paid, PaymentKind::Cash, 1, false},
        {"card", ReceiptKind::Paid, PaymentKind::Card, 0, false},
        {"QR", ReceiptKind::Paid, PaymentKind::Qr, 0, true},
        {"storno back by card", ReceiptKind::Storno, PaymentKind::Card, 0, false},
        {"storno back in cash", ReceiptKind::Storno, PaymentKind::Cash, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        printer.rawJobs.clear();
        sell("1");
        // The storno rows pay back the negated account total, so the payment matches a refund of
        // the whole account.
        const Money total = session.account().total;
        const till::FinishOutcome out =
            finishing.issue(c.kind, PaymentFor(c.paidIn, c.kind == ReceiptKind::Storno ? -total : total));
        ASSERT_TRUE(out.composed);
        ASSERT_EQ(printer.rawJobs.size(), 1u);
        const EscPosReading read = ReadEscPos(printer.rawJobs[0].bytes, "CP852");
        EXPECT_EQ(Pulses(read), c.pulses);
        if (c.qr) {
            // The code must begin with the format's header text and carry the number of the
            // receipt just issued, taken from the outcome.
            EXPECT_EQ(read.qrData.rfind("SPD*1.0*", 0), 0u) << read.qrData;
            // The payment format's characters only: no diacritics in the message.
            EXPECT_NE(read.qrData.find("*MSG:Uctenka " + std::to_string(out.receipt->number)),
                      std::string::npos)
                << read.qrData;
        } else {
            EXPECT_EQ(read.qrData, "");
        }
    }
}

TEST_F(EscPosFinishing, NoPulseWithoutADrawerNorOnAReprint) {
    // The sale is printed with the drawer off, and the drawer is switched on only before the
    // reprint, so a zero pulse count on the second job comes from it being a reprint.
    settings.EscPosZasuvka = false;
    sell("1");
    ASSERT_EQ(finishing.payAccount().printed, 1);
    settings.EscPosZasuvka = true;
    ASSERT_TRUE(finishing.reprintLastReceipt());
    ASSERT_EQ(printer.rawJobs.size(), 2u);
    for (const auto& job : printer.rawJobs) {
        EXPECT_EQ(Pulses(ReadEscPos(job.bytes, "CP852")), 0);
    }
    // Compares decoded text lines only, so the two jobs must match in wording while their control
    // bytes are not compared.
    const auto texts = [](const std::string& bytes) {
        std::vector<std::string> out;
        for (const auto& line : ReadEscPos(bytes, "CP852").lines) {
            out.push_back(line.text);
        }
        return out;
    };
    EXPECT_EQ(texts(printer.rawJobs[1].bytes), texts(printer.rawJobs[0].bytes))
        << "the reprint is the same text";
}

}  // namespace
}  // namespace vendaro::testing
