/*
 * Builds the widgets that the stock windows share, plus the steps that print and export their
 * grids. Each factory creates its widget under the given parent, which owns it, and sets the
 * object name passed in.
 */
#include "ui/stock/goods_in_widgets.h"

#include <QAbstractItemView>
#include <QDateTime>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

#include "core/app/cash_register.h"
#include "core/base/errors.h"
#include "core/config/settings.h"
#include "core/reports/goods_in_report.h"
#include "ui/reports/grid_printing.h"

namespace vendaro::ui {

// Large fonts and minimum heights for fingers: 48 px fields, 56 px buttons, 32 px check boxes and
// scroll bars.
QString GoodsInStyle() {
    return QStringLiteral(
        "QWidget { font-size: 14pt; }"
        "QLineEdit { min-height: 48px; padding: 0 8px; }"
        "QPushButton { min-height: 56px; min-width: 110px; padding: 0 12px; }"
        "QCheckBox { min-height: 48px; }"
        "QCheckBox::indicator { width: 32px; height: 32px; }"
        "QTableWidget { font-size: 13pt; }"
        "QHeaderView::section { font-size: 10pt; padding: 2px; }"
        "QScrollBar:vertical { width: 32px; }");
}

QLineEdit* Field(const char* name, QWidget* parent) {
    auto* field = new QLineEdit(parent);
    field->setObjectName(QLatin1String(name));
    return field;
}

QLabel* Caption(const QString& text, QWidget* buddy, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setBuddy(buddy);
    // The accessible name drops a trailing colon, so "Dodavatel:" names the field "Dodavatel".
    QString name = text;
    if (name.endsWith(QLatin1Char(':')))
        name.chop(1);
    buddy->setAccessibleName(name);
    return label;
}

QPushButton* Button(const QString& caption, const char* name, QWidget* parent) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

QTableWidget* Table(const char* name, const QStringList& headers, QWidget* parent) {
    auto* table = new QTableWidget(0, static_cast<int>(headers.size()), parent);
    table->setObjectName(QLatin1String(name));
    table->setHorizontalHeaderLabels(headers);
    // Read-only, one whole row selected at a time: removeLine and uncount take currentRow as the
    // index of the line to act on.
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    // No focus, so tapping a row leaves the keyboard in the code field.
    table->setFocusPolicy(Qt::NoFocus);
    table->verticalHeader()->setDefaultSectionSize(44);
    // The code as long as it is, the numbers in even columns, the name in what is left.
    QHeaderView* header = table->horizontalHeader();
    header->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    header->setSectionResizeMode(1, QHeaderView::Stretch);
    // Every column from the third on is fixed at 96 px; with six headers these are columns 2 to 5.
    for (int c = 2; c < headers.size(); ++c) {
        header->setSectionResizeMode(c, QHeaderView::Fixed);
        header->resizeSection(c, 96);
    }
    table->verticalHeader()->hide();
    return table;
}

// A new item is created for each cell, and setItem deletes any item already there. Columns from
// the third on hold numbers and are right-aligned.
void SetRow(QTableWidget* table, int row, const QStringList& cells) {
    for (int c = 0; c < cells.size(); ++c) {
        auto* item = new QTableWidgetItem(cells[c]);
        if (c >= 2)
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        table->setItem(row, c, item);
    }
}

void PrintGrid(CashRegister& cashRegister, const Grid& grid, QWidget* parent) {
    const Settings& s = cashRegister.settings();
    QString printer;
    // The default printer index is used only when it points into the printer list; otherwise
    // printer stays empty and is passed to the preview that way.
    if (s.VychoziTiskarna >= 0 && static_cast<std::size_t>(s.VychoziTiskarna) < s.tiskarny.size())
        printer = QString::fromStdString(s.tiskarny[static_cast<std::size_t>(s.VychoziTiskarna)]);
    GridPrintOptions options;
    // The preview shows the current time as the time of printing.
    options.printed = QDateTime::currentDateTime();
    ShowGridPrintPreview(parent, grid, options, printer, cashRegister.op());
}

void ExportGrid(CashRegister& cashRegister, const Grid& grid, const QString& name, QWidget* parent) {
    // The suggestion is "<name>.xlsx" in the data folder, e.g. "Prijemka.xlsx" for a delivery.
    const QString file = QFileDialog::getSaveFileName(
        parent, QStringLiteral("Export"),
        QString::fromStdString((cashRegister.dataDir() / (name.toStdString() + ".xlsx")).string()),
        QStringLiteral("Sešit Excelu (*.xlsx);;Soubory CSV (*.csv)"));
    // An empty name means the dialog was cancelled.
    if (file.isEmpty())
        return;
    try {
        ExportGoodsInGrid(file.toStdString(), grid);
        cashRegister.op().information("Uloženo do souboru " + file.toStdString() + ".");
    } catch (const Error&) {
        cashRegister.op().error("Soubor " + file.toStdString() + " nelze zapsat. Zvolte jinou složku.");
    }
}

}  // namespace vendaro::ui
