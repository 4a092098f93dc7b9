// The quick-choices window: the picture is downloaded from the update server each time the window
// is shown; without a server, or when the server fails or sends something that is no picture, the
// window tells why in Czech. The server is a real HTTPS server on 127.0.0.1.
// Core headers come first: Qt defines "slots" and "signals" as macros.
#include "core/config/settings.h"

#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

#include <memory>

#include "support/https_file_server.h"
#include "support/widget_lookup.h"
#include "ui/register/quick_choices_window.h"

using namespace vendaro;
using namespace vendaro::ui;
using vendaro::testing::HttpsFileServer;
using vendaro::testing::WidgetNamed;

namespace {

// The picture, or the notice while there is none.
QLabel* Picture(const QWidget* window) {
    return WidgetNamed<QLabel>(window, "Obrazek");
}

std::string PngOf(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

}  // namespace

class QuickChoicesWindowTest : public QObject {
    Q_OBJECT

  private slots:
    void withoutServerTheWindowSaysSo() {
        Settings settings;
        QuickChoicesWindow window(settings);
        window.show();
        QVERIFY(Picture(&window)->text().contains(QStringLiteral("není v této pokladně nastaven")));
        QVERIFY(Picture(&window)->pixmap().isNull());
    }

    void showingDownloadsThePicture_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<QString>("notice");
        QTest::newRow("picture") << 200 << QByteArray::fromStdString(PngOf(400, 200)) << true << QString();
        QTest::newRow("missing") << 404 << QByteArray("not here") << false
                                 << QStringLiteral("chybou HTTP 404");
        QTest::newRow("no picture") << 200 << QByteArray("<html>maintenance</html>") << false
                                    << QStringLiteral("server neposlal obrázek");
    }
    void showingDownloadsThePicture() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, shown);
        QFETCH(QString, notice);
        HttpsFileServer server;
        server.answer(status, body.toStdString());
        Settings settings;
        settings.AdresaAktualizaci = server.baseUrl() + "/";
        QuickChoicesWindow window(settings);
        window.setCaFile(HttpsFileServer::caFile());
        QSignalSpy loaded(&window, &QuickChoicesWindow::loaded);
        window.show();
        QVERIFY(loaded.wait(10000));
        QCOMPARE(server.lastPath(), std::string("/kasomat/rychlevolby.jpg"));
        QCOMPARE(loaded.at(0).at(0).toBool(), shown);
        QCOMPARE(!Picture(&window)->pixmap().isNull(), shown);
        if (shown) {
            // Aspect kept inside the window.
            const QSize size = Picture(&window)->pixmap().size();
            QVERIFY(size.width() <= Picture(&window)->width() && size.height() <= Picture(&window)->height());
            QVERIFY(qAbs(size.width() - 2 * size.height()) <= 2);
        } else {
            QVERIFY2(Picture(&window)->text().contains(notice), qPrintable(Picture(&window)->text()));
        }
    }

    void anUnencryptedAddressIsRefused() {
        Settings settings;
        settings.AdresaAktualizaci = "http://127.0.0.1:9/";
        QuickChoicesWindow window(settings);
        QSignalSpy loaded(&window, &QuickChoicesWindow::loaded);
        window.show();
        QVERIFY(loaded.wait(10000));
        QVERIFY2(Picture(&window)->text().contains(QStringLiteral("https://")),
                 qPrintable(Picture(&window)->text()));
    }

    // The window goes while the server keeps the request waiting: the download is stopped and its
    // thread joined before the window's memory is freed (the sanitizers watch the rest).
    void aWindowGoesWithoutWaitingForASilentServer() {
        HttpsFileServer server;
        server.beSilent();
        Settings settings;
        settings.AdresaAktualizaci = server.baseUrl();
        auto window = std::make_unique<QuickChoicesWindow>(settings);
        window->setCaFile(HttpsFileServer::caFile());
        window->show();
        QVERIFY(Picture(window.get())->text().contains(QStringLiteral("Načítám")));
        QVERIFY(server.waitForRequest(10000));
        window.reset();
        QVERIFY(server.requestsAnswered() == 0);
    }
};

QTEST_MAIN(QuickChoicesWindowTest)
#include "quick_choices_window_test.moc"
