#include "core/display/qr_refresh.h"

#include "core/base/errors.h"
#include "core/base/trim.h"
#include "core/display/qr_payment.h"
#include "core/display/qr_picture.h"

namespace vendaro {

std::filesystem::path QrPicturePath(const std::filesystem::path& dataDir) {
    return dataDir / std::string(kQrPictureFile);
}

QrRefresh RefreshQrPicture(const QrSettings& settings, Money total, const std::filesystem::path& dataDir) {
    QrRefresh r;
    if (!settings.on) {
        return r;
    }
    const auto file = QrPicturePath(dataDir);
    const std::string_view service = Trim(settings.serviceAddress, kLineBlanks);
    if (!service.empty()) {
        // Nothing to pay (between customers, a storno): no code to ask the service for, and no
        // code of an earlier total left in the file.
        if (total <= Money{}) {
            std::error_code ec;
            std::filesystem::remove(file, ec);
            r.kind = QrRefresh::Kind::NoCode;
            return r;
        }
        r.kind = QrRefresh::Kind::Fetch;
        r.address = QrServiceUrl(service, settings.account, total, settings.message);
        r.download.url = r.address;
        r.download.file = file;
        return r;
    }
    try {
        Outcome<std::string> picture = MakeQrPaymentPicture(
            file, {settings.account, total, settings.message, settings.instant}, settings.pixels);
        if (picture) {
            r.kind = QrRefresh::Kind::Made;
            r.address = std::move(picture).value();
            return r;
        }
        r.kind = QrRefresh::Kind::NoCode;
        // An empty account is the normal state between customers: no code and nothing to explain.
        if (total > Money{}) {
            r.hint = picture.message();
        }
    } catch (const Error&) {
        std::error_code ec;
        std::filesystem::remove(file, ec);
        r.kind = QrRefresh::Kind::NoCode;
        r.hint = "QR kód nelze uložit do souboru " + file.string() + ".";
    }
    return r;
}

}  // namespace vendaro
