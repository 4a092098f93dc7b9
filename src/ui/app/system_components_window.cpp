/*
 * Creates an empty top-level window with only its object name and title set.
 */
#include "ui/app/system_components_window.h"

namespace vendaro::ui {

SystemComponentsWindow::SystemComponentsWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("Form8"));
    setWindowTitle(QStringLiteral("Systémové prvky"));
}

}  // namespace vendaro::ui
