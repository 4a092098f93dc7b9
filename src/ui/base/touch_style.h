#pragma once
// The register is worked with a finger at arm's length: legible fonts and touch targets of at
// least kTouchTarget pixels.
class QApplication;
class QWidget;

namespace vendaro::ui {

inline constexpr int kTouchTarget = 48;

// Style, font and the menu sizes for the whole program.
void ApplyTouchStyle(QApplication& app);
// Large buttons, labels and fields for a message or input box.
void ApplyDialogTouchStyle(QWidget& dialog);

}  // namespace vendaro::ui
