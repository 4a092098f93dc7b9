#pragma once
// The update check: the published version is read from UpDate.dat on the update server
// (GET <server>/kasomat/UpDate.dat over HTTPS, section UPDATE, key Ver) and compared with the
// program's own version. Any difference offers the update, as an older published version may be a
// withdrawn one. The call blocks for at most the connect and read time-outs; the screens run it on a
// worker thread and ask the question on the user interface thread.
#include <filesystem>
#include <stop_token>
#include <string>
#include <string_view>

#include "core/base/outcome.h"

namespace vendaro {

class TraceLog;

inline constexpr std::string_view kUpdateFileName = "UpDate.dat";
inline constexpr std::string_view kUpdatePath = "/kasomat/UpDate.dat";
// The quick-choices sheet, a picture on the same server as the updates.
inline constexpr std::string_view kQuickChoicesPath = "/kasomat/rychlevolby.jpg";

// Dotted versions compared part by part as numbers ("1.100" after "1.35", "1.35.1" after "1.35",
// "1.35.0" equal to "1.35"); a part that is not a number compares as text. Negative, zero or
// positive as a is older than, equal to or newer than b.
int CompareVersions(std::string_view a, std::string_view b);

// The question asked when the published version differs from the own one (each "\r" a line break).
std::string UpdateQuestion(std::string_view localVersion, std::string_view remoteVersion);

// The address of a file on the update server: "https://" is put in front of an address without a
// scheme, the path (starting with "/") after it.
std::string ServerFileUrl(std::string_view serverAddress, std::string_view path);
inline std::string UpdateFileUrl(std::string_view serverAddress) {
    return ServerFileUrl(serverAddress, kUpdatePath);
}

// The trust anchors of the update server: the file OpenSSL's own SSL_CERT_FILE names when it is
// set (libcurl ignores that variable), otherwise empty for the system's store.
std::filesystem::path UpdateServerTrustFile();

struct UpdateCheckRequest {
    std::string serverAddress;      // the update server setting; empty: no check
    std::string localVersion;       // the own version text
    std::filesystem::path dataDir;  // UpDate.dat is written here
    std::filesystem::path caFile;   // trust anchors of the server; empty: the system's
    long connectTimeoutMs = 5000;
    long readTimeoutMs = 5000;  // after the connection, until the whole answer is in
    long totalTimeoutMs = 0;    // positive: the check ends within it, whatever the server does
};

enum class UpdateStatus {
    NotConfigured,  // no server address: nothing was asked
    UpToDate,       // the published version is the own one (or none is published)
    UpdateOffered,  // the published version differs: ask UpdateQuestion
    Failed,         // message says why, in Czech
    Cancelled,      // the stop token was triggered
};

struct UpdateCheckResult {
    UpdateStatus status = UpdateStatus::NotConfigured;
    std::string remoteVersion;   // when UpToDate or UpdateOffered
    bool remoteIsNewer = false;  // CompareVersions(remote, local) > 0
    std::string message;         // Czech, when Failed
};

// Deletes an old UpDate.dat, downloads the description (HTTPS only, the server's certificate and
// name checked, at most 64 KiB, no redirects), stores it as UpDate.dat and compares its version.
// Nothing is left in UpDate.dat when the check fails. Writes one trace line for the outcome
// (also "no update server set" for an empty address). Never throws.
UpdateCheckResult CheckForUpdate(const UpdateCheckRequest& request, TraceLog& trace,
                                 std::stop_token stop = {});

// Downloads the quick-choices picture from the update server (HTTPS only, the server checked, at
// most 8 MiB, bounded by the time-outs): the file's bytes, or refused with why (Czech). Whether
// the bytes are a picture is for the caller to see. Never throws.
Outcome<std::string> DownloadQuickChoices(std::string_view serverAddress, const std::filesystem::path& caFile,
                                          std::stop_token stop = {}, long connectTimeoutMs = 5000,
                                          long readTimeoutMs = 10000);

}  // namespace vendaro
