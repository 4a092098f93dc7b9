#pragma once
// The QR payment picture of the customer display, made locally: QRKod.png in the data folder.
#include <filesystem>
#include <string>
#include <string_view>

#include "core/display/qr_payment.h"

namespace vendaro {

inline constexpr std::string_view kQrPictureFile = "QRKod.png";

// The picture holds the returned payload. Writes the payment's code as a PNG at most `pixels` wide (the code
// size setting; the module size is the largest whole number of pixels that fits, at least one). When there is
// no code to show (a bad account, nothing to pay) the previous picture is removed, so that no code for
// another amount stays in the folder, and the refusal is the display's hint. WriteError when the picture
// cannot be written.
Outcome<std::string> MakeQrPaymentPicture(const std::filesystem::path& file, const SpaydPayment& payment,
                                          int pixels);

}  // namespace vendaro
