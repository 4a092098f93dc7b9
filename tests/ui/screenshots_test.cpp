// Every screen a cashier meets, in a realistic state on the demo shop, checked for what matters on
// a touch screen at arm's length: each control a finger uses is large enough and no caption is
// cut off. VENDARO_SCREENSHOTS=<folder> also saves a picture of each screen for a look by eye.
#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <functional>
#include <optional>

#include "sales_fixture.h"

#include "core/config/config_file.h"
#include "core/eet/register_eet_step.h"
#include "core/receipt/receipt_text.h"
#include "core/register/account_receipt.h"
#include "core/register/sales_session.h"
#include "support/widget_lookup.h"
#include "ui/app/splash_screen.h"
#include "ui/app/waiting_window.h"
#include "ui/config/settings_screen.h"
#include "ui/qt_operator.h"
#include "ui/receipt/receipt_window.h"
#include "ui/register/direct_sale_dialog.h"
#include "ui/register/goods_button.h"
#include "ui/register/keypad.h"
#include "ui/register/receipt_list.h"
#include "ui/stock/warehouse_screen.h"

using namespace vendaro;
using namespace vendaro::ui;
using vendaro::testing::GoodsButtonAt;
using vendaro::testing::SalesFixture;
using vendaro::testing::WidgetNamed;

namespace {

void SaveShot(QWidget* widget, const QString& name) {
    const QString folder = qEnvironmentVariable("VENDARO_SCREENSHOTS");
    if (!folder.isEmpty())
        widget->grab().save(folder + QLatin1Char('/') + name);
}

// Builds the label used in every problem line from the object name, the class name and the "text"
// property. A widget without that property gives empty quotes, e.g. a QLabel named "x" with
// caption "OK" reads x (QLabel) "OK".
QString Describe(const QWidget* w) {
    return QStringLiteral("%1 (%2) \"%3\"")
        .arg(w->objectName(), QString::fromLatin1(w->metaObject()->className()),
             w->property("text").toString());
}

// The controls of root that a finger cannot hit well or whose caption is cut off. exempt names
// controls with a size of their own (e.g. the sales screen's fixed button grid).
QStringList TouchProblems(QWidget* root, const std::function<bool(const QWidget*)>& exempt = {}) {
    QStringList problems;
    // findChildren searches the whole tree below root, so controls nested in frames, tab pages and
    // scroll areas are checked as well.
    for (QWidget* w : root->findChildren<QWidget*>()) {
        // Hidden widgets are skipped, so pages behind other tabs are not judged. exempt may be an
        // empty std::function and must be tested before it is called.
        if (!w->isVisible() || (exempt && exempt(w)))
            continue;
        // The editor inside a combo box or spin box is sized by its owner.
        const QWidget* parent = w->parentWidget();
        // An editor owned by a combo box or spin box takes its owner's height. It is left out of
        // the height check so the owner is judged instead.
        const bool inner = parent != nullptr && (qobject_cast<const QComboBox*>(parent) != nullptr ||
                                                 qobject_cast<const QAbstractSpinBox*>(parent) != nullptr);
        // Only buttons, line edits, combo boxes and spin boxes need a finger-sized height; labels
        // are judged by their captions below.
        const bool control =
            qobject_cast<QAbstractButton*>(w) != nullptr || qobject_cast<QLineEdit*>(w) != nullptr ||
            qobject_cast<QComboBox*>(w) != nullptr || qobject_cast<QAbstractSpinBox*>(w) != nullptr;
        // A 30 px high button gives "... is 30 px high" whenever 30 is below kTouchTarget.
        if (control && !inner && w->height() < kTouchTarget)
            problems << QStringLiteral("%1 is %2 px high").arg(Describe(w)).arg(w->height());
        // The caption check is not gated by control or inner, so it covers every visible push
        // button that has text.
        if (auto* button = qobject_cast<QPushButton*>(w); button != nullptr && !button->text().isEmpty()) {
            // text() returns a copy, so removing '&' does not change the button. The mnemonic
            // marker is not drawn, so "&OK" is measured as "OK". The result is the bare text
            // width, with no room for padding.
            const int needed =
                button->fontMetrics().horizontalAdvance(button->text().remove(QLatin1Char('&')));
            if (needed > button->width())
                problems << QStringLiteral("%1 needs %2 px, has %3")
                                .arg(Describe(w))
                                .arg(needed)
                                .arg(button->width());
        }
        if (auto* label = qobject_cast<QLabel*>(w); label != nullptr && !label->text().isEmpty()) {
            const QSize hint = label->sizeHint();
            // A word-wrapping label can break its caption into more lines, so for it only a
            // missing height counts. A label that does not wrap fails on either width or height.
            const bool wide = !label->wordWrap() && hint.width() > label->width();
            if (wide || hint.height() > label->height())
                problems << QStringLiteral("%1 needs %2x%3, has %4x%5")
                                .arg(Describe(w))
                                .arg(hint.width())
                                .arg(hint.height())
                                .arg(label->width())
                                .arg(label->height());
        }
    }
    // findChild returns a single match, so only the first tab bar under root is checked.
    if (auto* tabs = root->findChild<QTabBar*>()) {
        for (int i = 0; i < tabs->count(); ++i) {
            if (!tabs->isTabVisible(i))
                continue;
            // tabRect is in the bar's own coordinates, so it is compared with the bar's rect. A
            // tab pushed past the bar's edge is reported even when it is tall enough.
            const QRect r = tabs->tabRect(i);
            if (r.height() < kTouchTarget)
                problems << QStringLiteral("tab \"%1\" is %2 px high").arg(tabs->tabText(i)).arg(r.height());
            if (!tabs->rect().contains(r))
                problems << QStringLiteral("tab \"%1\" lies outside its bar").arg(tabs->tabText(i));
        }
    }
    // An empty list means root passed every check.
    return problems;
}

// The problems are joined one per line and indented under the failure message, so one run lists
// them all rather than stopping at the first.
void ExpectNoProblems(const QStringList& problems) {
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QStringLiteral("\n  "))));
}

// Exemption for the sales screen. The paging buttons under these four names count only inside
// panel p. Any GoodsButton is exempt wherever it is. So is anything that is a Keypad or lies
// inside one.
bool PagingOrKeypad(const SalesPanel* p, const QWidget* w) {
    if (w->parentWidget() != nullptr && p->isAncestorOf(w) &&
        QStringList({"KatLEFT", "KatRIGHT", "ZboziLEFT", "ZboziRIGHT"}).contains(w->objectName()))
        return true;
    if (qobject_cast<const GoodsButton*>(w) != nullptr)
        return true;  // the goods and category grid keeps its own sizes
    // The walk starts at w itself, so the Keypad widget is exempt along with every key inside it.
    for (const QWidget* a = w; a != nullptr; a = a->parentWidget())
        if (qobject_cast<const Keypad*>(a) != nullptr)
            return true;
    return false;
}

}  // namespace

class ScreenshotsTest : public QObject {
    Q_OBJECT

    QTemporaryDir userSettings_;
    // init creates the fixture and cleanup destroys it, so each test function starts from a fresh
    // fixture. p() and screens() go through f_ and are only usable between those two calls.
    std::unique_ptr<SalesFixture> f_;

    SalesPanel* p() const { return f_->panel(); }
    Screens& screens() const { return f_->shell->screens(); }

    // The demo shop with four goods in account 1.
    void startDemo(QSize size) {
        // VENDARO_SOURCE_DIR comes from the build. Without the demo data the test is skipped, not
        // failed.
        const std::filesystem::path demo = std::filesystem::path(VENDARO_SOURCE_DIR) / "data" / "demo";
        if (!std::filesystem::is_directory(demo))
            QSKIP("no demo shop in this checkout");
        // The demo shop is copied before start(), so the fixture starts on the demo data.
        // overwrite_existing replaces files the fixture directory already holds.
        std::filesystem::copy(
            demo, f_->dir.path(),
            std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
        QVERIFY(f_->start(size));
        // The shop's own settings, as start-up reads them (header lines, VAT rates, stock badges).
        LoadConfig(f_->settings(), f_->shell->cashRegister().mail(), f_->dir.path(), LoadMoment::Startup,
                   f_->trace);
        // Category 1 is opened, its first four goods are tapped, and then the second one again,
        // five taps in all. A repeated item may add a row or raise a count, so the check asks for
        // at least four rows only.
        p()->KatClick(1);
        for (int k = 0; k < 4; ++k) QTest::mouseClick(GoodsButtonAt(p(), k), Qt::LeftButton);
        QTest::mouseClick(GoodsButtonAt(p(), 1), Qt::LeftButton);
        QVERIFY(WidgetNamed<ReceiptList>(p(), "UctenkaViditelna")->count() >= 4);
    }

    // Runs show() while a modal dialog comes up, then checks, grabs and closes it.
    QStringList modal(const QString& name, const std::function<void()>& show) {
        // show() blocks while the modal dialog runs its own event loop. The zero-delay timer fires
        // inside that loop, finds the dialog, and checks it while it is up.
        QStringList problems;
        bool seen = false;
        QTimer::singleShot(0, this, [&] {
            // If the active modal widget is no QDialog, or there is none, seen stays false and the
            // helper reports that no dialog came up.
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (dialog == nullptr)
                return;
            seen = true;
            (void)QTest::qWaitForWindowExposed(dialog);
            problems = TouchProblems(dialog);
            SaveShot(dialog, name);
            // Rejecting ends the dialog's loop, so show() returns. Whatever the dialog asked gets
            // its cancel answer.
            dialog->reject();
        });
        show();
        if (!seen)
            problems << QStringLiteral("%1: no dialog came up").arg(name);
        return problems;
    }

  private slots:
    void initTestCase() {
        vendaro::testing::UseTemporaryUserSettings(userSettings_);
        // The touch style is applied once for the whole run, before any screen is built, so every
        // size is measured under it.
        ApplyTouchStyle(*qApp);
    }
    void init() { f_ = std::make_unique<SalesFixture>(); }
    void cleanup() { f_.reset(); }

    void salesScreen_data() {
        QTest::addColumn<QSize>("size");
        // Both sizes are checked, the smallest supported screen and a full-HD one.
        QTest::newRow("1024x768") << QSize(1024, 768);
        QTest::newRow("1920x1080") << QSize(1920, 1080);
    }
    void salesScreen() {
        QFETCH(QSize, size);
        startDemo(size);
        // Lets pending layout and paint events run, so widget sizes are final before they are
        // measured.
        QCoreApplication::processEvents();
        ExpectNoProblems(
            TouchProblems(f_->form(), [this](const QWidget* w) { return PagingOrKeypad(p(), w); }));
        SaveShot(f_->form(), QStringLiteral("sales-%1x%2.png").arg(size.width()).arg(size.height()));
        // The same checks and a second picture, with a "-keypad" suffix, follow a tap on
        // "TouchBut".
        QTest::mouseClick(WidgetNamed<QPushButton>(p(), "TouchBut"), Qt::LeftButton);
        QCoreApplication::processEvents();
        ExpectNoProblems(
            TouchProblems(f_->form(), [this](const QWidget* w) { return PagingOrKeypad(p(), w); }));
        SaveShot(f_->form(), QStringLiteral("sales-%1x%2-keypad.png").arg(size.width()).arg(size.height()));
    }

    // A receipt composed from the account as a sale does, in its window: every column of the
    // widest line is in view without scrolling sideways.
    void receiptWindow() {
        startDemo({1024, 768});
        const std::optional<Receipt> receipt =
            ComposeAccountReceipt(f_->shell->cashRegister().session(), ReceiptKind::Paid, std::nullopt,
                                  f_->settings(), f_->shell->cashRegister().eetStep(), f_->clock, f_->op);
        QVERIFY(receipt.has_value());
        // More than eight lines gives a receipt with header, items and totals, so the widest line
        // is a realistic one.
        QVERIFY(receipt->lines.size() > 8);
        ReceiptTextWindow* window = screens().receiptTextWindow.get();
        window->setLines(receipt->lines);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        SaveShot(window, QStringLiteral("receipt.png"));
        const QPlainTextEdit* memo = WidgetNamed<QPlainTextEdit>(window, "Ucet");
        // The pixel width of the longest line in the memo's font is compared with the viewport.
        // For example, 610 px of text in a 640 px viewport passes.
        int widest = 0;
        for (const std::string& line : receipt->lines)
            widest = std::max(widest, memo->fontMetrics().horizontalAdvance(QString::fromStdString(line)));
        QVERIFY2(widest <= memo->viewport()->width(),
                 qPrintable(QStringLiteral("%1 in %2").arg(widest).arg(memo->viewport()->width())));
        // A horizontal scroll bar may be shown only if it has nothing to scroll.
        QVERIFY(!memo->horizontalScrollBar()->isVisible() || memo->horizontalScrollBar()->maximum() == 0);
        // Legible at arm's length: at least 14 px letters.
        QVERIFY(QFontInfo(memo->font()).pixelSize() >= 14);
    }

    void waitingWindow() {
        QVERIFY(f_->start({1024, 768}));
        WaitingPopup* window = screens().waitingPopup.get();
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        // The popup must keep exactly its fixed size; layout must not grow it.
        QCOMPARE(window->size(), QSize(WaitingPopup::kWidth, WaitingPopup::kHeight));
        ExpectNoProblems(TouchProblems(window));
        SaveShot(window, QStringLiteral("waiting.png"));
        // Its text stands out from its background.
        const QImage shot = window->grab().toImage();
        // The background is sampled 10 px in from the left edge, at half the height. The text
        // color is taken from the title's palette, not from the picture.
        const QColor back = shot.pixelColor(10, shot.height() / 2);
        const QLabel* title = WidgetNamed<QLabel>(window, "Titulek");
        const QColor text = title->palette().color(title->foregroundRole());
        // qGray is on a 0–255 scale. Black text (0) on a background of gray 200 differs by 200 and
        // passes, while gray 100 on 200 fails.
        QVERIFY2(qAbs(qGray(back.rgb()) - qGray(text.rgb())) > 128,
                 qPrintable(QStringLiteral("%1 on %2").arg(text.name(), back.name())));
    }

    void settingsPages_data() {
        QTest::addColumn<QString>("page");
        // Each row names a page by its object name inside the "TABPager" tab widget.
        QTest::newRow("e-mail") << QStringLiteral("EmailTAB");
        QTest::newRow("behaviour") << QStringLiteral("AdvSmoothTabPage1");
        QTest::newRow("EET") << QStringLiteral("EETTab");
        QTest::newRow("printing") << QStringLiteral("TiskTAB");
    }
    void settingsPages() {
        QFETCH(QString, page);
        QVERIFY(f_->start({1024, 768}));
        SettingsScreen* form = screens().settingsScreen.get();
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form));
        // findChild looks the page up by name among the tab widget's descendants. The comparison
        // after the events run confirms the page actually became current.
        WidgetNamed<QTabWidget>(form, "TABPager")
            ->setCurrentWidget(WidgetNamed<QTabWidget>(form, "TABPager")->findChild<QWidget*>(page));
        QCoreApplication::processEvents();
        QCOMPARE(WidgetNamed<QTabWidget>(form, "TABPager")->currentWidget()->objectName(), page);
        SaveShot(form, QStringLiteral("settings-%1.png").arg(page));
        // A page taller than the window scrolls: its end as well.
        if (auto* area = qobject_cast<QAbstractScrollArea*>(
                WidgetNamed<QTabWidget>(form, "TABPager")->currentWidget());
            area != nullptr && area->verticalScrollBar()->maximum() > 0) {
            area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
            SaveShot(form, QStringLiteral("settings-%1-end.png").arg(page));
        }
        // The touch checks run after any scrolling, so a scrolled page is judged at its end.
        ExpectNoProblems(TouchProblems(form));
        // The whole screen fits the smallest register screen.
        QVERIFY2(form->frameGeometry().width() <= 1024 && form->frameGeometry().height() <= 768,
                 qPrintable(QStringLiteral("%1x%2").arg(form->width()).arg(form->height())));
    }

    void directSale() {
        startDemo({1024, 768});
        // The dialog is opened by a tap on "PrimeZadaniBut" on the sales panel, as the cashier
        // would open it.
        QTest::mouseClick(WidgetNamed<QPushButton>(p(), "PrimeZadaniBut"), Qt::LeftButton);
        DirectSaleDialog* form = screens().directSaleDialog.get();
        QVERIFY(QTest::qWaitForWindowExposed(form));
        ExpectNoProblems(TouchProblems(form));
        SaveShot(form, QStringLiteral("direct-sale.png"));
    }

    void warehouse_data() {
        QTest::addColumn<int>("tab");
        QTest::newRow("cards") << 0;
        QTest::newRow("categories") << 1;
    }
    void warehouse() {
        QFETCH(int, tab);
        startDemo({1024, 768});
        QTest::mouseClick(WidgetNamed<QPushButton>(p(), "SkladBut"), Qt::LeftButton);
        WarehouseScreen* form = screens().warehouseScreen.get();
        QVERIFY(form != nullptr && QTest::qWaitForWindowExposed(form));
        // Tab 0 selects the first card and calls ZboziClick, so the editor is filled as after a
        // pick. Tab 1 only selects the first category.
        form->Zalozky->setCurrentIndex(tab);
        if (tab == 0) {
            // A card of the demo shop in the editor, as the operator sees it after picking it.
            form->Zbozi->setCurrentRow(0);
            form->ZboziClick();
        } else {
            form->Kategorie->setCurrentRow(0);
        }
        QCoreApplication::processEvents();
        SaveShot(form, QStringLiteral("warehouse-%1.png").arg(tab == 0 ? "cards" : "categories"));
        ExpectNoProblems(
            TouchProblems(form, [](const QWidget* w) { return qobject_cast<const GoodsButton*>(w); }));
        QVERIFY2(form->frameGeometry().width() <= 1024 && form->frameGeometry().height() <= 768,
                 qPrintable(QStringLiteral("%1x%2").arg(form->width()).arg(form->height())));
    }

    // What an import would do, before anything is written: a file with one bad line.
    void cardImport() {
        startDemo({1024, 768});
        QTest::mouseClick(WidgetNamed<QPushButton>(p(), "SkladBut"), Qt::LeftButton);
        WarehouseScreen* form = screens().warehouseScreen.get();
        QVERIFY(form != nullptr && QTest::qWaitForWindowExposed(form));
        // Of the three data rows, the third has a price field holding no number, which makes it
        // the one bad line.
        vendaro::testing::WriteAll(f_->dir / "karty.csv",
                                   "Kód;Název;Cena;Sazba DPH\n8590001;Zelený čaj sypaný 100 g;89,90;1\n"
                                   "8594001021017;Minerální voda 1,5 l;15,90;1\n8590002;Káva;zdarma;1\n");
        // importCards must open a modal preview. If it shows none, modal reports that no dialog
        // came up.
        ExpectNoProblems(modal(QStringLiteral("card-import.png"), [&] {
            form->importCards(QString::fromStdString((f_->dir / "karty.csv").string()));
        }));
    }

    void messageBoxes() {
        QVERIFY(f_->start({1024, 768}));
        QtOperator op;
        // The problems of all five dialogs are collected into one list, so a single failure report
        // names every dialog at fault.
        QStringList problems;
        problems << modal(QStringLiteral("message-information.png"),
                          [&] { op.information("Účtenka byla odeslána e-mailem.\rDěkujeme."); });
        problems << modal(QStringLiteral("message-error.png"),
                          [&] { op.error("Nelze se připojit k SMTP serveru 127.0.0.1."); });
        problems << modal(QStringLiteral("message-long.png"), [&] {
            op.error(
                "Unable to write to /home/pokladna/.local/share/Vendaro/SkladoveKarty/8594004310026.dat\r"
                "Zboží nebylo prodáno, sklad zůstal beze změny. Zkontrolujte prosím místo na disku a "
                "oprávnění k datové složce pokladny.");
        });
        // The answer is discarded; modal rejects the dialog, which cancels the confirmation.
        problems << modal(QStringLiteral("message-confirm.png"),
                          [&] { (void)op.confirm("Opravdu chcete zrušit celý účet?"); });
        problems << modal(QStringLiteral("prompt.png"),
                          [&] { (void)op.prompt("Počet kusů", "Zadejte počet kusů:", "1"); });
        ExpectNoProblems(problems);
    }

    void splash() {
        QVERIFY(f_->start({1024, 768}));
        SplashScreen* splash = screens().splashScreen.get();
        splash->show();
        QVERIFY(QTest::qWaitForWindowExposed(splash));
        // The splash screen must pass the same touch checks as any other window.
        ExpectNoProblems(TouchProblems(splash));
        SaveShot(splash, QStringLiteral("splash.png"));
    }
};

QTEST_MAIN(ScreenshotsTest)
#include "screenshots_test.moc"
