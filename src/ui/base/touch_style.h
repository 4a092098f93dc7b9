#pragma once
// The register is worked with a finger at arm's length: legible fonts and touch targets of at
// least kTouchTarget pixels.
#include <QString>

class QApplication;
class QLineEdit;
class QPushButton;
class QWidget;

namespace vendaro::ui {

inline constexpr int kTouchTarget = 48;

// Style, font and the menu sizes for the whole program.
void ApplyTouchStyle(QApplication& app);
// Large buttons, labels and fields for a message or input box.
void ApplyDialogTouchStyle(QWidget& dialog);
// A button of a screen with a field that keeps the keyboard: named, with its hint, and never
// taking the focus, so that a scanner keeps typing into the field while buttons are tapped.
QPushButton* TapButton(QWidget* parent, const char* name, const QString& caption, const QString& hint = {});
// A finger-sized "✕" beside a search field that empties it (Qt's own clear button in the field is
// a 16-pixel mark); named "Vymazat hledání".
QPushButton* ClearSearchButton(QLineEdit& field, QWidget* parent);

}  // namespace vendaro::ui
