#include "core/app/update_check.h"

#include <algorithm>

#include <charconv>
#include <cstdlib>
#include <utility>

#include "core/base/atomic_file.h"
#include "core/base/errors.h"
#include "core/base/https_get.h"
#include "core/base/profile_file.h"
#include "core/base/trace_log.h"
#include "core/base/trim.h"

namespace vendaro {

namespace {

// Response size caps passed to HttpsGet; a larger body ends as TooLarge.
constexpr std::size_t kMaxDescriptionBytes = std::size_t{64} * 1024;
constexpr std::size_t kMaxPictureBytes = std::size_t{8} * 1024 * 1024;

UpdateCheckResult Fail(TraceLog& trace, std::string message) {
    trace.write("Update check: failed: " + message);
    UpdateCheckResult r;
    r.status = UpdateStatus::Failed;
    r.message = std::move(message);
    return r;
}

}  // namespace

// Compares dot-separated parts from left to right. Two parts compare as numbers when both are
// digits only or empty (empty counts as 0), otherwise as text. So 1.10 beats 1.9, 1.2 equals
// 1.2.0, and 1.2a is below 1.2b because "2a" sorts before "2b".
int CompareVersions(std::string_view a, std::string_view b) {
    while (!a.empty() || !b.empty()) {
        const auto dotA = a.find('.');
        const auto dotB = b.find('.');
        const std::string_view partA = a.substr(0, dotA);
        const std::string_view partB = b.substr(0, dotB);
        // No dot left means this was the last part; the loop ends once both strings are used up.
        a = dotA == std::string_view::npos ? std::string_view{} : a.substr(dotA + 1);
        b = dotB == std::string_view::npos ? std::string_view{} : b.substr(dotB + 1);
        unsigned long long x = 0;
        unsigned long long y = 0;
        const bool numA =
            partA.empty() || (std::from_chars(partA.data(), partA.data() + partA.size(), x).ptr ==
                              partA.data() + partA.size());
        const bool numB =
            partB.empty() || (std::from_chars(partB.data(), partB.data() + partB.size(), y).ptr ==
                              partB.data() + partB.size());
        if (numA && numB) {
            if (x != y) {
                return x < y ? -1 : 1;
            }
        } else if (const int c = partA.compare(partB); c != 0) {
            return c < 0 ? -1 : 1;
        }
    }
    return 0;
}

std::string UpdateQuestion(std::string_view localVersion, std::string_view remoteVersion) {
    return "Existuje nová verze, přejete si aktualizovat nyní?\rMístní verze: " + std::string(localVersion) +
           "\rVzdálená verze: " + std::string(remoteVersion);
}

std::string ServerFileUrl(std::string_view serverAddress, std::string_view path) {
    std::string url(Trim(serverAddress, kLineBlanks));
    if (url.find("://") == std::string::npos) {
        url = "https://" + url;
    }
    while (!url.empty() && url.back() == '/') {
        url.pop_back();
    }
    return url + std::string(path);
}

// Gives an empty path when SSL_CERT_FILE is unset.
std::filesystem::path UpdateServerTrustFile() {
    const char* file = std::getenv("SSL_CERT_FILE");
    return file != nullptr ? std::filesystem::path(file) : std::filesystem::path();
}

UpdateCheckResult CheckForUpdate(const UpdateCheckRequest& request, TraceLog& trace, std::stop_token stop) {
    // With no server set, a default result is returned and nothing is contacted or deleted.
    if (Trim(request.serverAddress, kLineBlanks).empty()) {
        trace.write("Update check: no update server set, no check");
        return {};
    }
    const auto file = request.dataDir / kUpdateFileName;
    std::error_code ec;
    // The old description is removed first so that a failed check leaves none behind; a removal
    // error is ignored.
    std::filesystem::remove(file, ec);

    const std::string url = UpdateFileUrl(request.serverAddress);
    if (!url.starts_with("https://")) {
        return Fail(trace, "Adresa serveru aktualizací „" +
                               std::string(Trim(request.serverAddress, kLineBlanks)) +
                               "“ musí začínat https:// (aktualizace se stahují jen šifrovaně).");
    }

    // Zero would mean no limit: the check must always end.
    const long connectMs = request.connectTimeoutMs > 0 ? request.connectTimeoutMs : 5000;
    const long readMs = request.readTimeoutMs > 0 ? request.readTimeoutMs : 5000;
    // limitMs only feeds the time-out message: it is connect plus read, capped by a positive
    // total. With the defaults it is 10 s; with a total of 8000 ms it is 8 s.
    const long limitMs = request.totalTimeoutMs > 0 ? std::min(connectMs + readMs, request.totalTimeoutMs)
                                                    : connectMs + readMs;
    const HttpsGetResult got =
        HttpsGet({url, request.caFile, connectMs, readMs, kMaxDescriptionBytes, request.totalTimeoutMs},
                 std::move(stop));
    switch (got.outcome) {
        case HttpsGetResult::Outcome::Stopped: {
            trace.write("Update check: cancelled");
            UpdateCheckResult r;
            r.status = UpdateStatus::Cancelled;
            return r;
        }
        case HttpsGetResult::Outcome::TimedOut:
            return Fail(trace, "Server aktualizací neodpověděl včas (" + std::to_string(limitMs / 1000) +
                                   " s). Zkuste to prosím později.");
        case HttpsGetResult::Outcome::TooLarge:
            return Fail(trace, "Server aktualizací poslal místo popisu verze příliš velký soubor.");
        case HttpsGetResult::Outcome::Failed:
            return Fail(trace, "Dostupnost aktualizací nelze zjistit: " + got.error);
        case HttpsGetResult::Outcome::Done:
            break;
    }
    // A completed request still fails unless the status is 200.
    if (got.httpStatus != 200) {
        return Fail(trace,
                    "Server aktualizací odpověděl chybou HTTP " + std::to_string(got.httpStatus) + ".");
    }
    try {
        // A write error of type Error becomes a failed result instead of propagating.
        WriteFileAtomic(file, got.body);
    } catch (const Error&) {
        return Fail(trace, "Popis aktualizace nelze uložit do souboru " + file.string() + ".");
    }

    UpdateCheckResult r;
    // A missing or empty version offers nothing.
    r.remoteVersion =
        std::string(Trim(ProfileFile(file).readString("UPDATE", "Ver", request.localVersion), kLineBlanks));
    // readString defaults to the local version, so a missing key and an empty value both end as
    // UpToDate.
    if (r.remoteVersion.empty()) {
        r.remoteVersion = request.localVersion;
    }
    // Status uses plain string equality, while remoteIsNewer uses CompareVersions. So published
    // 1.2.0 against local 1.2 is UpdateOffered with remoteIsNewer false, and so is an older
    // published version.
    r.status = r.remoteVersion == request.localVersion ? UpdateStatus::UpToDate : UpdateStatus::UpdateOffered;
    r.remoteIsNewer = CompareVersions(r.remoteVersion, request.localVersion) > 0;
    trace.write("Update check: local version " + request.localVersion + ", published version " +
                r.remoteVersion + (r.status == UpdateStatus::UpToDate ? ", no update" : ", update offered"));
    return r;
}

// On status 200 the body is moved out of the result and returned in memory; nothing is written to
// disk.
Outcome<std::string> DownloadQuickChoices(std::string_view serverAddress, const std::filesystem::path& caFile,
                                          std::stop_token stop, long connectTimeoutMs, long readTimeoutMs) {
    const std::string refused = "Obrázek rychlých voleb nelze načíst: ";
    if (Trim(serverAddress, kLineBlanks).empty()) {
        return Refusal{"Obrázek rychlých voleb není k dispozici: server, odkud se načítá, není nastaven."};
    }
    const std::string url = ServerFileUrl(serverAddress, kQuickChoicesPath);
    if (!url.starts_with("https://")) {
        return Refusal{"Adresa serveru „" + std::string(Trim(serverAddress, kLineBlanks)) +
                       "“ musí začínat https://."};
    }
    HttpsGetResult got =
        HttpsGet({url, caFile, connectTimeoutMs, readTimeoutMs, kMaxPictureBytes}, std::move(stop));
    switch (got.outcome) {
        case HttpsGetResult::Outcome::Done:
            if (got.httpStatus == 200) {
                return std::move(got.body);
            }
            return Refusal{refused + "Server odpověděl chybou HTTP " + std::to_string(got.httpStatus) + "."};
        case HttpsGetResult::Outcome::Stopped:
            return Refusal{refused + "Načítání bylo přerušeno."};
        case HttpsGetResult::Outcome::TimedOut:
            return Refusal{refused + "Server neodpověděl včas."};
        case HttpsGetResult::Outcome::TooLarge:
            return Refusal{refused + "Server poslal příliš velký soubor."};
        case HttpsGetResult::Outcome::Failed:
            // A plain failure falls through to a refusal that carries HttpsGet's own error text.
            break;
    }
    return Refusal{refused + got.error};
}

}  // namespace vendaro
