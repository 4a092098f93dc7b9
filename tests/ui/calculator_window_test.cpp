// The calculator window beside the sales screen: opened by F8 and the button, tapped like a
// desk calculator, its result taken into the quantity field for the next scan; refused keys are
// told in Czech. Also the window's look at 1024x768 (VENDARO_SCREENSHOTS=<folder> saves it).
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include "sales_fixture.h"
#include "support/widget_lookup.h"

#include "ui/register/calculator_window.h"
#include "ui/register/money_edit.h"

using namespace vendaro;
using namespace vendaro::ui;
using vendaro::testing::SalesFixture;
using vendaro::testing::WidgetNamed;

namespace {

// The EAN scanned in the quantity test; it must match both the card the test adds and the line the
// sale records.
constexpr const char* kEidam = "8594001234567";

}  // namespace

// Each test gets a new SalesFixture in init and drops it in cleanup, so an open calculator or a
// sale does not carry over into the next test.
class CalculatorWindowTest : public QObject {
    Q_OBJECT

  private:
    // Holds the user settings for the whole run; it is set once in initTestCase, so it must
    // outlive every test.
    QTemporaryDir userSettings_;
    std::unique_ptr<SalesFixture> f_;

    // The calculator belongs to the shell's screens, so it is looked up again through the current
    // fixture on each call.
    CalculatorWindow* calc() { return f_->shell->screens().calculatorWindow.get(); }
    SalesPanel* p() { return f_->panel(); }
    // Taps the keys of the keypad by their captions.
    void tap(const QString& captions) {
        // Characters are matched one at a time against the key captions, so "C1,2" taps C, 1, the
        // comma key and 2; if several keys share a caption, the last one found is tapped.
        for (const QChar c : captions) {
            QPushButton* key = nullptr;
            for (QPushButton* b : calc()->findChildren<QPushButton*>())
                if (b->text() == QString(c))
                    key = b;
            QVERIFY2(key != nullptr, qPrintable(QStringLiteral("no key ") + c));
            QTest::mouseClick(key, Qt::LeftButton);
        }
    }
    // Key clicks go to the active window, so the sales screen is raised and the helper waits until
    // it is active; it returns false if that does not happen in time.
    bool activate() {
        f_->form()->activateWindow();
        return QTest::qWaitForWindowActive(f_->form());
    }

  private slots:
    void initTestCase() {
        QVERIFY(userSettings_.isValid());
        vendaro::testing::UseTemporaryUserSettings(userSettings_);
        ApplyTouchStyle(*qApp);
    }
    void init() { f_ = std::make_unique<SalesFixture>(); }
    void cleanup() { f_.reset(); }

    void f8AndTheButtonOpenItBesideTheSalesScreen() {
        QVERIFY(f_->start({1024, 768}));
        QVERIFY(activate());
        // F8 is sent to the sales screen, not to the calculator, so the shortcut must work while
        // the sales screen has focus.
        QTest::keyClick(f_->form(), Qt::Key_F8);
        QTRY_VERIFY(calc()->isVisible());
        // Both windows must be visible: the calculator opens beside the sales screen, not in its
        // place.
        QVERIFY(f_->form()->isVisible());
        QCOMPARE(calc()->windowTitle(), QStringLiteral("Kalkulátor"));
        calc()->close();
        QTest::mouseClick(WidgetNamed<QPushButton>(p(), "KalkulackaBut"), Qt::LeftButton);
        QTRY_VERIFY(calc()->isVisible());
        QVERIFY(f_->form()->isVisible());
    }

    void theTakenResultIsTheQuantityOfTheNextScan() {
        f_->card(kEidam, {{"Jmeno", "Eidam 30%"}, {"Cena", "12,9"}, {"Skladem", "10"}, {"SazbaDPH", "1"}});
        QVERIFY(f_->start({1024, 768}));
        QTest::mouseClick(WidgetNamed<QPushButton>(p(), "KalkulackaBut"), Qt::LeftButton);
        QTRY_VERIFY(calc()->isVisible());
        // 1,2 × 5 gives 6 and 6 ÷ 4 gives 1,5, shown with a decimal comma.
        tap(QStringLiteral("C1,2×5÷4="));
        QCOMPARE(calc()->displayText(), QStringLiteral("1,5"));
        QTest::mouseClick(WidgetNamed<QPushButton>(calc(), "DoMnozstviBut"), Qt::LeftButton);
        // Taking the result closes the calculator and puts the display text, comma included, into
        // ProdejKusu.
        QVERIFY(!calc()->isVisible());
        QCOMPARE(WidgetNamed<QLineEdit>(p(), "ProdejKusu")->text(), QStringLiteral("1,5"));

        // The calculator had focus, so the sales screen is made active again before the scan.
        QVERIFY(activate());
        WidgetNamed<QComboBox>(p(), "EAN")->setFocus();
        QWidget* focus = QApplication::focusWidget();
        QVERIFY(focus != nullptr);
        // The keys go to whichever widget took focus, which may be an editor inside the EAN box
        // rather than the box itself.
        QTest::keyClicks(focus, QString::fromLatin1(kEidam));
        QTest::keyClick(focus, Qt::Key_Return);
        // No message reached the operator during the scan, and the recorded line then carries the
        // calculator's 1,5 together with the scanned EAN.
        QCOMPARE(f_->op.log, std::vector<std::string>{});
        QCOMPARE(f_->lineKey(1, 1, "Kusu"), "1,5");
        QCOMPARE(f_->lineKey(1, 1, "EAN"), kEidam);
    }

    void refusedKeysAreToldAndChangeNothing_data() {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("message");
        // 7 ÷ 0 is refused, and the display keeps the last operand entered, 0.
        QTest::newRow("division by zero") << "C7÷0="
                                          << "0"
                                          << "error: Nulou dělit nelze.";
        // The sum is 1 800 000 000 000 000, above the limit quoted in the message, so it is
        // refused and the second operand stays on the display.
        QTest::newRow("beyond the money range")
            << "C900000000000000+900000000000000="
            << "900000000000000"
            << "error: Výsledek je mimo rozsah, který pokladna umí spočítat (nejvýše 922337203685477,5807).";
    }
    void refusedKeysAreToldAndChangeNothing() {
        QFETCH(QString, keys);
        QFETCH(QString, shown);
        QFETCH(QString, message);
        QVERIFY(f_->start({1024, 768}));
        QTest::mouseClick(WidgetNamed<QPushButton>(p(), "KalkulackaBut"), Qt::LeftButton);
        tap(keys);
        QCOMPARE(f_->op.log, std::vector<std::string>{message.toStdString()});
        QCOMPARE(calc()->displayText(), shown);
        // After a refusal, C resets the display to 0, and the quantity field keeps its earlier
        // text because nothing was taken.
        const QString before = WidgetNamed<QLineEdit>(p(), "ProdejKusu")->text();
        tap(QStringLiteral("C"));
        QCOMPARE(calc()->displayText(), QStringLiteral("0"));
        QCOMPARE(WidgetNamed<QLineEdit>(p(), "ProdejKusu")->text(), before);
    }

    void aKeyboardWorksToo() {
        QVERIFY(f_->start({1024, 768}));
        QTest::mouseClick(WidgetNamed<QPushButton>(p(), "KalkulackaBut"), Qt::LeftButton);
        QVERIFY(QTest::qWaitForWindowExposed(calc()));
        // From a keyboard, '.' works as the decimal key and '*' as ×, so 2.5 × 4 shows 10.
        QTest::keyClicks(calc(), QStringLiteral("2.5*4"));
        QTest::keyClick(calc(), Qt::Key_Return);
        QCOMPARE(calc()->displayText(), QStringLiteral("10"));
        QTest::keyClick(calc(), Qt::Key_Backspace);  // a result is not edited
        QCOMPARE(calc()->displayText(), QStringLiteral("10"));
        // Escape clears the display to 0, like C.
        QTest::keyClick(calc(), Qt::Key_Escape);
        QCOMPARE(calc()->displayText(), QStringLiteral("0"));
    }

    void everyKeyIsLargeNamedAndFitsTheScreen() {
        QVERIFY(f_->start({1024, 768}));
        QTest::mouseClick(WidgetNamed<QPushButton>(p(), "KalkulackaBut"), Qt::LeftButton);
        QVERIFY(QTest::qWaitForWindowExposed(calc()));
        // 1234,5 × 2 gives 2469, a longer result used below to check that the display label is
        // wide enough.
        tap(QStringLiteral("C1234,5×2="));
        QVERIFY2(calc()->width() <= 1024 && calc()->height() <= 768,
                 qPrintable(QStringLiteral("%1x%2").arg(calc()->width()).arg(calc()->height())));
        const auto buttons = calc()->findChildren<QPushButton*>();
        // The window holds exactly 19 push buttons, DoMnozstviBut among them.
        QCOMPARE(buttons.size(), 19);
        for (QPushButton* b : buttons) {
            QVERIFY2(b->height() >= kTouchTarget && b->width() >= kTouchTarget, qPrintable(b->objectName()));
            QVERIFY2(b->fontMetrics().horizontalAdvance(b->text()) <= b->width(),
                     qPrintable(b->objectName()));
            // A key without a caption must carry an accessible name.
            QVERIFY2(!b->accessibleName().isEmpty() || !b->text().isEmpty(), qPrintable(b->objectName()));
        }
        const QLabel* display = WidgetNamed<QLabel>(calc(), "Displej");
        QCOMPARE(display->text(), QStringLiteral("2469"));
        QVERIFY(display->sizeHint().width() <= display->width());
        // Pictures are saved only when VENDARO_SCREENSHOTS names a folder; files with the same
        // names are replaced.
        const QString folder = qEnvironmentVariable("VENDARO_SCREENSHOTS");
        if (!folder.isEmpty()) {
            calc()->grab().save(folder + QStringLiteral("/calculator.png"));
            f_->form()->grab().save(folder + QStringLiteral("/calculator_sales.png"));
        }
    }
};

// QTEST_MAIN makes the QApplication the windows need and runs each private slot as a test.
QTEST_MAIN(CalculatorWindowTest)
#include "calculator_window_test.moc"
