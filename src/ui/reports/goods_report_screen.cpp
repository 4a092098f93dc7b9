/*
 * Builds the category goods report window: a category picker and action buttons across the top,
 * and one ReportPanel below that shows the grids GenerateCategoryReport produces. Each showing
 * reloads the category list and the chosen category's codes into KategorieObsah. "Vygenerovat"
 * turns those codes into a report, and "Docházející zboží" does the same for the codes
 * LowStockCodes returns. "Zrušit" hides the window and asks the navigator for the sales screen.
 * The panel is cleared before each generation, so a failed or empty run never leaves the previous
 * report showing.
 */
#include "ui/reports/goods_report_screen.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/app/cash_register.h"
#include "core/stock/category_file.h"
#include "core/stock/stock_card.h"
#include "ui/base/navigator.h"
#include "ui/base/touch_style.h"
#include "ui/reports/report_panel.h"
#include "ui/reports/report_style.h"
#include "ui/reports/shop_report_window.h"

namespace vendaro::ui {

namespace {

QPushButton* Button(QWidget* parent, const QString& caption, const char* name) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    // Buttons are touch-sized, and without auto-default a button never becomes the default just by
    // taking focus, so Enter does not press it.
    b->setMinimumSize(150, kTouchTarget + 8);
    b->setAutoDefault(false);
    return b;
}

}  // namespace

GoodsReportScreen::GoodsReportScreen(CashRegister& cashRegister, Navigator& navigator)
    : QWidget(nullptr, Qt::Window), register_(cashRegister), navigator_(navigator) {
    setObjectName(QStringLiteral("Form13"));
    setWindowTitle(QStringLiteral("Report"));
    resize(1024, 768);
    // Instead of the sales screen, as large as it: the screen less the window manager's frame.
    setWindowState(Qt::WindowMaximized);
    setStyleSheet(ReportStyleSheet());

    auto* caption = new QLabel(QStringLiteral("Kategorie:"), this);
    Kategorie = new QComboBox(this);
    Kategorie->setObjectName(QStringLiteral("Kategorie"));
    Kategorie->setAccessibleName(QStringLiteral("Kategorie"));
    Kategorie->setMinimumSize(200, kTouchTarget + 8);
    caption->setBuddy(Kategorie);
    NactiKategorieBut = Button(this, QStringLiteral("Načti kategorie"), "NactiKategorieBut");
    VygenerovatBut = Button(this, QStringLiteral("Vygenerovat"), "VygenerovatBut");
    DochazejiciZboziBut = Button(this, QStringLiteral("Docházející zboží"), "DochazejiciZboziBut");
    DochazejiciZboziBut->setToolTip(QStringLiteral("Zboží na minimálním stavu nebo pod ním, ze všech karet"));
    ZavritOknoBut = Button(this, QStringLiteral("Zrušit"), "ZavritOknoBut");
    ReportObchoduBut = Button(this, QStringLiteral("Report obchodu"), "ReportObchoduBut");
    // Stays hidden until showEvent, which shows it only while the register has a shop connection.
    ReportObchoduBut->hide();
    ReportZbozi =
        new ReportPanel(register_, ReportKind::CategoryGoods,
                        {"ReportZboziGrid", nullptr, "PrintReportZboziBut", "ZboziExportExcelBut",
                         "ZboziExportCSVBut", "ReportZboziWordExportBut", "OdeslatEmailemReportZboziBut"},
                        this);

    auto* top = new QHBoxLayout;
    top->setContentsMargins(10, 10, 10, 0);
    top->addWidget(caption);
    top->addWidget(Kategorie);
    top->addWidget(NactiKategorieBut);
    top->addWidget(VygenerovatBut);
    top->addWidget(DochazejiciZboziBut);
    top->addWidget(ReportObchoduBut);
    top->addStretch(1);
    top->addWidget(ZavritOknoBut);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(top);
    layout->addWidget(ReportZbozi, 1);

    connect(NactiKategorieBut, &QPushButton::clicked, this, &GoodsReportScreen::NactiKategorieButClick);
    connect(VygenerovatBut, &QPushButton::clicked, this, &GoodsReportScreen::VygenerovatButClick);
    connect(DochazejiciZboziBut, &QPushButton::clicked, this, &GoodsReportScreen::DochazejiciZboziButClick);
    connect(ZavritOknoBut, &QPushButton::clicked, this, &GoodsReportScreen::ZavritOknoButClick);
    connect(ReportObchoduBut, &QPushButton::clicked, this, &GoodsReportScreen::ReportObchoduButClick);
    // This fires on the user's picks. NactiKategorieButClick blocks it while refilling the box and
    // then calls KategorieChange itself once.
    connect(Kategorie, &QComboBox::currentIndexChanged, this, &GoodsReportScreen::KategorieChange);
}

GoodsReportScreen::~GoodsReportScreen() = default;

void GoodsReportScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Both are checked again on every showing, so a shop connection or categories set up while the
    // window was hidden take effect.
    ReportObchoduBut->setVisible(register_.shopConnection().has_value());
    NactiKategorieButClick();
}

void GoodsReportScreen::ReportObchoduButClick() {
    // Each click makes a new window, and WA_DeleteOnClose frees it when it closes, so repeated
    // clicks do not pile up windows.
    auto* window = new ShopReportWindow(register_, this);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->open();
}

void GoodsReportScreen::NactiKategorieButClick() {
    const QString chosen = Kategorie->currentText();
    {
        // Without the blocker, clear() and each addItem could fire currentIndexChanged and reload
        // the codes once per step.
        const QSignalBlocker quiet(Kategorie);
        Kategorie->clear();
        for (const std::string& name : ListCategories(register_.dataDir()))
            Kategorie->addItem(QString::fromStdString(name));
        // The category shown before stays chosen when it still exists; otherwise the first.
        const int again = Kategorie->findText(chosen);
        // The earlier category is kept by its text if it is still listed, and otherwise the first
        // category is taken. With no categories the index is -1, KategorieObsah ends empty and
        // "Vygenerovat" does nothing.
        Kategorie->setCurrentIndex(again >= 0 ? again : (Kategorie->count() > 0 ? 0 : -1));
    }
    // Runs once, after the blocker's scope ends, so KategorieObsah matches the final choice.
    KategorieChange();
}

void GoodsReportScreen::KategorieChange() {
    // Cleared first, so a box with nothing chosen keeps no codes from an earlier category.
    KategorieObsah.clear();
    if (Kategorie->currentIndex() >= 0)
        KategorieObsah = CategoryCodes(register_.dataDir(), Kategorie->currentText().toStdString());
}

void GoodsReportScreen::VygenerovatButClick() {
    // Cleared before the checks, so an empty category or a failed generation leaves a blank panel
    // rather than the previous report.
    ReportZbozi->clear();
    if (KategorieObsah.empty())
        return;
    CategoryReportResult result =
        GenerateCategoryReport(register_.dataDir(), register_.settings(), KategorieObsah);
    // When there is no report, the result's problem text goes to the operator as an error.
    if (!result.report) {
        register_.op().error(result.problem);
        return;
    }
    ReportZbozi->showReport(std::move(result.report->grid), std::move(result.report->text));
}

void GoodsReportScreen::DochazejiciZboziButClick() {
    ReportZbozi->clear();
    const std::vector<std::string> codes = LowStockCodes(register_.dataDir());
    if (codes.empty()) {
        register_.op().information("Žádné zboží není na svém minimálním stavu ani pod ním.");
        return;
    }
    CategoryReportResult result = GenerateCategoryReport(register_.dataDir(), register_.settings(), codes);
    if (!result.report) {
        register_.op().error(result.problem);
        return;
    }
    ReportZbozi->showReport(std::move(result.report->grid), std::move(result.report->text));
}

void GoodsReportScreen::ZavritOknoButClick() {
    // The window is hidden, not destroyed, so it keeps its chosen category until it is shown
    // again.
    hide();
    navigator_.show(Screen::Sales);
}

}  // namespace vendaro::ui
