#pragma once
// The maker's own default values. None is built in: a register starts without a mail account,
// certificate password, web address or bank account of anyone, and start-up asks for an SMTP
// server while the host is still "localhost".
namespace vendaro {

inline constexpr const char* kMakerWebAddress = "";         // receipt header line 4
inline constexpr const char* kMakerNoReplyAddress = "";     // SMTP user, proposed recipients
inline constexpr const char* kMakerSupportAddress = "";     // sender address of the register's mails
inline constexpr const char* kMakerSmtpHost = "localhost";  // means "no SMTP server set"
inline constexpr int kMakerSmtpPort = 25;
inline constexpr const char* kMakerSmtpPassword = "";
inline constexpr const char* kMakerCertificatePassword = "";
inline constexpr const char* kMakerQrAccount = "";  // IBAN for QR payments
inline constexpr const char* kMailAgentName = "Talvora";

}  // namespace vendaro
