#pragma once
// How the mail routine protects its connection to the SMTP server. STARTTLS is used whenever the
// server offers it; a password never crosses the network in clear: when one would be sent to a
// server that is not on this machine, the connection must be encrypted or nothing is sent, and a
// password goes over TLS only to a server whose certificate was verified.
#include <string_view>

#include "core/config/mail_settings.h"

namespace vendaro {

enum class SmtpTls {
    Implicit,           // TLS from the first byte (smtps://, port 465)
    StartTlsIfOffered,  // STARTTLS when the server offers it, plain otherwise
    StartTlsRequired,   // STARTTLS or no mail at all
};

inline constexpr int kImplicitTlsPort = 465;

// True for a host that is this machine: "localhost" (any case, optional final dot), an IPv4
// literal in 127.0.0.0/8, "::1" (also bracketed) and IPv4-mapped loopback. Names that merely
// start like these are not local.
bool IsLocalHost(std::string_view host);

// The login carries a password: a user name and a password are both set.
bool SendsPassword(const MailSettings& settings);

// Port 465 is implicit TLS; otherwise STARTTLS is required when a password goes to a host that is
// not local, and used when offered in every other case.
SmtpTls ChooseSmtpTls(std::string_view host, int port, bool sendsPassword);
SmtpTls ChooseSmtpTls(const MailSettings& settings);

// Whether the server's certificate must be verified. With a password it must, wherever the server
// is. Without one the encryption is opportunistic, as between mail servers: a local relay with a
// certificate of its own still gets the message encrypted, and nothing secret is at stake.
bool MustVerifySmtpCertificate(bool sendsPassword);

}  // namespace vendaro
