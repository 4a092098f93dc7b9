// The customer display with a screen of its own: two screens, the cashier's 1920 x 1080 and the
// customer's 1024 x 768 to its right. The display fills the customer's screen unless its stored
// place already lies there, and it is then not kept beneath other windows.
#include <QApplication>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "sales_fixture.h"

#include "ui/base/navigator.h"
#include "ui/display/customer_display.h"

using namespace vendaro;
using namespace vendaro::ui;
using vendaro::testing::SalesFixture;

// Each test function, and each data row of it, runs between init and cleanup, so every case starts
// with a new register and cleared stored settings.
class CustomerDisplayScreensTest : public QObject {
    Q_OBJECT

    QTemporaryDir userSettings_;
    std::unique_ptr<SalesFixture> f_;

  private slots:
    void initTestCase() {
        QVERIFY(userSettings_.isValid());
        vendaro::testing::UseTemporaryUserSettings(userSettings_);
        // Fails at once unless main has installed the two-screen layout, since every row below
        // relies on a second screen at x 1920.
        QCOMPARE(QGuiApplication::screens().size(), qsizetype(2));
    }
    void init() {
        // Clears the QSettings store under the Vendaro names before the fixture starts, so a
        // window place saved by an earlier row is not read back.
        QSettings(QStringLiteral("Vendaro"), QStringLiteral("Vendaro")).clear();
        f_ = std::make_unique<SalesFixture>();
        QVERIFY(f_->start());
        f_->settings().PouzitZakaznickyDisplej = true;
    }
    void cleanup() { f_.reset(); }

    void onTheCustomersScreen_data() {
        QTest::addColumn<QRect>("stored");
        QTest::addColumn<QString>("where");  // whole screen, the stored place, or its bottom right corner
        // Lies across both screens: x 1025 to 2048, so its top left is on the cashier's screen (x
        // 0 to 1919) and the display fills the customer's screen.
        QTest::newRow("stored on the cashier's screen") << QRect(1025, 0, 1024, 768) << "whole";
        QTest::newRow("stored off every screen, nearest the cashier's")
            << QRect(-3000, 0, 640, 480) << "whole";
        // From (2000, 100) to (2639, 579), this lies wholly inside the customer's screen (1920 to
        // 2943 by 0 to 767), so the stored place is kept.
        QTest::newRow("stored on the customer's screen") << QRect(2000, 100, 640, 480) << "stored";
        // It would reach (3239, 979), so it is moved to end at (2943, 767) and keeps its 640 x 480
        // size.
        QTest::newRow("half beyond the customer's screen") << QRect(2600, 500, 640, 480) << "corner";
    }
    void onTheCustomersScreen() {
        QFETCH(QRect, stored);
        QFETCH(QString, where);
        Settings& s = f_->settings();
        // These are written before show(), since the window is placed when it is shown.
        s.ZakaznickyDisplejVlevo = stored.x();
        s.ZakaznickyDisplejShora = stored.y();
        s.ZakaznickyDisplejSirkaOkna = stored.width();
        s.ZakaznickyDisplejVyskaOkna = stored.height();
        f_->shell->show(Screen::CustomerDisplay);
        CustomerDisplay* d = f_->shell->screens().customerDisplay.get();
        QVERIFY(d != nullptr);
        QVERIFY(QTest::qWaitForWindowExposed(d));
        const QRect customer = QGuiApplication::screens().at(1)->availableGeometry();
        // Confirms the configuration written in main reached the platform before any placement is
        // judged.
        QCOMPARE(customer, QRect(1920, 0, 1024, 768));
        // Unlike a display that shares the cashier's screen, this one is not held beneath the
        // other windows.
        QVERIFY(!d->sharesTheCashiersScreen());
        QVERIFY(!d->windowFlags().testFlag(Qt::WindowStaysOnBottomHint));
        const QRect frame = d->frameGeometry();
        // This holds for every row, including the two that start with no part on the customer's
        // screen.
        QVERIFY(customer.contains(frame));
        if (where == QStringLiteral("whole")) {
            QCOMPARE(frame, customer);
            return;
        }
        QCOMPARE(d->size(), stored.size());
        if (where == QStringLiteral("stored"))
            QCOMPARE(frame.topLeft(), stored.topLeft());
        else
            QCOMPARE(frame.bottomRight(), customer.bottomRight());
    }
};

// Two screens side by side (the offscreen platform's own is one of 800 x 600).
int main(int argc, char** argv) {
    // The folder outlives the QApplication below, so the configuration file stays readable while
    // the tests run.
    QTemporaryDir folder;
    const QString config = folder.filePath(QStringLiteral("screens.json"));
    QFile file(config);
    // Exits with 2 before any test runs if the file cannot be opened or written.
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(
            R"({"screens": [)"
            R"({"name": "Pokladna", "x": 0, "y": 0, "width": 1920, "height": 1080, "logicalDpi": 96,)"
            R"( "logicalBaseDpi": 96, "dpr": 1},)"
            R"({"name": "Zakaznik", "x": 1920, "y": 0, "width": 1024, "height": 768, "logicalDpi": 96,)"
            R"( "logicalBaseDpi": 96, "dpr": 1}]})") < 0)
        return 2;
    file.close();
    // Set before QApplication is constructed, because the platform plugin and its screens are
    // chosen when it is constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + config.toLocal8Bit());
    QApplication app(argc, argv);
    CustomerDisplayScreensTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "customer_display_screens_test.moc"
