#pragma once
// The register's one mail routine and its state. The program makes one EmailModule at start-up
// and drops it at the end; callers fill the three lists, call send and show EmailStav.
//
//   mail.EmailAdresy = {"shop@example.cz"};
//   mail.EmailJmena = {"Vendaro"};
//   mail.EmailPrilohy = {dataDir / "LastReceipt.txt"};
//   if (!mail.send("Vendaro", sender, subject, plain, html, true)) show(mail.EmailStav);
//
// The screens normally go through SendMailJob (mail_job.h), which does all of that.
#include <filesystem>
#include <string>
#include <vector>

#include "core/base/clock.h"
#include "core/config/mail_settings.h"

namespace vendaro {

// Connection details that are not settings of the register.
struct MailTransport {
    // File of CA certificates to trust instead of the system's store (a private CA, tests); the
    // CA file of the mail settings wins when it is set.
    std::string caFile;
    // Host names pinned to addresses, "host:port:address" as curl's --resolve takes them (a shop
    // without name service, tests).
    std::vector<std::string> resolve;
    long connectTimeoutSeconds = 20;
    // A transfer slower than one byte a second for this long is given up.
    long stallTimeoutSeconds = 60;
};

class EmailModule {
  public:
    // dataDir holds the optional templates HTMLHlavicka.htm and HTMLPaticka.htm. The clock
    // dates the messages; it must outlive the module.
    explicit EmailModule(std::filesystem::path dataDir, const Clock& clock = DefaultClock());

    std::vector<std::string> EmailAdresy;   // recipients
    std::vector<std::string> EmailJmena;    // their display names, by position
    std::vector<std::string> EmailPrilohy;  // files to attach; missing ones are skipped
    // After a send: "OK: Příjemců: n Příloh: m", or the reason it failed (Czech lead, the
    // client's error text and the server's reply where there is one). Never holds the password.
    std::string EmailStav;

    MailSettings settings;  // host, port, login; filled by the configuration load
    MailTransport transport;

    // Builds the message (HTML with a plain-text alternative when jeHtml or a template exists,
    // else plain text; the existing files of EmailPrilohy attached) and sends it to every
    // address of EmailAdresy. True only when the server accepted the message for every
    // recipient. Never throws for a network, server or file problem.
    bool send(const std::string& odesilatel, const std::string& adresaOdesilatele, const std::string& predmet,
              const std::string& prostyText, const std::string& htmlText, bool jeHtml);

    const std::filesystem::path& dataDir() const { return dataDir_; }

  private:
    static const Clock& DefaultClock();

    std::filesystem::path dataDir_;
    const Clock* clock_;
};

inline constexpr const char* kHtmlHeaderTemplate = "HTMLHlavicka.htm";
inline constexpr const char* kHtmlFooterTemplate = "HTMLPaticka.htm";

}  // namespace vendaro
