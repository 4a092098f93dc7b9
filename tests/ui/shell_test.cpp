// The register's frame driven through its real windows: window creation, the state machine's
// ticks, the sales screen's menu and sliders, the about window and the orderly end.
// Core headers come first: Qt defines "slots" and "signals" as macros.
#include "core/base/profile_file.h"

#include <QAction>
#include <QDesktopServices>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>

#include "core/app/data_folder.h"
#include "core/base/text_file.h"
#include "core/config/config_file.h"
#include "support/test_support.h"
#include "support/widget_lookup.h"
#include "ui/app/auxiliary_window.h"
#include "ui/app/shell.h"
#include "ui/app/splash_screen.h"
#include "ui/app/system_components_window.h"
#include "ui/app/waiting_window.h"
#include "ui/base/toggle_switch.h"
#include "ui/base/touch_style.h"
#include "ui/config/first_run_window.h"
#include "ui/config/settings_screen.h"
#include "ui/qt_operator.h"
#include "ui/receipt/receipt_window.h"
#include "ui/register/calculator_window.h"
#include "ui/register/direct_sale_dialog.h"
#include "ui/register/quick_choices_window.h"
#include "ui/register/sales_screen.h"

using namespace vendaro;
using namespace vendaro::ui;
using vendaro::testing::ReadAll;
using vendaro::testing::ScriptedOperator;
using vendaro::testing::TempDir;
using vendaro::testing::WidgetNamed;
using vendaro::testing::WriteAll;

// Receives the addresses QDesktopServices is asked to open.
class UrlSink : public QObject {
    Q_OBJECT
  public:
    // Holds every URL passed to open, in arrival order. It stays empty when nothing asks
    // QDesktopServices to open a file URL.
    QList<QUrl> opened;
  public slots:
    // setUrlHandler looks this slot up by name, so it must remain a slot called open.
    void open(const QUrl& url) { opened.append(url); }
};

// Each test gets fresh objects from init and loses them in cleanup. The shell itself is built only
// when a test calls makeShell.
class ShellTest : public QObject {
    Q_OBJECT

  private:
    // The temporary data folder. The trace log, the configuration and the shell's files all live
    // in it, so it is created first and destroyed last.
    std::unique_ptr<TempDir> dir_;
    // A clock that reports one fixed instant, set in init.
    std::unique_ptr<FixedClock> clock_;
    // Writes Logs/startup_trace.log inside the folder, which traceLines reads back.
    std::unique_ptr<TraceLog> trace_;
    // Tests read its log of operator messages and set confirmAnswers to script the answers to
    // questions.
    std::unique_ptr<ScriptedOperator> op_;
    std::unique_ptr<Shell> shell_;

    // A configuration with an SMTP server, so the first tick finds one set and puts no question to
    // the operator.
    static constexpr const char* kServerConfig = "[Global]\r\nSMTPServer=mail.example.cz\r\n";

    // Passing nullptr leaves the folder without Kasomat.cfg, so the first tick opens the set-up of
    // a new shop and then the SMTP question. CreateScreens must succeed before any accessor below
    // is used.
    void makeShell(const char* config = kServerConfig) {
        if (config != nullptr)
            WriteAll(dir_->path() / "Kasomat.cfg", config);
        shell_ = std::make_unique<Shell>(dir_->path(), *op_, *trace_, *clock_);
        QVERIFY(shell_->CreateScreens());
    }
    SplashScreen* splash() { return shell_->screens().splashScreen.get(); }
    // Children are found by objectName, so renaming them in the windows breaks these lookups.
    QTimer* machineTimer() { return WidgetNamed<QTimer>(splash(), "SystemovyTimer"); }
    QPushButton* continueButton() { return WidgetNamed<QPushButton>(splash(), "SpeedButton1"); }
    SalesScreen* sales() { return shell_->screens().salesScreen.get(); }
    SettingsScreen* settingsScreen() { return shell_->screens().settingsScreen.get(); }
    // One tick of the state machine, without waiting for its timer.
    void tick() { splash()->SystemovyTimerTimer(); }
    // The set-up of a new shop that the next tick shows on a folder without configuration is
    // closed without an answer (nothing saved); true once it was.
    std::shared_ptr<bool> closeSetUp() {
        // The flag is shared with the queued lambda, so it is still valid after this function
        // returns and can be read once the tick is over.
        auto closed = std::make_shared<bool>(false);
        // A zero-delay shot runs on the next event-loop pass, which is the set-up window's own
        // modal loop started by the next tick. With the splash as context, the shot is dropped if
        // the splash is destroyed first.
        QTimer::singleShot(0, splash(), [closed] {
            // Any other active modal widget, or none, is left alone and the flag stays false.
            if (auto* setUp = qobject_cast<FirstRunWindow*>(QApplication::activeModalWidget())) {
                setUp->close();
                *closed = true;
            }
        });
        return closed;
    }

    std::vector<std::string> traceLines() const {
        std::vector<std::string> lines;
        // Each log line begins with a 24-character prefix. Cutting it off leaves only the message
        // text to compare with the fixtures.
        for (const std::string& line : SplitLines(ReadAll(dir_->path() / "Logs" / "startup_trace.log")))
            lines.push_back(line.substr(24));
        return lines;
    }
    static void saveShot(QWidget* widget, const char* name) {
        const QString folder = qEnvironmentVariable("VENDARO_SCREENSHOTS");
        // Nothing is saved unless VENDARO_SCREENSHOTS names a folder. The file name is appended
        // after a slash.
        if (!folder.isEmpty())
            widget->grab().save(folder + QLatin1Char('/') + QLatin1String(name));
    }

  private slots:
    // The touch style is applied once, before any window exists, so every size measured later
    // reflects it.
    void initTestCase() { ApplyTouchStyle(*qApp); }
    void init() {
        dir_ = std::make_unique<TempDir>();
        clock_ = std::make_unique<FixedClock>(
            std::chrono::system_clock::time_point(std::chrono::seconds(1715940000)));
        trace_ = std::make_unique<TraceLog>(LogsFolder(dir_->path()), *clock_);
        op_ = std::make_unique<ScriptedOperator>();
    }
    // Released in reverse order of dependence: the shell holds references to the operator, trace
    // log and clock, and all of them write into the folder.
    void cleanup() {
        shell_.reset();
        trace_.reset();
        op_.reset();
        clock_.reset();
        dir_.reset();
    }

    void createsEveryEagerWindowInOrderAndNoLazyOne() {
        makeShell();
        const Screens& s = shell_->screens();
        // Windows in creation order, each with its expected title. names gives the objectName for
        // the same index, so add a window to both lists at the same position.
        const std::vector<std::pair<QWidget*, QString>> windows = {
            {s.splashScreen.get(), "Talvora - Vendaro"},
            {s.salesScreen.get(), "Talvora - Vendaro - EET"},
            {s.quickChoicesWindow.get(), "Rychlé volby"},
            {s.directSaleDialog.get(), "Přímé zadání prodeje"},
            {s.settingsScreen.get(), "Nastavení systému"},
            {s.calculatorWindow.get(), "Kalkulátor"},
            {s.systemComponentsWindow.get(), "Systémové prvky"},
            {s.receiptTextWindow.get(), "Účtenka"},
            {s.waitingPopup.get(), "Čekáme na EET..."},
            {s.auxiliaryWindow.get(), "Form14"}};
        const QStringList names = {"Form1", "Form2", "Form3", "Form4",  "Form6",
                                   "Form7", "Form8", "Form9", "Form10", "Form14"};
        for (std::size_t i = 0; i < windows.size(); ++i) {
            QVERIFY(windows[i].first != nullptr);
            QCOMPARE(windows[i].first->objectName(), names[static_cast<int>(i)]);
            QCOMPARE(windows[i].first->windowTitle(), windows[i].second);
            // Creating the screens must not show any of them. Showing happens only through the
            // state machine's ticks.
            QVERIFY(!windows[i].first->isVisible());
        }
        // These screens are created lazily and must not exist yet right after CreateScreens.
        QVERIFY(s.warehouseScreen == nullptr && s.closingScreen == nullptr &&
                s.goodsReportScreen == nullptr && s.customerDisplay == nullptr);

        // The trace written while the screens are created must match the fixture line for line, so
        // adding or reordering a trace call needs the fixture updated.
        const std::vector<std::string> expected =
            vendaro::testing::ReadFixtureLines("startup/screen_creation_trace.txt");
        QCOMPARE(traceLines(), expected);

        QCOMPARE(splash()->systemState(), std::string("START"));
        QVERIFY(!machineTimer()->isActive());
        // systemDir carries a trailing slash, and the process working directory has been switched
        // to the data folder.
        QCOMPARE(splash()->systemDir(), dir_->path().generic_string() + "/");
        QCOMPARE(std::filesystem::current_path(), dir_->path());
        // The finishing part must point at the register's own EET step, compared by address rather
        // than by value.
        QCOMPARE(shell_->cashRegister().finishing().eetStep(),
                 static_cast<EetStep*>(&shell_->cashRegister().eetStep()));
    }

    void startTickShowsTheSalesScreenAndSwitchesToRun() {
        makeShell();
        // EnableTimer sets a 1 ms interval. The test then runs the tick by hand instead of waiting
        // for the timer.
        splash()->EnableTimer();
        QCOMPARE(machineTimer()->interval(), 1);

        tick();

        QCOMPARE(splash()->systemState(), std::string("RUN"));
        QVERIFY(sales()->isVisible());
        QVERIFY(!splash()->isVisible());
        QVERIFY(!settingsScreen()->isVisible());
        QVERIFY(machineTimer()->isActive());
        // Once in RUN, the state machine's timer slows to one tick per second.
        QCOMPARE(machineTimer()->interval(), 1000);
        QVERIFY(WidgetNamed<QTimer>(sales(), "Budicek")->isActive());
        QCOMPARE(shell_->cashRegister().session().selectedAccount(), std::string("1"));
        // Start-up creates these folders inside the data folder.
        for (const char* folder : {"SkladoveKarty", "Kategorie", "Archiv", "SlideShow"})
            QVERIFY(std::filesystem::is_directory(dir_->path() / folder));
        // With the SMTP server already configured, start-up puts nothing to the operator.
        QVERIFY(op_->log.empty());

        // The sales screen's show handler runs once, inside START, at its place.
        const auto lines = traceLines();
        // A missing line gives lines.end(), which sorts after every present line, so each check
        // below fails if its earlier line is missing.
        const auto at = [&lines](const char* text) { return std::find(lines.begin(), lines.end(), text); };
        QCOMPARE(std::count(lines.begin(), lines.end(), "Form2.FormShow: entered"), 1);
        QVERIFY(at("START: before showing Form2 to load startup data") < at("Form2.FormShow: entered"));
        QVERIFY(at("Form2.FormShow: entered") < at("Form2.FormShow: resized"));
        QVERIFY(at("Form2.FormShow: resized") < at("Form2.FormShow: settings loaded"));
        QVERIFY(at("Form2.FormShow: settings loaded") < at("START: Form2 startup data loaded"));
        QVERIFY(at("START: state switched to RUN") != lines.end());
    }

    void smtpQuestionFillsTheMailPage_data() {
        QTest::addColumn<bool>("answer");
        QTest::newRow("Ano") << true;
        QTest::newRow("Ne") << false;
    }
    void smtpQuestionFillsTheMailPage() {
        QFETCH(bool, answer);
        // Without Kasomat.cfg the tick shows the set-up window first, which closeSetUp dismisses,
        // and then asks the SMTP question.
        makeShell(nullptr);
        // A password as a load would leave it; the question's answer replaces it on the page.
        const_cast<Settings&>(shell_->cashRegister().settings()).SMTPPassWord = "secret";
        shell_->cashRegister().changes().settingsChanged();
        // The single scripted answer goes to the SMTP question, which is the only confirmation
        // expected.
        op_->confirmAnswers = {answer};

        // The close must be armed before the tick, because the tick blocks inside the set-up
        // window's modal loop.
        const auto setUpClosed = closeSetUp();
        tick();
        QVERIFY(*setUpClosed);

        QCOMPARE(op_->log,
                 std::vector<std::string>{"confirm: Není nastaven SMTP server. Chcete jej nyní nastavit?"});
        // Yes shows the settings screen on EmailTAB. No leaves it hidden, but both answers fill
        // the page with localhost, port 25 and an empty password field that stays masked.
        QCOMPARE(settingsScreen()->isVisible(), answer);
        if (answer)
            QCOMPARE(WidgetNamed<QTabWidget>(settingsScreen(), "TABPager")->currentWidget(),
                     WidgetNamed<QWidget>(settingsScreen(), "EmailTAB"));
        QCOMPARE(WidgetNamed<QLineEdit>(settingsScreen(), "SMTPServerUser")->text(), QString("localhost"));
        QCOMPARE(WidgetNamed<QLineEdit>(settingsScreen(), "SMTPPortUser")->text(), QString("25"));
        QCOMPARE(WidgetNamed<QLineEdit>(settingsScreen(), "SMTPPasswordUser")->text(), QString());
        QCOMPARE(WidgetNamed<QLineEdit>(settingsScreen(), "SMTPPasswordUser")->echoMode(),
                 QLineEdit::Password);
        // No configuration file is written in either case, and the state machine still reaches
        // RUN.
        QVERIFY(!std::filesystem::exists(dir_->path() / "Kasomat.cfg"));
        QCOMPARE(splash()->systemState(), std::string("RUN"));

        // Closing the settings screen leads back to the sales screen.
        if (answer) {
            // Sales is hidden first, so its reappearance can come only from closing the settings
            // screen.
            sales()->hide();
            settingsScreen()->close();
            QVERIFY(sales()->isVisible());
        }
    }

    void konecShowsTheSplashSavesTheLastReceiptAndHalts() {
        makeShell();
        tick();
        // A comma and non-ASCII text check that the file is written unchanged, with CRLF after
        // each line.
        shell_->cashRegister().session().setLastReceiptLines({"Firma, s.r.o.", "CELKEM K ÚHRADĚ: 12,5Kč"});
        QSignalSpy halted(splash(), &SplashScreen::halted);

        // Konec1 only switches the state to KONEC, hides sales and stops Budicek. The saving
        // happens on the following ticks.
        WidgetNamed<QAction>(sales(), "Konec1")->trigger();
        QCOMPARE(splash()->systemState(), std::string("KONEC"));
        QVERIFY(!sales()->isVisible());
        QVERIFY(!WidgetNamed<QTimer>(sales(), "Budicek")->isActive());

        // The KONEC tick shows the splash, writes LastReceipt.txt, empties the stored lines, moves
        // to HALT and sets a 3000 ms interval. halted is not emitted yet.
        tick();
        QVERIFY(splash()->isVisible());
        QCOMPARE(machineTimer()->interval(), 3000);
        QCOMPARE(ReadAll(dir_->path() / "LastReceipt.txt"),
                 std::string("Firma, s.r.o.\r\nCELKEM K ÚHRADĚ: 12,5Kč\r\n"));
        QVERIFY(shell_->cashRegister().session().lastReceiptLines().empty());
        QCOMPARE(splash()->systemState(), std::string("HALT"));
        QCOMPARE(halted.count(), 0);

        // The HALT tick emits halted once, hides the splash and stops the timer.
        tick();
        QCOMPARE(halted.count(), 1);
        QVERIFY(!splash()->isVisible());
        QVERIFY(!machineTimer()->isActive());
    }

    void closingTheSalesScreenEndsAsKonecDoes() {
        makeShell();
        tick();
        // Closing the window takes the same KONEC path as the Konec1 menu item.
        sales()->close();
        QCOMPARE(splash()->systemState(), std::string("KONEC"));
        QVERIFY(!sales()->isVisible());
        QVERIFY(!WidgetNamed<QTimer>(sales(), "Budicek")->isActive());
    }

    // Alt+F4 on the splash screen must not end the program without saving the last receipt.
    void closingTheSplashScreenTakesTheOrderlyWay() {
        makeShell();
        tick();
        splash()->show();
        QSignalSpy halted(splash(), &SplashScreen::halted);
        // The close is refused: the splash stays visible and halted is not emitted. The state
        // moves to KONEC, so the following ticks still save the last receipt.
        splash()->close();
        QVERIFY(splash()->isVisible());
        QCOMPARE(halted.count(), 0);
        QCOMPARE(splash()->systemState(), std::string("KONEC"));
    }

    void aboutWindowReturnsWithOrWithoutAccountOne() {
        makeShell();
        tick();
        // Account 2 is selected so the test can tell which way back reloads account 1.
        shell_->cashRegister().session().selectAccount(2);

        // The about window is the splash screen itself, shown in place of sales.
        WidgetNamed<QAction>(sales(), "Oaplikaci1")->trigger();
        QVERIFY(splash()->isVisible());
        QVERIFY(!sales()->isVisible());

        // The contact line opens the maker's page, it does not leave the about window.
        QTest::mouseClick(splash()->findChild<QLabel*>("Kontakt"), Qt::LeftButton);
        QVERIFY(splash()->isVisible());

        // A click on the version label counts as a click on the window.
        QTest::mouseClick(WidgetNamed<QLabel>(splash(), "Verze"), Qt::LeftButton);
        // The click returns to sales without reloading, so account 2 stays selected.
        QVERIFY(!splash()->isVisible());
        QVERIFY(sales()->isVisible());
        QCOMPARE(shell_->cashRegister().session().selectedAccount(), std::string("2"));

        WidgetNamed<QAction>(sales(), "Oaplikaci1")->trigger();
        // The continue button instead reruns part of START. Account 1 is selected again, and the
        // trace gets a second "START: account loaded" and ends with "START: first category
        // loaded".
        QTest::mouseClick(continueButton(), Qt::LeftButton);
        QVERIFY(!splash()->isVisible());
        QVERIFY(sales()->isVisible());
        QCOMPARE(shell_->cashRegister().session().selectedAccount(), std::string("1"));
        const auto lines = traceLines();
        QCOMPARE(std::count(lines.begin(), lines.end(), "START: account loaded"), 2);
        QCOMPARE(lines.back(), std::string("START: first category loaded"));
    }

    void splashScreenIgnoresClicksWhileStartingOrEnding() {
        makeShell();
        splash()->show();
        // Before the first tick the state is START, so the continue button neither hides the
        // splash nor shows sales.
        QTest::mouseClick(continueButton(), Qt::LeftButton);
        QVERIFY(splash()->isVisible());
        QVERIFY(!sales()->isVisible());
    }

    void menuHoldsEveryItemWithItsShortcut() {
        makeShell();
        struct Item {
            const char* name;
            const char* text;
            const char* key;
            bool enabled;
        };
        // Separators have an empty text.
        const std::vector<Item> program = {{"Nastaven1", "Nastavení", "F2", true},
                                           {"N1", "", "", true},
                                           {"UZVRKA1", "UZÁVĚRKA", "F3", true},
                                           {"REPORT1", "REPORT", "F4", true},
                                           {"N2", "", "", true},
                                           {"ZAPLACENO1", "ZAPLACENO", "F12", true},
                                           {"STORNO1", "STORNO", "Ctrl+F11", true},
                                           {"ZRUIT1", "ZRUŠIT", "Ctrl+F12", true},
                                           {"OtevritZasuvku1", "Otevřít zásuvku", "", true},
                                           {"Vklad1", "Vklad", "", true},
                                           {"Vyber1", "Výběr", "", true},
                                           {"N3", "", "", true},
                                           {"Sklad1", "Sklad", "F5", true},
                                           {"Rychlvolby1", "Rychlé volby", "F6", false},
                                           {"Pmzadn1", "Přímé zadání", "F7", true},
                                           {"Kalkulaka1", "Kalkulačka", "F8", true},
                                           {"N4", "", "", true},
                                           {"Zkaznickdisplej1", "Zákaznický displej", "", true},
                                           {"N8", "", "", true},
                                           {"ZalohaDat1", "Záloha dat…", "", true},
                                           {"ObnovaZeZalohy1", "Obnova ze zálohy…", "", true},
                                           {"N5", "", "", true},
                                           {"Konec1", "Konec", "Alt+F4", true}};
        const std::vector<Item> help = {
            {"Npovda2", "Nápověda", "F1", true},
            {"N6", "", "", true},
            {"Zkontrolovataktualizace1", "Zkontrolovat aktualizace", "Ctrl+F5", true},
            {"AktualizaceUpDate1", "Aktualizovat (UpDate)", "Ctrl+F6", true},
            {"N7", "", "", true},
            {"Oaplikaci1", "O aplikaci", "", true}};
        // Menu actions are compared with the rows in order: objectName, whether it is a separator
        // (taken from the empty text), text, shortcut and enabled state. The counts must match
        // too.
        const auto check = [](QMenu* menu, const std::vector<Item>& items) {
            const QList<QAction*> actions = menu->actions();
            QCOMPARE(actions.size(), static_cast<qsizetype>(items.size()));
            for (std::size_t i = 0; i < items.size(); ++i) {
                QAction* a = actions[static_cast<int>(i)];
                const Item& item = items[i];
                QCOMPARE(a->objectName(), QString::fromUtf8(item.name));
                QCOMPARE(a->isSeparator(), QString::fromUtf8(item.text).isEmpty());
                QCOMPARE(a->text(), QString::fromUtf8(item.text));
                // PortableText gives key names such as Ctrl+F11 that do not depend on the locale.
                QCOMPARE(a->shortcut().toString(QKeySequence::PortableText), QString::fromUtf8(item.key));
                QCOMPARE(a->isEnabled(), item.enabled);
            }
        };
        const QList<QAction*> menus = sales()->menuBar()->actions();
        QCOMPARE(menus.size(), 2);
        QCOMPARE(menus[0]->text(), QString("Program"));
        QCOMPARE(menus[1]->text(), QString("Nápověda"));
        check(WidgetNamed<QMenu>(sales(), "Program1"), program);
        check(WidgetNamed<QMenu>(sales(), "Npovda1"), help);
        // Rychlvolby1 is not only disabled but also hidden.
        QVERIFY(!WidgetNamed<QAction>(sales(), "Rychlvolby1")->isVisible());
    }

    void slidersLoadOnShowAndWriteAtOnce() {
        // KopieUctenky=1 and TiskUctenky=0 set the sliders' positions on the first show.
        makeShell("[Global]\r\nSMTPServer=mail.example.cz\r\nKopieUctenky=1\r\nTiskUctenky=0\r\n");
        tick();
        QVERIFY(WidgetNamed<ToggleSwitch>(sales(), "KopieUctenky")->isChecked());
        QVERIFY(!WidgetNamed<ToggleSwitch>(sales(), "TiskUctenky")->isChecked());

        // Each click flips the slider and at once updates both the settings in memory and the
        // file, as ReadPrintingSliders shows when it reads the file back.
        QTest::mouseClick(WidgetNamed<ToggleSwitch>(sales(), "TiskUctenky"), Qt::LeftButton);
        QVERIFY(shell_->cashRegister().settings().TiskUctenky);
        QVERIFY(ReadPrintingSliders(dir_->path()).TiskUctenky);
        QTest::mouseClick(WidgetNamed<ToggleSwitch>(sales(), "KopieUctenky"), Qt::LeftButton);
        QVERIFY(!shell_->cashRegister().settings().KopieUctenky);
        QVERIFY(!ReadPrintingSliders(dir_->path()).KopieUctenky);

        // Showing the screen again takes the file's values, not what the sliders showed.
        WriteKopieUctenky(dir_->path(), true);
        // Hiding and showing sales reloads the sliders from the file, so KopieUctenky is on again
        // after WriteKopieUctenky.
        sales()->hide();
        sales()->show();
        QVERIFY(WidgetNamed<ToggleSwitch>(sales(), "KopieUctenky")->isChecked());
    }

    void receiptNumberIsReadOnShowOnlyWithoutEet_data() {
        QTest::addColumn<bool>("eet");
        QTest::addColumn<int>("expected");
        // Without EET, the 60 written later to the file is read on the next show. With EET, the 57
        // loaded at start stays.
        QTest::newRow("bez EET") << false << 60;
        QTest::newRow("s EET") << true << 57;
    }
    void receiptNumberIsReadOnShowOnlyWithoutEet() {
        QFETCH(bool, eet);
        QFETCH(int, expected);
        makeShell(eet ? "[Global]\r\nSMTPServer=mail.example.cz\r\nPouzivatEET=1\r\nePor=57\r\n"
                      : "[Global]\r\nSMTPServer=mail.example.cz\r\nPouzivatEET=0\r\nePor=57\r\n");
        tick();
        QCOMPARE(shell_->cashRegister().settings().ePor, 57);
        // ePor is changed only in the file, behind the settings that were already loaded.
        WriteProfileString(dir_->path() / "Kasomat.cfg", "Global", "ePor", "60");
        sales()->hide();
        sales()->show();
        QCOMPARE(shell_->cashRegister().settings().ePor, expected);
    }

    void clockBlinksItsColon() {
        makeShell();
        // Before the first Budicek tick the clock shows dashes.
        QCOMPARE(WidgetNamed<QLabel>(sales(), "hodinky")->text(), QString("--:--"));
        const QRegularExpression shape("^\\d\\d[ :]\\d\\d$");
        // Each call redraws the time and swaps the separator, starting with a space: ' ', then
        // ':', then ' '.
        sales()->BudicekTimer();
        const QString first = WidgetNamed<QLabel>(sales(), "hodinky")->text();
        QVERIFY2(shape.match(first).hasMatch(), qPrintable(first));
        QCOMPARE(first.at(2), QChar(' '));
        sales()->BudicekTimer();
        QCOMPARE(WidgetNamed<QLabel>(sales(), "hodinky")->text().at(2), QChar(':'));
        sales()->BudicekTimer();
        QCOMPARE(WidgetNamed<QLabel>(sales(), "hodinky")->text().at(2), QChar(' '));
    }

    // Asked for before the first tick on a folder without configuration: start-up runs to its end
    // without showing the SMTP question, then the register ends.
    void orderlyEndWaitsUntilStartIsDone() {
        makeShell(nullptr);
        // During START the request is only recorded. The state changes when the tick finishes
        // start-up.
        splash()->requestOrderlyEnd();
        QCOMPARE(splash()->systemState(), std::string("START"));
        tick();  // nor the set-up of a new shop: it comes at the next start
        // No configuration is written and no question reaches the operator.
        QVERIFY(!std::filesystem::exists(dir_->path() / "Kasomat.cfg"));
        QVERIFY(op_->log.empty());
        QCOMPARE(splash()->systemState(), std::string("KONEC"));
        QVERIFY(!sales()->isVisible());
        tick();
        QCOMPARE(splash()->systemState(), std::string("HALT"));
        // A second request after HALT changes nothing.
        splash()->requestOrderlyEnd();
        QCOMPARE(splash()->systemState(), std::string("HALT"));
    }

    // A message box that is open when the end is asked for is answered No and the end goes on.
    void orderlyEndDismissesAnOpenMessageBox() {
        makeShell();
        tick();
        // A real QtOperator opens a modal message box, and the queued request fires inside its
        // loop.
        QtOperator op;
        QTimer::singleShot(0, splash(), [this] { splash()->requestOrderlyEnd(); });
        // The orderly end closes the box, confirm returns false as the No answer, and no modal
        // widget is left open.
        QVERIFY(!op.confirm("Opravdu?"));
        QCOMPARE(splash()->systemState(), std::string("KONEC"));
        QVERIFY(QApplication::activeModalWidget() == nullptr);
    }

    // Help is a window of the register: no outside viewer is started, not even for a PDF beside
    // the data.
    void helpOpensTheManualInsideTheProgram() {
        makeShell();
        UrlSink sink;
        // Any file URL that is sent out to be opened goes to sink. The handler is removed right
        // after the trigger, so later tests are not affected.
        QDesktopServices::setUrlHandler("file", &sink, "open");
        WriteAll(dir_->path() / "Manual.pdf", "%PDF-1.4\n");
        WidgetNamed<QAction>(sales(), "Npovda2")->trigger();
        QDesktopServices::unsetUrlHandler("file");
        QVERIFY(sink.opened.isEmpty());
        QVERIFY(op_->log.empty());
        // The help must appear as a visible top-level widget named HelpWindow.
        const QWidgetList windows = QApplication::topLevelWidgets();
        QVERIFY(std::any_of(windows.begin(), windows.end(), [](QWidget* w) {
            return w->objectName() == QLatin1String("HelpWindow") && w->isVisible();
        }));
    }

    void touchTargetsAreLargeEnoughForAFinger() {
        makeShell();
        tick();
        QMenuBar* bar = sales()->menuBar();
        // Menu bar entries, visible menu items, both sliders and the continue button must each be
        // at least kTouchTarget high. The button must also be at least twice that wide.
        for (QAction* menu : bar->actions()) QVERIFY(bar->actionGeometry(menu).height() >= kTouchTarget);
        for (QMenu* menu :
             {WidgetNamed<QMenu>(sales(), "Program1"), WidgetNamed<QMenu>(sales(), "Npovda1")}) {
            for (QAction* a : menu->actions()) {
                // Separators and hidden items such as Rychlvolby1 are not touch targets.
                if (a->isSeparator() || !a->isVisible())
                    continue;
                QVERIFY2(menu->actionGeometry(a).height() >= kTouchTarget, qPrintable(a->text()));
            }
        }
        QVERIFY(WidgetNamed<ToggleSwitch>(sales(), "KopieUctenky")->height() >= kTouchTarget);
        QVERIFY(WidgetNamed<ToggleSwitch>(sales(), "TiskUctenky")->height() >= kTouchTarget);
        splash()->show();
        QVERIFY(continueButton()->height() >= kTouchTarget);
        QVERIFY(continueButton()->width() >= 2 * kTouchTarget);
        // Each line edit on the mail tab must declare a minimum height of at least kTouchTarget.
        for (QLineEdit* field :
             WidgetNamed<QWidget>(settingsScreen(), "EmailTAB")->findChildren<QLineEdit*>())
            QVERIFY(field->minimumHeight() >= kTouchTarget);

        saveShot(sales(), "sales_screen.png");
        // The menu is popped up only to be captured and is hidden again before the settings screen
        // is shown.
        WidgetNamed<QMenu>(sales(), "Program1")->popup(QPoint(0, 0));
        saveShot(WidgetNamed<QMenu>(sales(), "Program1"), "sales_menu.png");
        WidgetNamed<QMenu>(sales(), "Program1")->hide();
        settingsScreen()->show();
        WidgetNamed<QTabWidget>(settingsScreen(), "TABPager")
            ->setCurrentWidget(WidgetNamed<QWidget>(settingsScreen(), "EmailTAB"));
        saveShot(settingsScreen(), "settings_mail.png");
    }

    void splashIsBlackWithRoundedCorners() {
        makeShell();
        splash()->show();
        // The splash has a fixed size, stays on top, has no frame and is drawn at an opacity of
        // 200/255, within 0.01.
        QCOMPARE(splash()->size(), QSize(SplashScreen::kWidth, SplashScreen::kHeight));
        QCOMPARE(WidgetNamed<QLabel>(splash(), "Verze")->text(), QString("1.35"));
        QCOMPARE(continueButton()->text(), QString("Pokračovat"));
        QVERIFY(splash()->windowFlags() & Qt::WindowStaysOnTopHint);
        QVERIFY(splash()->windowFlags() & Qt::FramelessWindowHint);
        QVERIFY(qAbs(splash()->windowOpacity() - 200.0 / 255.0) < 0.01);

        // grab renders the widget itself, so the checks see transparent corners and a black
        // interior 6 pixels in from the left edge at half height, with every channel below 16.
        const QImage image = splash()->grab().toImage();
        saveShot(splash(), "splash.png");
        QCOMPARE(qAlpha(image.pixel(1, 1)), 0);  // outside the rounded corner
        QCOMPARE(qAlpha(image.pixel(image.width() - 2, image.height() - 2)), 0);
        const QRgb inside = image.pixel(6, image.height() / 2);
        QCOMPARE(qAlpha(inside), 255);
        QVERIFY(qRed(inside) < 16 && qGreen(inside) < 16 && qBlue(inside) < 16);
    }
};

// QTEST_MAIN creates the QApplication that the widgets need and runs the slots, calling init and
// cleanup around each test.
QTEST_MAIN(ShellTest)
#include "shell_test.moc"
