/*
 * Chooses the TLS mode and the certificate check for the mail routine from the host, the port and
 * whether a password is sent. IsLocalHost recognises the loopback name and loopback address
 * literals through inet_pton. ChooseSmtpTls checks the port first and requires STARTTLS only when
 * a password would leave the machine.
 */
#include "core/mail/smtp_security.h"
#include "core/base/trim.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <algorithm>
#include <cctype>
#include <string>

namespace vendaro {

namespace {

bool EqualsNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // The cast to unsigned char keeps tolower defined for bytes above 0x7f.
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

bool IsLoopbackV4(const in_addr& a) {
    return (ntohl(a.s_addr) >> 24) == 127;
}

}  // namespace

bool IsLocalHost(std::string_view host) {
    host = Trim(host);
    if (EqualsNoCase(host, "localhost") || EqualsNoCase(host, "localhost.")) {
        return true;
    }
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
        host = host.substr(1, host.size() - 2);
    }
    // inet_pton needs a NUL-terminated string, which a string_view does not guarantee.
    const std::string literal(host);
    in_addr v4{};
    if (inet_pton(AF_INET, literal.c_str(), &v4) == 1) {
        return IsLoopbackV4(v4);
    }
    in6_addr v6{};
    if (inet_pton(AF_INET6, literal.c_str(), &v6) == 1) {
        if (IN6_IS_ADDR_LOOPBACK(&v6)) {
            return true;
        }
        if (IN6_IS_ADDR_V4MAPPED(&v6)) {
            in_addr mapped{};
            // The last four bytes of ::ffff:a.b.c.d are the IPv4 address in network order, the
            // same order s_addr holds.
            std::copy(v6.s6_addr + 12, v6.s6_addr + 16, reinterpret_cast<unsigned char*>(&mapped.s_addr));
            return IsLoopbackV4(mapped);
        }
    }
    return false;
}

bool SendsPassword(const MailSettings& settings) {
    return !settings.userName.empty() && !settings.password.empty();
}

SmtpTls ChooseSmtpTls(std::string_view host, int port, bool sendsPassword) {
    // The port decides first: 465 means implicit TLS even for localhost without a password.
    if (port == kImplicitTlsPort) {
        return SmtpTls::Implicit;
    }
    // A password to a remote host on port 587 requires STARTTLS; one to "localhost" on port 25
    // does not.
    if (sendsPassword && !IsLocalHost(host)) {
        return SmtpTls::StartTlsRequired;
    }
    return SmtpTls::StartTlsIfOffered;
}

SmtpTls ChooseSmtpTls(const MailSettings& settings) {
    return ChooseSmtpTls(settings.host, settings.port, SendsPassword(settings));
}

bool MustVerifySmtpCertificate(bool sendsPassword) {
    return sendsPassword;
}

}  // namespace vendaro
