/*
 * Builds the stock reports dialog. Three checkable buttons in an exclusive group choose a report,
 * and showReport asks core for its grid and hands it to a GridModel shown in the table, with a
 * note under it. Printing and exporting take the model's current grid, so they act on the report
 * last shown. The button ids 0, 1 and 2 are what showReport and exportReport branch on.
 */
#include "ui/stock/stock_reports_window.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "core/app/cash_register.h"
#include "core/reports/report_generation.h"
#include "core/reports/stock_reports.h"
#include "ui/reports/grid_model.h"
#include "ui/stock/goods_in_widgets.h"

namespace vendaro::ui {

struct StockReportsWindow::Widgets {
    QButtonGroup* kinds = nullptr;
    QTableView* table = nullptr;
    GridModel* model = nullptr;
    QLabel* note = nullptr;
};

StockReportsWindow::StockReportsWindow(CashRegister& cashRegister, QWidget* parent)
    : QDialog(parent), register_(cashRegister), w_(std::make_unique<Widgets>()) {
    setObjectName(QStringLiteral("PrehledySkladu"));
    setWindowTitle(QStringLiteral("Přehledy skladu"));
    // The checked button is drawn blue, marking which report is shown.
    setStyleSheet(GoodsInStyle() +
                  QStringLiteral("QPushButton:checked { background: #1565C0; color: white; }"));

    w_->kinds = new QButtonGroup(this);
    auto* kinds = new QHBoxLayout;
    int id = 0;
    // The ids follow this order: 0 movement, 1 margin, 2 minimum stock.
    for (const char* caption : {"Pohyb skladu", "Marže", "Minimální stav"}) {
        // All three buttons share the object name "Prehled" and are told apart by their id.
        auto* b = Button(QString::fromUtf8(caption), "Prehled", this);
        b->setCheckable(true);
        w_->kinds->addButton(b, id++);
        kinds->addWidget(b);
    }
    kinds->addStretch(1);
    w_->model = new GridModel(this);
    w_->table = new QTableView(this);
    w_->table->setObjectName(QStringLiteral("Tabulka"));
    w_->table->setAccessibleName(QStringLiteral("Přehled"));
    w_->table->setModel(w_->model);
    // Wide reports scroll inside the window; the window stays on the screen.
    w_->table->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Expanding);
    w_->table->verticalHeader()->hide();
    w_->table->verticalHeader()->setDefaultSectionSize(40);
    w_->table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    w_->note = new QLabel(this);
    w_->note->setObjectName(QStringLiteral("Poznamka"));
    w_->note->setWordWrap(true);
    // Ignored horizontally, so a long note wraps instead of widening the window.
    w_->note->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto* printBut = Button(QStringLiteral("Tisk…"), "Tisk", this);
    auto* exportBut = Button(QStringLiteral("Export…"), "Export", this);
    auto* close = Button(QStringLiteral("Zavřít"), "Zavrit", this);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(printBut);
    bottom->addWidget(exportBut);
    bottom->addWidget(close);
    auto* column = new QVBoxLayout(this);
    column->addLayout(kinds);
    column->addWidget(w_->table, 1);
    column->addWidget(w_->note);
    column->addLayout(bottom);

    // Toggled, not clicked: assistive technology toggles a checkable button without a click.
    connect(w_->kinds, &QButtonGroup::idToggled, this, [this](int kind, bool checked) {
        // An exclusive group also toggles the previous button off; that call is skipped, so each
        // switch loads one report.
        if (checked)
            showReport(kind);
    });
    connect(printBut, &QPushButton::clicked, this, &StockReportsWindow::print);
    connect(exportBut, &QPushButton::clicked, this, &StockReportsWindow::exportReport);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    // Checking the first button after the connect fires idToggled, so the movement report is shown
    // on opening.
    w_->kinds->button(0)->setChecked(true);
}

StockReportsWindow::~StockReportsWindow() = default;

// Each branch sets the model's grid and the note. Movement lists its problems one per line. Margin
// builds its report from the movement grid stored in kMovementReportFile. The order comes from the
// low-stock list.
void StockReportsWindow::showReport(int index) {
    const std::filesystem::path dataDir = register_.dataDir();
    QString note;
    if (index == 0) {
        StockMovementReport report = MakeStockMovementReport(dataDir);
        for (const std::string& problem : report.problems)
            note += QString::fromStdString(problem) + QLatin1Char('\n');
        w_->model->setGrid(std::move(report.grid));
    } else if (index == 1) {
        w_->model->setGrid(
            MarginGrid(MakeMarginReport(dataDir, LoadGrid(dataDir / kMovementReportFile, kMovementTitle))));
        note = QStringLiteral("Z prodejů posledních vygenerovaných reportů; tržba i nákup bez DPH.");
    } else {
        w_->model->setGrid(LowStockOrderGrid(dataDir));
        note = QStringLiteral("Objednat: doplnění do dvojnásobku minimálního stavu.");
    }
    // trimmed drops the newline after the last problem.
    w_->note->setText(note.trimmed());
    // Widths are fitted again for each report, because their columns differ.
    w_->table->resizeColumnsToContents();
}

void StockReportsWindow::print() {
    PrintGrid(register_, w_->model->grid(), this);
}

void StockReportsWindow::exportReport() {
    // Picks the file name by the checked id; with no button checked (-1) the movement name is
    // used.
    const QString name = w_->kinds->checkedId() == 2   ? QStringLiteral("Objednavka")
                         : w_->kinds->checkedId() == 1 ? QStringLiteral("Marze")
                                                       : QStringLiteral("PohybSkladu");
    ExportGrid(register_, w_->model->grid(), name, this);
}

}  // namespace vendaro::ui
