#pragma once
// Where the register keeps its data. An explicit --data-dir wins; otherwise the folder of the
// program file when it is a portable copy (a marker file beside the program and the folder
// writable); otherwise $XDG_DATA_HOME/Vendaro, ~/.local/share/Vendaro when that is unset or not
// absolute. Writable alone is not enough: run as root, an installed program would otherwise keep
// the shop in /usr/bin.
#include <filesystem>
#include <optional>
#include <string>

#include "core/base/errors.h"
#include "core/base/outcome.h"

namespace vendaro {

// A data folder that cannot be created.
class InOutError : public Error {
  public:
    using Error::Error;
    const char* className() const noexcept override { return "EInOutError"; }
};

struct DataFolderInputs {
    std::optional<std::filesystem::path> explicitDir;  // from --data-dir
    std::filesystem::path programDir;                  // folder of the program file
    std::optional<std::string> xdgDataHome;            // $XDG_DATA_HOME
    std::optional<std::string> home;                   // $HOME
};

// Files that mark the program's folder as a portable copy's data folder: an empty "portable" put
// there on purpose, or the configuration of a shop already kept there. Regular files only.
inline constexpr const char* kPortableMarkers[] = {"portable", "Kasomat.cfg"};

// True when programDir is writable and holds one of the markers.
bool IsPortableCopy(const std::filesystem::path& programDir);

// The rule above; pure apart from looking at programDir. An empty result means no rule applied
// (no explicit folder, not a portable copy, no usable home).
std::filesystem::path ResolveDataFolder(const DataFolderInputs& inputs);

// "--data-dir DIR" or "--data-dir=DIR" (the last one wins); other arguments are ignored.
std::optional<std::filesystem::path> DataDirArgument(int argc, const char* const* argv);
// Inputs from the command line, /proc/self/exe and the environment.
DataFolderInputs DataFolderInputsFromProcess(int argc, const char* const* argv);

// Resolves and creates the data folder (with its parents); absolute path. InOutError when it
// cannot be created.
std::filesystem::path PrepareDataFolder(const DataFolderInputs& inputs);

// The sub-folders made at start-up when missing, in this order (one level each, below the data
// folder): SkladoveKarty, Kategorie, Archiv, SlideShow. Logs and Reports are made by their writers.
inline constexpr const char* kStartupFolders[] = {"SkladoveKarty", "Kategorie", "Archiv", "SlideShow"};
// Creates them; InOutError naming the first folder that cannot be created.
void CreateDataFolders(const std::filesystem::path& dataDir);

// What keeps the register from working in the data folder at start, for the screen and standard
// error (Czech: what failed and what to do): a start-up sub-folder that cannot be made, or a
// folder the register cannot write to (read-only, no permission). Done when it can be used.
// With makeFolders the missing start-up sub-folders are made on the way (the register); without,
// only the folders that are there are looked at (the card import makes what it needs itself).
Outcome<> DataFolderProblem(const std::filesystem::path& dataDir, bool makeFolders = true);
// What to do about a data folder that cannot be used (the second part of those messages).
inline constexpr const char* kDataFolderAdvice =
    "\rZkontrolujte, že disk není plný ani připojený jen pro čtení a že program smí do složky "
    "zapisovat, a spusťte jej znovu.";

// dataDir/Logs
std::filesystem::path LogsFolder(const std::filesystem::path& dataDir);

// The manual the program comes with and F1 opens from the data folder.
inline constexpr const char* kManualFile = "Manual.pdf";
// Manual.pdf beside the program file, else in its ../share/vendaro; empty when neither exists.
std::filesystem::path BundledManual(const std::filesystem::path& programDir);
// Copies the bundled manual into dataDir unless the folder has one; true when it was copied. A
// manual that cannot be copied is no reason to stop anything.
bool CopyManualInto(const std::filesystem::path& dataDir, const std::filesystem::path& programDir);

}  // namespace vendaro
