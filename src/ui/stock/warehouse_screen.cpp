#include "ui/stock/warehouse_screen.h"

namespace vendaro::ui {

TForm5::TForm5(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("Form5"));
    setWindowTitle(QStringLiteral("Sklad"));
}

}  // namespace vendaro::ui
