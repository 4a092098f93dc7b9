// Exceptions that escape an event handler: the application's notify() hands them to the real
// exception logger, which writes the daily error log, stops a timer that raised and asks the
// program to end; a write error is told to the operator and logged, and the program goes on.
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <memory>
#include <stdexcept>

#include "core/app/exception_logger.h"
#include "core/base/clock.h"
#include "core/base/errors.h"
#include "core/base/text_file.h"
#include "support/test_support.h"
#include "ui/vendaro_application.h"

using namespace vendaro;
using namespace vendaro::ui;
using vendaro::testing::TempDir;

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace {

// Qt is not exception-safe: an exception unwinding through its event delivery leaves the event's
// own data behind. The program ends after such an exception, so only the test sees that memory;
// the leak check ignores what is allocated while the exception is raised and caught.
struct IgnoreLeaksOfUnwinding {
#if defined(__SANITIZE_ADDRESS__)
    IgnoreLeaksOfUnwinding() {
        __lsan_disable();
    }
    ~IgnoreLeaksOfUnwinding() {
        __lsan_enable();
    }
#endif
};

// Throws whatever it is told to when an event of the given type reaches the application.
class ThrowingFilter : public QObject {
  public:
    std::function<void()> raise;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == qApp && event->type() == QEvent::User && raise)
            raise();
        return false;
    }
};

}  // namespace

class ApplicationTest : public QObject {
    Q_OBJECT

  private slots:
    void escapedExceptionsAreLoggedWithTheirSender_data() {
        QTest::addColumn<QString>("sender");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("lineEnd");
        QTest::newRow("button, conversion error") << "button" << 0
                                                  << " : EConvertError - 'abc' is not a valid integer value "
                                                     "- Sender class: QPushButton, name: PridatDoUctuBut";
        QTest::newRow("timer, standard exception with Czech text")
            << "timer" << 1 << " - chyba čtení účtu - Sender class: QTimer, name: SystemovyTimer";
        QTest::newRow("application, range error")
            << "application" << 2
            << " : ERangeError - mimo rozsah - Sender class: vendaro::ui::VendaroApplication";
    }
    void escapedExceptionsAreLoggedWithTheirSender() {
        QFETCH(QString, sender);
        QFETCH(int, kind);
        QFETCH(QString, lineEnd);

        TempDir dir;
        SystemClock clock;
        int terminateRequests = 0;
        TAppExceptionLogger logger(dir.path() / "Logs", clock, [&terminateRequests] { ++terminateRequests; });
        SetAppExceptionLogger(&logger);

        const auto raise = [kind] {
            if (kind == 0)
                throw ConversionError("'abc' is not a valid integer value");
            if (kind == 1)
                throw std::runtime_error("chyba čtení účtu");
            throw RangeError("mimo rozsah");
        };

        const IgnoreLeaksOfUnwinding ignore;
        QPushButton button("Přidat do účtu");
        button.setObjectName("PridatDoUctuBut");
        QTimer timer;
        timer.setObjectName("SystemovyTimer");
        ThrowingFilter filter;
        if (sender == "button") {
            connect(&button, &QPushButton::clicked, &button, raise);
            button.show();
            QTest::mouseClick(&button, Qt::LeftButton);
        } else if (sender == "timer") {
            connect(&timer, &QTimer::timeout, &timer, raise);
            timer.start(0);
            QTRY_COMPARE(logger.ExceptionCount(), 1);
            QVERIFY(!timer.isActive());
        } else {
            filter.raise = raise;
            qApp->installEventFilter(&filter);
            QEvent event(QEvent::User);
            QCoreApplication::sendEvent(qApp, &event);
            qApp->removeEventFilter(&filter);
        }
        SetAppExceptionLogger(nullptr);

        QCOMPARE(logger.ExceptionCount(), 1);
        QCOMPARE(terminateRequests, 1);
        const auto lines = SplitLines(ReadTextFile(logger.FileFor(clock.localNow())));
        QCOMPARE(lines.size(), std::size_t{1});
        QVERIFY2(QString::fromStdString(lines[0]).endsWith(lineEnd), lines[0].c_str());
    }

    // A full disk or a read-only folder: the operator is told what failed and what to do, the log
    // keeps the line, and the program goes on.
    void aWriteErrorIsToldAndLoggedAndTheProgramGoesOn() {
        TempDir dir;
        SystemClock clock;
        int terminateRequests = 0;
        TAppExceptionLogger logger(dir.path() / "Logs", clock, [&terminateRequests] { ++terminateRequests; });
        SetAppExceptionLogger(&logger);
        QString shown;
        QTimer answer;
        connect(&answer, &QTimer::timeout, &answer, [&shown] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                shown = box->text();
                box->done(0);
            }
        });
        answer.start(10);

        const IgnoreLeaksOfUnwinding ignore;
        QPushButton button("Přidat do účtu");
        button.setObjectName("PridatDoUctuBut");
        connect(&button, &QPushButton::clicked, &button, [] { throw WriteError("/data/Ucet1.dat"); });
        button.show();
        QTest::mouseClick(&button, Qt::LeftButton);
        QTRY_VERIFY(!shown.isEmpty());
        SetAppExceptionLogger(nullptr);

        QVERIFY2(shown.contains(QStringLiteral("soubor /data/Ucet1.dat nelze zapsat (plný disk")),
                 qPrintable(shown));
        QVERIFY2(shown.contains(QStringLiteral("Uvolněte místo na disku")), qPrintable(shown));
        QCOMPARE(logger.ExceptionCount(), 0);
        QCOMPARE(terminateRequests, 0);
        const auto lines = SplitLines(ReadTextFile(logger.FileFor(clock.localNow())));
        QCOMPARE(lines.size(), std::size_t{1});
        QVERIFY2(QString::fromStdString(lines[0]).endsWith(QStringLiteral(
                     " : EIniFileException - Unable to write to /data/Ucet1.dat - Sender class: QPushButton, "
                     "name: PridatDoUctuBut")),
                 lines[0].c_str());
    }
};

int main(int argc, char** argv) {
    VendaroApplication app(argc, argv);
    ApplicationTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "application_test.moc"
