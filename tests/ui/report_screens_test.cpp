// The closing screen and the goods report screen on a small shop: generation fills the grids and
// the summary, sorting orders numbers as numbers, reset empties the screen and leaves the journal,
// the exports write the chosen files, a closing that cannot print changes nothing and can run
// again, an unusable rate stops generation with a message, and the category report shows a
// deleted card. Both screens fit 1024x768 with large buttons and uncut captions;
// VENDARO_SCREENSHOTS=<folder> saves their pictures.
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "sales_fixture.h"
#include "support/widget_lookup.h"

#include "core/ledger/archive.h"
#include "core/reports/closing.h"
#include "ui/base/navigator.h"
#include "ui/base/touch_style.h"
#include "ui/reports/closing_screen.h"
#include "ui/reports/goods_report_screen.h"
#include "ui/reports/grid_model.h"
#include "ui/reports/grid_printing.h"
#include "ui/reports/report_panel.h"

using namespace vendaro;
using namespace vendaro::ui;
using vendaro::testing::ReadAll;
using vendaro::testing::SalesFixture;
using vendaro::testing::WidgetNamed;
using vendaro::testing::WriteAll;
namespace fs = std::filesystem;

namespace {

// Collects the display text of every row in one column, top to bottom in the order the view's
// model gives them; the sort checks below compare against this order. An empty model gives an
// empty list.
QStringList Column(const QTableView* view, int column) {
    QStringList cells;
    for (int r = 0; r < view->model()->rowCount(); ++r)
        cells << view->model()->index(r, column).data().toString();
    return cells;
}

// One archived account of lines (code, name, quantity, price, rate) and its journal line.
void Journal(const SalesFixture& f, const std::vector<std::array<std::string, 5>>& lines) {
    // Each call writes the same archive file below the fixture folder, so a test holds exactly one
    // archived account, which the closing counts as one receipt.
    const fs::path account = f.dir / "Archiv/2024/03/15/093000.dat";
    // The header section's Polozek count is the number of lines passed in, and every line ends in
    // CR LF, as the register's own files do.
    std::string text = "[Data]\r\nPolozek=" + std::to_string(lines.size()) + "\r\n";
    int i = 0;
    for (const auto& l : lines) {
        // Sections are numbered from 1 in the order given, and the array fields map as 0 EAN, 1
        // Jmeno, 2 Kusu, 3 Cena, 4 DPH. For example, three lines give Polozek=3 and sections Data1
        // to Data3, all stamped with the same sale time.
        text += "[Data" + std::to_string(++i) + "]\r\nEAN=" + l[0] + "\r\nJmeno=" + l[1] +
                "\r\nKusu=" + l[2] + "\r\nCena=" + l[3] + "\r\nDPH=" + l[4] +
                "\r\nDateTime=" + vendaro::testing::kSaleSeconds + "\r\n";
    }
    WriteAll(account, text);
    // The journal names only this account file, by its full path, so generation finds it there.
    WriteAll(JournalPath(f.dir.path()), account.string() + "\r\n");
}

void SaveShot(QWidget* widget, const QString& name) {
    // Without the variable nothing is saved, so ordinary runs write no pictures. The result of
    // save is not checked, so a bad folder does not fail a test.
    const QString folder = qEnvironmentVariable("VENDARO_SCREENSHOTS");
    if (!folder.isEmpty())
        widget->grab().save(folder + QLatin1Char('/') + name);
}

// Buttons a finger cannot hit well, too small to read at arm's length, whose caption does not fit,
// or that overlap another one.
QStringList BadButtons(QWidget* root) {
    QStringList bad;
    const QList<QPushButton*> buttons = root->findChildren<QPushButton*>();
    for (QPushButton* b : buttons) {
        if (!b->isVisible())
            continue;
        // The caption needs its text width plus 8 px of margin. For example, a caption 100 px wide
        // fails on a button narrower than 108 px.
        const int needed = b->fontMetrics().horizontalAdvance(b->text()) + 8;
        // 48 px is the lowest height allowed; a button that is too low and one that is too narrow
        // give the same kind of entry.
        if (b->height() < 48 || b->width() < needed)
            bad << QStringLiteral("%1 %2x%3").arg(b->objectName()).arg(b->width()).arg(b->height());
        if (b->font().pointSizeF() < 14)
            bad << QStringLiteral("%1 %2 pt").arg(b->objectName()).arg(b->font().pointSizeF());
        // Both rectangles are mapped into the root's coordinates, so buttons in different parent
        // widgets can be compared. Each overlapping pair is found from both sides, so it is
        // reported twice.
        const QRect place(b->mapTo(root, QPoint(0, 0)), b->size());
        for (QPushButton* other : buttons)
            if (other != b && other->isVisible() &&
                place.intersects(QRect(other->mapTo(root, QPoint(0, 0)), other->size())))
                bad << QStringLiteral("%1 overlaps %2").arg(b->objectName(), other->objectName());
    }
    return bad;
}

// What a 1024 x 768 screen leaves a window inside a window manager's frame (title bar, edges).
constexpr QSize kRoom(1020, 720);

// Grid cells and headers below 13 pt or rows lower than their text with room around it, labels
// below 13 pt, tabs below 15 pt.
QStringList SmallText(QWidget* root) {
    QStringList bad;
    // Hidden widgets are skipped, so a tab that is not shown cannot fail the check.
    const auto below = [&](QWidget* w, qreal points) {
        if (w->isVisible() && w->font().pointSizeF() < points)
            bad << QStringLiteral("%1 %2 pt").arg(w->objectName()).arg(w->font().pointSizeF());
    };
    for (QTableView* v : root->findChildren<QTableView*>()) {
        below(v, 13);
        below(v->horizontalHeader(), 13);
        // Rows must be at least the font's line height plus 12 px. For example, text 20 px high
        // needs rows of 32 px or more.
        if (v->isVisible() && v->verticalHeader()->defaultSectionSize() < v->fontMetrics().height() + 12)
            bad << QStringLiteral("%1 rows %2 px")
                       .arg(v->objectName())
                       .arg(v->verticalHeader()->defaultSectionSize());
    }
    for (QLabel* l : root->findChildren<QLabel*>()) below(l, 13);
    // Tabs must reach 15 pt, while grids and labels need only 13 pt.
    for (QTabBar* t : root->findChildren<QTabBar*>()) below(t, 15);
    return bad;
}

// The report panel that shows the grid of that name.
ReportPanel* Panel(const QWidget* screen, const char* grid) {
    // qobject_cast gives null when the grid's direct parent is not a ReportPanel. The tests
    // dereference the result, so each named grid must sit directly in its panel.
    return qobject_cast<ReportPanel*>(WidgetNamed<QTableView>(screen, grid)->parentWidget());
}

}  // namespace

// Each test gets a fresh fixture from init and loses it in cleanup, so no files or screen state
// carry over from one test to the next.
class ReportScreensTest : public QObject {
    Q_OBJECT

    std::unique_ptr<SalesFixture> f;

    // Shows the screen through the shell first, then returns the shell's own instance. The pointer
    // is owned there and stays valid until cleanup resets the fixture.
    ClosingScreen* closing() {
        f->shell->show(Screen::Closing);
        return f->shell->screens().closingScreen.get();
    }
    GoodsReportScreen* goodsReport() {
        f->shell->show(Screen::GoodsReport);
        return f->shell->screens().goodsReportScreen.get();
    }

  private slots:
    void init() {
        // The register must not reach the machine's own print scheduler.
        f = std::make_unique<SalesFixture>();
        // Nothing serves this socket inside the fixture folder, so every print attempt fails; the
        // closing tests rely on that "Tisk se nezdařil." error.
        qputenv("CUPS_SERVER", QByteArray::fromStdString((f->dir / "no-cups.sock").string()));
        // Prices use a decimal comma ("2,5"), as the register stores them, and the two cards use
        // VAT rates 1 and 2.
        f->card("A1", {{"Jmeno", "Alfa"}, {"Cena", "10"}, {"Skladem", "5"}, {"SazbaDPH", "1"}});
        f->card("B2", {{"Jmeno", "Beta"}, {"Cena", "2,5"}, {"Skladem", "100"}, {"SazbaDPH", "2"}});
        // The category lists B2 twice and a code with no card. The category report test expects
        // three rows in exactly this order, the repeat included.
        f->category("Nápoje", {"B2", "SMAZANY", "B2"});
        // The "DIRECT" line has no card behind it. The quantities 9, 12 and 1 are chosen so that
        // sorting them as text would give a different order from sorting them as numbers.
        Journal(*f, {{{"A1", "Alfa", "9", "10", "1"}},
                     {{"B2", "Beta", "12", "2,5", "2"}},
                     {{"DIRECT", "Mléko", "1", "21,9", "1"}}});
        // The shell must start before any test shows a screen.
        QVERIFY(f->start());
    }
    void cleanup() { f.reset(); }

    void generationFillsGridsAndResetEmptiesThem() {
        ClosingScreen* s = closing();
        // Before anything is generated, the goods report tab is current and its print button is
        // off.
        QCOMPARE(WidgetNamed<QTabWidget>(s, "PageControl")->currentWidget(),
                 WidgetNamed<QWidget>(s, "ReportZboziTab"));
        QVERIFY(!WidgetNamed<QPushButton>(s, "PrintReportZboziBut")->isEnabled());
        s->VygenerovatButClick();

        // One account file gives one receipt and three items. The takings are 9×10 + 12×2,5 +
        // 1×21,9 = 90 + 30 + 21,9 = 141,9.
        QCOMPARE(WidgetNamed<QLabel>(s, "Uctenky")->text(), QString("Účtenek: 1"));
        QCOMPARE(WidgetNamed<QLabel>(s, "Polozky")->text(), QString("Položek: 3"));
        QCOMPARE(WidgetNamed<QLabel>(s, "CelkovaCena")->text(), QString("141,9Kč"));
        // Lines at rate 1 come to 90 + 21,9 = 111,9, and 111,9×15/115 ≈ 14,6. That matches tax
        // taken out of prices that already include it.
        QCOMPARE(WidgetNamed<QLabel>(s, "DPH1Label")->text(), QString("DPH 15%: 14,6Kč"));
        // The three items appear in journal order, followed by one more row whose code cell is
        // empty.
        QCOMPARE(Column(WidgetNamed<QTableView>(s, "PohybZboziGrid"), 1),
                 QStringList({"A1", "B2", "DIRECT", ""}));
        QCOMPARE(
            WidgetNamed<QTableView>(s, "PohybZboziGrid")->model()->headerData(4, Qt::Horizontal).toString(),
            QString("Kusů:"));
        // After generation, every print, export and mail button on all three tabs must be on.
        for (const char* name :
             {"PrintPohybZboziBut", "PohybZboziExportExcelBut", "PohybZboziExportCSVBut",
              "PohybZboziWordExportBut", "OdeslatEmailemPohybZboziBut", "PrintReportZboziBut",
              "ZboziExportExcelBut", "ZboziExportCSVBut", "ReportZboziWordExportBut",
              "OdeslatEmailemReportZboziBut", "PrintReportTrzebBut", "TrzbyExportExcelBut",
              "TrzbyExportCSVBut", "ReportTrzebWordExportBut", "OdeslatEmailemReportTrzebBut"})
            QVERIFY2(WidgetNamed<QPushButton>(s, name)->isEnabled(), name);

        // Quantities sort as numbers (9 < 12), not as text; the row numbers go with their rows.
        WidgetNamed<QTableView>(s, "ReportTrzebGrid")->sortByColumn(3, Qt::AscendingOrder);
        // As text, "12" would come before "9", so the order 1, 9, 12 shows the sort is numeric.
        // Column 0 (3, 1, 2) shows each row number moved along with its row.
        QCOMPARE(Column(WidgetNamed<QTableView>(s, "ReportTrzebGrid"), 3), QStringList({"1", "9", "12"}));
        QCOMPARE(Column(WidgetNamed<QTableView>(s, "ReportTrzebGrid"), 0), QStringList({"3", "1", "2"}));
        // Descending by name: Mléko, then Beta, then Alfa.
        WidgetNamed<QTableView>(s, "ReportTrzebGrid")->sortByColumn(2, Qt::DescendingOrder);
        QCOMPARE(Column(WidgetNamed<QTableView>(s, "ReportTrzebGrid"), 2),
                 QStringList({"Mléko", "Beta", "Alfa"}));

        // The journal is read before the reset so the comparison below proves the reset leaves it
        // untouched.
        const std::string journal = ReadAll(JournalPath(f->dir.path()));
        // Generation leaves a summary file behind, and the reset below must remove it.
        QVERIFY(fs::exists(SummaryPath(f->dir.path())));
        s->ResetButClick();
        QCOMPARE(WidgetNamed<QTableView>(s, "PohybZboziGrid")->model()->rowCount(), 0);
        QVERIFY(!WidgetNamed<QPushButton>(s, "TrzbyExportCSVBut")->isEnabled());
        QVERIFY(!fs::exists(SummaryPath(f->dir.path())));
        QCOMPARE(ReadAll(JournalPath(f->dir.path())), journal);
        // "Načti GRID" shows the file generation left behind.
        Panel(s, "ReportZboziGrid")->NactiGridButClick();
        // The grid is reloaded from the file that generation wrote, which holds two rows.
        QCOMPARE(Column(WidgetNamed<QTableView>(s, "ReportZboziGrid"), 2).size(), 2);
    }

    void exportsWriteTheChosenFiles() {
        ClosingScreen* s = closing();
        s->VygenerovatButClick();
        ReportPanel* p = Panel(s, "ReportTrzebGrid");
        QString asked;
        QString answer;
        // Replaces the save dialog, so no window opens. It records the title it was asked with and
        // returns the prepared answer; an empty answer stands for Cancel.
        p->chooseSaveFile = [&](const QString& title, const QString&, const QString&) {
            asked = title;
            return answer;
        };
        const fs::path out = f->dir / "vystup";
        fs::create_directories(out);
        answer = QString::fromStdString((out / "trzby.csv").string());
        p->ExportCSVButClick();
        QCOMPARE(asked, QString("Uložit jako CSV soubor"));
        // The CSV export must match byte for byte the Grid3.csv file that generation wrote for the
        // sales grid.
        QCOMPARE(ReadAll(out / "trzby.csv"), ReadAll(f->dir / "Grid3.csv"));
        answer = QString::fromStdString((out / "trzby.xlsx").string());
        p->ExportExcelButClick();
        // An .xlsx file is a ZIP archive, so it starts with "PK".
        QCOMPARE(ReadAll(out / "trzby.xlsx").substr(0, 2), std::string("PK"));
        answer = QString::fromStdString((out / "trzby.rtf").string());
        p->WordExportButClick();
        QVERIFY(ReadAll(out / "trzby.rtf").find("\\u") != std::string::npos);

        // Cancelled: nothing written; a folder that does not exist: a message, nothing written.
        answer.clear();
        p->ExportExcelButClick();
        // After the cancelled export, the folder still holds only the three files written above.
        QCOMPARE(std::distance(fs::directory_iterator(out), fs::directory_iterator()), 3);
        // The parent folder "chybi" does not exist. The export must log a single error and must
        // not create the folder.
        answer = QString::fromStdString((out / "chybi" / "x.rtf").string());
        f->op.log.clear();
        p->WordExportButClick();
        QCOMPARE(f->op.log.size(), std::size_t(1));
        // rfind with a start position of 0 is a prefix test: the log entry must begin with this
        // text.
        QVERIFY(f->op.log[0].rfind("error: Export se nezdařil.", 0) == 0);
        QVERIFY(!fs::exists(out / "chybi"));
    }

    // A report that is none of the closing's (the shop report) has the panel's exports but no
    // file to load it from and no mail.
    void aTitledPanelExportsItsGridWithoutLoadOrMail() {
        // The panel is built directly with a title and a full set of names. It still creates no
        // load button and no mail button, even though names are given for them.
        ReportPanel p(f->shell->cashRegister(), QStringLiteral("Report obchodu"),
                      ReportPanelNames{"G", "Nacti", "Tisk", "Xlsx", "Csv", "Rtf", "Mail"});
        QVERIFY(p.findChild<QPushButton*>(QStringLiteral("Nacti")) == nullptr);
        QVERIFY(p.findChild<QPushButton*>(QStringLiteral("Mail")) == nullptr);
        // Exports stay off until a report is shown.
        QVERIFY(!WidgetNamed<QPushButton>(&p, "Csv")->isEnabled());
        Grid grid;
        grid.title = "Report obchodu";
        grid.header = {"Č.:", "Oddíl:"};
        grid.rows = {{"1", "Tržba obchodu"}};
        // showReport takes the grid to display together with the CSV lines; the CSV export writes
        // those lines.
        p.showReport(grid, {"Č.:;Oddíl:;", "1;Tržba obchodu;"});
        QVERIFY(WidgetNamed<QPushButton>(&p, "Csv")->isEnabled());
        // The grid's accessible name comes from the panel's title.
        QCOMPARE(WidgetNamed<QTableView>(&p, "G")->accessibleName(), QStringLiteral("Report obchodu"));
        const fs::path out = f->dir / "obchod.csv";
        p.chooseSaveFile = [&](const QString&, const QString&, const QString&) {
            return QString::fromStdString(out.string());
        };
        p.ExportCSVButClick();
        QVERIFY(ReadAll(out).find("1;Tržba obchodu;") != std::string::npos);
    }

    void closingThatCannotPrintChangesNothingAndCanRunAgain() {
        ClosingScreen* s = closing();
        const std::string journal = ReadAll(JournalPath(f->dir.path()));
        // The closing runs twice so that a failed print is shown to leave everything ready for
        // another attempt.
        for (int run = 0; run < 2; ++run) {
            f->op.log.clear();
            s->UzavritButClick();
            // At least a confirmation and the final error are logged; anything logged between them
            // is not checked.
            QVERIFY(f->op.log.size() >= 2);
            QVERIFY(f->op.log[0].rfind("confirm: Opravdu chcete provést uzávěrku?", 0) == 0);
            QVERIFY2(f->op.log.back().rfind("error: Tisk se nezdařil.", 0) == 0, f->op.log.back().c_str());
            // The journal, the missing closing record and the enabled button all show the failed
            // closing changed nothing lasting, yet the small report and the figures were still
            // produced.
            QCOMPARE(ReadAll(JournalPath(f->dir.path())), journal);
            QVERIFY(!fs::exists(f->dir / kClosingRecordFile));
            QVERIFY(WidgetNamed<QPushButton>(s, "UzavritBut")->isEnabled());
            QVERIFY(!WidgetNamed<QPushButton>(s, "TiskMalyReportBut")->isEnabled());
            QVERIFY(
                WidgetNamed<QPlainTextEdit>(s, "MalyReport")->toPlainText().contains("Počet účtenek: 1ks"));
            QCOMPARE(WidgetNamed<QLabel>(s, "Uctenky")->text(), QString("Účtenek: 1"));
        }
        // While a closing runs its button is off and a second press does nothing (the progress
        // bar moves during the closing's generation).
        int pressedDuring = 0;
        bool enabledDuring = true;
        const auto connection =
            connect(WidgetNamed<QProgressBar>(s, "Prubeh"), &QProgressBar::valueChanged, s, [&] {
                enabledDuring = enabledDuring && WidgetNamed<QPushButton>(s, "UzavritBut")->isEnabled();
                ++pressedDuring;
                s->UzavritButClick();
            });
        f->op.log.clear();
        s->UzavritButClick();
        // Disconnected right away so that the later generations in this test do not press the
        // button again.
        disconnect(connection);
        QVERIFY(pressedDuring > 0);
        QVERIFY(!enabledDuring);
        QCOMPARE(std::count_if(f->op.log.begin(), f->op.log.end(),
                               [](const std::string& l) { return l.rfind("confirm:", 0) == 0; }),
                 1);
        // Once the closing has ended, the button is back on.
        QVERIFY(WidgetNamed<QPushButton>(s, "UzavritBut")->isEnabled());

        // No: nothing at all.
        f->op.log.clear();
        // The operator answers No. The reset before the press empties the grid, so an empty grid
        // afterwards proves the refused closing generated nothing.
        f->op.confirmAnswers = {false};
        s->ResetButClick();
        s->UzavritButClick();
        // Only the confirmation question is logged.
        QCOMPARE(f->op.log.size(), std::size_t(1));
        QCOMPARE(WidgetNamed<QTableView>(s, "ReportZboziGrid")->model()->rowCount(), 0);

        // Nor on the screen: generated reports, their exports and the figures stay as they were.
        s->VygenerovatButClick();
        // The row count and takings are captured after a real generation, so the refused closing
        // below must leave them exactly as they are.
        const int rows = WidgetNamed<QTableView>(s, "ReportZboziGrid")->model()->rowCount();
        const QString takings = WidgetNamed<QLabel>(s, "CelkovaCena")->text();
        QVERIFY(rows > 0);
        QVERIFY(WidgetNamed<QPushButton>(s, "PrintReportZboziBut")->isEnabled());
        f->op.confirmAnswers = {false};
        s->UzavritButClick();
        QCOMPARE(WidgetNamed<QTableView>(s, "ReportZboziGrid")->model()->rowCount(), rows);
        QVERIFY(WidgetNamed<QPushButton>(s, "PrintReportZboziBut")->isEnabled());
        QCOMPARE(WidgetNamed<QLabel>(s, "CelkovaCena")->text(), takings);
    }

    void unusableRateStopsGenerationWithItsName() {
        // Rate 2 is set to a value the code cannot use.
        f->settings().DPHSazba2 = "21,5";
        ClosingScreen* s = closing();
        s->VygenerovatButClick();
        // Generation stops with one message that names the bad value, and the grids stay empty
        // with their buttons off.
        QCOMPARE(f->op.log.size(), std::size_t(1));
        QVERIFY2(f->op.log[0].find("21,5") != std::string::npos, f->op.log[0].c_str());
        QCOMPARE(WidgetNamed<QTableView>(s, "PohybZboziGrid")->model()->rowCount(), 0);
        QVERIFY(!WidgetNamed<QPushButton>(s, "PrintPohybZboziBut")->isEnabled());
    }

    void categoryReportListsEveryCodeAndDeletedCards() {
        GoodsReportScreen* s = goodsReport();
        // "Nápoje" is the only category the fixture sets up before this point, and it is selected
        // first.
        QCOMPARE(WidgetNamed<QComboBox>(s, "Kategorie")->currentText(), QString("Nápoje"));
        s->VygenerovatButClick();
        const QTableView* view = WidgetNamed<QTableView>(s, "ReportZboziGrid");
        // Rows follow the category's list, the repeated B2 included. The code with no card shows
        // as a deleted item, with the path of its missing card file.
        QCOMPARE(Column(view, 1),
                 QStringList({"B2",
                              QString::fromStdString("Smazaná položka: " +
                                                     (f->dir / "SkladoveKarty" / "SMAZANY.dat").string()),
                              "B2"}));
        // 250 equals B2's 100 pieces in stock at 2,5 each; the deleted card's row has no value.
        QCOMPARE(Column(view, 5), QStringList({"250", "", "250"}));
        QVERIFY(WidgetNamed<QPushButton>(s, "OdeslatEmailemReportZboziBut")->isEnabled());
        // This screen has no button for loading a grid from a file.
        QVERIFY(s->findChild<QPushButton*>(QStringLiteral("NactiGrid1But")) == nullptr);
        // A category without codes: an empty grid and nothing to export.
        f->category("Prázdná", {});
        // The categories are reloaded so that the one just created appears in the combo box.
        s->NactiKategorieButClick();
        WidgetNamed<QComboBox>(s, "Kategorie")->setCurrentText("Prázdná");
        s->VygenerovatButClick();
        QCOMPARE(view->model()->rowCount(), 0);
        QVERIFY(!WidgetNamed<QPushButton>(s, "PrintReportZboziBut")->isEnabled());
        // Closing the screen hides it and shows the main form again.
        s->ZavritOknoButClick();
        QVERIFY(!s->isVisible());
        QVERIFY(f->form()->isVisible());
    }

    // Printed to PDF and read back as text: every page has the title, date, time, the header row
    // and its page number; every row is printed once; a grid wider than the page is shrunk.
    void printedPagesCarryTitleDateTimeAndPageNumbers() {
        // The PDF is read back with pdftotext; without it the test is skipped rather than failed.
        if (QStandardPaths::findExecutable("pdftotext").isEmpty())
            QSKIP("pdftotext (poppler-utils) is missing; scripts/install-deps.sh installs it");
        // A header row plus 150 rows forces several pages. The last row has a 120-character name,
        // which makes the grid wider than the page.
        std::vector<std::string> lines = {
            "Č.:;EAN:;Jméno zboží:;Kusů:;Cena ks:;Cena Celkem:;Sazba DPH:;DPH:"};
        for (int i = 1; i <= 150; ++i)
            lines.push_back(";K" + std::to_string(i) + ";Řádek " + std::to_string(i) + ";1;2;2;21%;0,3471");
        lines.push_back(";DLOUHY;" + std::string(40, 'x') + std::string(40, 'y') + std::string(40, 'z') +
                        ";1;2;2;21%;0,3471");
        // The semicolon lines are parsed into a grid under the sales report title.
        const Grid grid = GridFromReportLines(lines, kSalesTitle);
        const QString pdf = QString::fromStdString((f->dir / "report.pdf").string());
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        printer.setPageSize(QPageSize(QPageSize::A4));
        // A fixed moment makes the date and time strings checked on each page known in advance.
        const GridPrintOptions options{QDateTime(QDate(2024, 3, 15), QTime(9, 5, 7)), false};
        // The page count computed beforehand must equal the number of pages actually painted.
        const int pages = GridPageCount(printer, grid, options);
        QCOMPARE(PaintGrid(printer, grid, options), pages);
        QVERIFY(pages >= 2);

        if (const QString folder = qEnvironmentVariable("VENDARO_SCREENSHOTS"); !folder.isEmpty())
            QFile::copy(pdf, folder + QStringLiteral("/report.pdf"));
        QProcess convert;
        convert.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        QVERIFY(convert.waitForFinished(30000));
        const QStringList printed =
            QString::fromUtf8(convert.readAllStandardOutput()).split(QLatin1Char('\f'));
        QVERIFY(printed.size() >= pages);
        for (int p = 0; p < pages; ++p) {
            const QString& page = printed[p];
            for (const QString& expected :
                 {QStringLiteral("Report Tržeb"), QStringLiteral("15.03.2024"), QStringLiteral("9:05:07"),
                  QStringLiteral("Jméno zboží:"), QStringLiteral("Sazba DPH:"), PageFooter(p + 1, pages)})
                QVERIFY2(page.contains(expected),
                         qPrintable(QStringLiteral("page %1 lacks %2").arg(p + 1).arg(expected)));
        }
        const QString all = printed.join(QString());
        for (int i = 1; i <= 150; ++i)
            QCOMPARE(all.count(QRegularExpression(QStringLiteral("Řádek %1\\b").arg(i))), 1);
        // The whole run of z's at the end of the long name means the wide grid was shrunk to fit,
        // not cut off.
        QVERIFY(all.contains(QString(40, 'z')));
        // The footer format: page number, a slash, the page count, then " - Vendaro".
        QCOMPARE(PageFooter(2, 5), QString("Str.2/5 - Vendaro"));
    }

    void screensFitTheirWindowWithLargeButtons() {
        ClosingScreen* s = closing();
        // At 1024 x 768 whatever the test platform's screen.
        s->setWindowState(Qt::WindowNoState);
        s->resize(1024, 768);
        s->VygenerovatButClick();
        QVERIFY(QTest::qWaitForWindowExposed(s));
        QVERIFY2(BadButtons(s).isEmpty(), qPrintable(BadButtons(s).join(", ")));
        SaveShot(s, "closing_generated.png");
        s->UzavritButClick();  // leaves the small report on the screen (the print fails here)
        // Lets pending layout and paint events run before sizes are measured.
        QCoreApplication::processEvents();
        const char* names[] = {"closing_movement.png", "closing_goods.png", "closing_sales.png"};
        for (int i = 0; i < 3; ++i) {
            WidgetNamed<QTabWidget>(s, "PageControl")->setCurrentIndex(i);
            QCoreApplication::processEvents();
            QVERIFY2(BadButtons(s).isEmpty(), qPrintable(BadButtons(s).join(", ")));
            QVERIFY2(SmallText(s).isEmpty(), qPrintable(SmallText(s).join(", ")));
            SaveShot(s, names[i]);
        }
        // The tabs themselves must be at least kTouchTarget high to be hit with a finger.
        QVERIFY(WidgetNamed<QTabWidget>(s, "PageControl")->tabBar()->tabRect(0).height() >= kTouchTarget);
        QVERIFY(WidgetNamed<QPlainTextEdit>(s, "MalyReport")->isVisible());
        // The whole screen, small report included, fits 1024 x 768 with a window manager's frame.
        QVERIFY2(
            s->minimumSizeHint().height() <= kRoom.height() && s->minimumSizeHint().width() <= kRoom.width(),
            qPrintable(QStringLiteral("%1 x %2")
                           .arg(s->minimumSizeHint().width())
                           .arg(s->minimumSizeHint().height())));
        // No vertical scroll bar: the whole small report fits in its box.
        QVERIFY(!WidgetNamed<QPlainTextEdit>(s, "MalyReport")->verticalScrollBar()->isVisible());
        // Its longest lines are whole, with no sideways scrolling, in a font read at arm's length.
        QCOMPARE(WidgetNamed<QPlainTextEdit>(s, "MalyReport")->horizontalScrollBar()->maximum(), 0);
        QVERIFY(WidgetNamed<QPlainTextEdit>(s, "MalyReport")->font().pointSizeF() >= 11);
        // A visible label narrower than its size hint would cut its caption.
        for (QLabel* l : s->findChildren<QLabel*>())
            QVERIFY2(!l->isVisible() || l->width() >= l->sizeHint().width(), qPrintable(l->objectName()));

        // The print preview: large buttons with Czech captions; closed by "Zavřít" (checked
        // afterwards, so that a failure cannot leave the dialog open).
        QString previewTitle;
        QStringList previewButtons;
        QStringList previewProblems;
        // The zero-delay timer fires inside the preview's modal event loop that PrintButClick
        // starts. If no modal widget is found, nothing is recorded and the checks below fail
        // without a dialog left open.
        QTimer::singleShot(0, s, [&] {
            QWidget* preview = QApplication::activeModalWidget();
            if (preview == nullptr)
                return;
            preview->resize(1024, 768);
            QCoreApplication::processEvents();
            previewTitle = preview->windowTitle();
            for (QPushButton* b : preview->findChildren<QPushButton*>()) previewButtons << b->text();
            previewProblems = BadButtons(preview);
            SaveShot(preview, "preview.png");
            // Closes the preview with its own "Zavřít" button when there is one, otherwise by
            // closing the window.
            if (auto* close = preview->findChild<QPushButton*>("ZavritBut"))
                close->click();
            else
                preview->close();
        });
        WidgetNamed<QTabWidget>(s, "PageControl")
            ->setCurrentWidget(WidgetNamed<QWidget>(s, "ReportZboziTab"));
        Panel(s, "ReportZboziGrid")->PrintButClick();
        // Checked only after PrintButClick returns, that is, once the preview has closed.
        QCOMPARE(previewTitle, QString("Náhled"));
        QCOMPARE(previewButtons, QStringList({"Předchozí", "Další", "TISK", "Tiskárna...", "Zavřít"}));
        QVERIFY2(previewProblems.isEmpty(), qPrintable(previewProblems.join(", ")));

        // The goods report screen gets the same size, button and text checks; its category box
        // must reach 15 pt.
        GoodsReportScreen* r = goodsReport();
        r->setWindowState(Qt::WindowNoState);
        r->resize(1024, 768);
        r->VygenerovatButClick();
        QVERIFY(QTest::qWaitForWindowExposed(r));
        QVERIFY2(BadButtons(r).isEmpty(), qPrintable(BadButtons(r).join(", ")));
        QVERIFY2(SmallText(r).isEmpty(), qPrintable(SmallText(r).join(", ")));
        QVERIFY(WidgetNamed<QComboBox>(r, "Kategorie")->font().pointSizeF() >= 15);
        QVERIFY2(
            r->minimumSizeHint().height() <= kRoom.height() && r->minimumSizeHint().width() <= kRoom.width(),
            qPrintable(QStringLiteral("%1 x %2")
                           .arg(r->minimumSizeHint().width())
                           .arg(r->minimumSizeHint().height())));
        SaveShot(r, "goods_report.png");
    }
};

QTEST_MAIN(ReportScreensTest)
#include "report_screens_test.moc"
