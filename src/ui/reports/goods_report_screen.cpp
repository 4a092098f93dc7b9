#include "ui/reports/goods_report_screen.h"

namespace vendaro::ui {

TForm13::TForm13(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("Form13"));
    setWindowTitle(QStringLiteral("Report"));
}

}  // namespace vendaro::ui
