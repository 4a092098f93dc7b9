// The payment window "Platba": the amount due by kind (cash rounded to whole crowns, card and QR
// exact), the amount received typed on its keypad or chosen from the banknotes with the change
// following every key, a short amount that cannot be confirmed, Enter and Esc; the storno's form
// that asks how the money went back; and, from the sales screen, F12 opening it only with the
// setting on, "Zpět" leaving the account and the receipt number as they were, the QR code on the
// customer display. The window's look at 1024x768 (VENDARO_SCREENSHOTS=<folder> saves it).
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "sales_fixture.h"
#include "support/widget_lookup.h"

#include "core/config/receipt_numbers.h"
#include "ui/display/customer_display.h"
#include "ui/register/keypad.h"
#include "ui/register/money_edit.h"
#include "ui/register/payment_window.h"

using namespace vendaro;
using namespace vendaro::ui;
using vendaro::testing::SalesFixture;
using vendaro::testing::WidgetNamed;
using vendaro::testing::WriteAll;

namespace {

// 219000 raw is shown as 21,90 Kč in the card and QR cases, so a raw value carries four decimal
// places.
const Money k2190 = Money::fromRaw(219000);

void Tap(QPushButton* b) {
    // A missing or hidden button fails the check before any click is sent, so tapping a control
    // that the current kind hides is caught.
    QVERIFY(b != nullptr);
    QVERIFY(b->isVisible());
    QTest::mouseClick(b, Qt::LeftButton);
}

// Runs check on the modal window once it is up (the caller's exec() then returns).
template <typename Check>
void WhenPaymentWindowShows(Check check) {
    // The timer polls every 10 ms instead of firing once, because the window only opens inside the
    // exec() the caller starts after this returns. The first tick that finds a visible
    // PaymentWindow as the active modal widget stops the timer and deletes it, so check runs only
    // once.
    auto* poll = new QTimer;
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, [poll, check] {
        auto* window = qobject_cast<PaymentWindow*>(QApplication::activeModalWidget());
        if (window == nullptr || !window->isVisible())
            return;
        poll->stop();
        poll->deleteLater();
        // check is captured by copy, so anything it holds by reference must outlive the exec()
        // that shows the window.
        check(*window);
    });
    poll->start();
}

}  // namespace

class PaymentWindowTest : public QObject {
    Q_OBJECT

  private:
    QTemporaryDir userSettings_;

  private slots:
    void initTestCase() {
        QVERIFY(userSettings_.isValid());
        vendaro::testing::UseTemporaryUserSettings(userSettings_);
        // The touch style is applied to the whole application once, before any window is built.
        ApplyTouchStyle(*qApp);
    }

    void cashIsRoundedAndTheChangeFollowsTheKeypad() {
        // Cash is the kind chosen on opening. 21,90 rounds to whole crowns as 22,00, and the +0,10
        // of rounding is shown beside the exact total.
        PaymentWindow w(k2190, "Kč");
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QVERIFY(WidgetNamed<QPushButton>(&w, "Hotove")->isChecked());
        QCOMPARE(WidgetNamed<QLabel>(&w, "KUhrade")->text(), QStringLiteral("22,00 Kč"));
        QCOMPARE(WidgetNamed<QLabel>(&w, "Zaokrouhleni")->text(),
                 QStringLiteral("Celkem 21,90 Kč, zaokrouhlení +0,10 Kč"));

        // Keys append to the received field, so 5, 0, 0 gives 500. The change follows at once: 500
        // − 22 = 478,00.
        for (const QString& key : {QStringLiteral("5"), QStringLiteral("0"), QStringLiteral("0")})
            Tap(WidgetNamed<Keypad>(&w, "TouchKeyboard1")->key(key));
        QCOMPARE(WidgetNamed<QLineEdit>(&w, "Prijato")->text(), QStringLiteral("500"));
        QCOMPARE(WidgetNamed<QLabel>(&w, "Vratit")->text(), QStringLiteral("478,00 Kč"));
        QVERIFY(WidgetNamed<QPushButton>(&w, "Zaplatit")->isEnabled());

        // Too little: told, and neither the button nor Enter pays.
        Tap(WidgetNamed<Keypad>(&w, "TouchKeyboard1")->key(QStringLiteral("C")));
        // C clears the field first. 21,9 is then short of the 22 due, so the problem line names
        // the due amount, Zaplatit is disabled, and Enter on the keypad leaves the window open
        // with no payment.
        for (const QString& key :
             {QStringLiteral("2"), QStringLiteral("1"), QStringLiteral(","), QStringLiteral("9")})
            Tap(WidgetNamed<Keypad>(&w, "TouchKeyboard1")->key(key));
        QCOMPARE(WidgetNamed<QLabel>(&w, "Problem")->text(),
                 QStringLiteral("Přijato je méně, než je k úhradě (22,00 Kč)."));
        QVERIFY(!WidgetNamed<QPushButton>(&w, "Zaplatit")->isEnabled());
        Tap(WidgetNamed<Keypad>(&w, "TouchKeyboard1")->key(QStringLiteral("Enter")));
        QVERIFY(w.isVisible());
        QVERIFY(!w.payment());

        // The banknotes and "Přesně" put their amount in place of what was typed.
        Tap(w.quickAmount(1000));
        QCOMPARE(WidgetNamed<QLabel>(&w, "Vratit")->text(), QStringLiteral("978,00 Kč"));
        Tap(WidgetNamed<QPushButton>(&w, "Presne"));
        QCOMPARE(WidgetNamed<QLineEdit>(&w, "Prijato")->text(), QStringLiteral("22"));
        QCOMPARE(WidgetNamed<QLabel>(&w, "Vratit")->text(), QStringLiteral("0,00 Kč"));
        Tap(w.quickAmount(500));
        QVERIFY(WidgetNamed<QLabel>(&w, "Problem")->text().isEmpty());

        // Return in the received field accepts and closes the window. The payment keeps the
        // rounded due of 22, 500 received and 478 change.
        QTest::keyClick(WidgetNamed<QLineEdit>(&w, "Prijato"), Qt::Key_Return);
        QVERIFY(!w.isVisible());
        QCOMPARE(w.result(), int(QDialog::Accepted));
        QVERIFY(w.payment());
        QCOMPARE(w.payment()->kind, PaymentKind::Cash);
        QCOMPARE(w.payment()->due.raw(), Money::fromUnits(22).raw());
        QCOMPARE(w.payment()->received->raw(), Money::fromUnits(500).raw());
        QCOMPARE(w.payment()->change().raw(), Money::fromUnits(478).raw());
    }

    void cardAndQrPayTheExactTotalWithoutAmountReceived() {
        // Each row switches kind with its Alt shortcut after 5 has been typed as cash. kindChosen
        // is reported exactly once per shortcut, even for Alt+H, which picks the kind already
        // chosen on opening.
        const struct {
            const char* key;
            PaymentKind kind;
        } cases[] = {{"Alt+K", PaymentKind::Card}, {"Alt+Q", PaymentKind::Qr}, {"Alt+H", PaymentKind::Cash}};
        for (const auto& c : cases) {
            PaymentWindow w(k2190, "Kč");
            std::vector<PaymentKind> told;
            w.kindChosen = [&told](const Payment& p) { told.push_back(p.kind); };
            w.show();
            QVERIFY(QTest::qWaitForWindowActive(&w));
            // A short amount typed in cash does not hold a card payment back.
            QTest::keyClicks(WidgetNamed<QLineEdit>(&w, "Prijato"), QStringLiteral("5"));
            QTest::keySequence(&w, QKeySequence(QString::fromLatin1(c.key)));
            QCOMPARE(w.kind(), c.kind);
            QCOMPARE(told, std::vector<PaymentKind>{c.kind});
            // Card and QR show the exact 21,90 and hide the rounding line and the cash panel.
            // Zaplatit stays enabled for them despite the short 5. For cash, 5 is short of 22, so
            // the button stays disabled and that row ends here.
            const bool cash = c.kind == PaymentKind::Cash;
            QCOMPARE(WidgetNamed<QLabel>(&w, "KUhrade")->text(),
                     cash ? QStringLiteral("22,00 Kč") : QStringLiteral("21,90 Kč"));
            QCOMPARE(WidgetNamed<QLabel>(&w, "Zaokrouhleni")->isVisible(), cash);
            QCOMPARE(WidgetNamed<QWidget>(&w, "Hotovost")->isVisible(), cash);
            QCOMPARE(WidgetNamed<QPushButton>(&w, "Zaplatit")->isEnabled(), !cash);
            if (cash)
                continue;
            // Return on the window pays card or QR with the unrounded due and zero rounding, and
            // without any amount received.
            QTest::keyClick(&w, Qt::Key_Return);
            QVERIFY(w.payment());
            QCOMPARE(w.payment()->kind, c.kind);
            QCOMPARE(w.payment()->due.raw(), k2190.raw());
            QCOMPARE(w.payment()->rounding().raw(), 0);
            QVERIFY(!w.payment()->received);
        }
    }

    // An accessible toggle (a screen reader's action) checks the button without clicking it: the
    // payment is the checked button's kind all the same.
    void theCheckedButtonIsTheKindHoweverItWasChecked() {
        PaymentWindow w(k2190, "Kč");
        std::vector<PaymentKind> told;
        w.kindChosen = [&told](const Payment& p) { told.push_back(p.kind); };
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        // toggle() checks the button without emitting clicked. Hotove is unchecked all the same,
        // and the kind, the callback and the due all follow the checked button.
        WidgetNamed<QPushButton>(&w, "Kartou")->toggle();
        QVERIFY(WidgetNamed<QPushButton>(&w, "Kartou")->isChecked());
        QVERIFY(!WidgetNamed<QPushButton>(&w, "Hotove")->isChecked());
        QCOMPARE(w.kind(), PaymentKind::Card);
        QCOMPARE(told, std::vector<PaymentKind>{PaymentKind::Card});
        QCOMPARE(WidgetNamed<QLabel>(&w, "KUhrade")->text(), QStringLiteral("21,90 Kč"));
        QVERIFY(!WidgetNamed<QWidget>(&w, "Hotovost")->isVisible());
        QTest::keyClick(&w, Qt::Key_Return);
        QVERIFY(w.payment());
        QCOMPARE(w.payment()->kind, PaymentKind::Card);
        QCOMPARE(w.payment()->due.raw(), k2190.raw());
    }

    void escapeReturnsWithNothingAndAStornoAsksHowTheMoneyWentBack() {
        PaymentWindow w(k2190, "Kč");
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QTest::keyClicks(WidgetNamed<QLineEdit>(&w, "Prijato"), QStringLiteral("500"));
        // Escape typed into the received field rejects the whole window, so nothing is paid even
        // though 500 was typed.
        QTest::keyClick(WidgetNamed<QLineEdit>(&w, "Prijato"), Qt::Key_Escape);
        QCOMPARE(w.result(), int(QDialog::Rejected));
        QVERIFY(!w.payment());

        // A negative total opens the storno form. It carries its own title, shows the due as a
        // positive rounded 22,00, hides the cash panel and keypad, and labels the button for
        // giving money back.
        PaymentWindow storno(-k2190, "Kč");
        storno.show();
        QVERIFY(QTest::qWaitForWindowActive(&storno));
        QCOMPARE(storno.windowTitle(), QStringLiteral("Storno - vrácení peněz"));
        QCOMPARE(WidgetNamed<QLabel>(&storno, "KUhrade")->text(), QStringLiteral("22,00 Kč"));
        QVERIFY(!WidgetNamed<QWidget>(&storno, "Hotovost")->isVisible());
        QVERIFY(!WidgetNamed<Keypad>(&storno, "TouchKeyboard1")->isVisible());
        QCOMPARE(WidgetNamed<QPushButton>(&storno, "Zaplatit")->text(), QStringLiteral("Vrátit peníze"));
        // Card returns the exact 21,90, and the payment's due stays negative, as it was passed in.
        Tap(WidgetNamed<QPushButton>(&storno, "Kartou"));
        QCOMPARE(WidgetNamed<QLabel>(&storno, "KUhrade")->text(), QStringLiteral("21,90 Kč"));
        Tap(WidgetNamed<QPushButton>(&storno, "Zaplatit"));
        QVERIFY(storno.payment());
        QCOMPARE(storno.payment()->kind, PaymentKind::Card);
        QCOMPARE(storno.payment()->due.raw(), (-k2190).raw());
    }

    // F12 opens the window only with the setting on; "Zpět" leaves the account, its file and the
    // receipt number as they were. QR platba puts the code for the exact total on the display.
    void fromTheSalesScreen() {
        SalesFixture f;
        // The file sets receipt number 57 and turns on the prompt for the received amount, a QR
        // account and the customer display. After start the same switches are also set on the
        // loaded settings.
        WriteAll(f.dir / "Kasomat.cfg",
                 "[Global]\r\nSMTPServer=mail.example.cz\r\nPouzivatEET=0\r\nePor=57\r\n"
                 "ZadavatPrijatouCastku=1\r\nQRUcet=19-2000145399/0800\r\nPouzitZakaznickyDisplej=1\r\n");
        // A saved account with one item at 21,90. Its bytes are kept so the test can show that
        // Zpět writes nothing to it.
        WriteAll(f.account(1),
                 "[Data]\r\nPolozek=1\r\n[Data1]\r\nEAN=8594001234567\r\nJmeno=Mléko\r\n"
                 "Cena=21,9\r\nKusu=1\r\nDPH=1\r\nDateTime=1710498600\r\n");
        const std::string account = f.bytes(f.account(1));
        QVERIFY(f.start({1024, 768}));
        f.settings().PouzivatEET = false;
        f.settings().ZadavatPrijatouCastku = true;
        f.settings().QRUcet = "19-2000145399/0800";
        f.settings().PouzitZakaznickyDisplej = true;
        // Triggering this action opens the customer display, which the QR check then looks at.
        WidgetNamed<QAction>(f.form(), "Zkaznickdisplej1")->trigger();
        QVERIFY(f.shell->screens().customerDisplay != nullptr);

        bool checked = false;
        // Registered before ZaplacenoButClick, because that call blocks in the modal window. The
        // check runs inside it and ends it with Zpět.
        WhenPaymentWindowShows([&](PaymentWindow& w) {
            QCOMPARE(WidgetNamed<QLabel>(&w, "KUhrade")->text(), QStringLiteral("22,00 Kč"));
            // QR shows the code in the window and on the customer display, for the exact 21,90 and
            // not the rounded cash due of 22,00. Switching back to cash hides the display's QR
            // frame.
            Tap(WidgetNamed<QPushButton>(&w, "QRPlatba"));
            QVERIFY(WidgetNamed<QLabel>(&w, "QRKod")->isVisible());
            CustomerDisplay* display = f.shell->screens().customerDisplay.get();
            QVERIFY(display != nullptr);
            QVERIFY(WidgetNamed<QFrame>(display, "PlatbaQR")->isVisible());
            QCOMPARE(WidgetNamed<QLabel>(display, "PlatbaQRText")->text(),
                     QStringLiteral("QR platba: 21,90 Kč"));
            // Screenshots are saved only when the variable names a folder.
            const QString folder = qEnvironmentVariable("VENDARO_SCREENSHOTS");
            if (!folder.isEmpty())
                w.grab().save(folder + QStringLiteral("/payment_qr.png"));
            Tap(WidgetNamed<QPushButton>(&w, "Hotove"));
            QVERIFY(!WidgetNamed<QFrame>(display, "PlatbaQR")->isVisible());
            if (!folder.isEmpty())
                w.window()->grab().save(folder + QStringLiteral("/payment_cash.png"));
            Tap(WidgetNamed<QPushButton>(&w, "Zpet"));
            checked = true;
        });
        // The sales form is made active first, so the payment window opens over it.
        f.form()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(f.form()));
        f.form()->ZaplacenoButClick();
        // checked proves the window really appeared. After Zpět the account file is unchanged, the
        // receipt number is still 57, and the QR frame stays hidden.
        QVERIFY(checked);
        QCOMPARE(f.bytes(f.account(1)), account);
        QCOMPARE(ReadReceiptNumber(f.dir.path()), 57);
        QVERIFY(!WidgetNamed<QFrame>(f.shell->screens().customerDisplay.get(), "PlatbaQR")->isVisible());
    }
};

QTEST_MAIN(PaymentWindowTest)
#include "payment_window_test.moc"
