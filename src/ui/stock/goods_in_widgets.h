#pragma once
// What the delivery and stock count windows share: large touch targets, captions that name their
// fields for assistive technology, a read-only table, the export of a grid.
#include <QString>
#include <QStringList>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QWidget;

namespace vendaro {
class CashRegister;
struct Grid;
}  // namespace vendaro

namespace vendaro::ui {

QString GoodsInStyle();
QLineEdit* Field(const char* name, QWidget* parent);
// A caption above its field; the caption is the field's accessible name.
QLabel* Caption(const QString& text, QWidget* buddy, QWidget* parent);
// A button that leaves the focus where it is (in the code field, for the next scan).
QPushButton* Button(const QString& caption, const char* name, QWidget* parent);
QTableWidget* Table(const char* name, const QStringList& headers, QWidget* parent);
void SetRow(QTableWidget* table, int row, const QStringList& cells);
// The print preview of the grid, on the printer chosen for reports.
void PrintGrid(CashRegister& cashRegister, const Grid& grid, QWidget* parent);
// Asks for a file (.xlsx or .csv) and writes the grid; a failure is told in Czech.
void ExportGrid(CashRegister& cashRegister, const Grid& grid, const QString& name, QWidget* parent);

}  // namespace vendaro::ui
