#pragma once
// Loading and saving Kasomat.cfg (section Global) into and from the live Settings, and the few
// keys that the sales screen and start-up read or write directly.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/errors.h"
#include "core/base/outcome.h"
#include "core/base/trace_log.h"
#include "core/config/mail_settings.h"
#include "core/config/receipt_numbers.h"
#include "core/config/settings.h"

namespace vendaro {

inline constexpr const char* kConfigFileName = "Kasomat.cfg";
inline constexpr const char* kConfigSection = "Global";
std::filesystem::path ConfigFilePath(const std::filesystem::path& dataDir);
// Replaces Kasomat.cfg by f in one atomic step, readable by its owner only; throws WriteError
// (also for a file that could not be read, which would lose every key not written now).
class ProfileFile;
void SaveConfigFile(const ProfileFile& f);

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
void LoadConfig(Settings& settings, MailSettings& mail, const std::filesystem::path& dataDir,
                LoadMoment moment, TraceLog& trace, ConfigLoadObserver* observer = nullptr);

// UlozitKonfiguraciClick: writes every setting to its key in the save order, copies the SMTP
// fields into mail, and commits the file as one atomic replace readable by its owner only (0600).
// Keys and sections it does not know stay as they are. Throws WriteError when the file cannot be
// written (nothing is changed then). The settings screen runs the load afterwards.
void SaveConfig(const Settings& settings, MailSettings& mail, const std::filesystem::path& dataDir);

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
// The operator's message for settings (`what`: "Nastavení", "Nastavení tisku účtenky") that could
// not be saved: which file and what to do (the reason itself for WritesRefused).
std::string SettingsNotSavedText(const WriteError& e, std::string_view what);
// The sales screen's sliders as stored (default off).
PrintingSliders ReadPrintingSliders(const std::filesystem::path& dataDir);
void WriteKopieUctenky(const std::filesystem::path& dataDir, bool on);
void WriteTiskUctenky(const std::filesystem::path& dataDir, bool on);

// SMTPServer with the default "localhost", which start-up takes as "no SMTP server set".
std::string ReadSmtpServer(const std::filesystem::path& dataDir);
inline bool SmtpServerMissing(const std::string& server) {
    return server == "localhost";
}

}  // namespace vendaro
