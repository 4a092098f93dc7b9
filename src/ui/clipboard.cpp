/*
 * Puts the text on the system clipboard if the application has one, and returns true either way.
 */
#include "ui/clipboard.h"

#include <QClipboard>
#include <QGuiApplication>

namespace vendaro::ui {

bool KopirujDoSchranky(const std::string& text) {
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setText(QString::fromStdString(text));
    return true;
}

}  // namespace vendaro::ui
