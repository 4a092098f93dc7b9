/*
 * Returns one Qt style sheet that a report screen sets on itself, as the shop report window does.
 * Every label, tab, button, combo box, table, header, progress bar and scroll bar below that
 * screen, including the report panel's, then inherits the touch sizes. The #CelkovaCena rule
 * targets only the object with that name. Each scroll bar gets 32-pixel arrow buttons at both
 * ends, and margins of the same 32 pixels keep the groove from running beneath them.
 */
#include "ui/reports/report_style.h"

namespace vendaro::ui {

// The table rule sets only the font; the grid's row height comes from kReportRowHeight in the
// panel. Buttons, tabs and combo boxes share a minimum height of 48 pixels so a finger can hit
// them.
QString ReportStyleSheet() {
    return QStringLiteral(
        "QLabel { font-size: 13pt; color: #263238; }"
        "#CelkovaCena { font-size: 26pt; font-weight: bold; }"
        "QTabBar { font-size: 15pt; }"
        "QTabBar::tab { font-size: 15pt; min-height: 48px; min-width: 180px; padding: 0 24px; }"
        "QPushButton { font-size: 14pt; min-height: 48px; padding: 0 14px; }"
        "QComboBox { font-size: 15pt; min-height: 48px; padding: 0 6px; }"
        "QComboBox QAbstractItemView { font-size: 15pt; }"
        "QComboBox QAbstractItemView::item { min-height: 44px; }"
        "QTableView { font-size: 13pt; }"
        "QHeaderView { font-size: 13pt; font-weight: bold; }"
        "QProgressBar { font-size: 13pt; min-height: 32px; }"
        "QScrollBar:vertical { width: 32px; background: #ECEFF1; margin: 32px 0 32px 0; }"
        "QScrollBar:horizontal { height: 32px; background: #ECEFF1; margin: 0 32px 0 32px; }"
        "QScrollBar::handle { background: #78909C; margin: 3px; border-radius: 4px; }"
        "QScrollBar::handle:vertical { min-height: 48px; }"
        "QScrollBar::handle:horizontal { min-width: 48px; }"
        "QScrollBar::add-line:vertical { height: 32px; subcontrol-position: bottom; subcontrol-origin: "
        "margin;"
        " background: #CFD8DC; }"
        "QScrollBar::sub-line:vertical { height: 32px; subcontrol-position: top; subcontrol-origin: margin;"
        " background: #CFD8DC; }"
        "QScrollBar::add-line:horizontal { width: 32px; subcontrol-position: right; subcontrol-origin: "
        "margin;"
        " background: #CFD8DC; }"
        "QScrollBar::sub-line:horizontal { width: 32px; subcontrol-position: left; subcontrol-origin: margin;"
        " background: #CFD8DC; }"
        "QScrollBar::up-arrow, QScrollBar::down-arrow, QScrollBar::left-arrow, QScrollBar::right-arrow"
        " { width: 12px; height: 12px; background: #455A64; }");
}

}  // namespace vendaro::ui
