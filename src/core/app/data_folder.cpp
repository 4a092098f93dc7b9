/*
 * Gathers the data-folder inputs from the command line, /proc/self/exe and the environment,
 * resolves them by a fixed precedence into one folder, and creates that folder with its start-up
 * sub-folders. DataFolderInputsFromProcess feeds ResolveDataFolder through PrepareDataFolder,
 * which throws InOutError when nothing resolves or the folder cannot be made. DataFolderProblem
 * then reports sub-folder creation and write access as a Czech refusal message instead of an
 * exception. The manual helpers look beside the program file and copy the manual only when the
 * data folder has no entry of that name.
 */
#include "core/app/data_folder.h"

#include <unistd.h>

#include <cstdlib>
#include <string_view>
#include <system_error>
#include <vector>

namespace vendaro {

namespace {

// Returns nullopt for an unset variable but an empty string for one set to nothing;
// ResolveDataFolder treats both the same and skips them.
std::optional<std::string> Env(const char* name) {
    const char* v = std::getenv(name);
    if (v == nullptr)
        return std::nullopt;
    return std::string(v);
}

// An unreadable link gives an empty path, which IsPortableCopy rejects, so the portable rule is
// then skipped.
std::filesystem::path ProgramDir() {
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::path() : exe.parent_path();
}

}  // namespace

bool IsPortableCopy(const std::filesystem::path& programDir) {
    // Write access is checked before the markers, so a marker in a read-only program folder does
    // not make it portable.
    if (programDir.empty() || ::access(programDir.c_str(), W_OK) != 0)
        return false;
    std::error_code ec;
    // Stops at the first marker found; a failed lookup only sets the ignored error code, so it
    // counts as no marker.
    for (const char* marker : kPortableMarkers)
        if (std::filesystem::is_regular_file(programDir / marker, ec))
            return true;
    return false;
}

std::filesystem::path ResolveDataFolder(const DataFolderInputs& in) {
    if (in.explicitDir && !in.explicitDir->empty())
        return *in.explicitDir;
    if (IsPortableCopy(in.programDir))
        return in.programDir;
    // A relative XDG_DATA_HOME is invalid and ignored, as the base-directory rules say.
    if (in.xdgDataHome && !in.xdgDataHome->empty() && std::filesystem::path(*in.xdgDataHome).is_absolute())
        return std::filesystem::path(*in.xdgDataHome) / "Vendaro";
    // For example, HOME=/home/pos gives /home/pos/.local/share/Vendaro.
    if (in.home && !in.home->empty())
        return std::filesystem::path(*in.home) / ".local" / "share" / "Vendaro";
    return {};
}

std::optional<std::filesystem::path> DataDirArgument(int argc, const char* const* argv) {
    constexpr std::string_view kOption = "--data-dir";
    std::optional<std::filesystem::path> result;
    for (int i = 1; i < argc; ++i) {
        // A null argv entry is read as empty text, so it matches neither form.
        const std::string_view arg = argv[i] != nullptr ? argv[i] : "";
        if (arg == kOption) {
            // A "--data-dir" given as the last argument has no value and leaves any earlier result
            // in place.
            if (i + 1 < argc && argv[i + 1] != nullptr)
                result = argv[++i];
        } else if (arg.size() > kOption.size() && arg.substr(0, kOption.size()) == kOption &&
                   arg[kOption.size()] == '=') {
            // "--data-dir=/srv/shop" gives /srv/shop; "--data-dir=" gives an empty path, which
            // ResolveDataFolder then passes over.
            result = std::string(arg.substr(kOption.size() + 1));
        }
    }
    return result;
}

DataFolderInputs DataFolderInputsFromProcess(int argc, const char* const* argv) {
    DataFolderInputs in;
    in.explicitDir = DataDirArgument(argc, argv);
    in.programDir = ProgramDir();
    in.xdgDataHome = Env("XDG_DATA_HOME");
    in.home = Env("HOME");
    return in;
}

std::filesystem::path PrepareDataFolder(const DataFolderInputs& inputs) {
    const std::filesystem::path dir = ResolveDataFolder(inputs);
    if (dir.empty())
        throw InOutError("Nelze určit datovou složku (chybí proměnná HOME).");
    std::error_code ec;
    // The error is ignored because the is_directory check below decides; an already existing
    // folder passes it.
    std::filesystem::create_directories(dir, ec);
    if (!std::filesystem::is_directory(dir, ec))
        throw InOutError("Nelze vytvořit složku " + dir.string());
    // A relative --data-dir becomes absolute against the current directory, and lexically_normal
    // removes "." and ".." parts by text alone.
    return std::filesystem::absolute(dir, ec).lexically_normal();
}

void CreateDataFolders(const std::filesystem::path& dataDir) {
    for (const char* name : kStartupFolders) {
        const auto dir = dataDir / name;
        std::error_code ec;
        // An existing sub-folder is skipped. create_directory makes one level only, so a missing
        // data folder makes the first name fail.
        if (std::filesystem::is_directory(dir, ec))
            continue;
        std::filesystem::create_directory(dir, ec);
        if (!std::filesystem::is_directory(dir, ec))
            throw InOutError("Nelze vytvořit složku " + dir.string());
    }
}

Outcome<> DataFolderProblem(const std::filesystem::path& dataDir, bool makeFolders) {
    const std::string whatToDo = kDataFolderAdvice;
    try {
        if (makeFolders)
            CreateDataFolders(dataDir);
    } catch (const InOutError& e) {
        // The message from CreateDataFolders, which names the folder, gets a period and the advice
        // appended.
        return Refusal{std::string(e.what()) + "." + whatToDo};
    }
    // The folder and each sub-folder the register replaces files in.
    std::vector<std::filesystem::path> folders{dataDir};
    for (const char* name : kStartupFolders) folders.push_back(dataDir / name);
    for (const auto& folder : folders) {
        std::error_code ec;
        // Without makeFolders, a missing folder is passed over rather than refused. With it, no
        // check is made, so a folder that is still missing fails the access test and is refused.
        if (!makeFolders && !std::filesystem::exists(folder, ec))
            continue;
        // Replacing files needs both write and search permission on the folder; access checks them
        // for the real user id.
        if (::access(folder.c_str(), W_OK | X_OK) != 0)
            return Refusal{"Do složky " + folder.string() + " nelze zapisovat." + whatToDo};
    }
    return {};
}

std::filesystem::path LogsFolder(const std::filesystem::path& dataDir) {
    return dataDir / "Logs";
}

std::filesystem::path BundledManual(const std::filesystem::path& programDir) {
    std::error_code ec;
    for (const std::filesystem::path& candidate :
         {programDir / kManualFile, programDir / ".." / "share" / "vendaro" / kManualFile})
        if (!programDir.empty() && std::filesystem::is_regular_file(candidate, ec))
            return candidate.lexically_normal();
    return {};
}

bool CopyManualInto(const std::filesystem::path& dataDir, const std::filesystem::path& programDir) {
    const std::filesystem::path manual = BundledManual(programDir);
    std::error_code ec;
    // symlink_status counts any entry named Manual.pdf as present, a dangling link included, so it
    // is never replaced.
    if (manual.empty() || std::filesystem::exists(std::filesystem::symlink_status(dataDir / kManualFile, ec)))
        return false;
    // copy_file with default options also fails when the target appeared after the check above.
    return std::filesystem::copy_file(manual, dataDir / kManualFile, ec) && !ec;
}

}  // namespace vendaro
