/*
 * Composes the SPAYD payload and encodes it as a QR symbol before writing it as a PNG. If either
 * step fails, the old picture is removed and the refusal is returned in place of the payload.
 */
#include "core/display/qr_picture.h"

#include "core/base/atomic_file.h"
#include "core/display/qr_png.h"

namespace vendaro {

Outcome<std::string> MakeQrPaymentPicture(const std::filesystem::path& file, const SpaydPayment& payment,
                                          int pixels) {
    Outcome<std::string> spayd = ComposeSpayd(payment);
    std::optional<QrMatrix> symbol;
    if (spayd) {
        symbol = EncodeQr(*spayd);
        if (!symbol) {
            // A payload that composes but fits no QR symbol becomes a refusal too, so the removal
            // below covers both failures.
            spayd = Refusal{"Údaje platby se nevejdou do QR kódu."};
        }
    }
    if (!symbol) {
        std::error_code ec;
        std::filesystem::remove(file, ec);
        return spayd.refusal();
    }
    WriteFileAtomic(file, QrPngBytes(*symbol, QrModuleSizeFor(symbol->width, pixels)));
    return spayd;
}

}  // namespace vendaro
