#include "core/display/qr_picture.h"

#include "core/base/atomic_file.h"
#include "core/display/qr_png.h"

namespace vendaro {

QrPicture MakeQrPaymentPicture(const std::filesystem::path& file, const SpaydPayment& payment, int pixels) {
    QrPicture result;
    Spayd spayd = ComposeSpayd(payment);
    std::optional<QrMatrix> symbol;
    if (!spayd.payload.empty()) {
        symbol = EncodeQr(spayd.payload);
        if (!symbol) {
            spayd.problem = "Údaje platby se nevejdou do QR kódu.";
        }
    }
    if (!symbol) {
        std::error_code ec;
        std::filesystem::remove(file, ec);
        result.problem = spayd.problem;
        return result;
    }
    WriteFileAtomic(file, QrPngBytes(*symbol, QrModuleSizeFor(symbol->width, pixels)));
    result.made = true;
    result.payload = std::move(spayd.payload);
    return result;
}

}  // namespace vendaro
