// The Qt operator: answers, texts with "\r" line breaks and buttons large enough for a finger.
#include <QApplication>
#include <QDialogButtonBox>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>
#include <vector>

#include "ui/base/notice_line.h"
#include "ui/base/stacking.h"
#include "ui/base/touch_style.h"
#include "ui/qt_operator.h"

using namespace vendaro::ui;

class QtOperatorTest : public QObject {
    Q_OBJECT

    // Runs act on the modal box as soon as it is open.
    static void whenModalOpens(std::function<void(QWidget*)> act) {
        // A zero-delay single shot fires from the event loop that the modal box runs, so act sees
        // the box already open. If no modal widget is found, the check fails inside the lambda and
        // act is not called.
        QTimer::singleShot(0, qApp, [act] {
            QWidget* modal = QApplication::activeModalWidget();
            QVERIFY(modal != nullptr);
            act(modal);
        });
    }
    // Matches the exact button text, including any & marker, and returns null when no button
    // matches.
    static QPushButton* button(QWidget* box, const QString& text) {
        for (QPushButton* b : box->findChildren<QPushButton*>())
            if (b->text() == text)
                return b;
        return nullptr;
    }
    // Empty unless VENDARO_SCREENSHOTS names a folder where images are saved.
    static QString shot() { return qEnvironmentVariable("VENDARO_SCREENSHOTS"); }

  private slots:
    // A notice goes to the active window's line, else to a shown window's, and takes neither the
    // keyboard nor the window; without a shown window that has a line it is a message box.
    void aNoticeGoesToTheActiveWindowsLineWithoutABox() {
        // A window that is also a NoticeLine, recording the last notice instead of displaying it.
        struct Screen : QWidget, NoticeLine {
            QString shown;
            void showNotice(const QString& text) override { shown = text; }
        } screen;
        auto* field = new QLineEdit(&screen);
        screen.show();
        screen.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&screen));
        field->setFocus();
        QtOperator op;
        // The "\r" in the notice becomes "\n" on the line. No modal box opens, and keyboard focus
        // stays on the field.
        op.notice("Dané zboží s EAN/PLU 999 nenalezeno!\rDruhý řádek");
        QCOMPARE(screen.shown, QStringLiteral("Dané zboží s EAN/PLU 999 nenalezeno!\nDruhý řádek"));
        QVERIFY(QApplication::activeModalWidget() == nullptr);
        QCOMPARE(QApplication::focusWidget(), field);

        // A dialog of the sale in front: the line of the window beneath still takes it.
        QWidget dialog;
        // A plain second window with no line is active now, and the notice still reaches the shown
        // screen beneath it.
        dialog.show();
        dialog.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        op.notice("Nedostatek zboží");
        QCOMPARE(screen.shown, QStringLiteral("Nedostatek zboží"));
        QVERIFY(QApplication::activeModalWidget() == nullptr);
        dialog.hide();

        // Once the only window with a line is hidden, the notice becomes a modal message box,
        // which is closed here with Escape.
        screen.hide();
        QString boxText;
        whenModalOpens([&](QWidget* box) {
            boxText = qobject_cast<QMessageBox*>(box)->text();
            QTest::keyClick(box, Qt::Key_Escape);
        });
        op.notice("Bez řádku");
        QCOMPARE(boxText, QStringLiteral("Bez řádku"));
    }

    void confirmAnswersWithTheButtonPressed_data() {
        QTest::addColumn<QString>("press");
        QTest::addColumn<bool>("expected");
        QTest::newRow("Ano") << "Ano" << true;
        QTest::newRow("Ne") << "Ne" << false;
        // An empty press means no button is clicked; the box is closed with Escape, which answers
        // no.
        QTest::newRow("Escape") << "" << false;
    }
    void confirmAnswersWithTheButtonPressed() {
        QFETCH(QString, press);
        QFETCH(bool, expected);
        QString shown;
        whenModalOpens([&](QWidget* box) {
            shown = qobject_cast<QMessageBox*>(box)->text();
            if (!shot().isEmpty() && press == "Ano")
                box->grab().save(shot() + "/confirm.png");
            if (press.isEmpty()) {
                QTest::keyClick(box, Qt::Key_Escape);
            } else {
                QPushButton* b = button(box, press);
                QVERIFY(b != nullptr);
                // Yes and No must be at least one touch target high and two touch targets wide.
                QVERIFY(b->height() >= kTouchTarget);
                QVERIFY(b->width() >= 2 * kTouchTarget);
                b->click();
            }
        });
        QtOperator op;
        QCOMPARE(op.confirm("Existuje nová verze, přejete si aktualizovat nyní?\rMístní verze: 1.35"),
                 expected);
        // The "\r" in the question also reaches the box as "\n".
        QCOMPARE(shown, QString("Existuje nová verze, přejete si aktualizovat nyní?\nMístní verze: 1.35"));
    }

    void messagesShowTheirTextWithLineBreaks_data() {
        QTest::addColumn<bool>("isError");
        QTest::addColumn<QString>("title");
        // The box title expected for each message kind.
        QTest::newRow("information") << false << "Informace";
        QTest::newRow("error") << true << "Chyba";
    }
    void messagesShowTheirTextWithLineBreaks() {
        QFETCH(bool, isError);
        QFETCH(QString, title);
        QString shown;
        QString shownTitle;
        whenModalOpens([&](QWidget* box) {
            shown = qobject_cast<QMessageBox*>(box)->text();
            shownTitle = box->windowTitle();
            QPushButton* ok = button(box, "OK");
            QVERIFY(ok != nullptr);
            QVERIFY(ok->height() >= kTouchTarget);
            ok->click();
        });
        QtOperator op;
        if (isError) {
            // "\r\n" becomes a single "\n", while the information text's lone "\r" also becomes
            // "\n".
            op.error("Zboží nenalezeno!\r\nKód: 8594001234567");
        } else {
            op.information("Řádek 1\rŘádek 2");
        }
        QCOMPARE(shownTitle, title);
        QCOMPARE(shown,
                 isError ? QString("Zboží nenalezeno!\nKód: 8594001234567") : QString("Řádek 1\nŘádek 2"));
    }

    void promptReturnsTheTypedTextOrThePrefilledOneWhenCancelled_data() {
        QTest::addColumn<bool>("accept");
        QTest::addColumn<QString>("expected");
        // 2,5 is typed over the selected prefilled 1. OK returns 2,5, while Zrušit returns the
        // prefilled 1 and not an empty string.
        QTest::newRow("OK") << true << "2,5";
        QTest::newRow("Zrušit") << false << "1";
    }
    void promptReturnsTheTypedTextOrThePrefilledOneWhenCancelled() {
        QFETCH(bool, accept);
        QFETCH(QString, expected);
        QString prefilled;
        QString caption;
        whenModalOpens([&](QWidget* box) {
            auto* dialog = qobject_cast<QInputDialog*>(box);
            QVERIFY(dialog != nullptr);
            caption = dialog->windowTitle();
            prefilled = dialog->textValue();
            QLineEdit* edit = dialog->findChild<QLineEdit*>();
            QVERIFY(edit != nullptr);
            QVERIFY(edit->height() >= kTouchTarget);
            edit->selectAll();
            QTest::keyClicks(edit, "2,5");
            QPushButton* b = button(dialog, accept ? "OK" : "Zrušit");
            QVERIFY(b != nullptr);
            QVERIFY(b->height() >= kTouchTarget);
            b->click();
        });
        QtOperator op;
        const std::string answer =
            op.prompt("Zadejte množství", "Zadejte množství (včetně desetinné čásky):", "1");
        QCOMPARE(QString::fromStdString(answer), expected);
        QCOMPARE(prefilled, QString("1"));
        QCOMPARE(caption, QString("Zadejte množství"));
    }

    // Every message is in front of the windows that stay on top, and a waiting window steps
    // aside while it is up, then comes back for the work that goes on.
    void aWaitingWindowStepsAsideForAMessageInFront() {
        // A frameless, always-on-top window registered with StepsAsideForMessages before it is
        // shown.
        QWidget waiting(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
        StepsAsideForMessages(waiting);
        waiting.show();
        bool hiddenDuring = false;
        bool inFront = false;
        // Recorded while the box is open: the waiting window is hidden and the box carries the
        // stays-on-top flag. Once the box closes, the waiting window is visible again.
        whenModalOpens([&](QWidget* box) {
            hiddenDuring = !waiting.isVisible();
            inFront = box->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
            button(box, "OK")->click();
        });
        QtOperator().error("Tisk se nezdařil.");
        QVERIFY(hiddenDuring);
        QVERIFY(inFront);
        QVERIFY(waiting.isVisible());
    }

    // A question that comes up on its own: not modal, shown without taking the keyboard, with no
    // default button, so Enter answers nothing; a tap answers it once; an operator that goes
    // takes an open question with it.
    void aQuestionOnItsOwnKeepsTheKeyboardAndHasNoDefault() {
        // Searches the top-level windows for a visible message box, since ask opens its box
        // without making it modal.
        const auto openQuestion = []() -> QMessageBox* {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* b = qobject_cast<QMessageBox*>(w); b != nullptr && b->isVisible())
                    return b;
            return nullptr;
        };
        std::vector<bool> answers;
        {
            QtOperator op;
            op.ask("Existuje nová verze, přejete si aktualizovat nyní?",
                   [&](bool yes) { answers.push_back(yes); });
            QPointer<QMessageBox> box = openQuestion();
            QVERIFY(box != nullptr);
            // The box is not modal, is shown without activation and stays on top. No button is a
            // default or can take focus, so Return sent to the box answers nothing and the box
            // stays open.
            QCOMPARE(QApplication::activeModalWidget(), nullptr);
            QVERIFY(box->testAttribute(Qt::WA_ShowWithoutActivating));
            QVERIFY(box->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
            for (QPushButton* b : box->findChildren<QPushButton*>()) {
                QVERIFY(!b->isDefault() && !b->autoDefault());
                QCOMPARE(b->focusPolicy(), Qt::NoFocus);
            }
            QTest::keyClick(box, Qt::Key_Return);
            QVERIFY(answers.empty());
            QVERIFY(box->isVisible());
            // One click answers yes exactly once. The box is then deleted, and QTRY_VERIFY spins
            // the event loop until the QPointer reads null.
            button(box, "Ano")->click();
            QCOMPARE(answers, std::vector<bool>{true});
            QTRY_VERIFY(box.isNull());

            // A second question is still open when op goes out of scope. It closes with op, and
            // its callback never runs, so the answers stay {true}.
            op.ask("Znovu?", [&](bool yes) { answers.push_back(yes); });
            QVERIFY(openQuestion() != nullptr);
        }
        QCOMPARE(openQuestion(), nullptr);
        QCOMPARE(answers, std::vector<bool>{true});
    }
};

QTEST_MAIN(QtOperatorTest)
#include "qt_operator_test.moc"
