// The settings screen on the running register: every key of Kasomat.cfg goes through its control
// and back unchanged, showing drops unsaved edits, a save refuses what it cannot write honestly
// (a port or receipt number that is no whole number, a receipt number already issued), the
// coefficient rule, and the printer lists from a real CUPS scheduler with receipts on the chosen
// queue.
#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOption>
#include <QTabWidget>
#include <QTest>

#include <memory>
#include <type_traits>
#include <variant>

#include "sales_fixture.h"

#include "core/base/profile_file.h"
#include "core/config/config_file.h"
#include "core/config/config_keys.h"
#include "core/receipt/cups_printer.h"
#include "core/register/account_receipt.h"
#include "core/shopdb/shop_link.h"
#include "support/cups_fixture.h"
#include "support/widget_lookup.h"
#include "ui/config/settings_screen.h"

using namespace vendaro;
using namespace vendaro::ui;
using vendaro::testing::CupsFixture;
using vendaro::testing::NumberedWidget;
using vendaro::testing::ReadAll;
using vendaro::testing::SalesFixture;
using vendaro::testing::WidgetNamed;
using vendaro::testing::WriteAll;

namespace {

// A Kasomat.cfg in save order where every key of the table differs from its default: made from
// the table, so a key added later is covered too. The printer indexes need two printers.
std::string FullConfig(const std::filesystem::path& dataDir) {
    const Settings d = DefaultSettings(dataDir);
    std::string text = "[Global]\r\n";
    for (const ConfigKey& key : ConfigKeys()) {
        const std::string name = key.name;
        std::string value;
        std::visit(
            [&](auto field) {
                using Value = std::remove_cvref_t<decltype(d.*field)>;
                if constexpr (std::is_same_v<Value, bool>) {
                    value = d.*field ? "0" : "1";
                } else if constexpr (std::is_same_v<Value, std::string>) {
                    value = name + " Žluťoučký kůň";
                } else if (key.range) {
                    // Near the bottom of the range: a customer display of 1000000 pixels is no test.
                    value = std::to_string(d.*field == key.range->min + 1 ? key.range->min + 2
                                                                          : key.range->min + 1);
                } else {
                    value = std::to_string(d.*field + 56);
                }
            },
            key.field);
        if (name == "Testovaci" || name == "Ostry")
            value = name == "Ostry" ? "1" : "0";  // one radio group
        if (name == "Tiskarna" || name == "VychoziTiskarna")
            value = name == "Tiskarna" ? "1" : "0";
        // Each kind once: the rates' texts all differ, and a kind shared by two would be refused.
        if (name.starts_with("DPHDruh"))
            value = name == "DPHDruh1" ? "1" : name == "DPHDruh2" ? "3" : name == "DPHDruh3" ? "2" : "0";
        text += name + "=" + value + "\r\n";
    }
    return text;
}

}  // namespace

class SettingsScreenTest : public QObject {
    Q_OBJECT

    QTemporaryDir userSettings_;
    std::unique_ptr<SalesFixture> f_;
    std::unique_ptr<CupsFixture> cups_;

    SettingsScreen* form() const { return f_->shell->screens().settingsScreen.get(); }
    std::filesystem::path cfg() const { return f_->dir / "Kasomat.cfg"; }
    // A scheduler with the receipt printer "Bon" (the default) and "Laser".
    bool startCups() {
        cups_ = std::make_unique<CupsFixture>();
        cups_->addQueue("Bon");
        cups_->addQueue("Laser");
        cups_->runOk({"lpoptions", "-d", "Bon"});
        CupsPrinter useThisScheduler(cups_->server());
        return true;
    }
    void showForm() {
        form()->show();
        QVERIFY(QTest::qWaitForWindowExposed(form()));
    }
    void save() { QTest::mouseClick(WidgetNamed<QPushButton>(form(), "UlozitKonfiguraci"), Qt::LeftButton); }
    std::string messages() const {
        std::string all;
        for (const std::string& line : f_->op.log) all += line + "\n";
        return all;
    }

  private slots:
    void initTestCase() { vendaro::testing::UseTemporaryUserSettings(userSettings_); }
    void init() { f_ = std::make_unique<SalesFixture>(); }
    void cleanup() {
        f_.reset();
        cups_.reset();
    }

    void everyKeySurvivesARoundTripThroughTheScreen() {
        QVERIFY(startCups());
        const std::string full = FullConfig(f_->dir.path());
        WriteAll(cfg(), full);
        QVERIFY(f_->start({1024, 768}));
        // Every key but the sales screen's sliders has a control here.
        for (const ConfigKey& key : ConfigKeys()) {
            const std::string name = key.name;
            if (name != "KopieUctenky" && name != "TiskUctenky")
                QVERIFY2(form()->controlFor(key.name) != nullptr, key.name);
        }
        showForm();
        QCOMPARE(WidgetNamed<QComboBox>(form(), "tiskarny")->currentText(), QStringLiteral("Laser"));
        QCOMPARE(WidgetNamed<QLineEdit>(form(), "SMTPPortUser")->text(), QStringLiteral("81"));
        QCOMPARE(NumberedWidget<QLineEdit>(form(), "UcetHlavickaRadek", 0)->text(),
                 QStringLiteral("UcetHlavickaRadek1 Žluťoučký kůň"));
        save();
        QVERIFY(!form()->isVisible());
        QCOMPARE(ReadAll(cfg()), full);
        QVERIFY2(f_->op.log.empty(), messages().c_str());
    }

    // Every check box and every step of a number field takes a finger (44 px), on every page.
    void checkBoxesAndNumberStepsTakeAFinger() {
        QVERIFY(f_->start({1024, 768}));
        showForm();
        QStringList small;
        for (int page = 0; page < form()->findChild<QTabWidget*>()->count(); ++page) {
            form()->findChild<QTabWidget*>()->setCurrentIndex(page);
            for (QCheckBox* box : form()->findChildren<QCheckBox*>()) {
                QStyleOptionButton option;
                option.initFrom(box);
                const QRect r = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
                if (r.width() < 44 || r.height() < 44)
                    small << QStringLiteral("%1 %2x%3").arg(box->objectName()).arg(r.width()).arg(r.height());
            }
            for (QSpinBox* spin : form()->findChildren<QSpinBox*>()) {
                QStyleOptionSpinBox option;
                option.initFrom(spin);
                option.subControls = QStyle::SC_All;
                option.frame = spin->hasFrame();
                for (const auto control : {QStyle::SC_SpinBoxUp, QStyle::SC_SpinBoxDown}) {
                    const QRect r = spin->style()->subControlRect(QStyle::CC_SpinBox, &option, control, spin);
                    if (r.width() < 44 || r.height() < 44)
                        small << QStringLiteral("%1 %2x%3")
                                     .arg(spin->objectName())
                                     .arg(r.width())
                                     .arg(r.height());
                }
            }
        }
        QVERIFY2(small.isEmpty(), qPrintable(small.join(QStringLiteral(", "))));
    }

    // The edits stay on the screen's copy: the register's settings change only by a save.
    void editsWaitForTheSaveAndShowingDropsThem() {
        QVERIFY(f_->start({1024, 768}));
        showForm();
        const std::string before = f_->bytes(cfg());
        WidgetNamed<QLineEdit>(form(), "Mena")->setFocus();
        WidgetNamed<QLineEdit>(form(), "Mena")->selectAll();
        QTest::keyClicks(WidgetNamed<QLineEdit>(form(), "Mena"), QStringLiteral("EUR"));
        QTest::mouseClick(WidgetNamed<QCheckBox>(form(), "ProdejMinus"), Qt::LeftButton);
        QCOMPARE(form()->edited().Mena, std::string("EUR"));
        QVERIFY(form()->edited().ProdejMinus);
        QCOMPARE(f_->settings().Mena, std::string("Kč"));
        QVERIFY(!f_->settings().ProdejMinus);
        form()->close();
        QVERIFY(f_->form()->isVisible());
        QCOMPARE(f_->settings().Mena, std::string("Kč"));
        QCOMPARE(f_->bytes(cfg()), before);
        showForm();
        QCOMPARE(WidgetNamed<QLineEdit>(form(), "Mena")->text(), QStringLiteral("Kč"));
        QCOMPARE(f_->settings().Mena, std::string("Kč"));
        QVERIFY(!WidgetNamed<QCheckBox>(form(), "ProdejMinus")->isChecked());
        QCOMPARE(WidgetNamed<QTabWidget>(form(), "TABPager")->currentWidget(),
                 WidgetNamed<QWidget>(form(), "TiskTAB"));
    }

    // What changes in the live settings while the screen is open (the customer display moved)
    // lands on the screen; the operator's unsaved edits of other fields stay.
    void aChangeBesideTheScreenKeepsTheEdits() {
        QVERIFY(f_->start({1024, 768}));
        showForm();
        QLineEdit* mena = WidgetNamed<QLineEdit>(form(), "Mena");
        mena->setFocus();
        mena->selectAll();
        QTest::keyClicks(mena, QStringLiteral("EUR"));
        f_->shell->cashRegister().placeCustomerDisplay(11, 22, 333, 244);
        QCOMPARE(form()->edited().Mena, std::string("EUR"));
        QCOMPARE(mena->text(), QStringLiteral("EUR"));
        QCOMPARE(form()->edited().ZakaznickyDisplejVlevo, 11);
        QCOMPARE(form()->edited().ZakaznickyDisplejVyskaOkna, 244);
        QCOMPARE(f_->settings().Mena, std::string("Kč"));
        save();
        QCOMPARE(f_->settings().Mena, std::string("EUR"));
        QCOMPARE(ProfileFile(cfg()).readString("Global", "ZakaznickyDisplejSirkaOkna", "?"),
                 std::string("333"));
    }

    void integerFieldsThatDoNotConvertAreRefusedAndNothingIsWritten_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        const QString port = QStringLiteral("Pole „SMTP Port“ musí obsahovat celé číslo (zadáno „");
        QTest::newRow("port empty") << "SMTPPortUser"
                                    << "" << port;
        QTest::newRow("port with letters") << "SMTPPortUser"
                                           << "25a" << port;
        QTest::newRow("port too large") << "SMTPPortUser"
                                        << "99999999999" << port;
        QTest::newRow("receipt number with letters")
            << "ePor"
            << "abc" << QStringLiteral("Pořadové číslo účtenky „abc“ není celé číslo.");
        QTest::newRow("receipt number zero")
            << "ePor"
            << "0" << QStringLiteral("Pořadové číslo účtenky musí být větší než nula.");
        QTest::newRow("receipt number negative")
            << "ePor"
            << "-4" << QStringLiteral("Pořadové číslo účtenky musí být větší než nula.");
        QTest::newRow("receipt number issued")
            << "ePor"
            << "6" << QStringLiteral("Účtenka číslo 6 už byla vydána; další číslo je 7");
    }
    void integerFieldsThatDoNotConvertAreRefusedAndNothingIsWritten() {
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(QString, message);
        WriteAll(cfg(), "[Global]\r\nSMTPServer=mail.example.cz\r\nePor=7\r\nMena=Kč\r\n");
        QVERIFY(f_->start({1024, 768}));
        showForm();
        const std::string before = ReadAll(cfg());
        auto* edit = form()->findChild<QLineEdit*>(field);
        QVERIFY(edit != nullptr);
        WidgetNamed<QLineEdit>(form(), "Mena")
            ->setText(QStringLiteral("EUR"));  // an edit that must not reach the file
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        edit->insert(text);  // as typed, bypassing the digits-only validator
        emit edit->textEdited(edit->text());
        save();
        QCOMPARE(f_->op.log.size(), std::size_t(1));
        QVERIFY2(QString::fromStdString(f_->op.log[0]).startsWith(QStringLiteral("error: ") + message),
                 f_->op.log[0].c_str());
        QVERIFY(QString::fromStdString(f_->op.log[0]).endsWith(QStringLiteral("Nastavení nebylo uloženo.")));
        QCOMPARE(ReadAll(cfg()), before);
        QVERIFY(form()->isVisible());
    }

    // The page "Obchod": the fields are the live settings, the password is hidden, and the
    // connection test tells what is missing or what the server said, never the password.
    void theShopPageEditsTheSettingsAndTestsTheConnection() {
        QVERIFY(f_->start({1024, 768}));
        showForm();
        const auto field = [&](const char* name) {
            auto* edit = form()->findChild<QLineEdit*>(QString::fromLatin1(name));
            [&] { QVERIFY2(edit != nullptr, name); }();
            return edit;
        };
        const auto type = [&](const char* name, const QString& text) {
            QLineEdit* edit = field(name);
            edit->selectAll();
            QTest::keyClicks(edit, text);
        };
        auto* test = form()->findChild<QPushButton*>(QStringLiteral("VyzkousetSpojeniBut"));
        QVERIFY(test != nullptr);
        QCOMPARE(field("ObchodDBHeslo")->echoMode(), QLineEdit::Password);
        QAccessibleInterface* server = QAccessible::queryAccessibleInterface(field("ObchodDBServer"));
        QVERIFY(server != nullptr);
        QCOMPARE(server->text(QAccessible::Name).trimmed(), QStringLiteral("Server databáze obchodu:"));

        QTest::mouseClick(test, Qt::LeftButton);
        QCOMPARE(f_->op.log.size(), std::size_t(1));
        QVERIFY2(f_->op.log[0].starts_with("error: Vyplňte server"), f_->op.log[0].c_str());

        type("ObchodDBServer", QStringLiteral("127.0.0.1"));
        type("ObchodDBPort", QStringLiteral("1"));  // nothing listens there
        type("ObchodDBHeslo", QStringLiteral("tajneHeslo42"));
        type("NazevPokladny", QStringLiteral("Pult 2"));
        QCOMPARE(form()->edited().ObchodDBServer, std::string("127.0.0.1"));
        QCOMPARE(form()->edited().ObchodDBPort, 1);
        QCOMPARE(form()->edited().tillName(), std::string("Pult 2"));
        QTest::mouseClick(test, Qt::LeftButton);
        QCOMPARE(f_->op.log.size(), std::size_t(2));
        QVERIFY2(f_->op.log[1].starts_with("error: Databáze obchodu neodpovídá"), f_->op.log[1].c_str());
        QVERIFY(f_->op.log[1].find("tajneHeslo42") == std::string::npos);
    }

    // A save of the shop page takes effect at once: the link starts with the server saved, and
    // stops when the server is taken out again.
    void savingTheShopPageStartsAndStopsTheLinkWithoutARestart() {
        QVERIFY(f_->start({1024, 768}));
        CashRegister& r = f_->shell->cashRegister();
        r.startShopLink();  // the end of start-up, without a shop database
        QVERIFY(r.shopLink() == nullptr);
        showForm();
        const auto type = [&](const char* name, const QString& text) {
            auto* edit = form()->findChild<QLineEdit*>(QString::fromLatin1(name));
            QVERIFY2(edit != nullptr, name);
            edit->selectAll();
            QTest::keyClicks(edit, text);
        };
        type("ObchodDBServer", QStringLiteral("127.0.0.1"));
        type("ObchodDBPort", QStringLiteral("1"));  // nothing listens there
        type("ObchodDBDatabaze", QStringLiteral("obchod"));
        type("ObchodDBUzivatel", QStringLiteral("pokladna"));
        type("NazevPokladny", QStringLiteral("Pult 2"));
        QVERIFY(r.shopLink() == nullptr);  // typing alone connects nothing
        save();
        QVERIFY(r.shopLink() != nullptr);
        QTRY_VERIFY_WITH_TIMEOUT(!r.shopLink()->problem().empty(), 30000);

        showForm();
        auto* server = form()->findChild<QLineEdit*>(QStringLiteral("ObchodDBServer"));
        server->selectAll();
        QTest::keyClick(server, Qt::Key_Delete);
        save();
        QVERIFY(r.shopLink() == nullptr);
        QVERIFY2(f_->op.log.empty(), messages().c_str());
    }

    // The EET step leaves the number it has just issued in the live settings; neither a save after
    // showing the screen nor one while a sale went on behind it may write that number back.
    void aSaveNeverWritesAnIssuedReceiptNumber() {
        WriteAll(cfg(), "[Global]\r\nSMTPServer=mail.example.cz\r\nePor=7\r\n");
        QVERIFY(f_->start({1024, 768}));
        const auto sale = [&] {
            const ReceiptNumberStep step = AdvanceReceiptNumber(f_->dir.path());
            f_->settings().ePor = step.issued;
            f_->shell->cashRegister().changes().settingsChanged();
            return step.issued;
        };
        QCOMPARE(sale(), 7);
        showForm();
        QCOMPARE(WidgetNamed<QLineEdit>(form(), "ePor")->text(), QStringLiteral("8"));
        save();
        QCOMPARE(ReadReceiptNumber(f_->dir.path()), 8);

        showForm();
        QCOMPARE(sale(), 8);  // a sale while the screen is open redraws the number just issued
        QCOMPARE(WidgetNamed<QLineEdit>(form(), "ePor")->text(), QStringLiteral("8"));
        save();
        QCOMPARE(ReadReceiptNumber(f_->dir.path()), 9);
        QCOMPARE(sale(), 9);

        // A number typed above the next one is taken.
        showForm();
        WidgetNamed<QLineEdit>(form(), "ePor")->setText(QString());
        QTest::keyClicks(WidgetNamed<QLineEdit>(form(), "ePor"), QStringLiteral("100"));
        save();
        QCOMPARE(ReadReceiptNumber(f_->dir.path()), 100);
        QVERIFY(f_->op.log.empty());
    }

    void coefficientsFollowTheMathematicalMethodAndTheCzechDefaults() {
        WriteAll(
            cfg(),
            "[Global]\r\nSMTPServer=mail.example.cz\r\nMatematickyOdpocet=1\r\nDPHSazba3=7\r\nUseD3=1\r\n"
            "K1=1\r\nKoef1=0,5\r\n");
        QVERIFY(f_->start({1024, 768}));
        showForm();
        for (int i = 0; i < 5; ++i) {
            QVERIFY(!NumberedWidget<QCheckBox>(form(), "K", i)->isEnabled());
            QVERIFY(!NumberedWidget<QLineEdit>(form(), "Koef", i)->isEnabled());
        }
        QTest::mouseClick(WidgetNamed<QCheckBox>(form(), "MatematickyOdpocet"), Qt::LeftButton);
        QVERIFY(!form()->edited().MatematickyOdpocet);
        QVERIFY(NumberedWidget<QCheckBox>(form(), "K", 2)->isEnabled() &&
                NumberedWidget<QLineEdit>(form(), "Koef", 4)->isEnabled());

        const std::string before = ReadAll(cfg());
        QTest::mouseClick(WidgetNamed<QPushButton>(form(), "DefaultniKoeficienty"), Qt::LeftButton);
        const Settings& s = form()->edited();
        QCOMPARE(s.DPHSazba1 + "/" + s.DPHSazba2 + "/" + s.DPHSazba3 + "/" + s.DPHSazba4 + "/" + s.DPHSazba5,
                 std::string("15/21/10/0/0"));
        QCOMPARE(s.Koef1 + "/" + s.Koef2 + "/" + s.Koef3 + "/" + s.Koef4 + "/" + s.Koef5,
                 std::string("0,1304/0,1736/0,0909/0/0"));
        QVERIFY(s.UseD1 && s.UseD2 && !s.UseD3 && !s.UseD4 && !s.UseD5);  // rate 3 "10" but not in use
        QVERIFY(!s.K1 && !s.K2 && !s.K3);
        QCOMPARE(s.DPHDruh1 * 100 + s.DPHDruh2 * 10 + s.DPHDruh3, 213);  // 21 basic, 15 and 10 reduced
        QCOMPARE(NumberedWidget<QComboBox>(form(), "DPHDruh", 2)->currentIndex(), 3);
        QCOMPARE(ReadAll(cfg()), before);  // not saved
    }

    // The kind beside each rate names its fields in the EET message: a folder without kinds shows
    // those of its rates, and two rates of one kind are refused at saving.
    void ratesOfOneKindAreRefusedAndAFolderWithoutKindsGetsThemFromItsRates() {
        WriteAll(cfg(), "[Global]\r\nSMTPServer=mail.example.cz\r\nDPHSazba1=12\r\nDPHSazba2=21\r\n");
        QVERIFY(f_->start({1024, 768}));
        showForm();
        QCOMPARE(NumberedWidget<QComboBox>(form(), "DPHDruh", 0)->currentText(),
                 QStringLiteral("první snížená"));
        QCOMPARE(NumberedWidget<QComboBox>(form(), "DPHDruh", 1)->currentText(), QStringLiteral("základní"));
        QCOMPARE(NumberedWidget<QComboBox>(form(), "DPHDruh", 2)->currentText(), QStringLiteral("bez druhu"));
        QCOMPARE(NumberedWidget<QComboBox>(form(), "DPHDruh", 0)->accessibleName(),
                 QStringLiteral("Druh sazby 1"));

        const std::string before = ReadAll(cfg());
        NumberedWidget<QComboBox>(form(), "DPHDruh", 0)->setCurrentIndex(1);  // 12 % as a second basic rate
        save();
        QCOMPARE(f_->op.log.size(), std::size_t(1));
        QVERIFY2(QString::fromStdString(f_->op.log[0])
                     .startsWith(QStringLiteral("error: Sazba 1. (12 %) a sazba 2. (21 %) mají stejný druh "
                                                "„základní“")),
                 f_->op.log[0].c_str());
        QCOMPARE(ReadAll(cfg()), before);
        QVERIFY(form()->isVisible());

        NumberedWidget<QComboBox>(form(), "DPHDruh", 0)->setCurrentIndex(2);
        save();
        QCOMPARE(f_->op.log.size(), std::size_t(1));
        QVERIFY(!form()->isVisible());
        const ProfileFile saved(cfg());
        QCOMPARE(saved.readInteger("Global", "DPHDruh1", -1), std::int64_t(2));
        QCOMPARE(saved.readInteger("Global", "DPHDruh2", -1), std::int64_t(1));
    }

    void receiptAddressIsEditableOnlyWhileReceiptsAreMailed() {
        QVERIFY(f_->start({1024, 768}));
        showForm();
        QVERIFY(!WidgetNamed<QLineEdit>(form(), "AdresaEmailemUctenky")->isEnabled());
        QTest::mouseClick(WidgetNamed<QCheckBox>(form(), "PosilatUctenkyEmailem"), Qt::LeftButton);
        QVERIFY(WidgetNamed<QLineEdit>(form(), "AdresaEmailemUctenky")->isEnabled());
        QVERIFY(form()->edited().PosilatUctenkyEmailem);
    }

    void printerListsShowTheQueuesAndReceiptsGoToTheChosenOne() {
        QVERIFY(startCups());
        QVERIFY(f_->start({1024, 768}));
        showForm();
        QCOMPARE(WidgetNamed<QComboBox>(form(), "tiskarny")->count(), 2);
        QCOMPARE(WidgetNamed<QComboBox>(form(), "tiskarny")->itemText(0), QStringLiteral("Bon"));
        QCOMPARE(WidgetNamed<QComboBox>(form(), "tiskarny")->itemText(1), QStringLiteral("Laser"));
        QCOMPARE(WidgetNamed<QComboBox>(form(), "tiskarny")->currentText(),
                 QStringLiteral("Bon"));  // the default printer
        QCOMPARE(WidgetNamed<QComboBox>(form(), "VychoziTiskarna")->currentText(), QStringLiteral("Bon"));

        WidgetNamed<QComboBox>(form(), "tiskarny")->setCurrentIndex(1);
        save();
        QCOMPARE(ProfileFile(cfg()).readString("Global", "Tiskarna", "?"), std::string("1"));
        QCOMPARE(ProfileFile(cfg()).readString("Global", "VychoziTiskarna", "?"), std::string("0"));

        CashRegister& r = f_->shell->cashRegister();
        QVERIFY(PrintReceipt(r.session(), r.printer(), r.op(), {"Účtenka na laser"}, r.settings()));
        const std::vector<std::string> laser = cups_->waitForJobs("Laser", 1);
        QCOMPARE(laser.front(), std::string("Účtenka na laser\n"));

        // The test page goes there too; "Nastavit" makes it the default printer, "Vrátit" undoes it.
        showForm();
        QTest::mouseClick(WidgetNamed<QPushButton>(form(), "SpeedButton3"), Qt::LeftButton);
        QVERIFY(cups_->waitForJobs("Laser", 2)[1].find("Test počtu znaků") != std::string::npos);
        QVERIFY(cups_->jobs("Bon").empty());
        QTest::mouseClick(WidgetNamed<QPushButton>(form(), "NastavTiskarnu"), Qt::LeftButton);
        QCOMPARE(cups_->userDefault(), std::string("Laser"));
        QTest::mouseClick(WidgetNamed<QPushButton>(form(), "VratTiskarnu"), Qt::LeftButton);
        QCOMPARE(cups_->userDefault(), std::string("Bon"));
        QVERIFY2(f_->op.log.empty(), messages().c_str());
    }
};

QTEST_MAIN(SettingsScreenTest)
#include "settings_screen_test.moc"
