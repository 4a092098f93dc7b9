#include "ui/reports/closing_screen.h"

namespace vendaro::ui {

TForm12::TForm12(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("Form12"));
    setWindowTitle(QStringLiteral("Uzávěrka"));
}

}  // namespace vendaro::ui
