// The warehouse screen on a running register (offscreen): the preview is the sales screen's goods
// button and follows the editor before anything is saved; the code field's colour; the rate list
// from the direct sale dialog; the category choices in Czech order; the code history between runs;
// a CSV import written only on the operator's word; and a card filed in a category shows on the
// sales screen's goods page once the warehouse closes.
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <QAbstractItemView>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>

#include "sales_fixture.h"
#include "support/widget_lookup.h"

#include "core/config/config_file.h"
#include "core/stock/stock_card.h"
#include "ui/app/shell.h"
#include "ui/register/direct_sale_dialog.h"
#include "ui/register/goods_button.h"
#include "ui/register/money_edit.h"
#include "ui/stock/warehouse_screen.h"

using namespace vendaro::ui;
using vendaro::testing::GoodsButtonAt;
using vendaro::testing::SalesFixture;
using vendaro::testing::WidgetNamed;

namespace {

QStringList Items(const QComboBox* combo) {
    QStringList items;
    for (int i = 0; i < combo->count(); ++i) items << combo->itemText(i);
    return items;
}

}  // namespace

class WarehouseScreenTest : public QObject {
    Q_OBJECT

    QTemporaryDir userSettings_;
    std::unique_ptr<SalesFixture> f_;

    WarehouseScreen* open() {
        f_->form()->SkladButClick();
        WarehouseScreen* form = f_->shell->screens().warehouseScreen.get();
        if (form == nullptr || !QTest::qWaitForWindowExposed(form))
            return nullptr;
        return form;
    }

    // Enter in the code field; the card loads once the event that carried the key is over.
    static void enterCode(WarehouseScreen* form, const QString& code) {
        form->EAN->setEditText(code);
        emit form->EAN->lineEdit()->returnPressed();
        QCoreApplication::processEvents();
    }

  private slots:
    void initTestCase() { vendaro::testing::UseTemporaryUserSettings(userSettings_); }
    void init() { f_ = std::make_unique<SalesFixture>(); }
    void cleanup() { f_.reset(); }

    // Both tabs fit a 1024 x 768 screen inside a window manager's frame (title bar and edges).
    void fitsTheSmallestScreen() {
        QVERIFY(f_->start());
        WarehouseScreen* form = open();
        QVERIFY(form != nullptr);
        const QSize hint = form->minimumSizeHint();
        QVERIFY2(hint.width() <= 1020 && hint.height() <= 720,
                 qPrintable(QStringLiteral("%1 x %2").arg(hint.width()).arg(hint.height())));
    }

    void previewIsTheGoodsButtonAndFollowsTheEditor() {
        f_->card("85", {{"Jmeno", "Čaj"}, {"Cena", "12,5"}, {"Barva", "00FF00"}, {"Pismo", "000000"}});
        QVERIFY(f_->start());
        WarehouseScreen* form = open();
        QVERIFY(form != nullptr);
        QVERIFY(qobject_cast<GoodsButton*>(form->NahledBut) != nullptr);
        enterCode(form, QStringLiteral("85"));
        QCOMPARE(form->NahledBut->text(), QStringLiteral("Čaj"));
        QCOMPARE(form->NahledBut->badge(), QStringLiteral("12,5Kč"));
        QCOMPARE(form->NahledBut->buttonColour(), QColor(0, 255, 0));
        QCOMPARE(form->NahledBut->textColour(), QColor(0, 0, 0));
        // Typed, not saved: the preview follows, the card stays as it was.
        form->Jmeno->setText(QStringLiteral("Čaj zelený"));
        form->CenaPolozky->setText(QStringLiteral("13"));
        QCOMPARE(form->NahledBut->text(), QStringLiteral("Čaj zelený"));
        QCOMPARE(form->NahledBut->badge(), QStringLiteral("13Kč"));
        QCOMPARE(vendaro::ProfileFile(f_->dir / "SkladoveKarty/85.dat").readString("Global", "Jmeno", ""),
                 std::string("Čaj"));
    }

    void codeColourOnlyWithTheCheck_data() {
        QTest::addColumn<bool>("check");
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("valid");
        QTest::newRow("digits") << true << QStringLiteral("8594001") << true;
        QTest::newRow("diacritic") << true << QStringLiteral("čaj") << false;
        QTest::newRow("check off keeps the colour") << false << QStringLiteral("čaj") << true;
    }
    void codeColourOnlyWithTheCheck() {
        QFETCH(bool, check);
        QFETCH(QString, code);
        QFETCH(bool, valid);
        QVERIFY(f_->start());
        f_->settings().EANCheck = check;
        WarehouseScreen* form = open();
        QVERIFY(form != nullptr);
        form->EAN->setEditText(code);
        QCOMPARE(form->EAN->property("codeValid").toBool(), valid);
    }

    // The warehouse and the direct sale dialog list the rates of the last configuration load; a
    // rate typed on the settings screen but not saved reaches neither.
    void ratesAsLoadedLikeTheDirectSaleDialogAndCategoriesInCzechOrder() {
        for (const char* name : {"Tabák", "Šperky", "Čaj", "cukr", "Sýry"}) f_->category(name, {});
        QVERIFY(f_->start());
        vendaro::testing::WriteAll(f_->dir / "Kasomat.cfg",
                                   "[Global]\r\nSMTPServer=mail.example.cz\r\nDPHSazba2=12\r\n");
        vendaro::LoadConfig(f_->settings(), f_->shell->cashRegister().mail(), f_->dir.path(),
                            vendaro::LoadMoment::Later, f_->trace, &f_->shell->cashRegister().changes());
        f_->settings().DPHSazba2 = "99";  // typed, not saved
        WarehouseScreen* form = open();
        QVERIFY(form != nullptr);
        QCOMPARE(
            Items(form->DPHSazbaPolozky),
            Items(WidgetNamed<QComboBox>(f_->shell->screens().directSaleDialog.get(), "DPHSazbaPolozky")));
        QCOMPARE(form->DPHSazbaPolozky->itemText(1), QStringLiteral("12"));
        QCOMPARE(Items(form->KategorieVyber),
                 (QStringList{QStringLiteral("-"), QStringLiteral("cukr"), QStringLiteral("Čaj"),
                              QStringLiteral("Sýry"), QStringLiteral("Šperky"), QStringLiteral("Tabák")}));
    }

    void codeHistoryLastsBetweenRuns() {
        f_->card("4711", {{"Jmeno", "Kolínská"}});
        QVERIFY(f_->start());
        WarehouseScreen* form = open();
        QVERIFY(form != nullptr);
        enterCode(form, QStringLiteral("4711"));
        QCOMPARE(form->Jmeno->text(), QStringLiteral("Kolínská"));

        f_ = std::make_unique<SalesFixture>();
        f_->card("4711", {{"Jmeno", "Kolínská"}});
        QVERIFY(f_->start());
        form = open();
        QVERIFY(form != nullptr);
        QCOMPARE(Items(form->EAN).value(0), QStringLiteral("4711"));
        // A pick from the open list loads the card.
        form->EAN->showPopup();
        QTest::keyClick(form->EAN->view(), Qt::Key_Return);
        QCoreApplication::processEvents();
        QCOMPARE(form->Jmeno->text(), QStringLiteral("Kolínská"));
    }

    // A finger's traps: a tap into the code field selects the code (the next scan replaces it),
    // the rate list's rows and the search's clear key are a finger's size, a deleted card leaves
    // an empty form, and a code no scanner sends is refused before anything is asked.
    void touchTraps() {
        f_->card("7", {{"Jmeno", "Pivo"}, {"Cena", "25"}});
        QVERIFY(f_->start());
        WarehouseScreen* form = open();
        QVERIFY(form != nullptr);
        form->Zalozky->setCurrentIndex(0);
        enterCode(form, QStringLiteral("7"));
        QCOMPARE(form->Jmeno->text(), QStringLiteral("Pivo"));
        form->EAN->lineEdit()->deselect();
        QTest::mouseClick(form->EAN->lineEdit(), Qt::LeftButton, {}, QPoint(8, 10));
        QCoreApplication::processEvents();
        QCOMPARE(form->EAN->lineEdit()->selectedText(), QStringLiteral("7"));

        form->DPHSazbaPolozky->showPopup();
        QAbstractItemView* rows = form->DPHSazbaPolozky->view();
        QTRY_VERIFY(rows->isVisible());
        QVERIFY(rows->visualRect(rows->model()->index(0, 0)).height() >= 44);
        form->DPHSazbaPolozky->hidePopup();
        auto* clear = form->findChild<QPushButton*>(QStringLiteral("VymazatHledani"));
        QVERIFY(clear != nullptr);
        QVERIFY(clear->width() >= 44 && clear->height() >= 44);
        form->HledatKartu->setText(QStringLiteral("piv"));
        QTest::mouseClick(clear, Qt::LeftButton);
        QCOMPARE(form->HledatKartu->text(), QString());

        f_->op.confirmAnswers = {true};
        form->SmazatEANClick();
        QVERIFY(!std::filesystem::exists(f_->dir / "SkladoveKarty/7.dat"));
        QCOMPARE(form->EAN->currentText(), QString());
        QCOMPARE(form->Jmeno->text(), QString());
        form->ZaplacenoButClick();
        QVERIFY(!std::filesystem::exists(f_->dir / "SkladoveKarty/7.dat"));

        f_->op.log.clear();
        enterCode(form, QStringLiteral("85940010859400317001120103"));
        QCOMPARE(f_->op.log.size(), std::size_t{1});
        QVERIFY2(f_->op.log[0].rfind("error: ", 0) == 0, f_->op.log[0].c_str());
        QCOMPARE(form->EAN->lineEdit()->selectedText(), QStringLiteral("85940010859400317001120103"));
    }

    // Enter on a code that the history holds is one request, not a second one as a pick: a code
    // without a card asks once whether to make one.
    void enterOnACodeOfTheHistoryAsksOnce() {
        QVERIFY(f_->start());
        WarehouseScreen* form = open();
        QVERIFY(form != nullptr);
        f_->op.confirmAnswers = {false, false, false};
        for (int i = 0; i < 2; ++i) {  // the second time the code is in the history
            enterCode(form, QStringLiteral("999"));
            // The question's box takes the focus from the field, which ends its editing.
            emit form->EAN->lineEdit()->editingFinished();
            QCoreApplication::processEvents();
        }
        QCOMPARE(std::count_if(f_->op.log.begin(), f_->op.log.end(),
                               [](const std::string& line) { return line.rfind("confirm:", 0) == 0; }),
                 2);
        QVERIFY(!std::filesystem::exists(f_->dir / "SkladoveKarty/999.dat"));
    }

    // The import dialog shows what the file would do; only "Zapsat" writes, and a file with a bad
    // line offers nothing to write at all.
    void importWritesOnlyWhatTheOperatorConfirms_data() {
        QTest::addColumn<QString>("csv");
        QTest::addColumn<QString>("press");  // the dialog's button, "" when it has to lack "Zapsat"
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("written");
        const QString good = QStringLiteral("Kód;Název;Cena\n7001;Káva;99\n7002;Čaj;45\n");
        QTest::newRow("cancelled") << good << QStringLiteral("Zrušit")
                                   << QStringLiteral("Řádek 3: 7002 – Čaj") << 0;
        QTest::newRow("confirmed") << good << QStringLiteral("Zapsat")
                                   << QStringLiteral("Řádek 2: 7001 – Káva") << 2;
        QTest::newRow("bad line") << QStringLiteral("7001;Káva;99\n7002;Čaj;zdarma\n") << QString()
                                  << QStringLiteral("Řádek 2 (kód „7002“)") << 0;
    }
    void importWritesOnlyWhatTheOperatorConfirms() {
        QFETCH(QString, csv);
        QFETCH(QString, press);
        QFETCH(QString, shown);
        QFETCH(int, written);
        QVERIFY(f_->start());
        WarehouseScreen* form = open();
        QVERIFY(form != nullptr);
        vendaro::testing::WriteAll(f_->dir / "karty.csv", csv.toStdString());

        QString details;
        QStringList buttons;
        QTimer::singleShot(0, this, [&] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (dialog == nullptr || dialog->objectName() != QStringLiteral("ImportDialog"))
                return;
            details = dialog->findChild<QPlainTextEdit*>()->toPlainText();
            for (QPushButton* b : dialog->findChildren<QPushButton*>()) buttons << b->text();
            for (QPushButton* b : dialog->findChildren<QPushButton*>())
                if (b->text() == (press.isEmpty() ? QStringLiteral("Zavřít") : press))
                    b->click();
        });
        form->importCards(QString::fromStdString((f_->dir / "karty.csv").string()));
        QVERIFY2(details.contains(shown), qPrintable(details));
        QCOMPARE(buttons.contains(QStringLiteral("Zapsat")), !press.isEmpty());
        QCOMPARE(static_cast<int>(vendaro::ListStockCards(f_->dir.path()).size()), written);
        QCOMPARE(form->Zbozi->count(), written);
    }

    // An old export read back: the dialog says per card what changes, old → new, and keeps the
    // stock levels sold since until the operator chooses "Přepsat stav skladu".
    void importKeepsTheStockUnlessTheOperatorOverwritesIt() {
        f_->card("7001", {{"Jmeno", "Káva"}, {"Cena", "99"}, {"Skladem", "4"}});
        QVERIFY(f_->start());
        WarehouseScreen* form = open();
        QVERIFY(form != nullptr);
        vendaro::testing::WriteAll(f_->dir / "karty.csv", "7001;Káva;105;1;1;10\n");
        QString kept, overwritten;
        QTimer::singleShot(0, this, [&] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (dialog == nullptr || dialog->objectName() != QStringLiteral("ImportDialog"))
                return;
            auto* details = dialog->findChild<QPlainTextEdit*>(QStringLiteral("ImportDetails"));
            kept = details->toPlainText();
            auto* overwrite = dialog->findChild<QCheckBox*>(QStringLiteral("PrepsatStavSkladu"));
            overwrite->click();
            overwritten = details->toPlainText();
            for (QPushButton* b : dialog->findChildren<QPushButton*>())
                if (b->text() == QStringLiteral("Zapsat"))
                    b->click();
        });
        form->importCards(QString::fromStdString((f_->dir / "karty.csv").string()));
        QVERIFY2(kept.contains(QStringLiteral("Řádek 1: 7001 – Káva\n    Cena: 99 → 105\n")),
                 qPrintable(kept));
        QVERIFY2(kept.contains(QStringLiteral("Stav skladu existujících karet zůstává")), qPrintable(kept));
        QVERIFY2(!kept.contains(QStringLiteral("Skladem:")), qPrintable(kept));
        QVERIFY2(overwritten.contains(QStringLiteral("    Skladem: 4 → 10\n")), qPrintable(overwritten));
        const vendaro::ProfileFile card(f_->dir / "SkladoveKarty/7001.dat");
        QCOMPARE(card.readString("Global", "Skladem", ""), std::string("10"));
        QCOMPARE(card.readString("Global", "Cena", ""), std::string("105"));
    }

    // A card saved into a category is on the sales screen's goods page as soon as the warehouse
    // closes, without another tap on the category.
    void closingRebuildsTheGoodsPage() {
        f_->card("1", {{"Jmeno", "Rohlík"}});
        f_->category("Pečivo", {"1"});
        QVERIFY(f_->start());
        WarehouseScreen* form = open();
        QVERIFY(form != nullptr);
        QVERIFY(!f_->form()->isVisible());
        form->EAN->setEditText(QStringLiteral("2"));
        form->PridatNovyEANClick();
        QCOMPARE(form->Jmeno->text(), QStringLiteral("2"));  // the new card is loaded at once
        form->Jmeno->setText(QStringLiteral("Chléb"));
        form->KategorieVyber->setEditText(QStringLiteral("Pečivo"));
        form->ZaplacenoButClick();
        QCOMPARE(f_->bytes(f_->dir / "Kategorie/Pečivo.dat"), std::string("1\r\n2\r\n"));
        QVERIFY(GoodsButtonAt(f_->panel(), 1)->isHidden());

        form->close();
        QTRY_VERIFY(f_->form()->isVisible());
        QVERIFY(!GoodsButtonAt(f_->panel(), 1)->isHidden());
        QCOMPARE(GoodsButtonAt(f_->panel(), 1)->text(), QStringLiteral("Chléb"));
    }

    // Opening the warehouse again refills the rate list; the card in the editor keeps its rate,
    // and "Uložit změny" writes the rate the card had.
    void reopeningKeepsTheShownCardsRate() {
        f_->card("7", {{"Jmeno", "Pivo"}, {"Cena", "25"}, {"SazbaDPH", "2"}});
        QVERIFY(f_->start());
        f_->settings().DPHSazba2 = "21";
        f_->shell->screens().directSaleDialog->fillRates(f_->settings());
        WarehouseScreen* form = open();
        QVERIFY(form != nullptr);
        enterCode(form, QStringLiteral("7"));
        QCOMPARE(form->DPHSazbaPolozky->currentIndex(), 1);
        form->close();
        form = open();
        QVERIFY(form != nullptr);
        QCOMPARE(form->DPHSazbaPolozky->currentIndex(), 1);
        form->ZaplacenoButClick();
        QCOMPARE(vendaro::ProfileFile(f_->dir / "SkladoveKarty/7.dat").readString("Global", "SazbaDPH", ""),
                 std::string("2"));
    }

    // "Uložit změny" without a card in the editor says why nothing is saved.
    void savingWithoutACardSaysWhy() {
        QVERIFY(f_->start());
        WarehouseScreen* form = open();
        QVERIFY(form != nullptr);
        form->EAN->setEditText(QString());
        form->ZaplacenoButClick();
        QCOMPARE(f_->op.log.size(), std::size_t{1});
        QVERIFY2(f_->op.log[0].find("Není načtena žádná skladová karta") != std::string::npos,
                 f_->op.log[0].c_str());
        QVERIFY(vendaro::ListStockCards(f_->dir.path()).empty());
    }

    // The card list by name in Czech order, narrowed to the cards whose code or name holds the
    // searched text; a tap loads the card of the entry, whatever its place.
    void cardListInCzechOrderNarrowedByCodeOrName_data() {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("all") << QString()
                             << QStringList{"cukr", "Čaj", "hrách", "chléb", "Šunka", "Žvýkačky"};
        QTest::newRow("part of a name, any case") << QStringLiteral("CH") << QStringList{"hrách", "chléb"};
        QTest::newRow("part of a code") << QStringLiteral("859") << QStringList{"chléb", "Šunka"};
        QTest::newRow("nothing") << QStringLiteral("xyz") << QStringList{};
    }
    void cardListInCzechOrderNarrowedByCodeOrName() {
        QFETCH(QString, search);
        QFETCH(QStringList, names);
        f_->card("1", {{"Jmeno", "Šunka"}});
        f_->card("2", {{"Jmeno", "Čaj"}});
        f_->card("3", {{"Jmeno", "hrách"}});
        f_->card("4", {{"Jmeno", "Žvýkačky"}});
        f_->card("5", {{"Jmeno", "cukr"}});
        f_->card("8590001", {{"Jmeno", "chléb"}});
        f_->card("8591", {{"Jmeno", "Šunka"}});
        QVERIFY(f_->start());
        WarehouseScreen* form = open();
        QVERIFY(form != nullptr);
        form->HledatKartu->setText(search);
        QStringList shown;
        for (int i = 0; i < form->Zbozi->count(); ++i)
            if (shown.isEmpty() || shown.back() != form->Zbozi->item(i)->text())
                shown << form->Zbozi->item(i)->text();
        QCOMPARE(shown, names);
        if (names.isEmpty())
            return;
        form->Zbozi->setCurrentRow(form->Zbozi->count() - 1);
        form->ZboziClick();
        QCoreApplication::processEvents();
        QCOMPARE(form->Jmeno->text(), names.back());
        // A refresh (after a save) keeps the list narrowed.
        form->FormShow();
        QCOMPARE(form->Zbozi->item(form->Zbozi->count() - 1)->text(), names.back());
    }

    // The highlighted row of an open drop-down list is legible (the style sheet's white ground
    // once met the palette's white text).
    void highlightedRowOfADropDownIsLegible() {
        QVERIFY(f_->start());
        WarehouseScreen* form = open();
        QVERIFY(form != nullptr);
        QComboBox* rates = form->DPHSazbaPolozky;
        rates->setCurrentIndex(1);
        rates->showPopup();
        QAbstractItemView* view = rates->view();
        QTRY_VERIFY(view->isVisible());
        // The row under the finger is the highlighted one.
        const QModelIndex second = view->model()->index(1, 0);
        view->setCurrentIndex(second);
        view->selectionModel()->select(second, QItemSelectionModel::ClearAndSelect);
        const QRect row = view->visualRect(second);
        const QImage picture = view->viewport()->grab(row).toImage();
        std::map<QRgb, int> counts;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x) ++counts[picture.pixel(x, y)];
        QVERIFY(counts.size() > 1);  // some text is drawn at all
        const auto ground = std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) {
                                return a.second < b.second;
                            })->first;
        int farthest = 0;
        for (const auto& [rgb, n] : counts)
            farthest = std::max(farthest, std::abs(qGray(rgb) - qGray(ground)));
        if (!qEnvironmentVariableIsEmpty("VENDARO_SCREENSHOTS"))
            picture.save(qEnvironmentVariable("VENDARO_SCREENSHOTS") +
                         QStringLiteral("/warehouse-drop-down-row.png"));
        QVERIFY2(farthest >= 120, qPrintable(QStringLiteral("ground %1, text at most %2 grey levels apart")
                                                 .arg(QColor(ground).name())
                                                 .arg(farthest)));
        rates->hidePopup();
    }
};

QTEST_MAIN(WarehouseScreenTest)
#include "warehouse_screen_test.moc"
