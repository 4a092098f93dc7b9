#include "ui/register/quick_choices_window.h"

namespace vendaro::ui {

TForm3::TForm3(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("Form3"));
    setWindowTitle(QStringLiteral("Rychlé volby"));
}

}  // namespace vendaro::ui
