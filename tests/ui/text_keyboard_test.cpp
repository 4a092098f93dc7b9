// The on-screen text keyboard: it types into the field of its window that has the focus, the caps
// key makes one capital or (twice) all of them, backspace takes a character back, and a field of
// another window or a read-only one gets nothing.
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include "ui/base/text_keyboard.h"

using namespace vendaro::ui;

class TextKeyboardTest : public QObject {
    Q_OBJECT

    struct Window {
        QWidget window;
        QLineEdit* first = new QLineEdit(&window);
        QLineEdit* second = new QLineEdit(&window);
        TextKeyboard* keyboard = new TextKeyboard(&window);
        Window() {
            auto* column = new QVBoxLayout(&window);
            column->addWidget(first);
            column->addWidget(second);
            column->addWidget(keyboard);
            window.show();
            window.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&window));
        }
        void tap(const QString& key) {
            QPushButton* button = keyboard->key(key);
            QVERIFY2(button != nullptr, qPrintable(key));
            QTest::mouseClick(button, Qt::LeftButton);
        }
    };

  private slots:
    void typesIntoTheFocusedFieldWithCapitalsAndBackspace() {
        Window w;
        w.second->setFocus();
        QTRY_VERIFY(w.second->hasFocus());
        // Caps once: one capital, then small letters again (a key is found by what it shows).
        for (const char* key : {"Velká písmena", "P", "ř", "í", "Mezera", "1"}) w.tap(QString::fromUtf8(key));
        QCOMPARE(w.second->text(), QString::fromUtf8("Pří 1"));
        QVERIFY(w.second->hasFocus());  // the keys never take it
        // Twice: locked until pressed again.
        for (const char* key : {"Velká písmena", "Velká písmena", "A", "Č", "Velká písmena", "b"})
            w.tap(QString::fromUtf8(key));
        QCOMPARE(w.second->text(), QString::fromUtf8("Pří 1AČb"));
        w.tap(QStringLiteral("Smazat"));
        w.tap(QStringLiteral("Smazat"));
        QCOMPARE(w.second->text(), QString::fromUtf8("Pří 1A"));
        QCOMPARE(w.first->text(), QString());
    }

    void aReadOnlyFieldOrAnotherWindowsFieldGetsNothing() {
        Window w;
        QLineEdit elsewhere;
        elsewhere.show();
        elsewhere.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&elsewhere));
        elsewhere.setFocus();
        w.tap(QStringLiteral("a"));
        QCOMPARE(elsewhere.text(), QString());

        w.window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w.window));
        w.first->setReadOnly(true);
        w.first->setFocus();
        QTRY_VERIFY(w.first->hasFocus());
        w.tap(QStringLiteral("a"));
        QCOMPARE(w.first->text(), QString());
    }
};

QTEST_MAIN(TextKeyboardTest)
#include "text_keyboard_test.moc"
