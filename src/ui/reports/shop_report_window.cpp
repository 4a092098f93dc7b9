/*
 * Builds the shop report dialog: two date pickers with Vytvořit and Zavřít, above a ReportPanel
 * without load or mail buttons. Vytvořit checks that a shop database is configured and that the
 * range is in order, then opens a connection and queries the report for the chosen days. It turns
 * the report into a grid and gives the grid and its semicolon lines to the panel, which prints and
 * exports them. Database failures are caught and told to the operator.
 */
#include "ui/reports/shop_report_window.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/app/cash_register.h"
#include "core/shopdb/shop_report.h"
#include "ui/base/touch_style.h"
#include "ui/reports/report_panel.h"
#include "ui/reports/report_style.h"

namespace vendaro::ui {

namespace {

// Copies year, month and day unchanged; the month counts from 1, as in QDate.
shopdb::Day DayOf(const QDate& d) {
    return {d.year(), d.month(), d.day()};
}

// The semicolon lines of a grid: the CSV export's text, as the other reports have theirs.
std::vector<std::string> GridLines(const Grid& grid) {
    // Every cell, the last one included, is followed by a semicolon, so the row ["A","B"] gives
    // "A;B;". The header line comes first.
    std::vector<std::string> lines;
    const auto join = [](const GridRow& row) {
        std::string line;
        for (const std::string& cell : row) line += cell + ";";
        return line;
    };
    lines.push_back(join(grid.header));
    for (const GridRow& row : grid.rows) lines.push_back(join(row));
    return lines;
}

}  // namespace

ShopReportWindow::ShopReportWindow(CashRegister& cashRegister, QWidget* parent)
    : QDialog(parent), register_(cashRegister) {
    setObjectName(QStringLiteral("ReportObchodu"));
    setWindowTitle(QStringLiteral("Report obchodu"));
    setStyleSheet(ReportStyleSheet());
    resize(1000, 700);
    // Both pickers start at today, so an untouched dialog reports only the current day.
    const auto dateEdit = [this](const char* name) {
        auto* e = new QDateEdit(QDate::currentDate(), this);
        e->setObjectName(QString::fromLatin1(name));
        e->setCalendarPopup(true);
        e->setDisplayFormat(QStringLiteral("d.M.yyyy"));
        e->setMinimumSize(170, kTouchTarget);
        return e;
    };
    Od = dateEdit("Od");
    Do = dateEdit("Do");
    auto* odCaption = new QLabel(QStringLiteral("Od:"), this);
    odCaption->setBuddy(Od);
    Od->setAccessibleName(QStringLiteral("Od"));
    auto* doCaption = new QLabel(QStringLiteral("Do:"), this);
    doCaption->setBuddy(Do);
    Do->setAccessibleName(QStringLiteral("Do"));
    const auto button = [this](const QString& caption, const char* name) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setMinimumSize(140, kTouchTarget);
        b->setAutoDefault(false);
        return b;
    };
    VytvoritBut = button(QStringLiteral("Vytvořit"), "VytvoritBut");
    QPushButton* close = button(QStringLiteral("Zavřít"), "ZavritBut");
    // The two nullptr names drop Načti GRID and E-Mailem. The title-only constructor also leaves
    // the panel without a ReportKind, which would drop them as well.
    panel_ = new ReportPanel(register_, QStringLiteral("Report obchodu"),
                             ReportPanelNames{"ReportObchoduGrid", nullptr, "PrintBut", "ExportExcelBut",
                                              "ExportCSVBut", "WordExportBut", nullptr},
                             this);

    auto* top = new QHBoxLayout;
    top->addWidget(odCaption);
    top->addWidget(Od);
    top->addWidget(doCaption);
    top->addWidget(Do);
    top->addWidget(VytvoritBut);
    top->addStretch(1);
    top->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(panel_, 1);

    connect(VytvoritBut, &QPushButton::clicked, this, &ShopReportWindow::VytvoritButClick);
    // Zavřít rejects the dialog, which is the same as closing the window.
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
}

void ShopReportWindow::VytvoritButClick() {
    // With no shop database configured, the operator is told and nothing is queried.
    const std::optional<shopdb::ConnectionSettings> connection = register_.shopConnection();
    if (!connection) {
        register_.op().error("Pokladna nemá nastavenou databázi obchodu (Nastavení, stránka Obchod).");
        return;
    }
    // A reversed range is refused before any connection is opened. Equal dates are accepted and
    // give a single day.
    if (Od->date() > Do->date()) {
        register_.op().error("Datum „Od“ je po datu „Do“.");
        return;
    }
    // The waiting box is closed on both paths: right after the query, before the grid is built,
    // and in the catch.
    register_.waiting().show("Načítám report obchodu…");
    try {
        // The connection object goes out of scope when the try block ends, on success or by the
        // exception.
        shopdb::PgConnection c(*connection);
        const shopdb::ShopReport report = shopdb::QueryShopReport(c, DayOf(Od->date()), DayOf(Do->date()));
        register_.waiting().close();
        Grid grid = shopdb::ShopReportGrid(report);
        // The text is taken from the grid before the grid is moved into the panel.
        std::vector<std::string> text = GridLines(grid);
        panel_->showReport(std::move(grid), std::move(text));
    } catch (const shopdb::DatabaseError& e) {
        register_.waiting().close();
        register_.op().error(std::string("Report obchodu nelze vytvořit: databáze obchodu neodpovídá.\r") +
                             e.what());
    }
}

}  // namespace vendaro::ui
