// The sales screen driven through its real widgets on a temporary data folder: selling by code and
// Enter (keyboard and keypad), by a goods button, removing a line, switching accounts, paging the
// goods and categories, the layout rule and the focus rule of the clock.
#include "sales_fixture.h"

#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <filesystem>
#include <memory>

#include "core/register/sales_session.h"
#include "ui/base/toggle_switch.h"
#include "ui/register/direct_sale_dialog.h"
#include "ui/register/goods_button.h"
#include "ui/register/keypad.h"
#include "ui/register/money_edit.h"
#include "ui/register/receipt_list.h"

using namespace vendaro;
using namespace vendaro::ui;
using vendaro::testing::CategoryButtonAt;
using vendaro::testing::CategoryButtons;
using vendaro::testing::GoodsButtonAt;
using vendaro::testing::GoodsButtons;
using vendaro::testing::ReadAll;
using vendaro::testing::SalesFixture;
using vendaro::testing::WidgetNamed;
using vendaro::testing::WriteAll;

namespace {

// The two codes name card files in SkladoveKarty and are typed into the code field. kSunka must
// also match a line of the account fixtures, since removing that line gives its quantity back to
// this card.
const std::string kEidam = "8594001111111";
const std::string kSunka = "8594002222222";

// Reads a prepared file, byte for byte, from the folder set at build time by
// VENDARO_TEST_FIXTURES. rel is relative to that folder, for example "register/three_lines.dat".
std::string Fixture(const std::string& rel) {
    return ReadAll(std::filesystem::path(VENDARO_TEST_FIXTURES) / rel);
}

// isVisible is true only when the button and all its ancestors are shown. Counts are therefore
// meaningful only after start() has shown the window; before that every count is 0.
int VisibleCount(const std::vector<GoodsButton*>& buttons) {
    return static_cast<int>(
        std::count_if(buttons.begin(), buttons.end(), [](GoodsButton* b) { return b->isVisible(); }));
}

// Without a position, QTest clicks the middle of the widget. The click goes through the widget's
// real mouse handling, as a finger on a touch screen would.
void Tap(QWidget* w) {
    QTest::mouseClick(w, Qt::LeftButton);
}

// Each character becomes one keypad key name, so "C1,5" taps C, 1, "," and 5 in that order. Keys
// whose names are longer, such as "Enter", must be tapped on their own through key().
void TapKeys(Keypad* keypad, const QString& keys) {
    for (const QChar c : keys) Tap(keypad->key(QString(c)));
}

}  // namespace

// Qt Test runs each private slot as a test function. initTestCase runs once, and init and cleanup
// run around every function and around every data row of a data-driven one.
class SalesScreenTest : public QObject {
    Q_OBJECT

    QTemporaryDir userSettings_;
    // Rebuilt for every function and every data row, so each gets its own temporary data folder,
    // clock and operator log.
    std::unique_ptr<SalesFixture> f_;

    SalesPanel* p() const { return f_->panel(); }
    // What the scripted operator was shown, one entry per message with a prefix such as "notice: "
    // or "error: ". An empty log means the action ran without any message.
    std::vector<std::string>& log() const { return f_->op.log; }

    // The keys go where a keyboard's go: to the widget Qt holds as the focus widget.
    void typeCode(const std::string& code) {
        // QApplication::focusWidget is null while no window of the application is active, so the
        // window must be active before the focus can be read. A failing QVERIFY here only returns
        // from this helper; the calling test goes on and records the failure.
        QVERIFY(activate());
        WidgetNamed<QComboBox>(p(), "EAN")->setFocus();
        // Focusing an editable QComboBox hands the focus to its line edit, so the clicks land
        // where a keyboard's or a scanner's keys would.
        QWidget* focus = QApplication::focusWidget();
        QVERIFY(focus != nullptr);
        QTest::keyClicks(focus, QString::fromStdString(code));
        QTest::keyClick(focus, Qt::Key_Return);
    }
    void setQuantity(const QString& text) {
        // Cleared first, because the keys would otherwise be added to the "1,00" or other text
        // already in the field.
        WidgetNamed<QLineEdit>(p(), "ProdejKusu")->clear();
        QTest::keyClicks(WidgetNamed<QLineEdit>(p(), "ProdejKusu"), text);
    }
    void selectRow(int row) {
        // Clicks the middle of the row's rectangle in viewport coordinates, so the selection comes
        // from a real mouse press. item(row) must exist, so the row has to be shown already.
        ReceiptList* list = WidgetNamed<ReceiptList>(p(), "UctenkaViditelna");
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(list->item(row)).center());
    }
    bool activate() {
        // Some window managers refuse or delay activation, so callers check the result rather than
        // assume it.
        f_->form()->activateWindow();
        return QTest::qWaitForWindowActive(f_->form());
    }

  private slots:
    void initTestCase() {
        QVERIFY(userSettings_.isValid());
        // Runs before any widget exists, so that nothing reads or writes the real user's settings,
        // including the code field's history.
        vendaro::testing::UseTemporaryUserSettings(userSettings_);
        // The touch style is applied to the whole application, so every size measured in the
        // layout tests is the styled one.
        ApplyTouchStyle(*qApp);
    }
    void init() {
        // The code field's history lives in these settings and survives the screen, as
        // historyOutlivesTheScreen shows. Clearing them makes every test start with an empty
        // history, which the count of 0 in badInputChangesNothing relies on.
        QSettings(QStringLiteral("Vendaro"), QStringLiteral("Vendaro")).clear();
        // The fixture's constructor writes Kasomat.cfg and the empty card and category folders.
        // start() is left to each test so that it can write cards, categories and accounts first.
        f_ = std::make_unique<SalesFixture>();
    }
    // Destroys the windows before the temporary folder they may still be writing into.
    void cleanup() { f_.reset(); }

    void codeAndEnterSellsFromTheCard_data() {
        // byKeypad picks the way the code and quantity are entered. quantityBack sets
        // PoProdejiVracetMnozstvi, and quantityAfter is what the quantity field must show after
        // the sale.
        QTest::addColumn<bool>("byKeypad");
        QTest::addColumn<bool>("quantityBack");
        QTest::addColumn<QString>("quantityAfter");
        // With PoProdejiVracetMnozstvi on, the field goes back to "1,00"; with it off, the keypad
        // row keeps the "1,5" it typed.
        QTest::newRow("keyboard, quantity back to 1,00") << false << true << "1,00";
        QTest::newRow("keypad, quantity kept for the next sale") << true << false << "1,5";
    }
    void codeAndEnterSellsFromTheCard() {
        QFETCH(bool, byKeypad);
        QFETCH(bool, quantityBack);
        QFETCH(QString, quantityAfter);
        // Ten in stock and a sale of 1,5 leave 8,5. SazbaDPH "1" is kept in the line as DPH "1"
        // and shown in the note as [15%].
        f_->card(kEidam, {{"Jmeno", "Eidam 30%"}, {"Cena", "12,9"}, {"Skladem", "10"}, {"SazbaDPH", "1"}});
        QVERIFY(f_->start());
        // Changed on the live settings after start(), because start() loads Kasomat.cfg. The value
        // is then in place when the sale reads it.
        f_->settings().PoProdejiVracetMnozstvi = quantityBack;

        if (byKeypad) {
            QVERIFY(activate());
            // TouchBut shows the keypad, and the keypad types into whichever field has the focus.
            Tap(WidgetNamed<QPushButton>(p(), "TouchBut"));
            QVERIFY(WidgetNamed<Keypad>(p(), "TouchKeyboard1")->isVisible());
            WidgetNamed<QLineEdit>(p(), "ProdejKusu")->setFocus();
            // "C" clears the "1,00" the field starts with, so the result is exactly "1,5".
            TapKeys(WidgetNamed<Keypad>(p(), "TouchKeyboard1"), QStringLiteral("C1,5"));
            QCOMPARE(WidgetNamed<QLineEdit>(p(), "ProdejKusu")->text(), QStringLiteral("1,5"));
            Tap(WidgetNamed<Keypad>(p(), "TouchKeyboard1")
                    ->key(QStringLiteral("Enter")));  // Enter in the quantity: on to the code
            QVERIFY(WidgetNamed<QComboBox>(p(), "EAN")->lineEdit()->hasFocus());
            // The code's digits go into the code field only because Enter in the quantity field
            // moved the focus there.
            TapKeys(WidgetNamed<Keypad>(p(), "TouchKeyboard1"), QString::fromStdString(kEidam));
            QCOMPARE(WidgetNamed<QComboBox>(p(), "EAN")->currentText(), QString::fromStdString(kEidam));
            // Enter in the code field is what sells; until now nothing has been written.
            Tap(WidgetNamed<Keypad>(p(), "TouchKeyboard1")->key(QStringLiteral("Enter")));
        } else {
            setQuantity(QStringLiteral("1,5"));
            typeCode(kEidam);
        }

        // No notice and no error: the sale went through without asking the operator anything.
        QCOMPARE(log(), std::vector<std::string>{});
        // The list item's own text stays empty; the whole line is drawn from the rich text in
        // notes(row).
        QCOMPARE(WidgetNamed<ReceiptList>(p(), "UctenkaViditelna")->count(), 1);
        QCOMPARE(WidgetNamed<ReceiptList>(p(), "UctenkaViditelna")->item(0)->text(), QString());
        QCOMPARE(WidgetNamed<ReceiptList>(p(), "UctenkaViditelna")->notes(0),
                 QStringLiteral("<Font face=\"Courier\"><b>1,5x</b> <font color=\"#3300CC\">Eidam 30%</font> "
                                "(1,5x 12,9Kč)= <b>19,35Kč</b> <i>[15%]</i></font>"));
        QCOMPARE(WidgetNamed<QLabel>(p(), "CelkovaCena")->text(), QStringLiteral("19,35Kč"));
        // The account file counts its lines under [Data] Polozek and keeps line n in section
        // Data<n>, with line numbers starting at 1.
        QCOMPARE(ProfileFile(f_->account(1)).readString("Data", "Polozek", ""), "1");
        QCOMPARE(f_->lineKey(1, 1, "Kusu"), "1,5");
        QCOMPARE(f_->lineKey(1, 1, "EAN"), kEidam);
        QCOMPARE(f_->lineKey(1, 1, "Jmeno"), "Eidam 30%");
        QCOMPARE(f_->lineKey(1, 1, "Cena"), "12,9");
        QCOMPARE(f_->lineKey(1, 1, "DPH"), "1");
        // The line is stamped with the fixed clock's time, written as seconds.
        QCOMPARE(f_->lineKey(1, 1, "DateTime"), vendaro::testing::kSaleSeconds);
        // 10 − 1,5 = 8,5 is written back to the card's Skladem.
        QCOMPARE(f_->stock(kEidam), "8,5");
        // After a sale the code field is emptied, ready for the next scan.
        QCOMPARE(WidgetNamed<QComboBox>(p(), "EAN")->currentText(), QString());
        QCOMPARE(WidgetNamed<QLineEdit>(p(), "ProdejKusu")->text(), quantityAfter);
        // The code went into the field's history, newest first.
        QCOMPARE(WidgetNamed<QComboBox>(p(), "EAN")->itemText(0), QString::fromStdString(kEidam));
    }

    // Every refusal leaves the account, the card and the fields as they were; at the code field it
    // is a notice, which never takes the keyboard a scanner types into.
    void badInputChangesNothing_data() {
        // One row for each refusal. skladem is written into the card, and message is the start of
        // the single entry the log must hold.
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<QString>("skladem");
        QTest::addColumn<QString>("message");
        // A code with no card file is refused with the message built by GoodsNotFoundMessage.
        QTest::newRow("code without a card")
            << "999"
            << "1"
            << "5" << QString::fromStdString("notice: " + till::GoodsNotFoundMessage("999"));
        QTest::newRow("no code") << ""
                                 << "1"
                                 << "5"
                                 << "notice: Není zadán kód zboží.";
        // A code containing ".." would reach a file outside SkladoveKarty, so it is refused before
        // any file is opened.
        QTest::newRow("code that would leave the card folder")
            << "../Kasomat"
            << "1"
            << "5"
            << "notice: Kód zboží „../Kasomat“ nelze použít jako název souboru";
        // An empty quantity has no digit and is refused even though the code has a card.
        QTest::newRow("quantity without a digit") << QString::fromStdString(kEidam) << ""
                                                  << "5"
                                                  << "notice: Zadané množství „“ neobsahuje žádnou číslici.";
        // With the card's stock at 0, a quantity of 1 hits kNotEnoughStock under the settings
        // start() loads.
        QTest::newRow("stock exhausted, selling below zero not allowed")
            << QString::fromStdString(kEidam) << "1"
            << "0" << QString::fromStdString(std::string("notice: ") + till::kNotEnoughStock);
    }
    void badInputChangesNothing() {
        QFETCH(QString, code);
        QFETCH(QString, quantity);
        QFETCH(QString, skladem);
        QFETCH(QString, message);
        // No SazbaDPH is given; this test only checks that nothing changes.
        f_->card(kEidam, {{"Jmeno", "Eidam 30%"}, {"Cena", "12,9"}, {"Skladem", skladem.toStdString()}});
        // The account starts with two lines, so "unchanged" means two lines and the same bytes,
        // not an empty account.
        WriteAll(f_->account(1), Fixture("register/three_lines_without_2.dat"));
        QVERIFY(f_->start());
        // The snapshots are taken after start(), so anything start() itself writes does not count
        // against the refusal.
        const std::string cardBefore = f_->bytes(f_->dir / ("SkladoveKarty/" + kEidam + ".dat"));
        const std::string accountBefore = f_->bytes(f_->account(1));
        const QString totalBefore = WidgetNamed<QLabel>(p(), "CelkovaCena")->text();

        setQuantity(quantity);
        typeCode(code.toStdString());

        // Exactly one message, and nothing more, for each refused sale. startsWith allows the
        // message to carry further text after the expected part.
        QCOMPARE(log().size(), std::size_t{1});
        QVERIFY2(QString::fromStdString(log()[0]).startsWith(message), log()[0].c_str());
        QCOMPARE(f_->bytes(f_->dir / ("SkladoveKarty/" + kEidam + ".dat")), cardBefore);
        // Compares the whole file byte for byte, so even a rewrite with the same content would
        // make the test fail.
        QCOMPARE(f_->bytes(f_->account(1)), accountBefore);
        QCOMPARE(WidgetNamed<ReceiptList>(p(), "UctenkaViditelna")->count(), 2);
        QCOMPARE(WidgetNamed<QLabel>(p(), "CelkovaCena")->text(), totalBefore);
        QCOMPARE(WidgetNamed<QComboBox>(p(), "EAN")->currentText(), code);  // the code stays for a correction
        // ... selected, so that the next scan replaces it instead of being appended to it.
        if (!code.isEmpty()) {
            // The refused code is left selected, so typing "77" replaces it rather than adding to
            // it.
            QCOMPARE(WidgetNamed<QComboBox>(p(), "EAN")->lineEdit()->selectedText(), code);
            QTest::keyClicks(WidgetNamed<QComboBox>(p(), "EAN")->lineEdit(), QStringLiteral("77"));
            QCOMPARE(WidgetNamed<QComboBox>(p(), "EAN")->currentText(), QStringLiteral("77"));
            // Puts the refused code back so the field is as the refusal left it for the remaining
            // checks.
            WidgetNamed<QComboBox>(p(), "EAN")->setEditText(code);
        }
        // The quantity is kept as typed, even when it was the empty text that caused the refusal.
        QCOMPARE(WidgetNamed<QLineEdit>(p(), "ProdejKusu")->text(), quantity);
        // Only a sold code enters the history; this depends on init() having cleared the settings.
        QCOMPARE(WidgetNamed<QComboBox>(p(), "EAN")->count(), 0);  // nothing sold, nothing remembered
    }

    // "Přidat do účtu" sells by the quantity field without the stock check and keeps the code.
    void addButtonSellsWithoutTheStockCheck() {
        // The card has 0 in stock, and selling below zero is turned off after start(); the button
        // still sells.
        f_->card("12", {{"Jmeno", "Banány"}, {"Cena", "34,9"}, {"Skladem", "0"}});
        QVERIFY(f_->start());
        f_->settings().ProdejMinus = false;
        setQuantity(QStringLiteral("2"));
        // Typed straight into the line edit without Enter, so nothing is sold before the button is
        // pressed.
        QTest::keyClicks(WidgetNamed<QComboBox>(p(), "EAN")->lineEdit(), QStringLiteral("12"));
        Tap(WidgetNamed<QPushButton>(p(), "PridatDoUctuBut"));
        QCOMPARE(log(), std::vector<std::string>{});
        // 0 − 2 = −2: the stock check is skipped but the stock is still lowered.
        QCOMPARE(f_->stock("12"), "-2");
        QCOMPARE(f_->lineKey(1, 1, "Kusu"), "2");
        // Unlike Enter, the button leaves the code in the field, so the same goods can be added
        // again.
        QCOMPARE(WidgetNamed<QComboBox>(p(), "EAN")->currentText(), QStringLiteral("12"));
        QCOMPARE(WidgetNamed<QLineEdit>(p(), "ProdejKusu")->text(), QStringLiteral("1,00"));
        // Worked number: 2 × 34,9 = 69,8.
        QCOMPARE(WidgetNamed<QLabel>(p(), "CelkovaCena")->text(), QStringLiteral("69,8Kč"));
    }

    // A code typed or scanned is sold exactly as read: the history never widens it to an older code.
    void typedCodeIsNeverCompletedFromTheHistory() {
        // The card has no Cena; only the code and the stock matter here.
        f_->card("12345", {{"Jmeno", "A"}, {"Skladem", "9"}});
        QVERIFY(f_->start());
        typeCode("12345");
        QCOMPARE(WidgetNamed<QComboBox>(p(), "EAN")->itemText(0), QStringLiteral("12345"));
        // "12" is a prefix of the remembered "12345". The notice shows that "12" was looked up
        // exactly as typed and not completed from the history.
        typeCode("12");
        QCOMPARE(log(), std::vector<std::string>{"notice: " + till::GoodsNotFoundMessage("12")});
        QCOMPARE(WidgetNamed<ReceiptList>(p(), "UctenkaViditelna")->count(), 1);
        // 9 − 1 = 8 from the first sale only; the refused "12" took nothing.
        QCOMPARE(f_->stock("12345"), "8");
    }

    void goodsButtonSellsItsDefaultQuantity() {
        // R1 has a DefaultKusu of 0,5 and two in stock. R2 has no Skladem and gives its own
        // colours as hex RGB in Barva and Pismo.
        f_->card("R1", {{"Jmeno", "Rohlík"}, {"Cena", "2,50"}, {"DefaultKusu", "0,5"}, {"Skladem", "2"}});
        f_->card("R2", {{"Jmeno", "Chléb"}, {"Cena", "32"}, {"Barva", "00FF00"}, {"Pismo", "FFFFFF"}});
        f_->category("Pečivo", {"R1", "R2"});
        QVERIFY(f_->start());
        // Switched on before KatClick rebuilds the page. The page built by start() would not show
        // the stock in its captions.
        f_->settings().ZobrazitStavSkladu = true;
        // KatClick numbers categories from 1, whereas CategoryButtonAt counts from 0.
        p()->KatClick(1);

        GoodsButton* rohlik = GoodsButtonAt(p(), 0);
        // One button per code of the category; the other 48 stay hidden.
        QCOMPARE(VisibleCount(GoodsButtons(p())), 2);
        QCOMPARE(rohlik->text(), QStringLiteral("Rohlík [2]"));
        QCOMPARE(rohlik->badge(), QStringLiteral("2,50Kč"));  // the stored text, unformatted
        // The tooltip carries the goods code, which the tests use to tell buttons apart.
        QCOMPARE(rohlik->toolTip(), QStringLiteral("R1"));
        QCOMPARE(rohlik->buttonColour(), QColor(0, 0, 255));  // no Barva: blue on the first button
        QCOMPARE(rohlik->textColour(), QColor(0, 0, 0));
        // 00FF00 and FFFFFF from R2's card become green on the button and white text.
        QCOMPARE(GoodsButtonAt(p(), 1)->buttonColour(), QColor(0, 0xFF, 0));
        QCOMPARE(GoodsButtonAt(p(), 1)->textColour(), QColor(0xFF, 0xFF, 0xFF));

        // The quantity field was not touched, so the tap sells the card's DefaultKusu of 0,5.
        Tap(rohlik);

        QCOMPARE(log(), std::vector<std::string>{});
        QCOMPARE(f_->lineKey(1, 1, "Kusu"), "0,5");
        QCOMPARE(f_->lineKey(1, 1, "EAN"), "R1");
        // 2 − 0,5 = 1,5, and 0,5 × 2,50 = 1,25 for the total.
        QCOMPARE(f_->stock("R1"), "1,5");
        QCOMPARE(WidgetNamed<ReceiptList>(p(), "UctenkaViditelna")->count(), 1);
        QCOMPARE(WidgetNamed<QLabel>(p(), "CelkovaCena")->text(), QStringLiteral("1,25Kč"));
        QCOMPARE(rohlik->text(), QStringLiteral("Rohlík [1,5]"));  // the page was rebuilt after the sale

        // A sale by code leaves the captions as they were.
        typeCode("R1");
        QCOMPARE(f_->stock("R1"), "0,5");
        QCOMPARE(rohlik->text(), QStringLiteral("Rohlík [1,5]"));
        QCOMPARE(WidgetNamed<ReceiptList>(p(), "UctenkaViditelna")->count(), 2);
    }

    void odebratRemovesTheSelectedLine() {
        // The fixture account holds three lines, the second of them the kSunka goods. The card
        // starts with 5 in stock.
        WriteAll(f_->account(1), Fixture("register/three_lines.dat"));
        f_->card(kSunka, {{"Jmeno", "Šunka"}, {"Cena", "189,9"}, {"Skladem", "5"}});
        QVERIFY(f_->start());
        QCOMPARE(WidgetNamed<ReceiptList>(p(), "UctenkaViditelna")->count(), 3);
        QCOMPARE(WidgetNamed<QLabel>(p(), "CelkovaCena")->text(), QStringLiteral("361,1Kč"));

        // Rows are counted from 0, so this selects the second line.
        selectRow(1);
        QCOMPARE(WidgetNamed<ReceiptList>(p(), "UctenkaViditelna")->selectedRow(), 1);
        Tap(WidgetNamed<QPushButton>(p(), "OdebratButListek"));

        QCOMPARE(log(), std::vector<std::string>{});
        // After the removal the file must equal the prepared two-line fixture byte for byte, with
        // the later line renumbered.
        QCOMPARE(ReadAll(f_->account(1)), Fixture("register/three_lines_without_2.dat"));
        // Removing the line gives its quantity back: 5 + 1,5 = 6,5.
        QCOMPARE(f_->stock(kSunka), "6,5");
        QCOMPARE(WidgetNamed<ReceiptList>(p(), "UctenkaViditelna")->count(), 2);
        QVERIFY(
            WidgetNamed<ReceiptList>(p(), "UctenkaViditelna")->notes(1).contains(QStringLiteral("Banány")));
        // 361,1 − 76,25 = 284,85, which is 1,5 × 189,9, the quantity given back times the card's
        // price.
        QCOMPARE(WidgetNamed<QLabel>(p(), "CelkovaCena")->text(), QStringLiteral("76,25Kč"));
        // The selection is cleared, so a second tap would not remove another line.
        QCOMPARE(WidgetNamed<ReceiptList>(p(), "UctenkaViditelna")->selectedRow(), -1);
    }

    void odebratWithoutASelectedLineChangesNothing() {
        WriteAll(f_->account(1), Fixture("register/three_lines.dat"));
        QVERIFY(f_->start());
        // With no row selected, the tap gives an error and leaves both the file and the list
        // untouched.
        Tap(WidgetNamed<QPushButton>(p(), "OdebratButListek"));
        QCOMPARE(log(), std::vector<std::string>{std::string("error: ") + till::kNothingSelectedToRemove});
        QCOMPARE(ReadAll(f_->account(1)), Fixture("register/three_lines.dat"));
        QCOMPARE(WidgetNamed<ReceiptList>(p(), "UctenkaViditelna")->count(), 3);
    }

    void switchingAccountsTouchesNoFile() {
        // Account 1 holds two lines and account 2 three; account 3 has no file at all.
        WriteAll(f_->account(1), Fixture("register/three_lines_without_2.dat"));
        WriteAll(f_->account(2), Fixture("register/three_lines.dat"));
        f_->card("12", {{"Jmeno", "Banány"}, {"Cena", "34,9"}, {"Skladem", "50"}, {"SazbaDPH", "2"}});
        QVERIFY(f_->start());
        const std::string one = f_->bytes(f_->account(1));
        const std::string two = f_->bytes(f_->account(2));
        // The order of this array is the order of the marks in the strings the lambdas build.
        QPushButton* buttons[] = {WidgetNamed<QPushButton>(p(), "Ucet1But"),
                                  WidgetNamed<QPushButton>(p(), "Ucet2But"),
                                  WidgetNamed<QPushButton>(p(), "Ucet3But")};
        // One character per button, read from the dynamic property "selectedAccount": "*" for the
        // selected account, "-" for the others.
        auto selected = [&] {
            QString marks;
            for (QPushButton* b : buttons)
                marks += b->property("selectedAccount").toBool() ? QLatin1Char('*') : QLatin1Char('-');
            return marks;
        };
        QCOMPARE(selected(), QStringLiteral("*--"));
        QCOMPARE(WidgetNamed<ReceiptList>(p(), "UctenkaViditelna")->count(), 2);
        // Each button shows whether its account holds goods.
        auto holding = [&] {
            QString marks;
            // An account holding goods shows an icon; account 3, having no file, shows none.
            for (QPushButton* b : buttons) marks += b->icon().isNull() ? QLatin1Char('-') : QLatin1Char('o');
            return marks;
        };
        QCOMPARE(holding(), QStringLiteral("oo-"));
        // The same holding state is also given as text in the accessible description.
        QCOMPARE(WidgetNamed<QPushButton>(p(), "Ucet3But")->accessibleDescription(),
                 QStringLiteral("Účet je prázdný"));
        QCOMPARE(WidgetNamed<QPushButton>(p(), "Ucet2But")->accessibleDescription(),
                 QStringLiteral("Účet obsahuje zboží"));

        // Switching accounts only reads the files; the byte checks after three switches prove it.
        Tap(WidgetNamed<QPushButton>(p(), "Ucet2But"));
        QCOMPARE(selected(), QStringLiteral("-*-"));
        QCOMPARE(WidgetNamed<ReceiptList>(p(), "UctenkaViditelna")->count(), 3);
        QCOMPARE(WidgetNamed<QLabel>(p(), "CelkovaCena")->text(), QStringLiteral("361,1Kč"));
        Tap(WidgetNamed<QPushButton>(p(), "Ucet3But"));
        QCOMPARE(selected(), QStringLiteral("--*"));
        QCOMPARE(WidgetNamed<ReceiptList>(p(), "UctenkaViditelna")->count(), 0);
        QCOMPARE(WidgetNamed<QLabel>(p(), "CelkovaCena")->text(), QStringLiteral("0Kč"));
        Tap(WidgetNamed<QPushButton>(p(), "Ucet2But"));
        QCOMPARE(WidgetNamed<ReceiptList>(p(), "UctenkaViditelna")->count(), 3);
        QCOMPARE(f_->bytes(f_->account(1)), one);
        QCOMPARE(f_->bytes(f_->account(2)), two);
        // Merely selecting account 3 must not create its file.
        QCOMPARE(f_->bytes(f_->account(3)), std::string("(missing)"));

        // A sale goes into the selected account only.
        Tap(WidgetNamed<QPushButton>(p(), "Ucet3But"));
        // The first sale in account 3 creates its file, and its button gains the icon.
        typeCode("12");
        QCOMPARE(holding(), QStringLiteral("ooo"));
        QCOMPARE(WidgetNamed<ReceiptList>(p(), "UctenkaViditelna")->count(), 1);
        Tap(WidgetNamed<QPushButton>(p(), "Ucet2But"));
        // Account 2 already had three lines, so the new line becomes Data4.
        typeCode("12");
        QCOMPARE(WidgetNamed<ReceiptList>(p(), "UctenkaViditelna")->count(), 4);
        QCOMPARE(f_->lineKey(2, 4, "EAN"), "12");
        // Account 1 stays byte for byte as it was through all the sales in other accounts.
        QCOMPARE(f_->bytes(f_->account(1)), one);
    }

    void categoryOf51GoodsPagesToASecondPageOfOneButton() {
        // 51 codes without cards, all in one category that start() selects as the first.
        std::vector<std::string> codes;
        for (int i = 1; i <= 51; ++i) codes.push_back("C" + std::to_string(i));
        f_->category("Vse", codes);
        QVERIFY(f_->start());
        QCOMPARE(WidgetNamed<QLabel>(p(), "ZboziNadpis")->text(), QStringLiteral("Vse"));
        // A page holds 50 buttons, so the 51st code goes to a second page.
        QCOMPARE(VisibleCount(GoodsButtons(p())), 50);
        // Button 49 is the 50th position, which holds C50.
        QCOMPARE(GoodsButtonAt(p(), 49)->toolTip(), QStringLiteral("C50"));
        QCOMPARE(GoodsButtonAt(p(), 49)->text(),
                 QStringLiteral("?"));  // a code without a card still gets a button
        // Without a card there is no price, so the badge shows 0Kč.
        QCOMPARE(GoodsButtonAt(p(), 49)->badge(), QStringLiteral("0Kč"));
        QVERIFY(WidgetNamed<QPushButton>(p(), "ZboziRIGHT")->isEnabled());
        QVERIFY(!WidgetNamed<QPushButton>(p(), "ZboziLEFT")->isEnabled());
        // Shown as "page / pages".
        QCOMPARE(WidgetNamed<QLabel>(p(), "ZboziInfo")->text(), QStringLiteral("1 / 2"));

        Tap(WidgetNamed<QPushButton>(p(), "ZboziRIGHT"));
        // Page 2 reuses the first button for C51 and hides the other 49.
        QCOMPARE(VisibleCount(GoodsButtons(p())), 1);
        QVERIFY(GoodsButtonAt(p(), 0)->isVisible());
        QCOMPARE(GoodsButtonAt(p(), 0)->toolTip(), QStringLiteral("C51"));
        QVERIFY(!WidgetNamed<QPushButton>(p(), "ZboziRIGHT")->isEnabled());
        QVERIFY(WidgetNamed<QPushButton>(p(), "ZboziLEFT")->isEnabled());
        QCOMPARE(WidgetNamed<QLabel>(p(), "ZboziInfo")->text(), QStringLiteral("2 / 2"));

        Tap(WidgetNamed<QPushButton>(p(), "ZboziLEFT"));
        // Going back restores all 50 buttons and disables the left arrow again.
        QCOMPARE(VisibleCount(GoodsButtons(p())), 50);
        QVERIFY(!WidgetNamed<QPushButton>(p(), "ZboziLEFT")->isEnabled());
    }

    void elevenCategoriesPageKeepingTheSelectedPosition() {
        QStringList names;
        for (int i = 1; i <= 11; ++i) {
            // Padded to two digits, K01 to K11, so that sorting the captions as text matches the
            // numbers when they are compared at the end. Category i holds only code G<i>.
            names << QStringLiteral("K%1").arg(i, 2, 10, QLatin1Char('0'));
            f_->category(names.last().toStdString(), {"G" + std::to_string(i)});
        }
        QVERIFY(f_->start());
        QVERIFY(WidgetNamed<QPushButton>(p(), "KatRIGHT")->isEnabled());
        QVERIFY(!WidgetNamed<QPushButton>(p(), "KatLEFT")->isEnabled());
        QStringList shown;
        // The first page shows ten categories, all visible. Their order is not assumed, so the
        // captions are collected and sorted later.
        for (GoodsButton* b : CategoryButtons(p())) {
            QVERIFY(b->isVisible());
            shown << b->text();
        }
        Tap(CategoryButtonAt(p(), 0));
        // The selected category is yellow with black text, and the others blue with white text.
        QCOMPARE(CategoryButtonAt(p(), 0)->buttonColour(), QColor(0xFF, 0xFF, 0));
        QCOMPARE(CategoryButtonAt(p(), 0)->textColour(), QColor(0, 0, 0));
        QCOMPARE(CategoryButtonAt(p(), 1)->buttonColour(), QColor(0, 0, 0xFF));
        QCOMPARE(CategoryButtonAt(p(), 1)->textColour(), QColor(0xFF, 0xFF, 0xFF));

        // The second page holds the one category left over.
        Tap(WidgetNamed<QPushButton>(p(), "KatRIGHT"));
        QCOMPARE(CategoryButtonAt(p(), 0)->isVisible(), true);
        for (int j = 1; j < 10; ++j) QVERIFY(!CategoryButtonAt(p(), j)->isVisible());
        QVERIFY(!WidgetNamed<QPushButton>(p(), "KatRIGHT")->isEnabled());
        QVERIFY(WidgetNamed<QPushButton>(p(), "KatLEFT")->isEnabled());
        // The first position stays selected: the one category of this page is the selected one.
        shown << CategoryButtonAt(p(), 0)->text();
        shown.sort();
        // Together the two pages show each of the 11 names exactly once.
        QCOMPARE(shown, names);
        // The first position stays selected across the page change. Its category, the one on page
        // 2, becomes the shown category with its title and goods.
        QCOMPARE(CategoryButtonAt(p(), 0)->buttonColour(), QColor(0xFF, 0xFF, 0));
        QCOMPARE(WidgetNamed<QLabel>(p(), "ZboziNadpis")->text(), CategoryButtonAt(p(), 0)->text());
        QCOMPARE(VisibleCount(GoodsButtons(p())), 1);
        // mid(1).toInt() turns for example "K07" into 7, so the one goods button must hold G7.
        // This holds whichever category lands on page 2.
        QCOMPARE(GoodsButtonAt(p(), 0)->toolTip(),
                 QStringLiteral("G%1").arg(CategoryButtonAt(p(), 0)->text().mid(1).toInt()));
    }

    // A goods caption wraps between words, shrinks its font before a word is split or the text cut,
    // and when even the smallest size cannot hold it, cuts the name but never the stock level.
    void goodsCaptionsWrapAtWordsShrinkAndKeepTheStock_data() {
        // caption is the full button text, stock is its tail that must never be cut, and tile is
        // the button size. whole means every word is shown and none is split.
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("stock");
        QTest::addColumn<QSize>("tile");
        QTest::addColumn<bool>("whole");  // every word shown, none split
        QTest::newRow("fits as it is") << QStringLiteral("Rohlík") << QString() << QSize(128, 43) << true;
        QTest::newRow("a long word in a narrow tile")
            << QStringLiteral("Brambory") << QString() << QSize(72, 43) << true;
        QTest::newRow("name and stock")
            << QStringLiteral("Káva zrnková 250 g [12]") << QStringLiteral(" [12]") << QSize(128, 43) << true;
        QTest::newRow("too long even when small")
            << QStringLiteral("Čokoláda hořká s celými lískovými ořechy a mandlemi 100 g [7]")
            << QStringLiteral(" [7]") << QSize(110, 36) << false;
    }
    void goodsCaptionsWrapAtWordsShrinkAndKeepTheStock() {
        QFETCH(QString, caption);
        QFETCH(QString, stock);
        QFETCH(QSize, tile);
        QFETCH(bool, whole);
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setBold(true);
        // The text area is inset 4 px on each side; the price badge takes a 42 × 14 strip in the
        // top right corner.
        const QRectF area(4, 0, tile.width() - 8, tile.height());
        const QRectF badge(tile.width() - 44, 2, 42, 14);
        // 12 is the largest pixel size; the result must stay between 10 and 12.
        const CaptionLayout layout = LayOutCaption(caption, stock, font, 12, area, badge);
        QVERIFY(!layout.lines.isEmpty());
        QVERIFY(layout.pixels <= 12 && layout.pixels >= 10);
        font.setPixelSize(layout.pixels);
        const QFontMetricsF fm(font);
        QStringList shown;
        for (const CaptionLayout::Line& line : layout.lines) {
            // Each line must fit the width of its own box, which may be narrower beside the badge.
            // The 0.5 allows for rounding in the fractional metrics.
            QVERIFY2(fm.horizontalAdvance(line.text) <= line.box.width() + 0.5, qPrintable(line.text));
            // A line's box lies inside the area unless the box is taller than the area itself.
            QVERIFY2(area.contains(line.box) || line.box.height() > area.height(), qPrintable(line.text));
            shown << line.text;
        }
        QCOMPARE(layout.cut, !whole);
        if (whole)
            QCOMPARE(shown.join(QLatin1Char(' ')), caption);
        else
            QVERIFY(shown.join(QLatin1Char(' ')).contains(QStringLiteral("…")));
        if (!stock.isEmpty())
            QVERIFY2(shown.back().endsWith(stock.trimmed()), qPrintable(shown.join(QLatin1Char('|'))));
        if (caption == QStringLiteral("Brambory"))
            QVERIFY(layout.pixels < 12);  // shrunk rather than split
    }

    // The buttons of a page share their panel: a few goods get large tiles, a full page gets more
    // columns rather than rows lower than a finger; categories go two abreast when ten would not fit.
    void layoutRuleOfTheGoodsAndCategoryButtons_data() {
        // goodsArea is the size given to the goods panel, and goods and categories are how many of
        // each exist. The remaining columns are the button sizes, the goods column count and the
        // caption pixel size expected for them.
        QTest::addColumn<QSize>("goodsArea");
        QTest::addColumn<int>("goods");
        QTest::addColumn<int>("categories");
        QTest::addColumn<QSize>("goodsButton");
        QTest::addColumn<int>("goodsColumns");
        QTest::addColumn<QSize>("categoryButton");
        QTest::addColumn<int>("captionPixels");
        QTest::newRow("1024 x 768, a small shop")
            << QSize(568, 424) << 7 << 5 << QSize(108, 96) << 5 << QSize(144, 65) << 14;
        QTest::newRow("1024 x 768, full pages")
            << QSize(568, 424) << 50 << 10 << QSize(66, 45) << 8 << QSize(70, 65) << 14;
        QTest::newRow("a large screen, full pages")
            << QSize(1125, 826) << 50 << 10 << QSize(220, 71) << 5 << QSize(144, 71) << 16;
    }
    void layoutRuleOfTheGoodsAndCategoryButtons() {
        QFETCH(QSize, goodsArea);
        QFETCH(int, goods);
        QFETCH(int, categories);
        QFETCH(QSize, goodsButton);
        QFETCH(int, goodsColumns);
        QFETCH(QSize, categoryButton);
        QFETCH(int, captionPixels);
        std::vector<std::string> codes;
        for (int i = 1; i <= goods; ++i) codes.push_back("C" + std::to_string(i));
        // Category A holds all the goods; the other categories each hold only C1, so that there
        // are exactly `categories` of them.
        f_->category("A", codes);
        for (int i = 2; i <= categories; ++i) f_->category("K" + std::to_string(i), {"C1"});
        QVERIFY(f_->start());
        // Only the height of KatPanel is changed; its width stays as the layout made it.
        WidgetNamed<QFrame>(p(), "KatPanel")
            ->resize(WidgetNamed<QFrame>(p(), "KatPanel")->width(), goodsArea.height());
        WidgetNamed<QFrame>(p(), "ZboziPanel")->resize(goodsArea);
        const std::vector<GoodsButton*> categoryButtons = CategoryButtons(p());
        // The button for A is searched for by caption, because the position of a category among
        // the buttons is not assumed.
        const auto selected = std::find_if(categoryButtons.begin(), categoryButtons.end(),
                                           [](GoodsButton* b) { return b->text() == QStringLiteral("A"); });
        QVERIFY(selected != categoryButtons.end());
        // Tapping A lays out its goods again at the panel size just set.
        Tap(*selected);
        QCOMPARE(VisibleCount(GoodsButtons(p())), goods);
        QCOMPARE(VisibleCount(CategoryButtons(p())), categories);

        const int w = goodsButton.width();
        const int h = goodsButton.height();
        // The grid starts at (6, 34) with a 3 px gap. For example, column 1, row 0 at 108 × 96
        // gives QRect(117, 34, 108, 96).
        const auto at = [](int column, int row, QSize size) {
            return QRect(6 + column * (size.width() + 3), 34 + row * (size.height() + 3), size.width(),
                         size.height());
        };
        QCOMPARE(GoodsButtonAt(p(), 0)->geometry(), at(0, 0, goodsButton));
        QCOMPARE(GoodsButtonAt(p(), 1)->geometry(), at(1, 0, goodsButton));
        // Button goodsColumns is the first of the second row.
        QCOMPARE(GoodsButtonAt(p(), goodsColumns)->geometry(), at(0, 1, goodsButton));
        const int last = goods - 1;
        // With 50 goods in 8 columns, the last index 49 falls in column 1, row 6: QRect(75, 322,
        // 66, 45).
        QCOMPARE(GoodsButtonAt(p(), last)->geometry(),
                 at(last % goodsColumns, last / goodsColumns, goodsButton));
        // The category grid uses the same origin and gap inside its own panel.
        QCOMPARE(CategoryButtonAt(p(), 0)->geometry(), at(0, 0, categoryButton));
        for (GoodsButton* b : GoodsButtons(p())) {
            if (b->isHidden())
                continue;
            // 44 px is the smallest height a finger can hit.
            QVERIFY2(b->height() >= 44, qPrintable(b->objectName()));
            QCOMPARE(b->captionPixelSize(), captionPixels);
            // grab() paints the button, and the paint is what lays out the caption that is checked
            // next.
            QVERIFY(b->grab().width() > 0);  // painted: the caption is laid out
            QVERIFY2(b->captionLayout().pixels >= 14, qPrintable(b->text()));
        }
        for (GoodsButton* b : CategoryButtons(p())) {
            if (b->isHidden())
                continue;
            QVERIFY2(b->height() >= 44, qPrintable(b->objectName()));
            QCOMPARE(b->size(), categoryButton);
            QVERIFY(b->grab().width() > 0);
            QVERIFY2(b->captionLayout().pixels >= 14, qPrintable(b->text()));
        }
        // All columns with their gaps must fit inside the area less the 6 px margins on both
        // sides.
        QVERIFY(w * goodsColumns + 3 * (goodsColumns - 1) <= goodsArea.width() - 12);
        Q_UNUSED(h);

        // The paging row sits at the bottom of the panel, above kPagingMargin.
        const int pagingTop = goodsArea.height() - SalesPanel::kPagingHeight - SalesPanel::kPagingMargin;
        for (QWidget* b :
             {WidgetNamed<QPushButton>(p(), "KatLEFT"), WidgetNamed<QPushButton>(p(), "KatRIGHT"),
              WidgetNamed<QPushButton>(p(), "ZboziLEFT"), WidgetNamed<QPushButton>(p(), "ZboziRIGHT")}) {
            QCOMPARE(b->y(), pagingTop);
            QVERIFY(b->height() >= 44);  // a finger's
        }
        // The right arrow is 15 px from the panel's right edge, and the left arrow sits one arrow
        // width and 3 px further left.
        QCOMPARE(WidgetNamed<QPushButton>(p(), "ZboziRIGHT")->x(),
                 goodsArea.width() - WidgetNamed<QPushButton>(p(), "ZboziRIGHT")->width() - 15);
        QCOMPARE(WidgetNamed<QPushButton>(p(), "ZboziLEFT")->x(),
                 WidgetNamed<QPushButton>(p(), "ZboziRIGHT")->x() -
                     WidgetNamed<QPushButton>(p(), "ZboziRIGHT")->width() - 3);
        QCOMPARE(WidgetNamed<QLabel>(p(), "ZboziInfo")->y(), pagingTop);
        // "Vrácení zboží" between "Hledat" and the page information, which keeps room for "10 / 12".
        QCOMPARE(WidgetNamed<QPushButton>(p(), "VraceniBut")->y(), pagingTop);
        // Order along the paging row: Hledat, then VraceniBut, then ZboziInfo, then the arrows.
        // ZboziInfo is at least 60 px wide.
        QVERIFY(WidgetNamed<QPushButton>(p(), "VraceniBut")->x() >
                WidgetNamed<QPushButton>(p(), "HledatBut")->geometry().right());
        QVERIFY(WidgetNamed<QLabel>(p(), "ZboziInfo")->x() >
                WidgetNamed<QPushButton>(p(), "VraceniBut")->geometry().right());
        QVERIFY(WidgetNamed<QLabel>(p(), "ZboziInfo")->width() >= 60);
        QVERIFY(WidgetNamed<QLabel>(p(), "ZboziInfo")->geometry().right() <
                WidgetNamed<QPushButton>(p(), "ZboziLEFT")->x());
        // The paging row stays clear of the last rows of buttons.
        QVERIFY(GoodsButtonAt(p(), last)->geometry().bottom() < pagingTop);
        QVERIFY(CategoryButtonAt(p(), static_cast<std::size_t>(categories - 1))->geometry().bottom() <
                pagingTop);
    }

    void layoutRuleOfTheTotalAndTheReceiptPanel() {
        QVERIFY(f_->start(QSize(1280, 800)));
        // QTRY_COMPARE retries until the timeout, because the panel widths may only settle after
        // the queued resize events. The division is an integer one: a HorniPanel 1200 px wide
        // gives 450.
        QTRY_COMPARE(WidgetNamed<QFrame>(p(), "CelkovaPanel")->width(),
                     WidgetNamed<QFrame>(p(), "HorniPanel")->width() / 3 + 50);
        // The total's label stretches to 15 px short of its panel's right edge.
        QCOMPARE(WidgetNamed<QLabel>(p(), "CelkovaCena")->width(),
                 WidgetNamed<QFrame>(p(), "CelkovaPanel")->width() -
                     WidgetNamed<QLabel>(p(), "CelkovaCena")->x() - 15);

        // With UctenkaPanel at 360 × 600, the account buttons and OdebratButListek share one row
        // 13 px above its bottom.
        WidgetNamed<QFrame>(p(), "UctenkaPanel")->resize(360, 600);
        for (QWidget* b :
             {WidgetNamed<QPushButton>(p(), "Ucet1But"), WidgetNamed<QPushButton>(p(), "Ucet2But"),
              WidgetNamed<QPushButton>(p(), "Ucet3But"), WidgetNamed<QPushButton>(p(), "OdebratButListek")})
            QCOMPARE(b->y(), 600 - WidgetNamed<QPushButton>(p(), "Ucet1But")->height() - 13);
        QVERIFY(WidgetNamed<QPushButton>(p(), "Ucet1But")->height() >= kTouchTarget);
        ReceiptList* list = WidgetNamed<ReceiptList>(p(), "UctenkaViditelna");
        // Without the keypad the list takes the panel height less 225 px.
        QCOMPARE(list->height(), 600 - 225);

        Tap(WidgetNamed<QPushButton>(p(), "TouchBut"));
        Keypad* keypad = WidgetNamed<Keypad>(p(), "TouchKeyboard1");
        QVERIFY(keypad->isVisible());
        // Shown, the keypad takes its height from the list and sits 5 px below it, inset 2 px on
        // the left and 5 px narrower than the list.
        QCOMPARE(list->height(), 600 - 225 - keypad->height());
        QCOMPARE(keypad->geometry(),
                 QRect(list->x() + 2, list->y() + list->height() + 5, list->width() - 5, keypad->height()));
        // The keypad must end above ZaplacenoBut and not cover it.
        QVERIFY(keypad->geometry().bottom() < WidgetNamed<QPushButton>(p(), "ZaplacenoBut")->y());
        Tap(WidgetNamed<QPushButton>(p(), "TouchBut"));
        QVERIFY(!keypad->isVisible());
        // Hiding the keypad gives the list its full height back.
        QCOMPARE(list->height(), 600 - 225);
    }

    // The scanner types into the code field: the clock takes the focus back there once a second,
    // unless the cashier is in the quantity field or works in another window.
    void clockReturnsTheFocusToTheCodeField() {
        QVERIFY(f_->start());
        QVERIFY(activate());
        QLineEdit* code = WidgetNamed<QComboBox>(p(), "EAN")->lineEdit();
        // The switch is given StrongFocus so that it can hold the focus, which it otherwise might
        // not take.
        QWidget* other = WidgetNamed<ToggleSwitch>(f_->form(), "TiskUctenky");
        other->setFocusPolicy(Qt::StrongFocus);

        other->setFocus();
        QVERIFY(other->hasFocus());
        // The clock's slot is called directly instead of waiting a second, so the test does not
        // depend on timing.
        f_->form()->BudicekTimer();
        QVERIFY(code->hasFocus());

        // While the cashier is in the quantity field, the clock leaves the focus there.
        WidgetNamed<QLineEdit>(p(), "ProdejKusu")->setFocus();
        f_->form()->BudicekTimer();
        QVERIFY(WidgetNamed<QLineEdit>(p(), "ProdejKusu")->hasFocus());

        // Enter in the quantity field hands over to the code field at once.
        QTest::keyClick(WidgetNamed<QLineEdit>(p(), "ProdejKusu"), Qt::Key_Return);
        QVERIFY(code->hasFocus());

        other->setFocus();
        // With another window of the application active, the clock leaves both that window and the
        // sales screen's focus widget alone.
        DirectSaleDialog* dialog = f_->shell->screens().directSaleDialog.get();
        dialog->show();
        dialog->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(dialog));
        f_->form()->BudicekTimer();
        QCOMPARE(f_->form()->focusWidget(), other);
        QVERIFY(dialog->isActiveWindow());
    }

    // Keys as the X server delivers them: each with its time stamp (milliseconds).
    void keysAt(QWidget* to, const QString& keys, unsigned long start, unsigned long gap, bool enter) {
        // The time stamps alone tell the screen how fast the keys came. sendEvent delivers every
        // key at once, so the real time between them plays no part.
        unsigned long t = start;
        const auto send = [&](int key, const QString& text) {
            for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
                // Press and release carry the same stamp; the stamp moves on by gap only after the
                // pair.
                QKeyEvent event(type, key, Qt::NoModifier, text);
                event.setTimestamp(t);
                QApplication::sendEvent(to, &event);
            }
            t += gap;
        };
        // Digits map to Key_0 + digit; every other character, here only ",", is sent as Key_Comma
        // with its own text.
        for (const QChar c : keys) send(c.isDigit() ? Qt::Key_0 + c.digitValue() : Qt::Key_Comma, QString(c));
        if (enter)
            send(Qt::Key_Return, QStringLiteral("\r"));
    }

    // A scanner typing into the quantity field (its keys a few milliseconds apart, Enter last)
    // sells the code with the quantity the cashier typed there; the field never takes the code.
    // A person's keys, however many, stay a quantity.
    void aCodeScannedIntoTheQuantityIsSoldWithIt_data() {
        // keys go to the quantity field and gap is the number of milliseconds between them. kusu
        // is the quantity sold, with "" meaning nothing is sold, and fieldAfter is what the field
        // must hold afterwards.
        QTest::addColumn<QString>("keys");
        QTest::addColumn<int>("gap");
        QTest::addColumn<QString>("kusu");  // "" nothing sold
        QTest::addColumn<QString>("fieldAfter");
        // Thirteen keys 3 ms apart count as a scan, and so do the same keys 40 ms apart. The code
        // is sold with the 3 already in the field.
        QTest::newRow("scanner") << QString::fromStdString(kEidam) << 3 << "3"
                                 << "1,00";
        QTest::newRow("slow scanner") << QString::fromStdString(kEidam) << 40 << "3"
                                      << "1,00";
        // Keys 150 ms apart are a person's, so they are added to the 3 and nothing is sold.
        QTest::newRow("person") << "123456" << 150 << ""
                                << "3123456";
        // Four keys, however quick, are too few for a code, so they stay part of the quantity as
        // well.
        QTest::newRow("few quick keys") << "12,5" << 3 << ""
                                        << "312,5";
    }
    void aCodeScannedIntoTheQuantityIsSoldWithIt() {
        QFETCH(QString, keys);
        QFETCH(int, gap);
        QFETCH(QString, kusu);
        QFETCH(QString, fieldAfter);
        f_->card(kEidam, {{"Jmeno", "Eidam"}, {"Cena", "20"}, {"Skladem", "10"}});
        QVERIFY(f_->start());
        QVERIFY(activate());
        // Raised on the live settings, so that a long typed quantity such as 3123456 is kept in
        // the field in the rows that sell nothing.
        f_->settings().NejvyssiMnozstvi = 9999999;
        WidgetNamed<QLineEdit>(p(), "ProdejKusu")->setFocus();
        Tap(WidgetNamed<QPushButton>(p(), "TouchBut"));
        // "C" empties the field and "3" makes it "3", the quantity the scan must use.
        TapKeys(WidgetNamed<Keypad>(p(), "TouchKeyboard1"), QStringLiteral("C3"));
        QCOMPARE(WidgetNamed<QLineEdit>(p(), "ProdejKusu")->text(), QStringLiteral("3"));
        QStringList seen;
        connect(WidgetNamed<QLineEdit>(p(), "ProdejKusu"), &QLineEdit::textChanged, this,
                [&seen](const QString& t) { seen << t; });
        // The stamps start at 500000 ms. Enter ends every row.
        keysAt(WidgetNamed<QLineEdit>(p(), "ProdejKusu"), keys, 500000, static_cast<unsigned long>(gap),
               true);
        if (kusu.isEmpty()) {
            // With nothing sold, account 1 never gets a file. Enter still hands the focus to the
            // code field.
            QVERIFY(!std::filesystem::exists(f_->account(1)));
            QCOMPARE(WidgetNamed<QLineEdit>(p(), "ProdejKusu")->text(), fieldAfter);
            QVERIFY(WidgetNamed<QComboBox>(p(), "EAN")->lineEdit()->hasFocus());
            return;
        }
        QCOMPARE(f_->lineKey(1, 1, "Kusu"), kusu.toStdString());
        // The scan sold 3: 10 − 3 = 7, and the field goes back to "1,00".
        QCOMPARE(f_->stock(kEidam), "7");
        QCOMPARE(WidgetNamed<QLineEdit>(p(), "ProdejKusu")->text(), fieldAfter);
        QCOMPARE(WidgetNamed<QComboBox>(p(), "EAN")->currentText(), QString());
        QVERIFY(WidgetNamed<QComboBox>(p(), "EAN")->lineEdit()->hasFocus());
        QVERIFY(log().empty());
    }

    // What the cashier typed into the quantity serves the goods button tapped next; then the
    // field returns to 1.
    void aTypedQuantityServesTheNextGoodsButton() {
        // Twenty in stock, so both taps can sell.
        f_->card("R1", {{"Jmeno", "Rohlík"}, {"Cena", "2,50"}, {"DefaultKusu", "0,5"}, {"Skladem", "20"}});
        f_->category("Pečivo", {"R1"});
        QVERIFY(f_->start());
        p()->KatClick(1);
        // The typed 3 takes the place of the card's DefaultKusu of 0,5 for one sale only.
        setQuantity(QStringLiteral("3"));
        Tap(GoodsButtonAt(p(), 0));
        QCOMPARE(f_->lineKey(1, 1, "Kusu"), "3");
        QCOMPARE(WidgetNamed<QLineEdit>(p(), "ProdejKusu")->text(), QStringLiteral("1,00"));
        // The field now shows "1,00", yet the next tap sells the card's 0,5, not 1.
        Tap(GoodsButtonAt(p(), 0));
        QCOMPARE(f_->lineKey(1, 2, "Kusu"), "0,5");
    }

    // However long the total, every digit of it is on the screen: its font shrinks.
    void theTotalShowsEveryDigit() {
        QVERIFY(f_->start(QSize(1024, 768)));
        // The sale goes to the session directly, bypassing the panel, so showAccount must refresh
        // the screen.
        till::SalesSession& session = f_->shell->cashRegister().session();
        // A direct sale large enough that the total runs to at least 16 characters at 1024 px.
        QVERIFY(session.addDirectSale({"Zlato", "999999999,99", "9999", 0}));
        p()->showAccount();
        QLabel* total = WidgetNamed<QLabel>(p(), "CelkovaCena");
        QCOMPARE(total->text(), QString::fromStdString(session.account().CelkovaCena));
        QVERIFY2(total->text().size() >= 16, qPrintable(total->text()));
        // Polished first, so the font measured is the one the label will draw with.
        total->ensurePolished();
        QVERIFY2(QFontMetrics(total->font()).horizontalAdvance(total->text()) <= total->width(),
                 qPrintable(QStringLiteral("%1 px in %2")
                                .arg(QFontMetrics(total->font()).horizontalAdvance(total->text()))
                                .arg(total->width())));
        // The whole total fits only because the font went below the panel's usual size.
        QVERIFY(total->font().pointSize() < SalesPanel::kTotalPointSize);
    }

    void codeFieldWarnsOfForbiddenCharacters_data() {
        QTest::addColumn<bool>("check");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        // With EANCheck on, the Czech letter makes the code invalid and digits keep it valid. With
        // the check off, any text is valid.
        QTest::newRow("check on, Czech letter") << true << QStringLiteral("12Č4") << false;
        QTest::newRow("check on, digits") << true << QStringLiteral("1234") << true;
        QTest::newRow("check off, Czech letter") << false << QStringLiteral("12Č4") << true;
    }
    void codeFieldWarnsOfForbiddenCharacters() {
        QFETCH(bool, check);
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QVERIFY(f_->start());
        // Changed after start(), on the live settings the field reads as text is entered.
        f_->settings().EANCheck = check;
        WidgetNamed<QComboBox>(p(), "EAN")
            ->lineEdit()
            ->insert(text);  // as a keyboard would type it (keyClicks knows only ASCII)
        // The field reports its state in the dynamic property "codeValid".
        QCOMPARE(WidgetNamed<QComboBox>(p(), "EAN")->property("codeValid").toBool(), valid);
        const QImage shot = WidgetNamed<QComboBox>(p(), "EAN")->grab().toImage();
        // A pixel near the top, 70 px from the right edge, inside the field's background, is
        // compared with the warning colour.
        const QColor background = shot.pixelColor(shot.width() - 70, 8);
        QCOMPARE(background == SalesPanel::invalidCodeColour(), !valid);
        // The colour only warns: the field is emptied again by the keypad's clear key.
        WidgetNamed<Keypad>(p(), "TouchKeyboard1")->press(QStringLiteral("C"));
        QCOMPARE(WidgetNamed<QComboBox>(p(), "EAN")->currentText(), QString());
        QCOMPARE(WidgetNamed<QComboBox>(p(), "EAN")->property("codeValid").toBool(), true);
    }

    // The demo shop of the repository opens cleanly: every code of its categories has a card, and
    // every button a finger needs is large enough. VENDARO_SCREENSHOTS=<folder> saves pictures.
    void demoShopOpensWithTouchSizedControls() {
        // The demo shop is taken from the source tree; the test is skipped when it is absent.
        const std::filesystem::path demo = std::filesystem::path(VENDARO_SOURCE_DIR) / "data" / "demo";
        if (!std::filesystem::is_directory(demo))
            QSKIP("no demo shop in this checkout");
        // Copied over the fixture's folder, replacing its Kasomat.cfg and adding the demo's cards
        // and categories.
        std::filesystem::copy(
            demo, f_->dir.path(),
            std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
        // Read before start() so the screenshots at the end use the same folder.
        const QString shots = qEnvironmentVariable("VENDARO_SCREENSHOTS");
        QVERIFY(f_->start(QSize(1024, 768)));
        QCOMPARE(f_->form()->width(), 1024);  // the smallest screen a register is sold with
        // A whole EAN-13 fits the code field.
        const QLineEdit* codeEdit = WidgetNamed<QComboBox>(p(), "EAN")->lineEdit();
        // A 13-digit code must fit the field's width less its text margins, at the field's own
        // font.
        QVERIFY2(
            codeEdit->fontMetrics().horizontalAdvance(QStringLiteral("8594004310026")) <
                codeEdit->width() - codeEdit->textMargins().left() - codeEdit->textMargins().right(),
            qPrintable(QStringLiteral("%1 in %2, font %3")
                           .arg(codeEdit->fontMetrics().horizontalAdvance(QStringLiteral("8594004310026")))
                           .arg(codeEdit->width())
                           .arg(codeEdit->font().pointSize())));
        // start() selects the first category, shown in yellow.
        QCOMPARE(CategoryButtonAt(p(), 0)->buttonColour(), QColor(0xFF, 0xFF, 0));
        // Each visible category must show goods, and none with "?", the caption of a code that has
        // no card.
        for (std::size_t j = 0; j < CategoryButtons(p()).size(); ++j) {
            if (!CategoryButtonAt(p(), j)->isVisible())
                continue;
            p()->KatClick(static_cast<int>(j) + 1);
            QVERIFY(VisibleCount(GoodsButtons(p())) > 0);
            for (GoodsButton* b : GoodsButtons(p()))
                if (b->isVisible())
                    QVERIFY2(b->text() != QStringLiteral("?"), qPrintable(b->toolTip()));
        }
        p()->KatClick(1);
        // Taps buttons 1, 2, 3 and then 0, four sales; the first category must therefore hold at
        // least four goods.
        for (int k = 1; k <= 3; ++k) Tap(GoodsButtonAt(p(), k));
        Tap(GoodsButtonAt(p(), 0));
        QCOMPARE(WidgetNamed<ReceiptList>(p(), "UctenkaViditelna")->count(), 4);

        // Every visible push button, except the paging arrows and the keypad's own keys, must be
        // at least kTouchTarget high.
        for (QPushButton* b : p()->findChildren<QPushButton*>()) {
            const bool paging = b == WidgetNamed<QPushButton>(p(), "KatLEFT") ||
                                b == WidgetNamed<QPushButton>(p(), "KatRIGHT") ||
                                b == WidgetNamed<QPushButton>(p(), "ZboziLEFT") ||
                                b == WidgetNamed<QPushButton>(p(), "ZboziRIGHT");
            if (b->isVisible() && !paging && b->parentWidget() != WidgetNamed<Keypad>(p(), "TouchKeyboard1"))
                QVERIFY2(b->height() >= kTouchTarget, qPrintable(b->objectName()));
        }
        QVERIFY(WidgetNamed<QComboBox>(p(), "EAN")->height() >= kTouchTarget);
        QVERIFY(WidgetNamed<QLineEdit>(p(), "ProdejKusu")->height() >= kTouchTarget);
        // Without VENDARO_SCREENSHOTS the test ends here and saves no pictures.
        if (shots.isEmpty())
            return;

        f_->form()->grab().save(shots + QStringLiteral("/sales-1024.png"));
        Tap(WidgetNamed<QPushButton>(p(), "TouchBut"));
        // Selects the second line so the picture shows a selected row with the keypad open.
        selectRow(1);
        f_->form()->grab().save(shots + QStringLiteral("/sales-1024-keypad.png"));
        Tap(WidgetNamed<QPushButton>(p(), "TouchBut"));
        f_->form()->resize(1920, 1080);
        // Lets the resize be laid out before the grab.
        QCoreApplication::processEvents();
        f_->form()->grab().save(shots + QStringLiteral("/sales-1920.png"));
        f_->form()->resize(1366, 768);
        QCoreApplication::processEvents();
        f_->form()->grab().save(shots + QStringLiteral("/sales-1366.png"));
        // PrimeZadaniBut opens the direct sale dialog, which is then grabbed on its own.
        Tap(WidgetNamed<QPushButton>(p(), "PrimeZadaniBut"));
        f_->shell->screens().directSaleDialog.get()->grab().save(shots + QStringLiteral("/direct-sale.png"));
    }

    void historyOutlivesTheScreen() {
        f_->card("111", {{"Jmeno", "A"}, {"Skladem", "9"}});
        f_->card("222", {{"Jmeno", "B"}, {"Skladem", "9"}});
        QVERIFY(f_->start());
        // Two sales of "111" around one of "222": the history keeps each code once, newest first.
        typeCode("111");
        typeCode("222");
        typeCode("111");
        // The refused "999" only adds a notice, cleared next so that it does not mix with the
        // second start's messages.
        typeCode("999");  // not sold: not remembered
        f_->op.log.clear();
        // Destroying the windows leaves only the history stored in the user's settings.
        f_->shell.reset();

        QVERIFY(f_->start());
        // Two entries, "111" before "222", because "111" was sold last.
        QCOMPARE(WidgetNamed<QComboBox>(p(), "EAN")->count(), 2);
        QCOMPARE(WidgetNamed<QComboBox>(p(), "EAN")->itemText(0), QStringLiteral("111"));
        QCOMPARE(WidgetNamed<QComboBox>(p(), "EAN")->itemText(1), QStringLiteral("222"));
        QCOMPARE(WidgetNamed<QComboBox>(p(), "EAN")->currentText(), QString());  // the field starts empty
    }
};

// QTEST_MAIN creates the QApplication and runs the test slots. The moc file is included because
// the Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(SalesScreenTest)
#include "sales_screen_test.moc"
