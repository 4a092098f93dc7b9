// The delivery and stock count windows: every input named for assistive technology, touch-sized
// buttons, a refused line or a damaged count told in Czech with nothing written.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include "sales_fixture.h"

#include "core/stock/stock_count.h"
#include "ui/app/shell.h"
#include "ui/stock/goods_delivery_window.h"
#include "ui/stock/stock_count_window.h"

using namespace vendaro::ui;
using vendaro::testing::SalesFixture;

// Each test builds its own fixture in init and drops it in cleanup, so the files one test writes,
// such as a damaged count, are gone before the next test starts.
class GoodsInWindowsTest : public QObject {
    Q_OBJECT

    QTemporaryDir userSettings_;
    // Recreated before every test; its shell supplies the cash register both windows are built on,
    // and its operator log collects every message the windows tell.
    std::unique_ptr<SalesFixture> f_;

    // The window is sized and exposed before the checks, because button heights only hold after
    // layout. Every line edit, check box and table must then carry a non-empty accessible name,
    // with the object name reported on failure. Every push button must be at least 48 pixels high,
    // with its text reported on failure.
    static void checkTouchAndNames(QWidget& window) {
        window.resize(1024, 740);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        for (QWidget* input : window.findChildren<QWidget*>()) {
            if (qobject_cast<QLineEdit*>(input) || qobject_cast<QCheckBox*>(input) ||
                qobject_cast<QTableWidget*>(input))
                QVERIFY2(!input->accessibleName().isEmpty(), qPrintable(input->objectName()));
        }
        for (QPushButton* button : window.findChildren<QPushButton*>())
            QVERIFY2(button->height() >= 48, qPrintable(button->text()));
    }
    // Looks a child up by object name and type, so the tests reach inputs by their names rather
    // than by their place in the layout.
    QLineEdit* field(QWidget& window, const char* name) {
        return window.findChild<QLineEdit*>(QLatin1String(name));
    }
    QPushButton* button(QWidget& window, const char* name) {
        return window.findChild<QPushButton*>(QLatin1String(name));
    }

  private slots:
    void initTestCase() { vendaro::testing::UseTemporaryUserSettings(userSettings_); }
    void init() {
        f_ = std::make_unique<SalesFixture>();
        // The only stock card, code "A", with 3 in stock. The delivery test types "B", which has
        // no card, and at the end checks that A still reads 3.
        f_->card("A", {{"Jmeno", "Mouka"}, {"Skladem", "3"}, {"SazbaDPH", "1"}});
        QVERIFY(f_->start());
    }
    void cleanup() { f_.reset(); }

    void deliveryWindowIsNamedAndTouchSized() {
        GoodsDeliveryWindow window(f_->shell->cashRegister());
        checkTouchAndNames(window);
    }

    void countWindowIsNamedAndTouchSized() {
        StockCountWindow window(f_->shell->cashRegister());
        checkTouchAndNames(window);
    }

    void lineWithoutACardIsRefused() {
        GoodsDeliveryWindow window(f_->shell->cashRegister());
        // Code, quantity and purchase price are all filled in, so the only reason left to refuse
        // the line is the missing card.
        field(window, "KodZbozi")->setText(QStringLiteral("B"));
        field(window, "Mnozstvi")->setText(QStringLiteral("2"));
        field(window, "NakupniCena")->setText(QStringLiteral("5"));
        button(window, "Pridat")->click();
        // Exactly one message is logged, the refusal naming the missing stock card, and the items
        // table stays empty.
        QCOMPARE(f_->op.log.size(), std::size_t(1));
        QVERIFY(QString::fromStdString(f_->op.log[0]).contains(QStringLiteral("nemá skladovou kartu")));
        QCOMPARE(window.findChild<QTableWidget*>(QStringLiteral("Polozky"))->rowCount(), 0);
        // Saving with no items is refused as well, and no deliveries folder is created.
        button(window, "UlozitPrijemku")->click();
        QVERIFY(QString::fromStdString(f_->op.log.back()).contains(QStringLiteral("nemá žádnou položku")));
        QVERIFY(!std::filesystem::exists(f_->dir / "Prijemky"));
        QCOMPARE(f_->stock("A"), std::string("3"));
    }

    void damagedCountIsToldAndKept() {
        // Writes a count in progress whose item count is not a number. It is written before the
        // window is built, so the window finds it when it opens.
        const std::filesystem::path file = vendaro::StockCountInProgressPath(f_->dir.path());
        vendaro::testing::WriteAll(file, "[Inventura]\r\nPolozek=x\r\n");
        StockCountWindow window(f_->shell->cashRegister());
        // The total-difference label reports the file as damaged as soon as the window opens.
        QVERIFY(window.findChild<QLabel*>(QStringLiteral("RozdilCelkem"))
                    ->text()
                    .contains(QStringLiteral("poškozený")));
        field(window, "KodZbozi")->setText(QStringLiteral("A"));
        // Entering a code into the damaged count is told to the operator, with the file name in
        // the message. The file then stays byte for byte as it was written.
        emit field(window, "KodZbozi")->returnPressed();
        QVERIFY(!f_->op.log.empty());
        QVERIFY(QString::fromStdString(f_->op.log.back()).contains(QStringLiteral("Rozpracovana.dat")));
        QCOMPARE(f_->bytes(file), std::string("[Inventura]\r\nPolozek=x\r\n"));
    }
};

QTEST_MAIN(GoodsInWindowsTest)
#include "goods_in_windows_test.moc"
