// Small parts of the program's frame: the command line, the clipboard routine, the termination
// signals and the program's icon.
#include <QApplication>
#include <QClipboard>
#include <QSignalSpy>
#include <QTest>

#include <csignal>

#include "ui/app/command_line.h"
#include "ui/app/logo.h"
#include "ui/app/termination_signals.h"
#include "ui/clipboard.h"

using namespace vendaro::ui;

// Checks the small pieces around the register's windows without building any of them. Data-driven
// slots build rows in a _data slot and read them back by column name and type, so both halves of
// each pair must agree. Command-line rows are split on spaces and given to ParseCommandLine, to
// UnknownArguments and to WindowsCanBeShown together with a DisplayEnvironment. The remaining
// slots check the clipboard routine, signal handlers installed and later restored around a raised
// signal, and the rendered icon. The metatype declaration lets CommandLine::Action serve as a data
// column.
Q_DECLARE_METATYPE(CommandLine::Action)

class ShellPartsTest : public QObject {
    Q_OBJECT

    static std::vector<std::string> split(const QString& line) {
        // Empty pieces are skipped, so an empty row gives an empty vector rather than one empty
        // argument. An argument that contains a space cannot be written in a row.
        std::vector<std::string> args;
        for (const QString& a : line.split(' ', Qt::SkipEmptyParts)) args.push_back(a.toStdString());
        return args;
    }

  private slots:
    // The unknown column holds only the first argument UnknownArguments leaves over, or an empty
    // string when none is left.
    void commandLine_data() {
        QTest::addColumn<QString>("args");
        QTest::addColumn<CommandLine::Action>("action");
        QTest::addColumn<QString>("unknown");
        QTest::newRow("nothing") << "" << CommandLine::Action::Run << "";
        QTest::newRow("help") << "--help" << CommandLine::Action::Help << "";
        QTest::newRow("short help") << "-h" << CommandLine::Action::Help << "";
        QTest::newRow("version") << "--version" << CommandLine::Action::Version << "";
        // --help still gives Help when it comes after a complete --data-dir pair.
        QTest::newRow("help after a folder")
            << "--data-dir /tmp/obchod --help" << CommandLine::Action::Help << "";
        QTest::newRow("folder") << "--data-dir /tmp/obchod" << CommandLine::Action::Run << "";
        QTest::newRow("folder with =") << "--data-dir=/tmp/obchod" << CommandLine::Action::Run << "";
        // The word after --data-dir is taken as the folder even when it looks like an option, so
        // this --help is a path and the action stays Run.
        QTest::newRow("folder named like an option") << "--data-dir --help" << CommandLine::Action::Run << "";
        // A --data-dir with no following value, or with nothing after '=', is an Error and never a
        // Run with an empty folder.
        QTest::newRow("folder missing") << "--data-dir" << CommandLine::Action::Error << "";
        QTest::newRow("empty folder with =") << "--data-dir=" << CommandLine::Action::Error << "";
        // An option the parser does not know is no error: the action stays Run and the option is
        // reported as left over.
        QTest::newRow("unknown option")
            << "--data-dir /x --verbose" << CommandLine::Action::Run << "--verbose";
        // Every ImportCards row must name karty.csv, because commandLine compares importFile
        // against that literal. The import may come before --data-dir.
        QTest::newRow("card import") << "--import-cards karty.csv --data-dir /tmp/obchod"
                                     << CommandLine::Action::ImportCards << "";
        QTest::newRow("card import with an unknown option")
            << "--data-dir /x --import-cards karty.csv -v" << CommandLine::Action::ImportCards << "-v";
        QTest::newRow("card import without a file") << "--import-cards" << CommandLine::Action::Error << "";
    }
    void commandLine() {
        QFETCH(QString, args);
        QFETCH(CommandLine::Action, action);
        QFETCH(QString, unknown);
        // The same argument list is parsed here and, for actions that go on running, passed again
        // to UnknownArguments below.
        const CommandLine parsed = ParseCommandLine(split(args));
        QCOMPARE(parsed.action, action);
        // An error text must be present exactly when the action is Error. For example,
        // "--data-dir=" needs a non-empty message and "--help" needs an empty one.
        QCOMPARE(parsed.error.empty(), action != CommandLine::Action::Error);
        if (action == CommandLine::Action::ImportCards)
            QCOMPARE(QString::fromStdString(parsed.importFile), QStringLiteral("karty.csv"));
        if (action == CommandLine::Action::Run || action == CommandLine::Action::ImportCards) {
            const auto left = UnknownArguments(split(args));
            // Only the first leftover is compared. For "--data-dir /x --verbose" that is
            // "--verbose", and an empty list compares as an empty string.
            QCOMPARE(QString::fromStdString(left.empty() ? std::string() : left.front()), unknown);
        }
    }

    // A second register on a busy data folder shows its message in a box only where Qt can open a
    // window; elsewhere creating the application would abort it.
    void windowsCanBeShown_data() {
        QTest::addColumn<QString>("args");
        QTest::addColumn<QString>("platform");
        QTest::addColumn<QString>("display");
        QTest::addColumn<QString>("wayland");
        QTest::addColumn<bool>("expected");
        // After args come the platform setting, the X display and the Wayland display. When no
        // platform is named, either display alone is enough.
        QTest::newRow("X display") << ""
                                   << ""
                                   << ":0"
                                   << "" << true;
        QTest::newRow("Wayland session") << ""
                                         << ""
                                         << ""
                                         << "wayland-0" << true;
        QTest::newRow("no display at all") << ""
                                           << ""
                                           << ""
                                           << "" << false;
        // The offscreen and minimal platforms never count as able to show windows, even with a
        // display present.
        QTest::newRow("offscreen with a display") << ""
                                                  << "offscreen"
                                                  << ":0"
                                                  << "" << false;
        QTest::newRow("minimal") << ""
                                 << "minimal"
                                 << ":0"
                                 << "" << false;
        // An explicit xcb needs the X display, and a Wayland display does not stand in for it.
        QTest::newRow("xcb without DISPLAY") << ""
                                             << "xcb"
                                             << ""
                                             << "wayland-0" << false;
        // Options after the colon do not change the match: xcb:nomitshm is treated as xcb, which
        // has ":1" here.
        QTest::newRow("xcb with options") << ""
                                          << "xcb:nomitshm"
                                          << ":1"
                                          << "" << true;
        QTest::newRow("wayland without a compositor") << ""
                                                      << "wayland"
                                                      << ":0"
                                                      << "" << false;
        // In a semicolon list, any entry that can open windows is enough. Wayland has no
        // compositor here, but xcb has ":0".
        QTest::newRow("wayland falling back to xcb") << ""
                                                     << "wayland;xcb"
                                                     << ":0"
                                                     << "" << true;
        // linuxfb needs neither display value.
        QTest::newRow("frame buffer of a kiosk") << ""
                                                 << "linuxfb"
                                                 << ""
                                                 << "" << true;
        // A -platform argument overrides the platform column, even when it appears after other
        // options.
        QTest::newRow("-platform wins over the environment") << "--data-dir /x -platform offscreen"
                                                             << "xcb"
                                                             << ":0"
                                                             << "" << false;
        QTest::newRow("-platform xcb") << "-platform xcb"
                                       << "offscreen"
                                       << ":0"
                                       << "" << true;
    }
    void windowsCanBeShown() {
        QFETCH(QString, args);
        QFETCH(QString, platform);
        QFETCH(QString, display);
        QFETCH(QString, wayland);
        QFETCH(bool, expected);
        // The three strings are passed in the same order as the data columns: platform, display,
        // Wayland.
        const DisplayEnvironment env{platform.toStdString(), display.toStdString(), wayland.toStdString()};
        QCOMPARE(WindowsCanBeShown(split(args), env), expected);
    }

    void versionAndUsageTexts() {
        // The version text must end with a newline. The usage text is only checked to contain each
        // option name.
        QCOMPARE(QString::fromStdString(VersionText()), QString("Vendaro 1.35\n"));
        const QString usage = QString::fromStdString(UsageText());
        for (const char* option : {"--data-dir", "--help", "--version"}) QVERIFY(usage.contains(option));
    }

    void clipboardTakesPlainText() {
        // The call must report success, and the clipboard must then hold the text unchanged,
        // including the comma, ampersand and non-ASCII letters.
        QVERIFY(KopirujDoSchranky("https://example.cz/qr?castka=12,50&zprava=Vendaro účet"));
        QCOMPARE(QGuiApplication::clipboard()->text(),
                 QString("https://example.cz/qr?castka=12,50&zprava=Vendaro účet"));
    }

    void signalsReachTheEventLoopAndHandlersAreRestored_data() {
        QTest::addColumn<int>("signalNumber");
        QTest::newRow("SIGTERM") << SIGTERM;
        QTest::newRow("SIGINT") << SIGINT;
    }
    void signalsReachTheEventLoopAndHandlersAreRestored() {
        QFETCH(int, signalNumber);
        // The current disposition is read without being changed, so it can be compared after both
        // TerminationSignals objects are destroyed.
        struct sigaction before {};
        ::sigaction(signalNumber, nullptr, &before);
        {
            TerminationSignals signals_;
            QVERIFY(signals_.installed());
            // Only one instance holds the handlers at a time. A second one built while the first
            // lives reports that it is not installed.
            TerminationSignals second;
            QVERIFY(!second.installed());
            QSignalSpy spy(&signals_, &TerminationSignals::terminationRequested);
            ::raise(signalNumber);
            QVERIFY(spy.wait(10000));
            QCOMPARE(spy.count(), 1);
            QCOMPARE(spy.at(0).at(0).toInt(), signalNumber);
        }
        struct sigaction after {};
        ::sigaction(signalNumber, nullptr, &after);
        // Leaving the inner scope must have put back the exact handler that was there before.
        QVERIFY(after.sa_handler == before.sa_handler);
    }

    void iconHasEverySize() {
        const QIcon icon = VendaroIcon();
        QVERIFY(!icon.isNull());
        // A 256x256 request must come back at exactly that size, so the probe pixels at (0,0) and
        // (128,128) land where they are expected.
        const QImage big = icon.pixmap(256, 256).toImage();
        QCOMPARE(big.size(), QSize(256, 256));
        QCOMPARE(qAlpha(big.pixel(0, 0)), 0);        // rounded corner
        QCOMPARE(qAlpha(big.pixel(128, 128)), 255);  // the receipt
        // The icon is saved as icon.png only when VENDARO_SCREENSHOTS names a folder. Otherwise
        // nothing is written.
        const QString folder = qEnvironmentVariable("VENDARO_SCREENSHOTS");
        if (!folder.isEmpty())
            big.save(folder + "/icon.png");
    }
};

// QTEST_MAIN creates the application object that the clipboard and icon checks need, then runs
// each private slot in order.
QTEST_MAIN(ShellPartsTest)
#include "shell_parts_test.moc"
