// The on-screen keyboard of every field: opened by a tap (automaticky), also by the keyboard focus
// (vždy) or never (nikdy); the text keyboard or the keypad by what the field takes; placed away
// from the field, a small dialog growing by it and back; out of the way of a hardware key; and
// never over a window with a keyboard of its own.
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QVBoxLayout>

#include "ui/base/text_keyboard.h"
#include "ui/base/touch_style.h"
#include "ui/register/keypad.h"
#include "ui/register/screen_keyboard.h"

using namespace vendaro::ui;
using Mode = ScreenKeyboard::Mode;

class ScreenKeyboardTest : public QObject {
    Q_OBJECT

    Mode mode_ = Mode::Automatic;
    std::unique_ptr<ScreenKeyboard> keyboard_;

    // A window of the screen's height with a text field at the top, a combo box, a number field
    // and a spin box at the bottom.
    struct Screen {
        QWidget window;
        QLineEdit* name = new QLineEdit(&window);
        QComboBox* category = new QComboBox(&window);
        QLineEdit* price = new QLineEdit(&window);
        QSpinBox* count = new QSpinBox(&window);
        Screen() {
            category->setEditable(true);
            price->setValidator(
                new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9,]*")), price));
            auto* column = new QVBoxLayout(&window);
            column->addWidget(name);
            column->addWidget(category);
            column->addStretch(1);
            column->addWidget(price);
            column->addWidget(count);
            window.resize(780, 580);
            window.show();
            window.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&window));
        }
    };

    static void tap(QWidget* field) {
        QWidget* target = field;
        if (auto* combo = qobject_cast<QComboBox*>(field))
            target = combo->lineEdit();
        if (auto* spin = qobject_cast<QSpinBox*>(field))
            target = spin->findChild<QLineEdit*>();
        QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(10, target->height() / 2));
        QCoreApplication::processEvents();
    }
    void tapKey(const QString& text) {
        QPushButton* key = keyboard_->panel()->text()->key(text);
        QVERIFY2(key != nullptr, qPrintable(text));
        QTest::mouseClick(key, Qt::LeftButton);
    }
    bool shownFor(QWidget* field) const {
        return keyboard_->panel() != nullptr && keyboard_->panel()->isVisible() &&
               keyboard_->field() == field;
    }

  private slots:
    void initTestCase() { ApplyTouchStyle(*qApp); }
    void init() {
        mode_ = Mode::Automatic;
        keyboard_ = std::make_unique<ScreenKeyboard>([this] { return mode_; });
        qApp->installEventFilter(keyboard_.get());
    }
    void cleanup() { keyboard_.reset(); }

    void opensOnATapAsTheSettingSays_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("onTap");
        QTest::addColumn<bool>("onFocus");
        QTest::newRow("automaticky") << 0 << true << false;
        QTest::newRow("vždy") << 1 << true << true;
        QTest::newRow("nikdy") << 2 << false << false;
    }
    void opensOnATapAsTheSettingSays() {
        QFETCH(int, mode);
        QFETCH(bool, onTap);
        QFETCH(bool, onFocus);
        mode_ = static_cast<Mode>(mode);
        Screen s;
        s.category->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
        QCOMPARE(shownFor(s.category), onFocus);
        keyboard_->close();
        tap(s.name);
        QCOMPARE(shownFor(s.name), onTap);
    }

    // A text field gets the Czech keyboard, a field of numbers (a validator without letters, a
    // spin box) the keypad; each types into its field, the keys never take the focus.
    void theKeyboardFitsTheFieldAndTypesIntoIt() {
        Screen s;
        tap(s.name);
        QVERIFY(shownFor(s.name));
        QVERIFY(!keyboard_->panel()->numbers());
        for (const char* key : {"Velká písmena", "Č", "a", "j", "Mezera", "1"})
            tapKey(QString::fromUtf8(key));
        QCOMPARE(s.name->text(), QString::fromUtf8("Čaj 1"));
        QVERIFY(s.name->hasFocus());

        tap(s.category);
        QVERIFY(shownFor(s.category));
        for (const char* key : {"č", "a", "j", "e"}) tapKey(QString::fromUtf8(key));
        QCOMPARE(s.category->currentText(), QString::fromUtf8("čaje"));
        QTest::mouseClick(keyboard_->panel()->findChild<QPushButton*>(QStringLiteral("VymazatPole")),
                          Qt::LeftButton);
        QCOMPARE(s.category->currentText(), QString());

        tap(s.price);
        QVERIFY(shownFor(s.price));
        QVERIFY(keyboard_->panel()->numbers());
        for (const char* key : {"C", "1", "2", ",", "5"})
            QTest::mouseClick(keyboard_->panel()->keypad()->key(QString::fromUtf8(key)), Qt::LeftButton);
        QCOMPARE(s.price->text(), QStringLiteral("12,5"));

        tap(s.count);
        QVERIFY(shownFor(s.count));
        QVERIFY(keyboard_->panel()->numbers());
        s.count->selectAll();
        QTest::mouseClick(keyboard_->panel()->keypad()->key(QStringLiteral("7")), Qt::LeftButton);
        QCOMPARE(s.count->value(), 7);
    }

    // The panel stands on the side away from the field; a hardware key typed into the field, a
    // tap on something that is no field, or the hiding key close it.
    void awayFromTheFieldAndOutOfTheWayOfAKeyboard() {
        Screen s;
        tap(s.name);
        QVERIFY(shownFor(s.name));
        const QRect name(s.name->mapTo(&s.window, QPoint()), s.name->size());
        QVERIFY(!keyboard_->panel()->geometry().intersects(name));
        QCOMPARE(keyboard_->panel()->geometry().bottom(), s.window.height() - 1);

        tap(s.price);
        const QRect price(s.price->mapTo(&s.window, QPoint()), s.price->size());
        QVERIFY(!keyboard_->panel()->geometry().intersects(price));
        QCOMPARE(keyboard_->panel()->geometry().top(), 0);

        // A hardware key: the keyboard goes, the key is typed.
        QTest::keyClick(s.price, Qt::Key_3);
        QCoreApplication::processEvents();
        QCOMPARE(keyboard_->panel(), nullptr);
        QVERIFY(s.price->text().endsWith(QLatin1Char('3')));

        tap(s.name);
        QVERIFY(shownFor(s.name));
        QTest::mouseClick(keyboard_->panel()->hideKey(), Qt::LeftButton);
        QCOMPARE(keyboard_->panel(), nullptr);
        QVERIFY(s.name->hasFocus());
    }

    // A dialog too small for the keyboard beside its field grows by it, stays on the screen, and
    // takes its size back when the keyboard goes.
    void aSmallDialogGrowsByTheKeyboard() {
        QDialog dialog;
        auto* field = new QLineEdit(&dialog);
        auto* ok = new QPushButton(QStringLiteral("OK"), &dialog);
        auto* column = new QVBoxLayout(&dialog);
        column->addWidget(field);
        column->addWidget(ok);
        dialog.resize(360, 120);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        const QRect before = dialog.geometry();
        tap(field);
        QVERIFY(shownFor(field));
        QVERIFY(dialog.height() >= before.height() + keyboard_->panel()->height());
        QVERIFY(dialog.screen()->availableGeometry().contains(dialog.geometry()));
        const QRect panel = keyboard_->panel()->geometry();
        for (QWidget* w : {static_cast<QWidget*>(field), static_cast<QWidget*>(ok)})
            QVERIFY(!panel.intersects(QRect(w->mapTo(&dialog, QPoint()), w->size())));
        // A tap on the dialog's button keeps it where it is: the button is still under the finger
        // when it is released, and the dialog is answered.
        ok->setFocusPolicy(Qt::StrongFocus);
        QSignalSpy clicked(ok, &QPushButton::clicked);
        const QRect grown = dialog.geometry();
        QTest::mousePress(ok, Qt::LeftButton);
        QCoreApplication::processEvents();
        QCOMPARE(dialog.geometry(), grown);
        QTest::mouseRelease(ok, Qt::LeftButton);
        QCOMPARE(clicked.count(), 1);
        QVERIFY(shownFor(field));
        keyboard_->close();
        QCOMPARE(dialog.geometry(), before);
    }

    void windowsWithTheirOwnKeyboardAndReadOnlyFieldsAreLeftAlone() {
        Screen s;
        ScreenKeyboard::keepOwnKeyboard(s.window);
        tap(s.name);
        QCOMPARE(keyboard_->panel(), nullptr);

        Screen t;
        t.name->setReadOnly(true);
        tap(t.name);
        QCOMPARE(keyboard_->panel(), nullptr);
        ScreenKeyboard::keepOwnKeyboard(*t.price);
        tap(t.price);
        QCOMPARE(keyboard_->panel(), nullptr);
        tap(t.category);
        QVERIFY(shownFor(t.category));
        // The field with its own keypad takes the focus: the panel goes.
        t.price->setFocus(Qt::MouseFocusReason);
        QCoreApplication::processEvents();
        QCOMPARE(keyboard_->panel(), nullptr);
    }
};

QTEST_MAIN(ScreenKeyboardTest)
#include "screen_keyboard_test.moc"
