/*
 * Builds a bare top-level window, named and titled Form14, with no contents of its own.
 */
#include "ui/app/auxiliary_window.h"

namespace vendaro::ui {

AuxiliaryWindow::AuxiliaryWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("Form14"));
    setWindowTitle(QStringLiteral("Form14"));
}

}  // namespace vendaro::ui
