// The direct sale dialog with the real sales screen behind it: a line without a stock card goes
// into the selected account, bad input is refused and changes nothing, the rate list follows the
// configuration, and closing the dialog returns to the sales screen.
#include "sales_fixture.h"
#include "support/widget_lookup.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <filesystem>
#include <memory>

#include "core/config/config_file.h"
#include "ui/register/direct_sale_dialog.h"
#include "ui/register/keypad.h"
#include "ui/register/money_edit.h"
#include "ui/register/receipt_list.h"

using namespace vendaro;
using namespace vendaro::ui;
using vendaro::testing::SalesFixture;
using vendaro::testing::WidgetNamed;
using vendaro::testing::WriteAll;

// Each test gets a new sales fixture, with its own temporary folders and the same fixed sale time;
// the helpers find the dialog's child widgets by object name on every call.
class DirectSaleDialogTest : public QObject {
    Q_OBJECT

    QTemporaryDir userSettings_;
    std::unique_ptr<SalesFixture> f_;

    // Fetched from the shell each time, so the helpers below never keep a pointer across tests.
    DirectSaleDialog* dialog() const { return f_->shell->screens().directSaleDialog.get(); }
    QComboBox* nameField() const { return WidgetNamed<QComboBox>(dialog(), "JmenoPolozky"); }
    QLineEdit* priceField() const { return WidgetNamed<QLineEdit>(dialog(), "CenaPolozky"); }
    QLineEdit* quantityField() const { return WidgetNamed<QLineEdit>(dialog(), "ProdejKusu"); }
    QComboBox* rateField() const { return WidgetNamed<QComboBox>(dialog(), "DPHSazbaPolozky"); }
    QPushButton* addButton() const { return WidgetNamed<QPushButton>(dialog(), "PridatPolozku"); }
    QPushButton* closeButton() const { return WidgetNamed<QPushButton>(dialog(), "Zavrit"); }
    Keypad* keypad() const { return WidgetNamed<Keypad>(dialog(), "Klavesnice"); }
    SalesPanel* sales() const { return f_->panel(); }

    // A failing QVERIFY here returns only from this helper; the failure is still recorded and the
    // calling test carries on.
    void open() {
        QTest::mouseClick(WidgetNamed<QPushButton>(sales(), "PrimeZadaniBut"), Qt::LeftButton);
        QVERIFY(dialog()->isVisible());
        QVERIFY(!f_->form()->isVisible());
    }
    // Sets the fields directly, with no checking, and picks the rate by its index in the rate
    // list.
    void fill(const QString& name, const QString& price, const QString& quantity, int rate) {
        nameField()->setEditText(name);
        priceField()->setText(price);
        quantityField()->setText(quantity);
        rateField()->setCurrentIndex(rate);
    }

  private slots:
    void initTestCase() {
        QVERIFY(userSettings_.isValid());
        vendaro::testing::UseTemporaryUserSettings(userSettings_);
        // The application's style is applied, as when the program runs.
        ApplyTouchStyle(*qApp);
    }
    void init() {
        QSettings(QStringLiteral("Vendaro"), QStringLiteral("Vendaro")).clear();
        f_ = std::make_unique<SalesFixture>();
        QVERIFY(f_->start());
    }
    void cleanup() { f_.reset(); }

    // Account 2 is selected first, so the line must land in account 2 and no file for account 1
    // may appear.
    void addsALineWithoutACardAndReturnsToTheSalesScreen() {
        f_->form()->panel()->Ucet2ButClick();
        open();
        QCOMPARE(dialog()->windowTitle(), QStringLiteral("Přímé zadání prodeje"));
        fill(QStringLiteral("Káva <velká>"), QStringLiteral("45,5"), QStringLiteral("2"), 1);
        QTest::mouseClick(addButton(), Qt::LeftButton);

        // An empty log means no message was shown to the operator.
        QCOMPARE(f_->op.log, std::vector<std::string>{});
        QVERIFY(!dialog()->isVisible());
        QVERIFY(f_->form()->isVisible());
        QCOMPARE(f_->lineKey(2, 1, "EAN"), "DIRECT");
        QCOMPARE(f_->lineKey(2, 1, "Jmeno"), "Káva <velká>");
        QCOMPARE(f_->lineKey(2, 1, "Cena"), "45,5");
        QCOMPARE(f_->lineKey(2, 1, "Kusu"), "2");
        // Rate index 1 is stored as "2".
        QCOMPARE(f_->lineKey(2, 1, "DPH"), "2");
        QCOMPARE(f_->lineKey(2, 1, "DateTime"), vendaro::testing::kSaleSeconds);
        QVERIFY(!std::filesystem::exists(f_->account(1)));
        // No stock card is created for a direct line.
        QVERIFY(std::filesystem::is_empty(f_->dir / "SkladoveKarty"));
        QCOMPARE(WidgetNamed<ReceiptList>(sales(), "UctenkaViditelna")->count(), 1);
        // The receipt note escapes the angle brackets, while the stored name above keeps them as
        // typed.
        QVERIFY(WidgetNamed<ReceiptList>(sales(), "UctenkaViditelna")
                    ->notes(0)
                    .contains(QStringLiteral("Káva &lt;velká&gt;")));
        // Worked example: 45,5 × 2 gives the total 91Kč.
        QCOMPARE(WidgetNamed<QLabel>(sales(), "CelkovaCena")->text(), QStringLiteral("91Kč"));

        // The fields keep their texts for the next direct sale; the name is remembered.
        open();
        QCOMPARE(nameField()->currentText(), QStringLiteral("Káva <velká>"));
        QCOMPARE(priceField()->text(), QStringLiteral("45,5"));
        QCOMPARE(quantityField()->text(), QStringLiteral("2"));
        QCOMPARE(rateField()->currentIndex(), 1);
        QCOMPARE(nameField()->itemText(0), QStringLiteral("Káva <velká>"));
    }

    void badInputKeepsTheDialogAndChangesNothing_data() {
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<QString>("message");
        // Each message names the rejected input between the quote marks; the test compares only
        // the start of the logged line, so any text after it may differ.
        QTest::newRow("no price") << ""
                                  << "1"
                                  << "error: Zadaná cena „“ neobsahuje žádnou číslici.";
        QTest::newRow("no quantity") << "10"
                                     << ""
                                     << "error: Zadané množství „“ neobsahuje žádnou číslici.";
        QTest::newRow("only a comma") << ","
                                      << "1"
                                      << "error: Zadaná cena „,“ neobsahuje žádnou číslici.";
    }
    void badInputKeepsTheDialogAndChangesNothing() {
        QFETCH(QString, price);
        QFETCH(QString, quantity);
        QFETCH(QString, message);
        open();
        fill(QStringLiteral("Káva"), price, quantity, 0);
        QTest::mouseClick(addButton(), Qt::LeftButton);

        // Exactly one message is logged per refused attempt, and the entered texts are left in
        // place for correction.
        QCOMPARE(f_->op.log.size(), std::size_t{1});
        QVERIFY2(QString::fromStdString(f_->op.log[0]).startsWith(message), f_->op.log[0].c_str());
        QVERIFY(dialog()->isVisible());
        QVERIFY(!f_->form()->isVisible());
        QVERIFY(!std::filesystem::exists(f_->account(1)));
        QCOMPARE(priceField()->text(), price);
        QCOMPARE(quantityField()->text(), quantity);
    }

    void keypadTypesIntoThePriceAndEnterAdds() {
        open();
        // The window is activated and awaited because the keypad types into the focused field.
        dialog()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(dialog()));
        nameField()->setEditText(QStringLiteral("Sáček"));
        priceField()->setFocus();
        // Trace: "C" clears the field, then "12,50" is typed and "⌫" removes the last 0, which
        // leaves "12,5".
        for (const char* key : {"C", "1", "2", ",", "5", "0", "⌫"})
            QTest::mouseClick(keypad()->key(QString::fromUtf8(key)), Qt::LeftButton);
        QCOMPARE(priceField()->text(), QStringLiteral("12,5"));
        // No account was selected, so Enter adds the line to account 1.
        QTest::mouseClick(keypad()->key(QStringLiteral("Enter")), Qt::LeftButton);
        QCOMPARE(f_->lineKey(1, 1, "Cena"), "12,5");
        QCOMPARE(f_->lineKey(1, 1, "Jmeno"), "Sáček");
        QVERIFY(!dialog()->isVisible());
        QVERIFY(f_->form()->isVisible());
    }

    void rateListFollowsTheConfiguration() {
        // Before any configuration is reloaded the list has five entries, and entry 1 is 21.
        QCOMPARE(rateField()->count(), 5);
        QCOMPARE(rateField()->itemText(1), QStringLiteral("21"));
        rateField()->setCurrentIndex(3);

        // The configuration file uses CRLF line ends and sets only three rates.
        WriteAll(
            f_->dir / "Kasomat.cfg",
            "[Global]\r\nSMTPServer=mail.example.cz\r\nDPHSazba1=21\r\nDPHSazba2=12\r\nDPHSazba3=10\r\n");
        // The changes object is passed so the dialog's list is rebuilt when the configuration is
        // read again later.
        LoadConfig(f_->settings(), f_->shell->cashRegister().mail(), f_->dir.path(), LoadMoment::Later,
                   f_->trace, &f_->shell->cashRegister().changes());

        QStringList rates;
        for (int i = 0; i < rateField()->count(); ++i) rates << rateField()->itemText(i);
        // Rates that are not set show as "0", and the earlier choice of index 3 falls back to
        // index 0.
        QCOMPARE(rates, (QStringList{"21", "12", "10", "0", "0"}));
        QCOMPARE(rateField()->currentIndex(), 0);
    }

    void closingReturnsToTheSalesScreenWithoutALine() {
        open();
        fill(QStringLiteral("Káva"), QStringLiteral("10"), QStringLiteral("1"), 0);
        // Closing keeps what was typed but adds no line and logs nothing.
        QTest::mouseClick(closeButton(), Qt::LeftButton);
        QVERIFY(!dialog()->isVisible());
        QVERIFY(f_->form()->isVisible());
        QVERIFY(!std::filesystem::exists(f_->account(1)));
        QCOMPARE(f_->op.log, std::vector<std::string>{});
    }
};

// QTEST_MAIN builds the application with the default platform.
QTEST_MAIN(DirectSaleDialogTest)
#include "direct_sale_dialog_test.moc"
