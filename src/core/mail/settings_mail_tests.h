#pragma once
// The settings screen's two mail "Test" buttons. They test what the screen shows: the SMTP
// fields as typed (the mail routine takes them over only when the configuration is saved), so
// that a test never passes on the old server while the new one is wrong. The mail routine keeps
// its own settings afterwards.
#include <filesystem>

#include "core/config/mail_settings.h"

namespace vendaro {
class EmailModule;
class Operator;
class WaitingWindow;
struct Settings;
}  // namespace vendaro

namespace vendaro {

// The mail settings the screen's SMTP fields and EMail stand for; the rest as in current.
MailSettings MailSettingsOnScreen(const Settings& settings, const MailSettings& current);

// The e-mail page's "Test": the test message to an address asked for (proposed from EMail); the
// outcome in a message box.
bool SendTestMail(EmailModule& mail, const Settings& settings, Operator& op, WaitingWindow& waiting);

// The receipt mail's "Test" on the settings screen: LastReceipt.txt of dataDir to
// AdresaEmailemUctenky; no message box (the caller sets the button's caption).
bool SendReceiptMailTest(EmailModule& mail, const Settings& settings, Operator& op, WaitingWindow& waiting,
                         const std::filesystem::path& dataDir);

}  // namespace vendaro
