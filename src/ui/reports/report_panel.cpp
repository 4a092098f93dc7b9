/*
 * Builds a report's button bar and its sortable grid, and routes each button to a load, print,
 * export or mail of the grid held by the GridModel. Both public constructors delegate to the
 * private one, where an empty ReportKind drops "Načti GRID" and "E-Mailem" even when names for
 * them are given. The print, export and mail buttons start disabled; showReport enables them and
 * clear disables them again. Each export goes through exportTo, which asks chooseSaveFile for a
 * path, runs the writer and reports a thrown Error to the operator.
 */
#include "ui/reports/report_panel.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>
#include <utility>

#include "core/app/cash_register.h"
#include "core/base/errors.h"
#include "core/base/text_file.h"
#include "core/reports/report_exports.h"
#include "ui/base/touch_style.h"
#include "ui/reports/grid_model.h"
#include "ui/reports/grid_printing.h"
#include "ui/reports/report_style.h"

namespace vendaro::ui {

namespace {

// Runs a modal save dialog and returns an empty string when it is cancelled or yields no file,
// which exportTo takes as nothing to do. The default suffix is added when the typed name has none,
// so "report" becomes "report.xlsx" for the Excel export.
QString AskSaveFile(QWidget* parent, const QString& title, const QString& filter, const QString& suffix) {
    QFileDialog dialog(parent, title, QString(), filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(suffix);
    dialog.setOption(QFileDialog::DontConfirmOverwrite);  // an export replaces the file, as it always did
    ApplyDialogTouchStyle(dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

// toStdString gives the UTF-8 bytes of the name, and these become the path that the core export
// functions take.
std::filesystem::path LocalPath(const QString& file) {
    return std::filesystem::path(file.toStdString());
}

}  // namespace

// Maps a kind to its file name in the data folder. The return after the switch covers a value
// outside the four enumerators and falls back to the goods file.
const char* ReportFileName(ReportKind kind) {
    switch (kind) {
        case ReportKind::Goods:
            return kGoodsReportFile;
        case ReportKind::Movement:
            return kMovementReportFile;
        case ReportKind::Sales:
            return kSalesReportFile;
        case ReportKind::CategoryGoods:
            return kCategoryReportFile;
    }
    return kGoodsReportFile;
}

// Goods and CategoryGoods share one title; only their file names tell them apart.
const char* ReportTitle(ReportKind kind) {
    switch (kind) {
        case ReportKind::Movement:
            return kMovementTitle;
        case ReportKind::Sales:
            return kSalesTitle;
        case ReportKind::Goods:
        case ReportKind::CategoryGoods:
            return kGoodsTitle;
    }
    return kGoodsTitle;
}

ReportPanel::ReportPanel(CashRegister& cashRegister, ReportKind kind, const ReportPanelNames& names,
                         QWidget* parent)
    : ReportPanel(cashRegister, kind, QString::fromUtf8(ReportTitle(kind)), names, parent) {}

ReportPanel::ReportPanel(CashRegister& cashRegister, const QString& title, const ReportPanelNames& names,
                         QWidget* parent)
    : ReportPanel(cashRegister, std::nullopt, title, names, parent) {}

// kind_ is empty for a report outside the closing. The load and mail buttons are created only when
// kind_ is set and their names are non-null; otherwise their pointers stay nullptr and
// setButtonsEnabled skips them.
ReportPanel::ReportPanel(CashRegister& cashRegister, std::optional<ReportKind> kind, QString title,
                         const ReportPanelNames& names, QWidget* parent)
    : QWidget(parent), register_(cashRegister), kind_(kind), title_(std::move(title)) {
    // The default asks through a dialog parented to the panel. exportTo calls through this member
    // on every export, so replacing it after construction takes effect.
    chooseSaveFile = [this](const QString& caption, const QString& filter, const QString& suffix) {
        return AskSaveFile(this, caption, filter, suffix);
    };
    // autoDefault is turned off so that no panel button becomes the default button of an enclosing
    // dialog and fires on Enter.
    const auto button = [this](const QString& caption, const char* name) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setMinimumHeight(kTouchTarget);
        b->setMinimumWidth(120);
        b->setAutoDefault(false);
        return b;
    };
    auto* bar = new QHBoxLayout;
    if (names.load != nullptr && kind_) {
        NactiGridBut = button(QStringLiteral("Načti GRID"), names.load);
        connect(NactiGridBut, &QPushButton::clicked, this, &ReportPanel::NactiGridButClick);
        bar->addWidget(NactiGridBut);
    }
    WordExportBut = button(QStringLiteral("Word Export"), names.word);
    ExportExcelBut = button(QStringLiteral("Excel Export"), names.excel);
    ExportCSVBut = button(QStringLiteral("CSV Export"), names.csv);
    PrintBut = button(QStringLiteral("Tisk"), names.print);
    if (names.mail != nullptr && kind_)
        OdeslatEmailemBut = button(QStringLiteral("E-Mailem"), names.mail);
    bar->addWidget(WordExportBut);
    bar->addWidget(ExportExcelBut);
    bar->addWidget(ExportCSVBut);
    // The stretch pushes Tisk and E-Mailem to the right edge.
    bar->addStretch(1);
    bar->addWidget(PrintBut);
    if (OdeslatEmailemBut != nullptr) {
        bar->addWidget(OdeslatEmailemBut);
        connect(OdeslatEmailemBut, &QPushButton::clicked, this, &ReportPanel::OdeslatEmailemButClick);
    }
    connect(WordExportBut, &QPushButton::clicked, this, &ReportPanel::WordExportButClick);
    connect(ExportExcelBut, &QPushButton::clicked, this, &ReportPanel::ExportExcelButClick);
    connect(ExportCSVBut, &QPushButton::clicked, this, &ReportPanel::ExportCSVButClick);
    connect(PrintBut, &QPushButton::clicked, this, &ReportPanel::PrintButClick);

    model_ = new GridModel(this);
    View = new QTableView(this);
    View->setObjectName(QString::fromLatin1(names.grid));
    View->setAccessibleName(title_);
    View->setModel(model_);
    View->setSortingEnabled(true);
    View->horizontalHeader()->setSortIndicatorShown(true);
    // Index -1 shows no sort arrow, so the rows first appear in the model's own order.
    View->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    View->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    View->verticalHeader()->hide();
    View->verticalHeader()->setDefaultSectionSize(kReportRowHeight);
    View->setAlternatingRowColors(true);
    View->setSelectionBehavior(QAbstractItemView::SelectRows);
    View->setEditTriggers(QAbstractItemView::NoEditTriggers);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 6, 10, 10);
    layout->addLayout(bar);
    layout->addWidget(View, 1);
    // There is no grid yet, so printing, exporting and mailing start disabled. The load button is
    // left enabled because it is one way to get a grid.
    setButtonsEnabled(false);
}

const Grid& ReportPanel::grid() const {
    return model_->grid();
}

// The load button is not in this list, so it stays usable while the others are off.
void ReportPanel::setButtonsEnabled(bool enabled) {
    for (QPushButton* b : {PrintBut, ExportExcelBut, ExportCSVBut, WordExportBut, OdeslatEmailemBut})
        if (b != nullptr)
            b->setEnabled(enabled);
}

// The sort indicator is reset first, so that no arrow is left over from the previous grid.
void ReportPanel::showReport(Grid grid, std::vector<std::string> text) {
    View->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    model_->setGrid(std::move(grid));
    text_ = std::move(text);
    setButtonsEnabled(true);
}

void ReportPanel::clear() {
    model_->clear();
    text_.clear();
    setButtonsEnabled(false);
}

void ReportPanel::NactiGridButClick() {
    if (!kind_)
        return;
    // For example, for Sales the path is the data folder joined with kSalesReportFile.
    const std::filesystem::path file = register_.dataDir() / ReportFileName(*kind_);
    View->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    model_->setGrid(LoadGrid(file, ReportTitle(*kind_)));
    // The CSV export writes the report's text: after a reload that is the file's own text.
    text_ = ReadTextLines(file);
}

void ReportPanel::PrintButClick() {
    const Settings& s = register_.settings();
    // Reports go to the printer chosen as the system's default in the settings, else to the
    // user's default printer.
    QString printer;
    // A negative index means no choice was made. An index past the list also leaves printer empty,
    // which the preview takes as the system's default. For example, VychoziTiskarna 1 with two
    // printers picks the second one.
    if (s.VychoziTiskarna >= 0 && static_cast<std::size_t>(s.VychoziTiskarna) < s.tiskarny.size())
        printer = QString::fromStdString(s.tiskarny[static_cast<std::size_t>(s.VychoziTiskarna)]);
    GridPrintOptions options;
    options.printed = QDateTime::currentDateTime();
    // kind_ is optional, so a panel without a kind equals neither value and gets the ordinary
    // layout.
    options.goodsLayout = kind_ == ReportKind::Goods || kind_ == ReportKind::CategoryGoods;
    ShowGridPrintPreview(window(), model_->grid(), options, printer, register_.op());
}

// Write is any callable that takes the target path. Only Error is caught here, so other exceptions
// propagate to the caller.
template <typename Write>
void ReportPanel::exportTo(const QString& caption, const QString& filter, const QString& suffix,
                           Write write) {
    const QString file = chooseSaveFile(caption, filter, suffix);
    if (file.isEmpty())
        return;
    try {
        write(LocalPath(file));
    } catch (const Error& e) {
        // The error's own text follows the message after the \r.
        register_.op().error("Export se nezdařil.\r" + std::string(e.what()));
    }
}

void ReportPanel::ExportExcelButClick() {
    exportTo(QStringLiteral("Uložit jako soubor pro Excel (XLSX export)"), QStringLiteral("Excel (*.xlsx)"),
             QStringLiteral("xlsx"),
             [this](const std::filesystem::path& f) { ExportGridXlsx(f, model_->grid()); });
}

// The CSV export writes text_, not the grid: the semicolon lines given to showReport or, after a
// reload, the file's own lines.
void ReportPanel::ExportCSVButClick() {
    exportTo(QStringLiteral("Uložit jako CSV soubor"), QStringLiteral("CSV (*.csv)"), QStringLiteral("csv"),
             [this](const std::filesystem::path& f) { ExportReportCsv(f, text_); });
}

void ReportPanel::WordExportButClick() {
    exportTo(QStringLiteral("Uložit jako dokument pro Word (RTF export)"), QStringLiteral("Word (*.rtf)"),
             QStringLiteral("rtf"),
             [this](const std::filesystem::path& f) { ExportGridRtf(f, model_->grid()); });
}

// Mails the grid as the model currently holds it. Panels without a kind have no mail button, and
// the guard also covers a direct call.
void ReportPanel::OdeslatEmailemButClick() {
    if (!kind_)
        return;
    register_.emailReport(*kind_, model_->grid());
}

}  // namespace vendaro::ui
