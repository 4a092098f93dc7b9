/*
 * Runs the settings screen's mail tests with the SMTP values as typed. ScreenSettingsForOneSend
 * copies the module's settings and overlays the screen's fields for one SendMailJob. Its
 * destructor puts the copy back, also when the send throws. The receipt test passes
 * MailReport::None, so no message box appears and the caller shows the outcome.
 */
#include "core/mail/settings_mail_tests.h"

#include "core/config/settings.h"
#include "core/mail/email_module.h"
#include "core/mail/mail_job.h"

namespace vendaro {

namespace {

// The screen's settings for one send; the routine's own come back however the send ends.
class ScreenSettingsForOneSend {
  public:
    ScreenSettingsForOneSend(EmailModule& mail, const Settings& settings)
        : mail_(mail), saved_(mail.settings) {
        // saved_ is initialised before this body runs, so the fields the screen does not show keep
        // the module's own values.
        mail_.settings = MailSettingsOnScreen(settings, saved_);
    }
    ~ScreenSettingsForOneSend() { mail_.settings = saved_; }
    ScreenSettingsForOneSend(const ScreenSettingsForOneSend&) = delete;
    ScreenSettingsForOneSend& operator=(const ScreenSettingsForOneSend&) = delete;

  private:
    EmailModule& mail_;
    MailSettings saved_;
};

}  // namespace

MailSettings MailSettingsOnScreen(const Settings& settings, const MailSettings& current) {
    MailSettings m = current;
    m.host = settings.SMTPServer;
    m.userName = settings.SMTPUserName;
    m.password = settings.SMTPPassWord;
    m.port = settings.SMTPPort;
    m.proposedRecipient = settings.EMail;
    return m;
}

bool SendTestMail(EmailModule& mail, const Settings& settings, Operator& op, WaitingWindow& waiting) {
    ScreenSettingsForOneSend screen(mail, settings);
    // TestMailJob reads mail.settings after the overlay, so the proposed recipient is the EMail
    // typed on the screen.
    return SendMailJob(mail, op, waiting, TestMailJob(mail.settings));
}

bool SendReceiptMailTest(EmailModule& mail, const Settings& settings, Operator& op, WaitingWindow& waiting,
                         const std::filesystem::path& dataDir) {
    ScreenSettingsForOneSend screen(mail, settings);
    // The recipient comes straight from the screen's AdresaEmailemUctenky, not from the module.
    return SendMailJob(mail, op, waiting, ReceiptMailJob(dataDir, settings.AdresaEmailemUctenky),
                       MailReport::None);
}

}  // namespace vendaro
