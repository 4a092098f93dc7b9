#pragma once
// The QR code of one payment, asked for in the payment window: the exact amount of the receipt
// about to be issued, its number in the message, so that the shop can match the transfer to the
// receipt. Kept apart from QRKod.png, which follows the open account's total.
#include <filesystem>
#include <string>
#include <string_view>

#include "core/base/money.h"
#include "core/display/qr_picture.h"

namespace vendaro {

inline constexpr std::string_view kPaymentQrFile = "QRKodPlatby.png";
// The picture's width in pixels; the customer display scales it to its room.
inline constexpr int kPaymentQrPixels = 400;

// "Účtenka 57, <QRText>" (without a text "Účtenka 57"); the code cuts it to its field.
std::string PaymentQrMessage(std::string_view qrText, int receiptNumber);

// The payment of one receipt: its exact amount to the shop's account (QRUcet), the receipt's
// number and the shop's text (QRText) in the message, instant when QROkamzitaPlatba is on.
SpaydPayment ReceiptPayment(std::string account, std::string_view qrText, bool instant, Money amount,
                            int receiptNumber);

// Writes QRKodPlatby.png in the data folder for the payment; the payload, or refused with the hint
// why there is no code (a bad account, nothing to pay), and then the file is removed. Never
// throws: a picture that cannot be written is refused too.
Outcome<std::string> MakePaymentQrPicture(const SpaydPayment& payment, const std::filesystem::path& dataDir);

}  // namespace vendaro
