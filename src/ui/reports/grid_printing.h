#pragma once
// Printing a report grid: every page carries the report's title at the top centre, the date at
// the top left, the time at the top right, the header row of the grid and, at the bottom right,
// "Str. <page>/<pages> - Vendaro". Columns wider than the page are shrunk to its width. The
// preview ("Náhled") pages through the print and sends it to the chosen printer through CUPS.
#include <QDateTime>
#include <QString>

#include "core/reports/report_grid.h"

class QPrinter;
class QWidget;

namespace vendaro {
class Operator;
}

namespace vendaro::ui {

struct GridPrintOptions {
    QDateTime printed;         // the date and time in the page header
    bool goodsLayout = false;  // the goods reports: margins, header and footer of 20 mm
};

// Lays the grid out on the printer's pages and paints them. Returns the number of pages.
int PaintGrid(QPrinter& printer, const Grid& grid, const GridPrintOptions& options);
// The same count without painting.
int GridPageCount(QPrinter& printer, const Grid& grid, const GridPrintOptions& options);

// The footer's page text: "Str. 2/5 - Vendaro".
QString PageFooter(int page, int pages);

// The preview dialog, maximized, with "Předchozí", "Další", "TISK", "Tiskárna..." and "Zavřít".
// printerName: the printer chosen for reports; empty for the system's default printer. A print
// that fails is told through op.
void ShowGridPrintPreview(QWidget* parent, const Grid& grid, const GridPrintOptions& options,
                          const QString& printerName, Operator& op);

}  // namespace vendaro::ui
