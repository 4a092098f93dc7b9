#pragma once
// Loading and saving Kasomat.cfg (section Global) into and from the live Settings, and the few
// keys that the sales screen and start-up read or write directly.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/base/errors.h"
#include "core/base/outcome.h"
#include "core/base/trace_log.h"
#include "core/config/mail_settings.h"
#include "core/config/settings.h"

namespace vendaro {

inline constexpr const char* kConfigFileName = "Kasomat.cfg";
inline constexpr const char* kConfigSection = "Global";
std::filesystem::path ConfigFilePath(const std::filesystem::path& dataDir);

struct PrinterChoice {
    std::vector<std::string> names;  // the system's printers in its order
    int defaultIndex = -1;           // the current default printer, -1 when none
};

// The screens react to a load at fixed points of it (the trace shows them in order). Every hook
// gets the settings as loaded so far. The default hooks do nothing.
class ConfigLoadObserver {
  public:
    virtual ~ConfigLoadObserver() = default;
    // Outside start-up: the system's printers for the two printer lists.
    virtual PrinterChoice enumeratePrinters() { return {}; }
    // The five rates are loaded: the rate lists of the direct-sale dialog and the warehouse.
    virtual void ratesLoaded(const Settings&) {}
    // MatematickyOdpocet is loaded: coefficients are editable only without it.
    virtual void coefficientRule(const Settings&) {}
    // The QR settings are loaded.
    virtual void qrRule(const Settings&) {}
    // The customer display settings are loaded: show and place the display when it is on.
    virtual void customerDisplayRule(const Settings&) {}
    // The load is complete (the receipt mail address is editable only with PosilatUctenkyEmailem).
    virtual void loaded(const Settings&) {}
};

enum class LoadMoment { Startup, Later };

// NacistKonfiguraciClick: reads every key into settings (missing or unreadable values give the
// defaults, ranged integers are brought into range) and the SMTP keys and EMail into mail, writing
// its progress to trace. At start-up the printer lists and Tiskarna/VychoziTiskarna are left alone.
// Never fails on the file's content; a missing file gives the defaults.
void NacistKonfiguraci(Settings& settings, MailSettings& mail, const std::filesystem::path& dataDir,
                       LoadMoment moment, TraceLog& trace, ConfigLoadObserver* observer = nullptr);

// UlozitKonfiguraciClick: writes every setting to its key in the save order, copies the SMTP
// fields into mail, and commits the file as one atomic replace readable by its owner only (0600).
// Keys and sections it does not know stay as they are. Throws WriteError when the file cannot be
// written (nothing is changed then). The settings screen runs the load afterwards.
void UlozitKonfiguraci(const Settings& settings, MailSettings& mail, const std::filesystem::path& dataDir);

// The printer lists and the stored choices of a load outside start-up, on their own: start-up
// leaves them to the load of the settings screen, and the register fills them right after its
// start-up load so that the first receipt already goes to the chosen printer.
void LoadPrinterChoice(Settings& settings, const std::filesystem::path& dataDir,
                       const PrinterChoice& printers);

// Direct access outside the settings screen. Writers keep the file at 0600 and throw WriteError.
struct PrintingSliders {
    bool KopieUctenky = false;
    bool TiskUctenky = false;
};
// The sales screen's sliders as stored (default off).
PrintingSliders ReadPrintingSliders(const std::filesystem::path& dataDir);
void WriteKopieUctenky(const std::filesystem::path& dataDir, bool on);
void WriteTiskUctenky(const std::filesystem::path& dataDir, bool on);

// Thrown when the receipt numbers are used up: the stored number is damaged and the highest one
// archived has no successor. The message is Czech; no receipt may be issued.
class ReceiptNumbersExhausted : public Error {
  public:
    using Error::Error;
};

// ePor as stored (default 1 when the key is missing). A number that is there but damaged (not a
// whole number, below 1, beyond the integers, or the largest integer, which has no successor)
// never restarts the numbering: it reads as the next number after the highest "Číslo účtenky"
// of the receipt texts the data folder keeps (the archive, the receipts waiting for it and
// LastReceipt.txt), and the process-wide trace notes it. When no number is left it gives the
// largest integer, which AdvanceReceiptNumber refuses.
int ReadReceiptNumber(const std::filesystem::path& dataDir);
struct ReceiptNumberStep {
    int issued;          // the number read: the receipt just made carries it
    int next;            // the number now stored
    std::string repair;  // Czech, for the operator, when the stored number was damaged
};
// Reads ePor as ReadReceiptNumber does and stores the next number. Throws WriteError and
// ReceiptNumbersExhausted.
ReceiptNumberStep AdvanceReceiptNumber(const std::filesystem::path& dataDir);

// The receipt number that a save of the settings screen writes, or refused with the Czech reason
// the save is refused. typed: the field's text when the operator changed it since the load; without a change
// the stored number stays, because the live number may be the one a sale has just used. Refused:
// a text that is not a whole number, a number below 1, and a number below the stored one (every
// number below it was issued already).
Outcome<int> ReceiptNumberToSave(const std::optional<std::string>& typed, int stored);

// SMTPServer with the default "localhost", which start-up takes as "no SMTP server set".
std::string ReadSmtpServer(const std::filesystem::path& dataDir);
inline bool SmtpServerMissing(const std::string& server) {
    return server == "localhost";
}

}  // namespace vendaro
