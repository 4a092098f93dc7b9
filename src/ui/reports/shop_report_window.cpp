#include "ui/reports/shop_report_window.h"

#include <QDateEdit>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "core/app/cash_register.h"
#include "core/base/errors.h"
#include "core/reports/report_exports.h"
#include "core/shopdb/shop_report.h"
#include "ui/base/touch_style.h"
#include "ui/reports/grid_model.h"
#include "ui/reports/grid_printing.h"
#include "ui/reports/report_style.h"

namespace vendaro::ui {

namespace {

shopdb::Day DayOf(const QDate& d) {
    return {d.year(), d.month(), d.day()};
}

// The semicolon lines of a grid, as the CSV export of the other reports writes them.
std::vector<std::string> GridLines(const Grid& grid) {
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
    chooseSaveFile = [this](const QString& title, const QString& filter, const QString& suffix) {
        QFileDialog dialog(this, title, QString(), filter);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix(suffix);
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
        ApplyDialogTouchStyle(dialog);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return QString();
        return dialog.selectedFiles().constFirst();
    };
    const auto button = [this](const QString& caption, const char* name) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setMinimumSize(140, kTouchTarget);
        b->setAutoDefault(false);
        return b;
    };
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
    VytvoritBut = button(QStringLiteral("Vytvořit"), "VytvoritBut");
    PrintBut = button(QStringLiteral("Tisk"), "PrintBut");
    ExportExcelBut = button(QStringLiteral("Excel Export"), "ExportExcelBut");
    ExportCSVBut = button(QStringLiteral("CSV Export"), "ExportCSVBut");
    WordExportBut = button(QStringLiteral("Word Export"), "WordExportBut");
    QPushButton* close = button(QStringLiteral("Zavřít"), "ZavritBut");

    model_ = new GridModel(this);
    View = new QTableView(this);
    View->setObjectName(QStringLiteral("ReportObchoduGrid"));
    View->setAccessibleName(QStringLiteral("Report obchodu"));
    View->setModel(model_);
    View->verticalHeader()->hide();
    View->horizontalHeader()->setStretchLastSection(true);

    auto* top = new QHBoxLayout;
    top->addWidget(odCaption);
    top->addWidget(Od);
    top->addWidget(doCaption);
    top->addWidget(Do);
    top->addWidget(VytvoritBut);
    top->addStretch(1);
    top->addWidget(close);
    auto* exports = new QHBoxLayout;
    for (QPushButton* b : {WordExportBut, ExportExcelBut, ExportCSVBut}) exports->addWidget(b);
    exports->addStretch(1);
    exports->addWidget(PrintBut);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(exports);
    layout->addWidget(View, 1);

    connect(VytvoritBut, &QPushButton::clicked, this, &ShopReportWindow::VytvoritButClick);
    connect(PrintBut, &QPushButton::clicked, this, &ShopReportWindow::PrintButClick);
    connect(ExportExcelBut, &QPushButton::clicked, this, &ShopReportWindow::ExportExcelButClick);
    connect(ExportCSVBut, &QPushButton::clicked, this, &ShopReportWindow::ExportCSVButClick);
    connect(WordExportBut, &QPushButton::clicked, this, &ShopReportWindow::WordExportButClick);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    setButtonsEnabled(false);
}

void ShopReportWindow::setButtonsEnabled(bool enabled) {
    for (QPushButton* b : {PrintBut, ExportExcelBut, ExportCSVBut, WordExportBut}) b->setEnabled(enabled);
}

void ShopReportWindow::VytvoritButClick() {
    const std::optional<shopdb::ConnectionSettings> connection = register_.shopConnection();
    if (!connection) {
        register_.op().error("Pokladna nemá nastavenou databázi obchodu (Nastavení, stránka Obchod).");
        return;
    }
    if (Od->date() > Do->date()) {
        register_.op().error("Datum „Od“ je po datu „Do“.");
        return;
    }
    register_.waiting().show("Načítám report obchodu…");
    try {
        shopdb::PgConnection c(*connection);
        const shopdb::ShopReport report = shopdb::QueryShopReport(c, DayOf(Od->date()), DayOf(Do->date()));
        register_.waiting().close();
        model_->setGrid(shopdb::ShopReportGrid(report));
        View->resizeColumnsToContents();
        setButtonsEnabled(true);
    } catch (const shopdb::DatabaseError& e) {
        register_.waiting().close();
        register_.op().error(std::string("Report obchodu nelze vytvořit: databáze obchodu neodpovídá.\r") +
                             e.what());
    }
}

void ShopReportWindow::PrintButClick() {
    const Settings& s = register_.settings();
    QString printer;
    if (s.VychoziTiskarna >= 0 && static_cast<std::size_t>(s.VychoziTiskarna) < s.tiskarny.size())
        printer = QString::fromStdString(s.tiskarny[static_cast<std::size_t>(s.VychoziTiskarna)]);
    GridPrintOptions options;
    options.printed = QDateTime::currentDateTime();
    ShowGridPrintPreview(this, model_->grid(), options, printer, register_.op());
}

template <typename Write>
void ShopReportWindow::exportTo(const QString& caption, const QString& filter, const QString& suffix,
                                Write write) {
    const QString file = chooseSaveFile(caption, filter, suffix);
    if (file.isEmpty())
        return;
    try {
        write(std::filesystem::path(file.toStdString()));
    } catch (const Error& e) {
        register_.op().error("Export se nezdařil.\r" + std::string(e.what()));
    }
}

void ShopReportWindow::ExportExcelButClick() {
    exportTo(QStringLiteral("Uložit jako soubor pro Excel (XLSX export)"), QStringLiteral("Excel (*.xlsx)"),
             QStringLiteral("xlsx"),
             [this](const std::filesystem::path& f) { ExportGridXlsx(f, model_->grid()); });
}

void ShopReportWindow::ExportCSVButClick() {
    exportTo(QStringLiteral("Uložit jako CSV soubor"), QStringLiteral("CSV (*.csv)"), QStringLiteral("csv"),
             [this](const std::filesystem::path& f) { ExportReportCsv(f, GridLines(model_->grid())); });
}

void ShopReportWindow::WordExportButClick() {
    exportTo(QStringLiteral("Uložit jako dokument pro Word (RTF export)"), QStringLiteral("Word (*.rtf)"),
             QStringLiteral("rtf"),
             [this](const std::filesystem::path& f) { ExportGridRtf(f, model_->grid()); });
}

}  // namespace vendaro::ui
