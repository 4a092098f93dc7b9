#include "ui/display/customer_display.h"

namespace vendaro::ui {

TForm15::TForm15(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("Form15"));
    setWindowTitle(QStringLiteral("Zákaznický display"));
}

}  // namespace vendaro::ui
