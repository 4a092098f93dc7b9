/*
 * Sends one e-mail over SMTP through libcurl and leaves a Czech status text in EmailStav, with the
 * password masked wherever it appears. send checks the server, port, sender and recipients before
 * anything reaches curl. It then adds the HTML header and footer templates from the data folder
 * and reads the attachments into memory. Next it builds the header lines and a MIME tree (plain
 * and HTML alternatives, optionally inside multipart/mixed beside the attachments) and runs a
 * single transfer. The server's replies are collected through the debug callback, so a failure
 * message can quote the last refusal.
 */
#include "core/mail/email_module.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string_view>

#include "core/base/atomic_file.h"
#include "core/base/text_file.h"
#include "core/base/trim.h"
#include "core/base/utf8.h"
#include "core/mail/mail_headers.h"
#include "core/mail/smtp_security.h"

namespace vendaro {

namespace fs = std::filesystem;

namespace {

// The option got its spelling fixed in curl 8.2.
#if LIBCURL_VERSION_NUM >= 0x080200
constexpr CURLoption kRcptAllowFails = CURLOPT_MAIL_RCPT_ALLOWFAILS;
#else
constexpr CURLoption kRcptAllowFails = CURLOPT_MAIL_RCPT_ALLLOWFAILS;
#endif

// Longest piece of the server's reply kept for the status text.
constexpr std::size_t kMaxReplyBytes = 300;

// std::call_once makes the library's global init run once per process, even when two threads send
// at the same time.
void EnsureCurlReady() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The overload is picked by the pointer type, so one deleter serves the handle, the MIME tree and
// the string lists alike.
struct CurlDeleter {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
    void operator()(curl_mime* m) const { curl_mime_free(m); }
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};
template <class T>
using CurlPtr = std::unique_ptr<T, CurlDeleter>;

// curl_slist_append returns the head of the grown list, or null while the old list stays whole; on
// null the owner still frees that old list as the exception unwinds.
void Append(CurlPtr<curl_slist>& list, const std::string& line) {
    curl_slist* grown = curl_slist_append(list.get(), line.c_str());
    if (grown == nullptr) {
        throw std::bad_alloc();
    }
    (void)list.release();
    list.reset(grown);
}

// The server's replies as the client reads them. Only the last refusal (4xx or 5xx) is kept:
// after a refusal the client still says QUIT, and "221 Bye" explains nothing.
struct ServerReplies {
    // The reply being assembled; lines of one multi-line reply are joined by single spaces.
    std::string current;
    bool complete = true;
    std::string lastRefusal;

    // Example: "550-No such user" then "550 5.1.1 rejected" gives current "550-No such user 550
    // 5.1.1 rejected", complete, and stored as the refusal; a bare "221" (three characters) also
    // ends a reply.
    void add(std::string_view line) {
        // A finished reply is cleared only when the next line arrives, so it stays readable until
        // then.
        if (complete) {
            current.clear();
        }
        if (!current.empty()) {
            current += ' ';
        }
        current.append(line);
        // "250-..." continues a reply; "250 ..." or a bare code ends it.
        complete = !(line.size() >= 4 && line[3] == '-');
        if (complete && !current.empty() && (current[0] == '4' || current[0] == '5')) {
            lastRefusal = current;
        }
    }
};

// Returning 0 for every call lets the transfer go on; the callback only watches.
int OnDebug(CURL*, curl_infotype type, char* data, size_t size, void* user) {
    // Only what the server says is looked at; what we send (the login among it) is never kept.
    if (type != CURLINFO_HEADER_IN) {
        return 0;
    }
    auto* replies = static_cast<ServerReplies*>(user);
    std::string_view text(data, size);
    // Splits a chunk such as "250-a\r\n250 b\r\n" into "250-a" and "250 b"; a last piece without a
    // newline is still added before the loop stops.
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        replies->add(line);
        if (end == std::string_view::npos) {
            break;
        }
        text.remove_prefix(end + 1);
    }
    return 0;
}

// A host name or address literal the URL can carry unchanged: letters, digits, "-", "." and "_",
// or an IPv6 literal (bracketed in the URL). Anything else could change the URL's meaning.
std::optional<std::string> UrlHost(const std::string& host) {
    // Example: "[::1]" and "::1" both give "[::1]"; "mail.example.com" comes back unchanged;
    // "host/x" or "[]" give nothing.
    std::string bare = host;
    if (bare.size() >= 2 && bare.front() == '[' && bare.back() == ']') {
        bare = bare.substr(1, bare.size() - 2);
    }
    // A colon can only be IPv6 here, so just hex digits, colons and dots (an embedded IPv4 tail)
    // are accepted.
    if (bare.find(':') != std::string::npos) {
        const bool ok = !bare.empty() && std::all_of(bare.begin(), bare.end(), [](char c) {
            return std::isxdigit(static_cast<unsigned char>(c)) || c == ':' || c == '.';
        });
        if (!ok) {
            return std::nullopt;
        }
        return "[" + bare + "]";
    }
    const bool ok = !bare.empty() && std::all_of(bare.begin(), bare.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.' || c == '_';
    });
    if (!ok) {
        return std::nullopt;
    }
    return bare;
}

// Every line break form becomes CR LF: "a\r\nb\nc\r" gives "a\r\nb\r\nc\r\n"; the reserve allows
// roughly one added CR per 32 bytes.
std::string ToCrLf(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 32);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r') {
            out += "\r\n";
            if (i + 1 < text.size() && text[i + 1] == '\n') {
                ++i;
            }
        } else if (c == '\n') {
            out += "\r\n";
        } else {
            out += c;
        }
    }
    return out;
}

// A template when its file is there: its lines, each ending in CR LF.
std::optional<std::string> ReadTemplate(const fs::path& file) {
    std::error_code ec;
    // The error_code overload does not throw, so an unreadable folder counts as no template.
    if (!fs::is_regular_file(file, ec)) {
        return std::nullopt;
    }
    std::string text;
    for (const std::string& line : ReadTextLines(file)) {
        text += line;
        text += "\r\n";
    }
    return text;
}

std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// A byte order mark in either order means UTF-16; text without one is sent as UTF-8 when it
// decodes as such and as cp1250 otherwise.
std::string TextCharset(std::string_view bytes) {
    if (bytes.size() >= 2 &&
        ((bytes[0] == '\xFF' && bytes[1] == '\xFE') || (bytes[0] == '\xFE' && bytes[1] == '\xFF'))) {
        return "utf-16";
    }
    return IsValidUtf8(bytes) ? "utf-8" : "windows-1250";
}

// The register attaches receipts (UTF-8 or, from an old folder, cp1250 text), grid exports in
// UTF-16, spreadsheets and RTF documents; a reader needs the right type and charset for each.
std::string AttachmentType(const fs::path& file, std::string_view bytes) {
    // The extension keeps its dot and is lowercased, so "Export.CSV" matches ".csv"; an unlisted
    // extension falls through to application/octet-stream.
    const std::string ext = Lower(file.extension().string());
    if (ext == ".txt" || ext == ".log" || ext == ".dat") {
        return "text/plain; charset=" + TextCharset(bytes);
    }
    if (ext == ".csv") {
        return "text/csv; charset=" + TextCharset(bytes);
    }
    if (ext == ".htm" || ext == ".html") {
        return "text/html; charset=" + TextCharset(bytes);
    }
    static const std::pair<const char*, const char*> kTypes[] = {
        {".rtf", "application/rtf"},
        {".xls", "application/vnd.ms-excel"},
        {".xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
        {".pdf", "application/pdf"},
        {".xml", "application/xml"},
        {".png", "image/png"},
        {".jpg", "image/jpeg"},
        {".jpeg", "image/jpeg"},
    };
    for (const auto& [e, type] : kTypes) {
        if (ext == e) {
            return type;
        }
    }
    return "application/octet-stream";
}

// The file gives the attachment's name and type; its bytes are read before curl starts, so an
// unreadable file fails the send early.
struct Attachment {
    fs::path file;
    std::string bytes;
};

std::optional<std::string> ReadBytes(const fs::path& file) {
    std::string bytes;
    if (!ReadFileBytes(file, bytes)) {
        return std::nullopt;
    }
    return bytes;
}

// The id is two random 32-bit values in hex, a dot and the local time as yyyymmddhhmmss, then "@"
// and the sender's domain.
std::string MessageId(const std::string& senderAddress, const LocalTime& t) {
    std::random_device rd;
    char id[80];
    std::snprintf(id, sizeof id, "%08x%08x.%04d%02d%02d%02d%02d%02d", rd(), rd(), t.year, t.month, t.day,
                  t.hour, t.minute, t.second);
    // Without an '@', npos + 1 wraps to 0 and the whole address is taken; the character check
    // below then decides whether it may stand.
    std::string domain = senderAddress.substr(senderAddress.find('@') + 1);
    const bool asciiDomain = !domain.empty() && std::all_of(domain.begin(), domain.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.';
    });
    if (!asciiDomain) {
        domain = "vendaro.localdomain";
    }
    return "<" + std::string(id) + "@" + domain + ">";
}

std::string FailureLead(CURLcode code, std::string_view detail) {
    // The detail text is checked before the code, so a refused recipient or sender is named
    // whatever code came with it.
    if (detail.starts_with("RCPT failed")) {
        return "Server odmítl příjemce";
    }
    if (detail.starts_with("MAIL failed")) {
        return "Server odmítl odesílatele";
    }
    switch (code) {
        case CURLE_COULDNT_RESOLVE_HOST:
            return "SMTP server nebyl nalezen";
        case CURLE_COULDNT_CONNECT:
            return "Nelze se připojit k SMTP serveru";
        case CURLE_OPERATION_TIMEDOUT:
            return "SMTP server neodpovídá";
        case CURLE_LOGIN_DENIED:
            return "Server odmítl přihlášení";
        case CURLE_USE_SSL_FAILED:
            return "Server nenabízí šifrované spojení (STARTTLS), bez něj se heslo neposílá";
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_ISSUER_ERROR:
            return "Certifikát serveru se nepodařilo ověřit";
        case CURLE_SSL_CONNECT_ERROR:
            return "Nelze navázat šifrované spojení se serverem";
        case CURLE_SEND_ERROR:
        case CURLE_RECV_ERROR:
        case CURLE_GOT_NOTHING:
            return "Spojení se serverem bylo přerušeno";
        case CURLE_WEIRD_SERVER_REPLY:
            return "Server zprávu nepřijal";
        default:
            return "Odeslání e-mailu selhalo";
    }
}

// The reply is cut to kMaxReplyBytes and every control byte (CR, LF and tab among them) becomes a
// space, so the status stays one line; bytes from 0x80 up are kept, so UTF-8 text survives.
std::string Printable(std::string_view text) {
    std::string out(Utf8Prefix(text, kMaxReplyBytes));
    for (char& c : out) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7f) {
            c = ' ';
        }
    }
    return out;
}

std::string WithoutSecret(std::string text, const std::string& secret) {
    // With an empty secret, find would match at every position and each "***" inserted would be
    // matched again after it, without end.
    if (secret.empty()) {
        return text;
    }
    // Searching resumes three bytes after the match, just past the inserted "***", so the mask
    // itself is never searched again.
    for (std::size_t at = text.find(secret); at != std::string::npos; at = text.find(secret, at + 3)) {
        text.replace(at, secret.size(), "***");
    }
    return text;
}

// A part added before a later step fails stays in the tree and is freed with it.
bool AddText(curl_mime* mime, const std::string& body, const char* type) {
    curl_mimepart* part = curl_mime_addpart(mime);
    return part != nullptr && curl_mime_data(part, body.data(), body.size()) == CURLE_OK &&
           curl_mime_type(part, type) == CURLE_OK && curl_mime_encoder(part, "quoted-printable") == CURLE_OK;
}

// The plain part comes first: in multipart/alternative the last part is the preferred one, so
// readers that can show HTML take it.
bool AddAlternatives(curl_mime* mime, const std::string& plain, const std::string& html) {
    return AddText(mime, plain, "text/plain; charset=utf-8") &&
           AddText(mime, html, "text/html; charset=utf-8");
}

// Printable ASCII without quote or backslash can go into a quoted filename parameter as it is.
bool IsPlainFileName(std::string_view name) {
    return std::all_of(name.begin(), name.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u >= 0x20 && u < 0x7f && c != '"' && c != '\\';
    });
}

// Content-Disposition for a name beyond plain ASCII: the name in UTF-8 as RFC 2231 writes it.
std::string DispositionWithUtf8Name(std::string_view name) {
    // Example: "účtenka.txt" becomes "%C3%BA%C4%8Dtenka.txt"; letters, digits and these marks
    // stay, every other byte is percent-encoded.
    static constexpr std::string_view kAttrChars = "!#$&+-.^_`|~";
    std::string encoded;
    for (const char c : name) {
        const auto u = static_cast<unsigned char>(c);
        if ((u < 0x80 && std::isalnum(u) != 0) || kAttrChars.find(c) != std::string_view::npos) {
            encoded += c;
        } else {
            char hex[4];
            // Four bytes hold "%XX" and the terminating NUL.
            std::snprintf(hex, sizeof hex, "%%%02X", u);
            encoded += hex;
        }
    }
    return "Content-Disposition: attachment; filename*=UTF-8''" + encoded;
}

// Every attachment goes in base64, text ones included, so the bytes arrive unchanged whatever
// their line endings.
bool AddAttachment(curl_mime* mime, const Attachment& a) {
    curl_mimepart* part = curl_mime_addpart(mime);
    if (part == nullptr || curl_mime_data(part, a.bytes.data(), a.bytes.size()) != CURLE_OK ||
        curl_mime_type(part, AttachmentType(a.file, a.bytes).c_str()) != CURLE_OK ||
        curl_mime_encoder(part, "base64") != CURLE_OK) {
        return false;
    }
    const std::string name = a.file.filename().string();
    if (IsPlainFileName(name)) {
        return curl_mime_filename(part, name.c_str()) == CURLE_OK;
    }
    curl_slist* header = curl_slist_append(nullptr, DispositionWithUtf8Name(name).c_str());
    if (header == nullptr) {
        return false;
    }
    // The last argument hands the list to the part; only when that call fails is it still ours to
    // free.
    if (curl_mime_headers(part, header, 1) != CURLE_OK) {
        curl_slist_free_all(header);
        return false;
    }
    return true;
}

// The body: both alternatives alone, or inside multipart/mixed beside the attachments; plain text
// alone without HTML.
bool BuildBody(CURL* curl, curl_mime* mime, bool html, const std::string& plainBody,
               const std::string& htmlBody, const std::vector<Attachment>& attachments) {
    // Here the top-level tree is itself the alternative; send marks it with the
    // multipart/alternative header.
    if (html && attachments.empty()) {
        return AddAlternatives(mime, plainBody, htmlBody);
    }
    if (html) {
        curl_mime* alternative = curl_mime_init(curl);
        curl_mimepart* part = curl_mime_addpart(mime);
        if (alternative == nullptr || part == nullptr || !AddAlternatives(alternative, plainBody, htmlBody) ||
            curl_mime_subparts(part, alternative) != CURLE_OK) {
            // The subtree is freed only while no part owns it; once curl_mime_subparts succeeds,
            // the part frees it.
            curl_mime_free(alternative);
            return false;
        }
        // From this point the part owns the subtree, so returning is enough; the whole tree is
        // freed by its owner.
        if (curl_mime_type(part, "multipart/alternative") != CURLE_OK) {
            return false;
        }
    } else if (!AddText(mime, plainBody, "text/plain; charset=utf-8")) {
        return false;
    }
    return std::all_of(attachments.begin(), attachments.end(),
                       [mime](const Attachment& a) { return AddAttachment(mime, a); });
}

}  // namespace

// A function-local static gives one SystemClock, alive until the program ends, which every module
// built on the default may point to.
const Clock& EmailModule::DefaultClock() {
    static const SystemClock clock;
    return clock;
}

// Only a pointer to the clock is kept, so the clock must outlive the module.
EmailModule::EmailModule(std::filesystem::path dataDir, const Clock& clock)
    : dataDir_(std::move(dataDir)), clock_(&clock) {}

bool EmailModule::send(const std::string& odesilatel, const std::string& adresaOdesilatele,
                       const std::string& predmet, const std::string& prostyText, const std::string& htmlText,
                       bool jeHtml) {
    // Every failure text passes through here, so a password echoed by the server or typed into a
    // field is masked before it is shown.
    const auto fail = [this](std::string text) {
        EmailStav = WithoutSecret(std::move(text), settings.password);
        return false;
    };

    // What the client would be handed is checked first, so a bad value never reaches the URL,
    // the SMTP commands or the header lines.
    const std::string host = std::string(Trim(settings.host, kLineBlanks));
    if (host.empty()) {
        return fail("Není nastaven SMTP server.");
    }
    const std::optional<std::string> urlHost = UrlHost(host);
    if (!urlHost) {
        return fail("Neplatný název SMTP serveru: " + Printable(host));
    }
    if (settings.port < 1 || settings.port > 65535) {
        return fail("Neplatný port SMTP serveru: " + std::to_string(settings.port));
    }
    const std::string sender = std::string(Trim(adresaOdesilatele, kLineBlanks));
    if (sender.empty()) {
        return fail("Není nastavena adresa odesílatele.");
    }
    if (!IsUsableAddress(sender)) {
        return fail("Neplatná adresa odesílatele: " + Printable(sender));
    }
    if (EmailAdresy.empty()) {
        return fail("Není zadán žádný příjemce.");
    }
    std::vector<std::string> recipients;
    for (const std::string& address : EmailAdresy) {
        const std::string a = std::string(Trim(address, kLineBlanks));
        if (!IsUsableAddress(a)) {
            return fail("Neplatná adresa příjemce: " + Printable(address));
        }
        recipients.push_back(a);
    }

    // A header or footer template turns the message into HTML even when the caller asked for plain
    // text, and it wraps the caller's HTML.
    std::string html = htmlText;
    if (const auto header = ReadTemplate(dataDir_ / kHtmlHeaderTemplate)) {
        html = *header + html;
        jeHtml = true;
    }
    if (const auto footer = ReadTemplate(dataDir_ / kHtmlFooterTemplate)) {
        html += *footer;
        jeHtml = true;
    }

    std::vector<Attachment> attachments;
    for (const std::string& path : EmailPrilohy) {
        const fs::path file(path);
        std::error_code ec;
        // The error_code overload does not throw; a path that is missing or not a regular file is
        // skipped, while a file that exists but cannot be read fails the send.
        if (!fs::is_regular_file(file, ec)) {
            continue;  // missing attachments are left out, as callers expect
        }
        auto bytes = ReadBytes(file);
        if (!bytes) {
            return fail("Nelze přečíst přílohu: " + Printable(path));
        }
        attachments.push_back({file, std::move(*bytes)});
    }

    EnsureCurlReady();
    CurlPtr<CURL> curl(curl_easy_init());
    if (!curl) {
        return fail("Odeslání e-mailu selhalo: knihovnu curl nelze spustit.");
    }
    CURL* c = curl.get();

    const LocalTime now = Clock::ToLocal(clock_->now());
    CurlPtr<curl_slist> headers;
    Append(headers, "Date: " + FormatMailDate(now));
    Append(headers, "From: " + FormatMailbox(odesilatel, sender));
    Append(headers, "Reply-To: " + FormatMailbox(odesilatel, sender));
    std::string to;
    // Names pair with addresses by index; a recipient past the end of EmailJmena gets none, and
    // every later address goes on a folded continuation line.
    for (std::size_t i = 0; i < recipients.size(); ++i) {
        if (i > 0) {
            to += ",\r\n ";
        }
        to += FormatMailbox(i < EmailJmena.size() ? EmailJmena[i] : std::string(), recipients[i]);
    }
    Append(headers, "To: " + to);
    Append(headers, "Subject: " + EncodeHeaderText(predmet));
    Append(headers, "Message-ID: " + MessageId(sender, now));
    Append(headers, "X-Mailer: " + EncodeHeaderText(settings.agentName));

    if (jeHtml && attachments.empty()) {
        Append(headers, "Content-Type: multipart/alternative");
    }
    CurlPtr<curl_mime> mime(curl_mime_init(c));
    if (!mime || !BuildBody(c, mime.get(), jeHtml, ToCrLf(prostyText), ToCrLf(html), attachments)) {
        return fail("Odeslání e-mailu selhalo: zprávu nelze sestavit.");
    }

    // Entries of the transport's resolve list make curl connect to the given addresses instead of
    // looking the host up.
    CurlPtr<curl_slist> pinned;
    for (const std::string& entry : transport.resolve) {
        Append(pinned, entry);
    }
    CurlPtr<curl_slist> rcpt;
    for (const std::string& a : recipients) {
        Append(rcpt, "<" + a + ">");
    }

    const bool sendsPassword = SendsPassword(settings);
    const SmtpTls tls = ChooseSmtpTls(host, settings.port, sendsPassword);
    // VERIFYPEER takes 1 and VERIFYHOST takes 2 (name checking), hence the doubling below.
    const long verify = MustVerifySmtpCertificate(sendsPassword) ? 1L : 0L;
    // The folder's own CA file wins over the transport's.
    const std::string& caFile = !settings.caFile.empty() ? settings.caFile : transport.caFile;
    const std::string url = std::string(tls == SmtpTls::Implicit ? "smtps://" : "smtp://") + *urlHost + ":" +
                            std::to_string(settings.port);
    // Zeroed so that an empty buffer after the transfer means curl left no message and
    // curl_easy_strerror is used instead.
    char errorBuffer[CURL_ERROR_SIZE] = {};
    ServerReplies replies;

    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    // Only SMTP and SMTPS are allowed, so a host value cannot switch the transfer to another
    // protocol.
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    // No signals are used for timeouts, which keeps the transfer usable off the main thread.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, transport.connectTimeoutSeconds);
    // A transfer that moves less than one byte a second for stallTimeoutSeconds is aborted.
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, transport.stallTimeoutSeconds);
    // Opportunistic STARTTLS only in that mode; every other mode requires TLS, and the transfer
    // fails without it.
    curl_easy_setopt(c, CURLOPT_USE_SSL,
                     static_cast<long>(tls == SmtpTls::StartTlsIfOffered ? CURLUSESSL_TRY : CURLUSESSL_ALL));
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, verify);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, verify * 2);
    if (!caFile.empty()) {
        curl_easy_setopt(c, CURLOPT_CAINFO, caFile.c_str());
    }
    if (pinned) {
        curl_easy_setopt(c, CURLOPT_RESOLVE, pinned.get());
    }
    // Without a user name no login is attempted and the password is not handed to curl.
    if (!settings.userName.empty()) {
        curl_easy_setopt(c, CURLOPT_USERNAME, settings.userName.c_str());
        curl_easy_setopt(c, CURLOPT_PASSWORD, settings.password.c_str());
    }
    curl_easy_setopt(c, CURLOPT_MAIL_FROM, ("<" + sender + ">").c_str());
    curl_easy_setopt(c, CURLOPT_MAIL_RCPT, rcpt.get());
    // A refused recipient fails the whole send: the operator must learn of it.
    curl_easy_setopt(c, kRcptAllowFails, 0L);
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(c, CURLOPT_MIMEPOST, mime.get());
    curl_easy_setopt(c, CURLOPT_DEBUGFUNCTION, OnDebug);
    curl_easy_setopt(c, CURLOPT_DEBUGDATA, &replies);
    // Verbose output is what makes curl call the debug callback; without it no server reply would
    // be collected.
    curl_easy_setopt(c, CURLOPT_VERBOSE, 1L);

    const CURLcode code = curl_easy_perform(c);
    // The handle goes first: it still points at the lists and the MIME tree.
    curl.reset();
    if (code != CURLE_OK) {
        const std::string detail =
            errorBuffer[0] != '\0' ? std::string(errorBuffer) : curl_easy_strerror(code);
        std::string text = FailureLead(code, detail) + ": " + Printable(detail);
        if (!replies.lastRefusal.empty()) {
            text += " (odpověď serveru: " + Printable(replies.lastRefusal) + ")";
        }
        return fail(text);
    }
    // The counts are of the lists as given, so a missing attachment that was skipped is still
    // counted.
    EmailStav = "OK: Příjemců: " + std::to_string(EmailAdresy.size()) +
                " Příloh: " + std::to_string(EmailPrilohy.size());
    return true;
}

}  // namespace vendaro
