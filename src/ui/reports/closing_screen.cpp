#include "ui/reports/closing_screen.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTextDocument>
#include <QVBoxLayout>

#include "core/app/cash_register.h"
#include "ui/base/input_gate.h"
#include "ui/base/navigator.h"
#include "ui/base/touch_style.h"
#include "ui/reports/report_panel.h"
#include "ui/reports/report_style.h"

namespace vendaro::ui {

namespace {

// The small report's rules are this many characters wide; the box shows them whole.
constexpr int kSmallReportColumns = 52;

QPushButton* Button(QWidget* parent, const QString& caption, const char* name) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setMinimumSize(150, kTouchTarget + 8);
    b->setAutoDefault(false);
    return b;
}

QLabel* Label(QWidget* parent, const char* name) {
    auto* l = new QLabel(parent);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

// Sets or clears every button of the report panels and of the small report.
void EnableAll(std::initializer_list<QPushButton*> buttons, bool enabled) {
    for (QPushButton* b : buttons) b->setEnabled(enabled);
}

}  // namespace

ClosingScreen::ClosingScreen(CashRegister& cashRegister, Navigator& navigator)
    : QWidget(nullptr, Qt::Window), register_(cashRegister), navigator_(navigator) {
    setObjectName(QStringLiteral("Form12"));
    setWindowTitle(QStringLiteral("Uzávěrka"));
    resize(1024, 768);
    // Instead of the sales screen, as large as it: the screen less the window manager's frame.
    setWindowState(Qt::WindowMaximized);
    setStyleSheet(ReportStyleSheet());

    PageControl = new QTabWidget(this);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    const auto tab = [this](ReportPanel*& panel, QWidget*& page, ReportKind kind,
                            const ReportPanelNames& names, const char* pageName) {
        panel = new ReportPanel(register_, kind, names, PageControl);
        page = panel;
        page->setObjectName(QString::fromLatin1(pageName));
        PageControl->addTab(page, QString::fromUtf8(ReportTitle(kind)));
    };
    tab(PohybZbozi, PohybZboziTab, ReportKind::Movement,
        {"PohybZboziGrid", "NactiGrid2But", "PrintPohybZboziBut", "PohybZboziExportExcelBut",
         "PohybZboziExportCSVBut", "PohybZboziWordExportBut", "OdeslatEmailemPohybZboziBut"},
        "PohybZboziTab");
    tab(ReportZbozi, ReportZboziTab, ReportKind::Goods,
        {"ReportZboziGrid", "NactiGrid1But", "PrintReportZboziBut", "ZboziExportExcelBut",
         "ZboziExportCSVBut", "ReportZboziWordExportBut", "OdeslatEmailemReportZboziBut"},
        "ReportZboziTab");
    tab(ReportTrzeb, ReportTrzebTab, ReportKind::Sales,
        {"ReportTrzebGrid", "NactiGrid3But", "PrintReportTrzebBut", "TrzbyExportExcelBut",
         "TrzbyExportCSVBut", "ReportTrzebWordExportBut", "OdeslatEmailemReportTrzebBut"},
        "ReportTrzebTab");

    // The summary and the closing's buttons below the reports.
    CelkovaPanel = new QWidget(this);
    CelkovaPanel->setObjectName(QStringLiteral("CelkovaPanel"));
    Uctenky = Label(CelkovaPanel, "Uctenky");
    Polozky = Label(CelkovaPanel, "Polozky");
    CelkovaCena = Label(CelkovaPanel, "CelkovaCena");
    CelkovaZbozi = Label(CelkovaPanel, "CelkovaZbozi");
    CelkovaZaokrouhleni = Label(CelkovaPanel, "CelkovaZaokrouhleni");
    static const char* const kVatNames[5] = {"DPH1Label", "DPH2Label", "DPH3Label", "DPH4Label", "DPH5Label"};
    for (std::size_t i = 0; i < DPHLabel.size(); ++i) DPHLabel[i] = Label(CelkovaPanel, kVatNames[i]);
    Prubeh = new QProgressBar(CelkovaPanel);
    Prubeh->setObjectName(QStringLiteral("Prubeh"));
    Prubeh->setAccessibleName(QStringLiteral("Načítání přehledu tržeb"));
    Prubeh->setRange(0, 1);
    Prubeh->setValue(0);
    MalyReport = new QPlainTextEdit(CelkovaPanel);
    MalyReport->setObjectName(QStringLiteral("MalyReport"));
    MalyReport->setAccessibleName(QStringLiteral("Malý report"));
    MalyReport->setReadOnly(true);
    MalyReport->setLineWrapMode(QPlainTextEdit::NoWrap);
    MalyReport->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QFont fixed(QStringLiteral("DejaVu Sans Mono"));
    fixed.setStyleHint(QFont::Monospace);
    fixed.setPointSizeF(12);
    MalyReport->setFont(fixed);
    MalyReport->ensurePolished();
    // Wide enough for the report's rules, so it never needs sideways scrolling.
    MalyReport->setFixedWidth(
        MalyReport->fontMetrics().horizontalAdvance(QString(kSmallReportColumns, QLatin1Char('M'))) +
        2 * static_cast<int>(MalyReport->document()->documentMargin()) + 2 * MalyReport->frameWidth() + 4);
    MalyReport->hide();
    // What the last closing came to, above the small report.
    Stav = Label(CelkovaPanel, "Stav");
    Stav->setWordWrap(true);
    Stav->hide();

    VygenerovatBut = Button(CelkovaPanel, QStringLiteral("Vygenerovat"), "VygenerovatBut");
    ResetBut = Button(CelkovaPanel, QStringLiteral("Reset"), "ResetBut");
    UzavritBut = Button(CelkovaPanel, QStringLiteral("Uzavřít"), "UzavritBut");
    ZrusitUcet = Button(CelkovaPanel, QStringLiteral("Zrušit"), "ZrusitUcet");
    TiskMalyReportBut = Button(CelkovaPanel, QStringLiteral("Tisk"), "TiskMalyReportBut");
    EMailMalyReportBut = Button(CelkovaPanel, QStringLiteral("E-Mailem"), "EMailMalyReportBut");
    // The tabs' buttons carry the same captions: these say what they act on.
    TiskMalyReportBut->setAccessibleName(QStringLiteral("Tisk malého reportu"));
    EMailMalyReportBut->setAccessibleName(QStringLiteral("Malý report e-mailem"));
    UzavritBut->setStyleSheet(QStringLiteral("font-weight: bold;"));
    TiskMalyReportBut->setEnabled(false);
    EMailMalyReportBut->setEnabled(false);

    // One column of figures, one of the closing's buttons, and the small report with its own
    // buttons under it: at 13 pt two columns of figures would not fit beside the report.
    auto* figures = new QVBoxLayout;
    figures->setSpacing(4);
    figures->addWidget(CelkovaCena);
    figures->addWidget(CelkovaZbozi);
    figures->addWidget(CelkovaZaokrouhleni);
    figures->addWidget(Uctenky);
    figures->addWidget(Polozky);
    for (QLabel* l : DPHLabel) figures->addWidget(l);
    figures->addStretch(1);
    figures->addWidget(Prubeh);

    auto* buttons = new QVBoxLayout;
    for (QPushButton* b : {VygenerovatBut, ResetBut, UzavritBut, ZrusitUcet}) buttons->addWidget(b);
    buttons->addStretch(1);

    auto* smallReportButtons = new QHBoxLayout;
    smallReportButtons->addWidget(TiskMalyReportBut);
    smallReportButtons->addWidget(EMailMalyReportBut);
    auto* smallReport = new QVBoxLayout;
    smallReport->addWidget(Stav);
    smallReport->addWidget(MalyReport, 1);
    smallReport->addLayout(smallReportButtons);
    smallReport->setAlignment(smallReportButtons, Qt::AlignBottom);  // level with "Zrušit" before a closing

    auto* panelLayout = new QHBoxLayout(CelkovaPanel);
    panelLayout->setContentsMargins(10, 6, 10, 6);
    panelLayout->setSpacing(12);
    panelLayout->addLayout(figures, 1);
    panelLayout->addLayout(buttons);
    panelLayout->addLayout(smallReport);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(PageControl, 1);
    layout->addWidget(CelkovaPanel);

    connect(VygenerovatBut, &QPushButton::clicked, this, &ClosingScreen::VygenerovatButClick);
    connect(ResetBut, &QPushButton::clicked, this, &ClosingScreen::ResetButClick);
    connect(UzavritBut, &QPushButton::clicked, this, &ClosingScreen::UzavritButClick);
    connect(ZrusitUcet, &QPushButton::clicked, this, &ClosingScreen::ZrusitUcetClick);
    connect(TiskMalyReportBut, &QPushButton::clicked, this, &ClosingScreen::TiskMalyReportButClick);
    connect(EMailMalyReportBut, &QPushButton::clicked, this, &ClosingScreen::EMailMalyReportButClick);
}

ClosingScreen::~ClosingScreen() = default;

void ClosingScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    PageControl->setCurrentWidget(ReportZboziTab);
}

void ClosingScreen::closeEvent(QCloseEvent* event) {
    // The closing runs behind its own dialogs; the screen stays until it is done.
    if (closing_) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

GenerationProgress ClosingScreen::progress() {
    return [this](std::size_t done, std::size_t total) {
        // Generation holds the user interface thread: a key or tap meanwhile starts nothing.
        InputGate::noteBlockingWork();
        const int max = static_cast<int>(std::max<std::size_t>(total, 1));
        const int value = static_cast<int>(std::min(done, total));
        // Drawn at once: generation holds the event loop. A step of a hundredth is enough.
        if (Prubeh->maximum() != max || value == max || value * 100 / max != Prubeh->value() * 100 / max) {
            Prubeh->setRange(0, max);
            Prubeh->setValue(value);
            Prubeh->repaint();
        }
    };
}

void ClosingScreen::clearReports() {
    for (ReportPanel* p : {PohybZbozi, ReportZbozi, ReportTrzeb}) {
        p->clear();
    }
    reports_.reset();
    Prubeh->setValue(0);
}

void ClosingScreen::showReports(const GeneratedReports& reports) {
    reports_ = reports;
    PohybZbozi->showReport(reports.movement, reports.movementText);
    ReportZbozi->showReport(reports.goods, reports.goodsText);
    ReportTrzeb->showReport(reports.sales, reports.salesText);
    Uctenky->setText(QString::fromStdString(reports.labels.Uctenky));
    Polozky->setText(QString::fromStdString(reports.labels.Polozky));
    CelkovaCena->setText(QString::fromStdString(reports.labels.CelkovaCena));
    CelkovaZbozi->setText(QString::fromStdString(reports.labels.Zbozi));
    CelkovaZaokrouhleni->setText(QString::fromStdString(reports.labels.Zaokrouhleni));
    for (std::size_t i = 0; i < DPHLabel.size(); ++i)
        DPHLabel[i]->setText(QString::fromStdString(reports.labels.DPHLabel[i]));
}

void ClosingScreen::ResetButClick() {
    clearReports();
    smallReport_.clear();
    MalyReport->clear();
    MalyReport->hide();
    Stav->hide();
    closingMail_.reset();
    TiskMalyReportBut->setEnabled(false);
    EMailMalyReportBut->setEnabled(false);
    ResetReports(register_.dataDir());
}

void ClosingScreen::VygenerovatButClick() {
    ResetButClick();
    if (auto reports = register_.generateReports(progress()))
        showReports(*reports);
}

void ClosingScreen::UzavritButClick() {
    if (closing_)
        return;
    closing_ = true;
    EnableAll({UzavritBut, VygenerovatBut, ResetBut, ZrusitUcet}, false);
    // The bar shows this closing's generation; "Ne" puts back what it showed.
    const int progressBefore = Prubeh->value();
    Prubeh->setValue(0);
    ClosingResult result = register_.closeDay(progress());
    EnableAll({UzavritBut, VygenerovatBut, ResetBut, ZrusitUcet}, true);
    closing_ = false;
    // "Ne": the screen stays as it was.
    if (result.outcome == ClosingOutcome::Cancelled) {
        Prubeh->setValue(progressBefore);
        return;
    }
    if (result.reports)
        showReports(*result.reports);
    else
        clearReports();
    closingMail_ = std::move(result.mail);
    const bool closed = result.outcome == ClosingOutcome::Closed;
    EnableAll({TiskMalyReportBut, EMailMalyReportBut}, closed);
    if (result.outcome == ClosingOutcome::NotPrinted || closed) {
        Stav->setText(closed ? QStringLiteral("Uzávěrka provedena.")
                             : QStringLiteral("Uzávěrka NEBYLA provedena: tisk se nezdařil."));
        Stav->setStyleSheet(closed ? QStringLiteral("color: #1B7F4B; font-weight: bold;")
                                   : QStringLiteral("color: #C62828; font-weight: bold;"));
        Stav->show();
    } else {
        Stav->hide();
    }
    if (!result.smallReport.empty()) {
        // The small report stays on the screen, so the cashier sees what was printed and sent.
        smallReport_ = std::move(result.smallReport);
        QStringList lines;
        for (const std::string& line : smallReport_) lines << QString::fromStdString(line);
        MalyReport->setPlainText(lines.join(QLatin1Char('\n')));
        // Every line in sight: the cashier reads it without scrolling.
        MalyReport->setMinimumHeight(MalyReport->fontMetrics().lineSpacing() *
                                         static_cast<int>(lines.size()) +
                                     2 * static_cast<int>(MalyReport->document()->documentMargin()) +
                                     2 * MalyReport->frameWidth() + 4);
        MalyReport->show();
    }
}

void ClosingScreen::TiskMalyReportButClick() {
    if (!smallReport_.empty())
        register_.printSmallReport(smallReport_);
}

// After a closing its own reports go again (the copies it kept), not the empty ones generated
// after it.
void ClosingScreen::EMailMalyReportButClick() {
    if (closingMail_)
        register_.emailClosing(*closingMail_);
    else if (!smallReport_.empty() && reports_)
        register_.emailSmallReport(*reports_, smallReport_);
}

void ClosingScreen::ZrusitUcetClick() {
    close();
}

}  // namespace vendaro::ui
