#include "core/display/payment_qr.h"

#include <gtest/gtest.h>

#include <string>

#include "core/config/settings.h"
#include "qr_decode.h"
#include "support/test_support.h"

namespace vendaro {
namespace {

using testing::TempDir;

// The code asks for the receipt's exact amount (a card-like payment, never rounded to crowns) and
// names the receipt, also when the shop's text would fill the message field on its own.
TEST(PaymentQr, DecodesToTheExactAmountAndKeepsTheReceiptNumber) {
    TempDir dir;
    Settings settings = DefaultSettings(dir.path());
    settings.QRUcet = "19-2000145399/0800";
    settings.QRPlatba = false;  // the display's own code is off; the payment's is still made
    struct Case {
        std::string text;
        std::string expected;
    };
    const Case cases[] = {
        {"Vendaro", "SPD*1.0*ACC:CZ6508000000192000145399*AM:21.90*CC:CZK*MSG:Uctenka 57, Vendaro"},
        {"", "SPD*1.0*ACC:CZ6508000000192000145399*AM:21.90*CC:CZK*MSG:Uctenka 57"},
        {std::string(80, 'x'),
         "SPD*1.0*ACC:CZ6508000000192000145399*AM:21.90*CC:CZK*MSG:Uctenka 57, " + std::string(48, 'x')},
    };
    for (const Case& c : cases) {
        settings.QRText = c.text;
        const Outcome<std::string> picture =
            MakePaymentQrPicture(ReceiptPayment(settings.QRUcet, settings.QRText, settings.QROkamzitaPlatba,
                                                Money::fromRaw(219000), 57),
                                 dir.path());
        ASSERT_TRUE(picture.ok()) << picture.message();
        EXPECT_EQ(*picture, c.expected);
        EXPECT_EQ(testing::DecodeQr(dir / std::string(kPaymentQrFile)), c.expected);
    }

    // An account that is no account: no code, and the previous one is gone.
    settings.QRUcet = "123";
    const Outcome<std::string> none =
        MakePaymentQrPicture(ReceiptPayment(settings.QRUcet, settings.QRText, settings.QROkamzitaPlatba,
                                            Money::fromRaw(219000), 58),
                             dir.path());
    ASSERT_FALSE(none.ok());
    EXPECT_FALSE(none.message().empty());
    EXPECT_FALSE(std::filesystem::exists(dir / std::string(kPaymentQrFile)));
}

}  // namespace
}  // namespace vendaro
