// The manual inside the program: its chapters split at the h1 titles, the copy built into the
// program when none lies beside it (its figures left out), the reason when none can be read, and
// the chapter list and buttons of the window.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>

#include "support/widget_lookup.h"
#include "ui/app/help_window.h"

using namespace vendaro::ui;
using vendaro::testing::WidgetNamed;

namespace {

// Resource path of the manual built into the program. ReadManual falls back to it, and the window
// test reads only this copy.
const QString kBuiltIn = QStringLiteral(":/manual/manual.html");

void Write(const QString& path, const QByteArray& bytes) {
    // Creates the parent folders first, so a manual can be placed in a folder that does not exist
    // yet.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

}  // namespace

class HelpWindowTest : public QObject {
    Q_OBJECT

  private slots:
    void chaptersAreSplitAtTheirTitles() {
        const QList<ManualChapter> chapters =
            SplitManual(QStringLiteral("<html><body><p>úvod</p><h1 class=\"titul\">A <b>b</b></h1><p>1</p>"
                                       "<h1>Druhá</h1><h2>x</h2><p>2</p></body></html>"));
        QCOMPARE(chapters.size(), 2);
        QCOMPARE(chapters[0].title, QStringLiteral("A b"));
        QCOMPARE(chapters[0].html, QStringLiteral("<h1 class=\"titul\">A <b>b</b></h1><p>1</p>"));
        QCOMPARE(chapters[1].title, QStringLiteral("Druhá"));
        QCOMPARE(chapters[1].html, QStringLiteral("<h1>Druhá</h1><h2>x</h2><p>2</p>"));
    }

    // The manual of the folders first (with its pictures); else the built-in one without figures;
    // else the reason, naming what was tried.
    void theManualIsFoundOrTheReasonGiven() {
        QTemporaryDir dir;
        const QString beside = dir.filePath(QStringLiteral("manual"));
        const QString missing = dir.filePath(QStringLiteral("nikde"));

        // Only a missing folder is listed, so the built-in copy is read. It reports no problem and
        // no folder, has more than ten chapters, and none of them contains an img tag.
        Manual builtIn = ReadManual({missing}, kBuiltIn);
        QVERIFY(builtIn.problem.isEmpty());
        QVERIFY(builtIn.folder.isEmpty());
        QVERIFY(builtIn.chapters.size() > 10);
        QStringList titles;
        for (const ManualChapter& c : builtIn.chapters) {
            titles << c.title;
            QVERIFY2(!c.html.contains(QStringLiteral("<img")), qPrintable(c.title));
        }
        // These chapter titles must all be present in the built-in manual, compared after UTF-8
        // decoding.
        for (const char* chapter : {"Prodej", "Placení, storno a zrušení účtu", "Vrácení zboží",
                                    "Uzávěrka a hotovost", "Neodeslané tržby EET", "Záloha a obnova dat"})
            QVERIFY2(titles.contains(QString::fromUtf8(chapter)), chapter);

        // A manual placed in the second listed folder is used instead of the built-in one, even
        // though the first listed folder is missing. Its folder is returned as an absolute path,
        // and its figure is kept.
        Write(beside + QStringLiteral("/manual.html"),
              "<html><body><h1>Jen jedna</h1><figure><img src=\"obrazky/a.png\"></figure></body></html>");
        const Manual own = ReadManual({missing, beside}, kBuiltIn);
        QCOMPARE(own.folder, QDir(beside).absolutePath());
        QCOMPARE(own.chapters.size(), 1);
        QVERIFY(own.chapters[0].html.contains(QStringLiteral("<img")));

        // When the fallback resource does not exist either, there are no chapters. The problem
        // text starts with the fixed prefix and names the manual path tried in the missing folder.
        const Manual none = ReadManual({missing}, QStringLiteral(":/nic/manual.html"));
        QVERIFY(none.chapters.isEmpty());
        QVERIFY(none.problem.startsWith(QStringLiteral("Příručku nelze otevřít")));
        QVERIFY(none.problem.contains(missing + QStringLiteral("/manual.html")));
    }

    void chaptersAreTurnedByTheListAndTheButtons() {
        // With an empty folder list the window shows the built-in manual.
        HelpWindow window(ReadManual({}, kBuiltIn));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto* chapters = WidgetNamed<QListWidget>(&window, "Kapitoly");
        auto* previous = WidgetNamed<QPushButton>(&window, "PredchoziBut");
        auto* next = WidgetNamed<QPushButton>(&window, "DalsiBut");
        // The window opens on chapter 0 with Previous disabled. Next moves to chapter 1, whose
        // text begins with that chapter's title in the list.
        QCOMPARE(window.chapter(), 0);
        QVERIFY(!previous->isEnabled());
        QTest::mouseClick(next, Qt::LeftButton);
        QCOMPARE(window.chapter(), 1);
        QVERIFY(
            WidgetNamed<QTextBrowser>(&window, "Text")->toPlainText().startsWith(chapters->item(1)->text()));
        const int last = chapters->count() - 1;
        // Choosing a row in the list changes the chapter too. On the last chapter Next is
        // disabled, and Previous steps back by one.
        chapters->setCurrentRow(last);
        QCOMPARE(window.chapter(), last);
        QVERIFY(!next->isEnabled());
        QTest::mouseClick(previous, Qt::LeftButton);
        QCOMPARE(window.chapter(), last - 1);
        // Rows and buttons take a finger.
        QVERIFY(chapters->visualItemRect(chapters->item(0)).height() >= 44);
        QVERIFY(WidgetNamed<QPushButton>(&window, "ZavritBut")->height() >= 44);
    }
};

QTEST_MAIN(HelpWindowTest)
#include "help_window_test.moc"
