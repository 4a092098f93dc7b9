#pragma once
// The program's command line, read before any window exists so that --help and --version work
// without a display.
#include <string>
#include <vector>

namespace vendaro::ui {

struct CommandLine {
    enum class Action { Run, Help, Version, ImportCards, Backup, Restore, Error };
    Action action = Action::Run;
    std::string error;            // for Action::Error, in Czech
    std::string importFile;       // for Action::ImportCards
    bool overwriteStock = false;  // --overwrite-stock: the import also replaces existing stock levels
    std::string archiveFile;      // for Action::Backup and Action::Restore
    std::string shopDb;           // --shop-db: the shop database for this run (empty: the settings')
};

// args without the program name. Understands --help (-h), --version, --import-cards FILE (stock
// cards from a CSV file into the data folder, no window) with --overwrite-stock, --backup FILE and
// --restore FILE (the whole data folder into an archive and back, no window) and --data-dir DIR
// (--data-dir=DIR) and --shop-db USER@SERVER[:PORT]/DATABASE. Anything else is left for Qt's own options; see
// UnknownArguments.
CommandLine ParseCommandLine(const std::vector<std::string>& args);

// What is left after Qt took its own options (args without the program name): everything but
// --data-dir, --import-cards, --overwrite-stock, --backup, --restore, --shop-db and their values.
std::vector<std::string> UnknownArguments(const std::vector<std::string>& args);

// What decides whether Qt can open a window: $QT_QPA_PLATFORM, $DISPLAY, $WAYLAND_DISPLAY.
struct DisplayEnvironment {
    std::string qpaPlatform;
    std::string display;
    std::string waylandDisplay;
};
DisplayEnvironment DisplayEnvironmentFromProcess();

// Whether a window can be shown: the platform chosen by "-platform NAME" or $QT_QPA_PLATFORM (a
// ";" list of choices; Qt's default when neither is set) has a screen to show it on. Without one,
// creating the application would abort the program.
bool WindowsCanBeShown(const std::vector<std::string>& args, const DisplayEnvironment& env);

std::string UsageText();
std::string VersionText();

}  // namespace vendaro::ui
