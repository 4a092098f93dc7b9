/*
 * Turns a MailJob into one send through the shared EmailModule. SendMailJob resets the module's
 * three lists, fills them from the job, sends while a waiting window is shown and reports
 * EmailStav through the Operator. The job builders only fill MailJob fields and touch no files or
 * network. MailSenderAddress picks the sender from the built-in support address or the settings.
 */
#include "core/mail/mail_job.h"

#include <system_error>

#include "core/config/maker_defaults.h"
#include "core/ledger/last_receipt.h"
#include "core/mail/mail_headers.h"
#include "core/receipt/receipt_text.h"

namespace vendaro {

namespace fs = std::filesystem;

namespace {

// Closes the waiting window however the send ends.
class WaitingShown {
  public:
    // Shown in the constructor and closed in the destructor, so the window also closes when send
    // leaves by an exception; copying is deleted so it is closed once.
    WaitingShown(WaitingWindow& w, const std::string& title) : w_(w) { w_.show(title); }
    ~WaitingShown() { w_.close(); }
    WaitingShown(const WaitingShown&) = delete;
    WaitingShown& operator=(const WaitingShown&) = delete;

  private:
    WaitingWindow& w_;
};

}  // namespace

std::string MailSenderAddress(const MailSettings& settings) {
    // The first candidate that passes IsUsableAddress wins. With an empty built-in address and the
    // login "smtpuser", which has no "@", the proposed recipient is used.
    for (const std::string& candidate :
         {std::string(kMakerSupportAddress), settings.userName, settings.proposedRecipient}) {
        if (IsUsableAddress(candidate)) {
            return candidate;
        }
    }
    return {};
}

bool SendMailJob(EmailModule& mail, Operator& op, WaitingWindow& waiting, const MailJob& job,
                 MailReport report) {
    // The module keeps its lists between sends; without clearing, an earlier recipient or
    // attachment would go out again.
    mail.EmailAdresy.clear();
    mail.EmailJmena.clear();
    mail.EmailPrilohy.clear();
    const std::string recipient =
        job.askRecipient ? op.prompt(kMailAskCaption, kMailAskLabel, job.recipient) : job.recipient;
    mail.EmailAdresy.push_back(recipient);
    mail.EmailJmena.push_back(kMailRecipientName);
    for (const fs::path& file : job.attachments) {
        std::error_code ec;
        // With the error_code overload, a path that cannot be checked counts as absent instead of
        // throwing.
        if (fs::exists(file, ec)) {
            mail.EmailPrilohy.push_back(file.string());
        }
    }

    bool sent = false;
    {
        // The scope holds only the send, so the window is already closed when the report below
        // appears. The HTML flag is always true here.
        WaitingShown shown(waiting, kMailWaitingTitle);
        sent = mail.send(kMailSenderName, MailSenderAddress(mail.settings), job.subject, job.plainText,
                         job.htmlText, true);
    }
    // The outcome once the waiting window has gone: nothing covers it.
    if (report != MailReport::None) {
        // With MessageBoxes the status reads "Zpráva v pořádku odeslána. \rStav: OK: …"; with
        // MessageBoxesNoSpace the space before "\r" is left out.
        const char* space = report == MailReport::MessageBoxes ? " " : "";
        if (sent) {
            op.information(std::string("Zpráva v pořádku odeslána.") + space + "\rStav: " + mail.EmailStav);
        } else {
            op.error(std::string("Zpráva NEBYLA odeslána!") + space + "\rChyba: " + mail.EmailStav);
        }
    }
    return sent;
}

MailJob TestMailJob(const MailSettings& settings) {
    MailJob job;
    job.recipient = settings.proposedRecipient;
    job.askRecipient = true;
    job.subject = "Vendaro - TEST";
    job.plainText = "Zkušební test pro ověření správnosti nastavení SMTP.";
    job.htmlText =
        "<b>Pokud čtete tuto zprávu, pak máte správně nastaveno odesílání pošty v programu Vendaro.</b>";
    return job;
}

// askRecipient stays false, so the receipt goes to the configured address without a question.
MailJob ReceiptMailJob(const fs::path& dataDir, const std::string& adresaEmailemUctenky) {
    MailJob job;
    job.recipient = adresaEmailemUctenky;
    job.subject = "Vendaro - ÚČTENKA";
    job.plainText = "Účtenka";
    job.htmlText = "<b>Poslední účtenka je v příloze.</b>";
    job.attachments = {dataDir / kLastReceiptFile};
    return job;
}

MailJob AccountMailJob(const fs::path& dataDir, const std::string& adresaEmailemUctenky,
                       const std::string& ucetHlavickaRadek1) {
    MailJob job;
    job.recipient = adresaEmailemUctenky;
    job.askRecipient = true;
    // The subject is the bare header line, and the plain text puts "Vendaro - Účet - " before it.
    job.subject = ucetHlavickaRadek1;
    job.plainText = "Vendaro - Účet - " + ucetHlavickaRadek1;
    job.htmlText = "Váš účet je přiložen jako příloha této zprávy.";
    job.attachments = {dataDir / kLastReceiptFile};
    return job;
}

std::string ReceiptMailCaption(bool sent) {
    return sent ? "Test OK" : "Test KO!!";
}

}  // namespace vendaro
