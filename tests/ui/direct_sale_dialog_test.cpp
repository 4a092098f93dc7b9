// The direct sale dialog with the real sales screen behind it: a line without a stock card goes
// into the selected account, bad input is refused and changes nothing, the rate list follows the
// configuration, and closing the dialog returns to the sales screen.
#include "sales_fixture.h"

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
using vendaro::testing::WriteAll;

class DirectSaleDialogTest : public QObject {
    Q_OBJECT

    QTemporaryDir userSettings_;
    std::unique_ptr<SalesFixture> f_;

    DirectSaleDialog* dialog() const { return f_->shell->screens().directSaleDialog.get(); }
    SalesPanel* sales() const { return f_->panel(); }

    void open() {
        QTest::mouseClick(sales()->PrimeZadaniBut, Qt::LeftButton);
        QVERIFY(dialog()->isVisible());
        QVERIFY(!f_->form()->isVisible());
    }
    void fill(const QString& name, const QString& price, const QString& quantity, int rate) {
        dialog()->JmenoPolozky->setEditText(name);
        dialog()->CenaPolozky->setText(price);
        dialog()->ProdejKusu->setText(quantity);
        dialog()->DPHSazbaPolozky->setCurrentIndex(rate);
    }

  private slots:
    void initTestCase() {
        QVERIFY(userSettings_.isValid());
        vendaro::testing::UseTemporaryUserSettings(userSettings_);
        ApplyTouchStyle(*qApp);
    }
    void init() {
        QSettings(QStringLiteral("Vendaro"), QStringLiteral("Vendaro")).clear();
        f_ = std::make_unique<SalesFixture>();
        QVERIFY(f_->start());
    }
    void cleanup() { f_.reset(); }

    void addsALineWithoutACardAndReturnsToTheSalesScreen() {
        f_->form()->panel()->Ucet2ButClick();
        open();
        QCOMPARE(dialog()->windowTitle(), QStringLiteral("Přímé zadání prodeje"));
        fill(QStringLiteral("Káva <velká>"), QStringLiteral("45,5"), QStringLiteral("2"), 1);
        QTest::mouseClick(dialog()->PridatPolozku, Qt::LeftButton);

        QCOMPARE(f_->op.log, std::vector<std::string>{});
        QVERIFY(!dialog()->isVisible());
        QVERIFY(f_->form()->isVisible());
        QCOMPARE(f_->lineKey(2, 1, "EAN"), "DIRECT");
        QCOMPARE(f_->lineKey(2, 1, "Jmeno"), "Káva <velká>");
        QCOMPARE(f_->lineKey(2, 1, "Cena"), "45,5");
        QCOMPARE(f_->lineKey(2, 1, "Kusu"), "2");
        QCOMPARE(f_->lineKey(2, 1, "DPH"), "2");
        QCOMPARE(f_->lineKey(2, 1, "DateTime"), vendaro::testing::kSaleSeconds);
        QVERIFY(!std::filesystem::exists(f_->account(1)));
        QVERIFY(std::filesystem::is_empty(f_->dir / "SkladoveKarty"));
        QCOMPARE(sales()->UctenkaViditelna->count(), 1);
        QVERIFY(sales()->UctenkaViditelna->notes(0).contains(QStringLiteral("Káva &lt;velká&gt;")));
        QCOMPARE(sales()->CelkovaCena->text(), QStringLiteral("91Kč"));

        // The fields keep their texts for the next direct sale; the name is remembered.
        open();
        QCOMPARE(dialog()->JmenoPolozky->currentText(), QStringLiteral("Káva <velká>"));
        QCOMPARE(dialog()->CenaPolozky->text(), QStringLiteral("45,5"));
        QCOMPARE(dialog()->ProdejKusu->text(), QStringLiteral("2"));
        QCOMPARE(dialog()->DPHSazbaPolozky->currentIndex(), 1);
        QCOMPARE(dialog()->JmenoPolozky->itemText(0), QStringLiteral("Káva <velká>"));
    }

    void badInputKeepsTheDialogAndChangesNothing_data() {
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<QString>("message");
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
        QTest::mouseClick(dialog()->PridatPolozku, Qt::LeftButton);

        QCOMPARE(f_->op.log.size(), std::size_t{1});
        QVERIFY2(QString::fromStdString(f_->op.log[0]).startsWith(message), f_->op.log[0].c_str());
        QVERIFY(dialog()->isVisible());
        QVERIFY(!f_->form()->isVisible());
        QVERIFY(!std::filesystem::exists(f_->account(1)));
        QCOMPARE(dialog()->CenaPolozky->text(), price);
        QCOMPARE(dialog()->ProdejKusu->text(), quantity);
    }

    void keypadTypesIntoThePriceAndEnterAdds() {
        open();
        dialog()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(dialog()));
        dialog()->JmenoPolozky->setEditText(QStringLiteral("Sáček"));
        dialog()->CenaPolozky->setFocus();
        for (const char* key : {"C", "1", "2", ",", "5", "0", "⌫"})
            QTest::mouseClick(dialog()->Klavesnice->key(QString::fromUtf8(key)), Qt::LeftButton);
        QCOMPARE(dialog()->CenaPolozky->text(), QStringLiteral("12,5"));
        QTest::mouseClick(dialog()->Klavesnice->key(QStringLiteral("Enter")), Qt::LeftButton);
        QCOMPARE(f_->lineKey(1, 1, "Cena"), "12,5");
        QCOMPARE(f_->lineKey(1, 1, "Jmeno"), "Sáček");
        QVERIFY(!dialog()->isVisible());
        QVERIFY(f_->form()->isVisible());
    }

    void rateListFollowsTheConfiguration() {
        QCOMPARE(dialog()->DPHSazbaPolozky->count(), 5);
        QCOMPARE(dialog()->DPHSazbaPolozky->itemText(1), QStringLiteral("21"));
        dialog()->DPHSazbaPolozky->setCurrentIndex(3);

        WriteAll(
            f_->dir / "Kasomat.cfg",
            "[Global]\r\nSMTPServer=mail.example.cz\r\nDPHSazba1=21\r\nDPHSazba2=12\r\nDPHSazba3=10\r\n");
        LoadConfig(f_->settings(), f_->shell->cashRegister().mail(), f_->dir.path(), LoadMoment::Later,
                   f_->trace, &f_->shell->cashRegister().changes());

        QStringList rates;
        for (int i = 0; i < dialog()->DPHSazbaPolozky->count(); ++i)
            rates << dialog()->DPHSazbaPolozky->itemText(i);
        QCOMPARE(rates, (QStringList{"21", "12", "10", "0", "0"}));
        QCOMPARE(dialog()->DPHSazbaPolozky->currentIndex(), 0);
    }

    void closingReturnsToTheSalesScreenWithoutALine() {
        open();
        fill(QStringLiteral("Káva"), QStringLiteral("10"), QStringLiteral("1"), 0);
        QTest::mouseClick(dialog()->Zavrit, Qt::LeftButton);
        QVERIFY(!dialog()->isVisible());
        QVERIFY(f_->form()->isVisible());
        QVERIFY(!std::filesystem::exists(f_->account(1)));
        QCOMPARE(f_->op.log, std::vector<std::string>{});
    }
};

QTEST_MAIN(DirectSaleDialogTest)
#include "direct_sale_dialog_test.moc"
