/*
 * Reads the program's arguments into a CommandLine before any window exists, finds the arguments
 * that neither it nor Qt used, and decides from the environment whether a window can be shown.
 * ParseCommandLine stops at the first help, version or missing value, and otherwise lets a later
 * action replace an earlier one. UnknownArguments skips the same options with their values, so
 * once Qt has taken its own options, whatever is left is reported as unknown. WindowsCanBeShown
 * combines the display variables gathered by DisplayEnvironmentFromProcess with any -platform
 * option.
 */
#include "ui/app/command_line.h"

#include <cstdlib>
#include <string_view>

#include "vendaro_version.h"

namespace vendaro::ui {

namespace {
constexpr std::string_view kDataDir = "--data-dir";
constexpr std::string_view kDataDirEq = "--data-dir=";
constexpr std::string_view kImportCards = "--import-cards";
constexpr std::string_view kOverwriteStock = "--overwrite-stock";
constexpr std::string_view kBackup = "--backup";
constexpr std::string_view kRestore = "--restore";
constexpr std::string_view kShopDb = "--shop-db";
}  // namespace

// Help and version return at once, so nothing after them is checked: --help followed by --backup
// with no file still prints help. An option with a value takes the next argument whatever it looks
// like, so --import-cards --help imports a file named --help. A later action replaces an earlier
// one: --backup a.tar.gz --restore b.tar.gz gives Restore with archiveFile b.tar.gz.
CommandLine ParseCommandLine(const std::vector<std::string>& args) {
    CommandLine result;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--help" || a == "-h") {
            result.action = CommandLine::Action::Help;
            return result;
        }
        if (a == "--version") {
            result.action = CommandLine::Action::Version;
            return result;
        }
        if (a == kImportCards) {
            // An empty next argument counts as missing, the same as no argument at all.
            if (i + 1 >= args.size() || args[i + 1].empty()) {
                result.action = CommandLine::Action::Error;
                result.error = "volba --import-cards potřebuje soubor CSV";
                return result;
            }
            result.action = CommandLine::Action::ImportCards;
            result.importFile = args[++i];
            continue;
        }
        if (a == kOverwriteStock) {
            result.overwriteStock = true;
            continue;
        }
        if (a == kBackup || a == kRestore) {
            if (i + 1 >= args.size() || args[i + 1].empty()) {
                result.action = CommandLine::Action::Error;
                result.error = "volba " + a + " potřebuje soubor zálohy";
                return result;
            }
            result.action = a == kBackup ? CommandLine::Action::Backup : CommandLine::Action::Restore;
            result.archiveFile = args[++i];
            continue;
        }
        if (a == kShopDb) {
            if (i + 1 >= args.size() || args[i + 1].empty()) {
                result.action = CommandLine::Action::Error;
                result.error = "volba --shop-db potřebuje UŽIVATEL@SERVER[:PORT]/DATABÁZE";
                return result;
            }
            result.shopDb = args[++i];
            continue;
        }
        // The folder's value is only checked for presence and then skipped, not stored here;
        // --data-dir=DIR with a folder after the sign is passed over like any argument Qt may
        // take.
        if (a == kDataDir) {
            if (i + 1 >= args.size() || args[i + 1].empty()) {
                result.action = CommandLine::Action::Error;
                result.error = "volba --data-dir potřebuje složku";
                return result;
            }
            ++i;
        } else if (a.starts_with(kDataDirEq) && a.size() == kDataDirEq.size()) {
            result.action = CommandLine::Action::Error;
            result.error = "volba --data-dir potřebuje složku";
            return result;
        }
    }
    // This is checked after the loop so the options may come in any order: --overwrite-stock
    // --import-cards f.csv is accepted, while --overwrite-stock --backup f.tar.gz becomes an
    // error.
    if (result.overwriteStock && result.action != CommandLine::Action::ImportCards) {
        result.action = CommandLine::Action::Error;
        result.error = "volba --overwrite-stock patří k volbě --import-cards";
    }
    return result;
}

// Walks the arguments the way the parser does, skipping each option that takes a value together
// with the argument after it, and keeping everything else except --data-dir=... and
// --overwrite-stock. For --backup f.tar.gz -x it returns just -x. Help and version are not
// skipped, because main has already returned before it calls this.
std::vector<std::string> UnknownArguments(const std::vector<std::string>& args) {
    std::vector<std::string> unknown;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == kDataDir || args[i] == kImportCards || args[i] == kBackup || args[i] == kRestore ||
            args[i] == kShopDb) {
            ++i;
        } else if (!args[i].starts_with(kDataDirEq) && args[i] != kOverwriteStock) {
            unknown.push_back(args[i]);
        }
    }
    return unknown;
}

// An unset variable becomes an empty string, so unset and empty are treated alike.
DisplayEnvironment DisplayEnvironmentFromProcess() {
    const auto get = [](const char* name) {
        const char* v = std::getenv(name);
        return std::string(v != nullptr ? v : "");
    };
    return {get("QT_QPA_PLATFORM"), get("DISPLAY"), get("WAYLAND_DISPLAY")};
}

// The last -platform pair overrides the environment, and a -platform that ends the arguments with
// no name after it is ignored. The list is tried in order, and the first platform that can show a
// window decides. With wayland;xcb, DISPLAY set and WAYLAND_DISPLAY empty, wayland fails and xcb
// succeeds, so the result is true.
bool WindowsCanBeShown(const std::vector<std::string>& args, const DisplayEnvironment& env) {
    std::string platforms = env.qpaPlatform;
    for (std::size_t i = 0; i + 1 < args.size(); ++i)
        if (args[i] == "-platform")
            platforms = args[i + 1];
    const auto canShow = [&env](std::string_view name) {
        name = name.substr(0, name.find(':'));  // "xcb:option=value"
        // An empty name stands for Qt's default choice, which is taken to work with either display
        // server.
        if (name.empty())
            return !env.display.empty() || !env.waylandDisplay.empty();
        if (name == "xcb")
            return !env.display.empty();
        if (name.starts_with("wayland"))
            return !env.waylandDisplay.empty();
        // eglfs, linuxfb, vnc and the like draw without a display server.
        return name != "offscreen" && name != "minimal" && name != "minimalegl";
    };
    // An empty list still runs once with an empty name, and so falls to the default case.
    std::string_view rest = platforms;
    for (;;) {
        const std::size_t end = rest.find(';');
        if (canShow(rest.substr(0, end)))
            return true;
        if (end == std::string_view::npos)
            return false;
        rest.remove_prefix(end + 1);
    }
}

std::string UsageText() {
    return "Použití: vendaro [VOLBY]\n"
           "Pokladna Vendaro pro dotykovou obrazovku.\n"
           "\n"
           "  --data-dir SLOŽKA  datová složka obchodu; bez ní složka programu, leží-li\n"
           "                     vedle něj soubor portable nebo Kasomat.cfg (přenosná\n"
           "                     kopie), jinak $XDG_DATA_HOME/Vendaro\n"
           "                     (~/.local/share/Vendaro)\n"
           "  --import-cards SOUBOR\n"
           "                     načte skladové karty ze souboru CSV (středníky; kód,\n"
           "                     název, cena, sazba DPH 1-5, prodejní množství, skladem,\n"
           "                     jednotka, kategorie, barva tlačítka, barva textu,\n"
           "                     požadovat množství) bez okna; s chybnými řádky nezapíše\n"
           "                     nic, vypíše je a skončí kódem 1\n"
           "  --overwrite-stock  s --import-cards přepíše i stav skladu existujících karet\n"
           "                     (bez ní jej import ponechá)\n"
           "  --backup SOUBOR    uloží celou datovou složku do jednoho archivu (tar.gz)\n"
           "                     bez okna; smí běžet i vedle běžící pokladny\n"
           "  --restore SOUBOR   obnoví zálohu do prázdné datové složky bez okna\n"
           "  --shop-db UŽIVATEL@SERVER[:PORT]/DATABÁZE\n"
           "                     databáze obchodu sdílená s dalšími pokladnami pro tento\n"
           "                     běh (heslo zůstává v Nastavení)\n"
           "  -h, --help         vypíše tuto nápovědu a skončí\n"
           "      --version      vypíše verzi a skončí\n"
           "\n"
           "Volby Qt (například -platform offscreen) jsou přijaty také.\n"
           "SIGTERM a SIGINT ukončí pokladnu řádně, stejně jako položka menu Konec.\n"
           "Nad jednou datovou složkou běží jen jedna pokladna; další skončí kódem 3.\n";
}

// The version text comes from the VENDARO_VERSION macro.
std::string VersionText() {
    return std::string("Vendaro ") + VENDARO_VERSION + "\n";
}

}  // namespace vendaro::ui
