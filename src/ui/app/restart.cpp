/*
 * Keeps one pending restart request in a function-local static. A new request overwrites the old
 * one, a take empties it, and StartAgain replaces the process by /proc/self/exe.
 */
#include "ui/app/restart.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vendaro::ui {

namespace {

std::optional<RestartRequest>& Pending() {
    static std::optional<RestartRequest> pending;
    return pending;
}

}  // namespace

void RequestRestart(RestartRequest request) {
    Pending() = std::move(request);
}

std::optional<RestartRequest> TakeRestartRequest() {
    // The reset is needed: a moved-from optional still holds a value, and a second take must find
    // none.
    std::optional<RestartRequest> taken = std::move(Pending());
    Pending().reset();
    return taken;
}

std::string StartAgain(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    // The copy supplies the mutable char buffers that execv's argv needs.
    std::vector<std::string> copy = args;
    for (std::string& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv("/proc/self/exe", argv.data());
    return std::strerror(errno);
}

}  // namespace vendaro::ui
