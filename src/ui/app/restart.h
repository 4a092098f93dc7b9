#pragma once
// The register ends in order and starts again with the same arguments: after a restore from the
// menu, on the restored data folder. The request is made while the register runs; main carries
// it out once the windows and the register are gone.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vendaro::ui {

struct RestartRequest {
    std::filesystem::path restoredFolder;  // takes the data folder's place before the new start
};

void RequestRestart(RestartRequest request);
// The request made in this run, taken once.
std::optional<RestartRequest> TakeRestartRequest();

// Replaces this process by the program started with args (args[0] is ignored: the program's own
// file is run). Returns only when that fails, with the reason.
std::string StartAgain(const std::vector<std::string>& args);

}  // namespace vendaro::ui
