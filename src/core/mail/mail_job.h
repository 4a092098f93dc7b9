#pragma once
// The way every caller sends a mail: empty the lists, settle the recipient (asked or given),
// attach the files that exist, show the waiting window, send, report the outcome, close the
// window. The screens describe their mail as a MailJob and call SendMailJob.
#include <filesystem>
#include <string>
#include <vector>

#include "core/base/operator_seam.h"
#include "core/base/waiting_window.h"
#include "core/mail/email_module.h"

namespace vendaro {

inline constexpr const char* kMailSenderName = "Vendaro";
inline constexpr const char* kMailRecipientName = "Vendaro";
inline constexpr const char* kMailWaitingTitle = "Probíhá odesílání e-mailu...";
inline constexpr const char* kMailAskCaption = "Zadejte cílovou adresu:";
inline constexpr const char* kMailAskLabel = "E-Mail";

struct MailJob {
    std::string recipient;      // the address; when asked, the pre-filled answer
    bool askRecipient = false;  // cancelling the question keeps the pre-filled address
    std::string subject;
    std::string plainText;
    std::string htmlText;
    std::vector<std::filesystem::path> attachments;  // those that exist are attached, in order
};

enum class MailReport {
    MessageBoxes,  // "Zpráva v pořádku odeslána. \rStav: …" or "Zpráva NEBYLA odeslána! \rChyba: …"
    MessageBoxesNoSpace,  // the same without the space before the line break
    None,                 // the caller shows the outcome itself
};

// Sender address of the register's mails: the maker's support address when one is built in,
// otherwise the SMTP login when it is an address, otherwise the proposed recipient (the shop's
// own address). Empty when there is none; the send then fails with a clear status.
std::string MailSenderAddress(const MailSettings& settings);

// Sends the job by the steps above with sender name "Vendaro", HTML on. True when sent;
// mail.EmailStav holds the status either way.
bool SendMailJob(EmailModule& mail, Operator& op, WaitingWindow& waiting, const MailJob& job,
                 MailReport report = MailReport::MessageBoxes);

// The settings screen's "Test" of the e-mail tab: asked, proposed from EMail.
MailJob TestMailJob(const MailSettings& settings);
// The receipt mail (after each sale when configured, and its "Test" button): LastReceipt.txt to
// AdresaEmailemUctenky, not asked; the outcome goes to the button's caption.
MailJob ReceiptMailJob(const std::filesystem::path& dataDir, const std::string& adresaEmailemUctenky);
// The sales screen's "Posl. účet e-mailem": asked, proposed from AdresaEmailemUctenky; the
// subject is the first receipt header line.
MailJob AccountMailJob(const std::filesystem::path& dataDir, const std::string& adresaEmailemUctenky,
                       const std::string& ucetHlavickaRadek1);
// Caption of the receipt mail's button after a send: "Test OK" or "Test KO!!".
std::string ReceiptMailCaption(bool sent);

}  // namespace vendaro
