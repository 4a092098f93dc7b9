/*
 * Fetches the QR picture from a service and stores it only when the answer is status 200 with a
 * PNG body. The old file is removed first, so every refusal on the way, each with its own Czech
 * message, leaves no picture behind.
 */
#include "core/display/qr_service.h"

#include <string_view>
#include <utility>

#include "core/base/atomic_file.h"
#include "core/base/errors.h"
#include "core/base/https_get.h"

namespace vendaro {

namespace {

constexpr std::string_view kPngSignature("\x89PNG\r\n\x1A\n", 8);

Refusal Fail(std::string problem) {
    return {std::move(problem)};
}

}  // namespace

Outcome<> DownloadQrPicture(const QrDownloadRequest& request, std::stop_token stop) {
    std::error_code ec;
    std::filesystem::remove(request.file, ec);
    // Checked after the removal, so a refused address still clears the old picture.
    if (!request.url.starts_with("https://")) {
        return Fail("Adresa služby QR kódů musí začínat https:// (QR kód se stahuje jen šifrovaně).");
    }

    const HttpsGetResult got =
        HttpsGet({request.url, request.caFile,
                  // Zero would mean no limit: a fetch must always end.
                  request.connectTimeoutMs > 0 ? request.connectTimeoutMs : 3000,
                  request.readTimeoutMs > 0 ? request.readTimeoutMs : 5000, kQrDownloadMaxBytes},
                 std::move(stop));
    // Only Done goes on; each other outcome of HttpsGet returns at once with its own message.
    switch (got.outcome) {
        case HttpsGetResult::Outcome::Stopped:
            return Fail("Stahování QR kódu bylo přerušeno.");
        case HttpsGetResult::Outcome::TimedOut:
            return Fail("Služba QR kódů neodpověděla včas.");
        case HttpsGetResult::Outcome::TooLarge:
            return Fail("Služba QR kódů poslala místo obrázku příliš velký soubor.");
        case HttpsGetResult::Outcome::Failed:
            return Fail("QR kód nelze stáhnout: " + got.error);
        case HttpsGetResult::Outcome::Done:
            break;
    }
    if (got.httpStatus != 200) {
        return Fail("Služba QR kódů odpověděla chybou HTTP " + std::to_string(got.httpStatus) + ".");
    }
    // Only the eight-byte signature is checked; the rest of the body is written as received.
    if (!std::string_view(got.body).starts_with(kPngSignature)) {
        return Fail("Služba QR kódů neposlala obrázek PNG.");
    }
    try {
        WriteFileAtomic(request.file, got.body);
    } catch (const Error&) {
        return Fail("QR kód nelze uložit do souboru " + request.file.string() + ".");
    }
    return {};
}

}  // namespace vendaro
