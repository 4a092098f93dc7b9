/*
 * Builds the QR payment of one receipt and writes its picture into the data folder. Any Error from
 * the picture writer becomes a refusal, after the partly written file is removed.
 */
#include "core/display/payment_qr.h"

#include "core/base/errors.h"

namespace vendaro {

std::string PaymentQrMessage(std::string_view qrText, int receiptNumber) {
    // The number first: a long text is cut at the field's end, the number must stay.
    std::string message = "Účtenka " + std::to_string(receiptNumber);
    if (!qrText.empty()) {
        message += ", ";
        message += qrText;
    }
    return message;
}

SpaydPayment ReceiptPayment(std::string account, std::string_view qrText, bool instant, Money amount,
                            int receiptNumber) {
    return {std::move(account), amount, PaymentQrMessage(qrText, receiptNumber), instant};
}

Outcome<std::string> MakePaymentQrPicture(const SpaydPayment& payment, const std::filesystem::path& dataDir) {
    const std::filesystem::path file = dataDir / std::string(kPaymentQrFile);
    try {
        return MakeQrPaymentPicture(file, payment, kPaymentQrPixels);
    } catch (const Error&) {
        std::error_code ec;
        // The error_code overload keeps a failed removal from throwing out of the catch block.
        std::filesystem::remove(file, ec);
        return Refusal{"QR kód nelze uložit do souboru " + file.string() + "."};
    }
}

}  // namespace vendaro
