#pragma once
// The QR payment picture fetched from a QR picture service instead of being made here. The fetch
// blocks for at most its time-outs: the screens run it off the user interface thread.
#include <filesystem>
#include <stop_token>
#include <string>

#include "core/base/outcome.h"

namespace vendaro {

struct QrDownloadRequest {
    std::string url;               // QrServiceUrl: HTTPS only
    std::filesystem::path file;    // QRKod.png in the data folder
    std::filesystem::path caFile;  // trust anchors of the service; empty: the system's
    long connectTimeoutMs = 3000;
    long readTimeoutMs = 5000;  // after the connection, until the whole picture is in
};

// The largest picture accepted from a service.
inline constexpr std::size_t kQrDownloadMaxBytes = std::size_t{2} * 1024 * 1024;

// Deletes the old picture, downloads the new one (HTTPS with the certificate and host name
// checked, no redirects: a picture from elsewhere could carry another payee's account) and
// writes it atomically when the answer is status 200 with a PNG body. On any failure no picture
// is left in the file; the refusal says why, in Czech. Never throws.
Outcome<> DownloadQrPicture(const QrDownloadRequest& request, std::stop_token stop = {});

}  // namespace vendaro
