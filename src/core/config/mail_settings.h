#pragma once
// What the mail routine sends with. Starts with the maker's defaults; the configuration load
// replaces them from Kasomat.cfg and the save copies the settings screen's SMTP fields back.
#include <string>

#include "core/config/maker_defaults.h"

namespace vendaro {

struct MailSettings {
    std::string host = kMakerSmtpHost;
    std::string userName = kMakerNoReplyAddress;
    std::string password = kMakerSmtpPassword;  // never logged or shown in clear
    int port = kMakerSmtpPort;
    std::string proposedRecipient = kMakerNoReplyAddress;  // the EMail setting
    std::string agentName = kMailAgentName;
    // CA file that verifies the server's certificate (SMTPCertifikatCA); empty: the system's store.
    std::string caFile;
};

}  // namespace vendaro
