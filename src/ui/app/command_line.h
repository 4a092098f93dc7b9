#pragma once
// The program's command line, read before any window exists so that --help and --version work
// without a display.
#include <string>
#include <vector>

namespace vendaro::ui {

struct CommandLine {
    enum class Action { Run, Help, Version, Error };
    Action action = Action::Run;
    std::string error;  // for Action::Error, in Czech
};

// args without the program name. Understands --help (-h), --version and --data-dir DIR
// (--data-dir=DIR). Anything else is left for Qt's own options; see UnknownArguments.
CommandLine ParseCommandLine(const std::vector<std::string>& args);

// What is left after Qt took its own options (args without the program name): everything but
// --data-dir and its folder.
std::vector<std::string> UnknownArguments(const std::vector<std::string>& args);

std::string UsageText();
std::string VersionText();

}  // namespace vendaro::ui
