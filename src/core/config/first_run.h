#pragma once
// The set-up of a new shop ("Nová prodejna"): a few questions a shop owner can answer on the
// first day, turned into the settings they mean. A data folder without Kasomat.cfg asks them at
// start-up before anything else; the settings screen offers them again later.
//
// "Dokončit" applies the answers to the live settings and saves them as the settings screen does;
// "Přeskočit" saves the values an empty folder loads, so the next start no longer asks and the
// register behaves exactly as it did without the file.
#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "core/base/outcome.h"
#include "core/config/config_file.h"
#include "core/config/mail_settings.h"
#include "core/config/settings.h"

namespace vendaro {

inline constexpr const char* kFirstRunTitle = "Nová prodejna";
// Why EET is proposed off, shown beside its switch.
inline constexpr const char* kEetNotRequired =
    "Evidence tržeb (EET) není od 1. ledna 2023 povinná. Zapněte ji, jen pokud ji zákon znovu zavede.";

struct FirstRunAnswers {
    // Receipt header: the shop's name and address.
    std::string shopName;
    std::string street;
    std::string town;  // postcode and town
    std::string ico;   // IČO, 8 digits; may be empty
    std::string dic;   // DIČ, "CZ" and 8 to 10 digits; may be empty unless a VAT payer
    bool vatPayer = false;
    // Rates 1 to 3 in per cent as whole numbers; an empty text leaves the rate unused.
    std::array<std::string, 3> rates = {"21", "12", "0"};
    // Which of them receipts list; 0 % is offered but not proposed (every rate in use prints a
    // VAT line on every receipt).
    std::array<bool, 3> rateUsed = {true, true, false};
    bool useEet = false;
    // Index into the printer list the questions were asked with; -1 for none.
    int printer = -1;
    bool printReceipts = false;
    // "Zrušit" of an account with lines asks first: proposed on for a new shop.
    bool confirmCancel = false;
    // The e-mail relay; an empty server means no e-mail (saved empty, so start-up does not ask
    // for a server, and a mail to send says that none is set).
    std::string smtpServer;
    std::string smtpPort = "25";
    std::string smtpUser;
    std::string smtpPassword;
};

// True when the data folder has no Kasomat.cfg (nor anything else under that name).
bool FirstRunNeeded(const std::filesystem::path& dataDir);

// The answers proposed for settings as loaded: their header and rates when a shop has them, the
// Czech rates and no EET otherwise (the defaults of an empty folder are no shop's own values).
// The printer proposed is the receipt printer chosen, else the system's default.
FirstRunAnswers ProposedAnswers(const Settings& loaded, const std::filesystem::path& dataDir,
                                const PrinterChoice& printers);

// Done when the answers can be used, or refused with the Czech reason. Checked: a shop name, IČO (8 digits
// with its check digit), DIČ (CZ and 8 to 10 digits; required for a VAT payer), the rates (whole
// numbers 0 to 99, at least one for a VAT payer) and the SMTP port (1 to 65535, when a server
// is given).
Outcome<> CheckFirstRunAnswers(const FirstRunAnswers& answers);

// The settings the answers give, on top of base (keys the questions do not cover stay as they
// are). The answers must have passed CheckFirstRunAnswers. printers: the list they were asked with.
Settings ApplyFirstRunAnswers(Settings base, const FirstRunAnswers& answers,
                              const std::vector<std::string>& printers);

// VAT coefficient of a rate (rate / (100 + rate) to four places), as the settings write it: 21 gives
// "0,1736", 12 gives "0,1071", 0 gives "0".
std::string VatCoefficient(int rate);

// The lines of the test print: the receipt header the answers give and a line saying what it is.
std::vector<std::string> FirstRunTestPrint(const FirstRunAnswers& answers);

// "Dokončit": the answers into settings, saved as the settings screen saves them (the stored
// receipt number stays). Throws WriteError when the file cannot be written; settings are then
// unchanged.
void FinishFirstRun(Settings& settings, MailSettings& mail, const std::filesystem::path& dataDir,
                    const FirstRunAnswers& answers, const std::vector<std::string>& printers);

// "Přeskočit": the settings an empty data folder loads (with these printers) are saved, once
// settings are those values. Nothing is written when Kasomat.cfg exists already. Throws
// WriteError.
void SkipFirstRun(Settings& settings, MailSettings& mail, const std::filesystem::path& dataDir,
                  const PrinterChoice& printers);

}  // namespace vendaro
