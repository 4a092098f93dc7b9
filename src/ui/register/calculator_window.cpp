#include "ui/register/calculator_window.h"

namespace vendaro::ui {

TForm7::TForm7(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("Form7"));
    setWindowTitle(QStringLiteral("Kalkulátor"));
}

}  // namespace vendaro::ui
