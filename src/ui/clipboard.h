#pragma once
// The clipboard routine shared by the screens.
#include <string>

namespace vendaro::ui {

// Puts text on the system clipboard as plain text. Always true.
bool KopirujDoSchranky(const std::string& text);

}  // namespace vendaro::ui
