/*
 * Checks, case by case, two rules of the SMTP security code. IsLocalHost must accept only the
 * names and addresses of this machine. ChooseSmtpTls picks the TLS mode from the host, the port
 * and the login. Each failing case prints its host, and for the TLS cases also the port and user.
 */
#include "core/mail/smtp_security.h"

#include <gtest/gtest.h>

namespace vendaro {
namespace {

// Local here means localhost in any letter case, with a trailing dot or surrounding spaces, any
// 127.x.y.z written in four parts, and ::1 in its bracketed, long and IPv4-mapped forms; shorthand
// such as 127.1 or 2130706433 is refused.
TEST(IsLocalHost, OnlyThisMachine) {
    struct Case {
        const char* host;
        bool local;
    };
    const Case cases[] = {
        {"localhost", true},
        {"LocalHost", true},
        {"localhost.", true},
        {" localhost ", true},
        {"127.0.0.1", true},
        {"127.10.20.30", true},
        {"::1", true},
        {"[::1]", true},
        {"0:0:0:0:0:0:0:1", true},
        {"::ffff:127.0.0.1", true},
        // Names that only look local, and addresses elsewhere.
        {"localhost.example.com", false},
        {"mylocalhost", false},
        {"127.0.0.1.example.com", false},
        {"127.1", false},
        {"2130706433", false},
        {"0.0.0.0", false},
        {"::", false},
        {"::ffff:10.0.0.1", false},
        {"128.0.0.1", false},
        {"192.168.1.10", false},
        {"smtp.seznam.cz", false},
        {"", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsLocalHost(c.host), c.local) << c.host;
    }
}

// Across these cases port 465 gives Implicit. Otherwise StartTlsRequired comes only when both user
// and password are set and the host is not local; every other case gives StartTlsIfOffered.
TEST(ChooseSmtpTls, PasswordNeverInClearOffThisMachine) {
    struct Case {
        const char* host;
        int port;
        const char* user;
        const char* password;
        SmtpTls expected;
    };
    const Case cases[] = {
        {"smtp.example.cz", 25, "", "", SmtpTls::StartTlsIfOffered},
        {"smtp.example.cz", 587, "pokladna@example.cz", "", SmtpTls::StartTlsIfOffered},
        {"smtp.example.cz", 25, "pokladna@example.cz", "tajne", SmtpTls::StartTlsRequired},
        {"smtp.example.cz", 587, "pokladna@example.cz", "tajne", SmtpTls::StartTlsRequired},
        {"192.168.1.10", 25, "pokladna", "tajne", SmtpTls::StartTlsRequired},
        {"localhost.example.com", 25, "pokladna", "tajne", SmtpTls::StartTlsRequired},
        // Without a login the password is never sent.
        {"smtp.example.cz", 25, "", "tajne", SmtpTls::StartTlsIfOffered},
        // On this machine the password does not travel.
        {"localhost", 25, "pokladna", "tajne", SmtpTls::StartTlsIfOffered},
        {"127.0.0.1", 2525, "pokladna", "tajne", SmtpTls::StartTlsIfOffered},
        {"::1", 25, "pokladna", "tajne", SmtpTls::StartTlsIfOffered},
        // Port 465 speaks TLS from the start, whatever else holds.
        {"smtp.example.cz", 465, "pokladna@example.cz", "tajne", SmtpTls::Implicit},
        {"smtp.example.cz", 465, "", "", SmtpTls::Implicit},
        {"localhost", 465, "", "", SmtpTls::Implicit},
    };
    for (const auto& c : cases) {
        MailSettings s;
        s.host = c.host;
        s.port = c.port;
        s.userName = c.user;
        s.password = c.password;
        EXPECT_EQ(ChooseSmtpTls(s), c.expected) << c.host << ":" << c.port << " user=" << c.user;
    }
}

}  // namespace
}  // namespace vendaro
