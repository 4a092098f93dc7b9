#pragma once
// What the customer display's QR payment picture becomes for the account's total: nothing (QR
// payment off), a code made here at once, no code with a hint, or a fetch from the QR picture
// service (AdresaQRSluzby set) that the display runs off its user interface thread.
#include <filesystem>
#include <string>

#include "core/base/money.h"
#include "core/display/qr_service.h"

namespace vendaro {

// The settings the picture is made from (the QR settings of Kasomat.cfg), handed in by the display.
struct QrSettings {
    bool on = false;             // QRPlatba
    std::string serviceAddress;  // AdresaQRSluzby; blank: the code is made here
    std::string account;         // QRUcet: IBAN or Czech account number
    std::string message;         // QRText
    bool instant = false;        // QROkamzitaPlatba
    int pixels = 0;              // QRVelikostKodu
};

struct QrRefresh {
    enum class Kind {
        Hidden,  // QRPlatba is off: no picture
        Made,    // QRKod.png holds the code for the total
        NoCode,  // no picture; hint says why (empty for an account with nothing to pay)
        Fetch,   // download: run DownloadQrPicture(download)
    };
    Kind kind = Kind::Hidden;
    std::string hint;     // Czech
    std::string address;  // the request address (Fetch) or the code's payload (Made)
    QrDownloadRequest download;
};

// The picture file in the data folder.
std::filesystem::path QrPicturePath(const std::filesystem::path& dataDir);

// ReloadQRButClick's decision. Made here: QRKod.png is written with the SPAYD of QRUcet, the total,
// QRText and QROkamzitaPlatba at QRVelikostKodu pixels (or removed when there is no code). Fetch:
// nothing is touched yet. Never throws: a picture that cannot be written is a NoCode with a hint.
QrRefresh RefreshQrPicture(const QrSettings& settings, Money total, const std::filesystem::path& dataDir);

}  // namespace vendaro
