// The customer display on the running register's windows, under the application's own style: it
// mirrors the selected account, shows a QR code only for the total it was made for (made here or
// fetched from a service off the user interface thread), shows only the pictures of its folder,
// stays on a screen, and hands its place and size to the settings.
// VENDARO_SCREENSHOTS=<folder> also saves the display at the two screen sizes for a look by eye.
#include <QApplication>
#include <QFile>
#include <QFontMetrics>
#include <QFrame>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <thread>

#include "sales_fixture.h"

#include "core/display/qr_payment.h"
#include "core/display/qr_png.h"
#include "core/register/sales_session.h"
#include "support/https_file_server.h"
#include "support/widget_lookup.h"
#include "ui/base/navigator.h"
#include "ui/base/touch_style.h"
#include "ui/display/customer_display.h"
#include "ui/display/slide_show.h"
#include "ui/register/receipt_list.h"

using namespace vendaro;
using namespace vendaro::ui;
using vendaro::testing::HttpsFileServer;
using vendaro::testing::SalesFixture;
using vendaro::testing::WidgetNamed;

namespace {

constexpr const char* kIban = "CZ6508000000192000145399";

std::string Png(const std::string& text) {
    return QrPngBytes(*EncodeQr(text), 2);
}

double Luminance(QColor c) {
    const auto channel = [](double v) {
        v /= 255.0;
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue());
}

double Contrast(QColor a, QColor b) {
    const double la = Luminance(a);
    const double lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The contrast of the text drawn in a label: the colour most of its pixels have against the one
// farthest from it.
double TextContrast(const QImage& picture) {
    std::map<QRgb, int> counts;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) ++counts[picture.pixel(x, y)];
    QRgb ground = 0;
    int most = -1;
    for (const auto& [rgb, n] : counts)
        if (n > most) {
            ground = rgb;
            most = n;
        }
    double best = 1;
    for (const auto& [rgb, n] : counts) best = std::max(best, Contrast(QColor(rgb), QColor(ground)));
    return best;
}

}  // namespace

class CustomerDisplayTest : public QObject {
    Q_OBJECT

    QTemporaryDir userSettings_;
    std::unique_ptr<SalesFixture> f_;

    CustomerDisplay* display() const { return f_->shell->screens().customerDisplay.get(); }
    till::SalesSession& session() const { return f_->shell->cashRegister().session(); }
    std::filesystem::path qrFile() const { return f_->dir / "QRKod.png"; }

    CustomerDisplay* open() {
        f_->shell->show(Screen::CustomerDisplay);
        CustomerDisplay* d = display();
        if (d != nullptr)
            (void)QTest::qWaitForWindowExposed(d);
        return d;
    }
    void sell(const std::string& code, const std::string& quantity = "1") {
        QVERIFY(session().sellCode(code, quantity).sold);
    }

  private slots:
    void initTestCase() {
        QVERIFY(userSettings_.isValid());
        vendaro::testing::UseTemporaryUserSettings(userSettings_);
        // As the program runs: the style sheet takes over the colours of every widget.
        ApplyTouchStyle(*qApp);
    }
    void init() {
        QSettings(QStringLiteral("Vendaro"), QStringLiteral("Vendaro")).clear();
        f_ = std::make_unique<SalesFixture>();
        f_->card("111",
                 {{"Jmeno", "Rohlík & chléb"}, {"Cena", "12,5"}, {"Skladem", "100"}, {"SazbaDPH", "1"}});
        f_->card("222", {{"Jmeno", "Káva"}, {"Cena", "87,4"}, {"Skladem", "100"}, {"SazbaDPH", "1"}});
        QVERIFY(f_->start());
        Settings& s = f_->settings();
        s.PouzitZakaznickyDisplej = true;
        s.QRPlatba = true;
        s.QRUcet = kIban;
        s.ZakaznickyDisplejVlevo = 0;
        s.ZakaznickyDisplejShora = 0;
    }
    void cleanup() { f_.reset(); }

    void mirrorsTheAccountTheLastItemAndTheCodeForTheTotal() {
        CustomerDisplay* d = open();
        QVERIFY(d != nullptr);
        QVERIFY(d->isVisible());
        QCOMPARE(d->windowTitle(), QStringLiteral("Zákaznický display"));
        QCOMPARE(WidgetNamed<QLabel>(d, "PosledniPolozka")->accessibleName(),
                 QStringLiteral("0x žádné zboží"));
        QVERIFY(!WidgetNamed<QLabel>(d, "QRKod")->isVisible());  // nothing to pay yet
        QVERIFY(!WidgetNamed<QLabel>(d, "QRNapoveda")->isVisible());

        sell("111", "2");
        sell("222");
        QCOMPARE(WidgetNamed<QLabel>(d, "CelkovaCena")->text(), QStringLiteral("112,4Kč"));
        QCOMPARE(WidgetNamed<ReceiptList>(d, "UctenkaViditelna")->count(), 2);
        QVERIFY(WidgetNamed<ReceiptList>(d, "UctenkaViditelna")->notes(1).contains(QStringLiteral("Káva")));
        QCOMPARE(WidgetNamed<QLabel>(d, "PosledniPolozka")->accessibleName(), QStringLiteral("1 x Káva"));
        QVERIFY(WidgetNamed<QLabel>(d, "QRKod")->isVisible());
        QCOMPARE(WidgetNamed<QLabel>(d, "QRKod")->width(), 150);  // QRVelikostKodu
        QCOMPARE(
            WidgetNamed<QLabel>(d, "Label1")->text(),
            QString::fromStdString(ComposeSpayd({kIban, Money::fromRaw(1124000), "Vendaro", false}).value()));
        QVERIFY(std::filesystem::exists(qrFile()));

        // Another account: its lines and total; the last item stays the one added last.
        session().selectAccount(2);
        QCOMPARE(WidgetNamed<ReceiptList>(d, "UctenkaViditelna")->count(), 0);
        QCOMPARE(WidgetNamed<QLabel>(d, "CelkovaCena")->text(), QStringLiteral("0Kč"));
        QCOMPARE(WidgetNamed<QLabel>(d, "PosledniPolozka")->accessibleName(), QStringLiteral("1 x Káva"));
        QVERIFY(!WidgetNamed<QLabel>(d, "QRKod")->isVisible());
        QVERIFY(!std::filesystem::exists(qrFile()));
    }

    // A total wider than its place shrinks its font; the window keeps its size and stays on its
    // screen, and a short total is shown at the full size again.
    void aLongTotalShrinksInsteadOfWideningTheWindow() {
        f_->card("333",
                 {{"Jmeno", "Zlato"}, {"Cena", "999999999,99"}, {"Skladem", "100000"}, {"SazbaDPH", "1"}});
        Settings& s = f_->settings();
        s.ZakaznickyDisplejSirkaOkna = 1024;
        s.ZakaznickyDisplejVyskaOkna = 768;
        CustomerDisplay* d = open();
        QVERIFY(d != nullptr);
        const QSize before = d->size();
        const int full = WidgetNamed<QLabel>(d, "CelkovaCena")->font().pixelSize();
        sell("333", "9999");
        QCoreApplication::processEvents();
        QCOMPARE(WidgetNamed<QLabel>(d, "CelkovaCena")->text(), QStringLiteral("9998999999900,01Kč"));
        QCOMPARE(d->size(), before);
        QVERIFY(d->screen()->availableGeometry().contains(d->frameGeometry()));
        QVERIFY(WidgetNamed<QLabel>(d, "CelkovaCena")->font().pixelSize() < full);
        QVERIFY(QFontMetrics(WidgetNamed<QLabel>(d, "CelkovaCena")->font())
                    .horizontalAdvance(WidgetNamed<QLabel>(d, "CelkovaCena")->text()) <=
                WidgetNamed<QLabel>(d, "CelkovaCena")->contentsRect().width());
        session().selectAccount(2);
        QCOMPARE(WidgetNamed<QLabel>(d, "CelkovaCena")->font().pixelSize(), full);
    }

    void qrPaymentOffOrABadAccountShowsNoCode() {
        CustomerDisplay* d = open();
        sell("111");
        QVERIFY(WidgetNamed<QLabel>(d, "QRKod")->isVisible());

        f_->settings().QRUcet = "123456789";
        session().showSelectedAccount();
        QVERIFY(!WidgetNamed<QLabel>(d, "QRKod")->isVisible());
        QVERIFY(WidgetNamed<QLabel>(d, "QRNapoveda")->isVisible());
        QVERIFY(WidgetNamed<QLabel>(d, "QRNapoveda")->text().contains(QStringLiteral("není platný IBAN")));
        QVERIFY(!std::filesystem::exists(qrFile()));

        f_->settings().QRUcet = kIban;
        f_->settings().QRPlatba = false;
        session().showSelectedAccount();
        QVERIFY(!WidgetNamed<QLabel>(d, "QRKod")->isVisible());
        QVERIFY(!WidgetNamed<QLabel>(d, "QRNapoveda")->isVisible());
        // The display off: the list is emptied, the total left alone.
        f_->settings().PouzitZakaznickyDisplej = false;
        sell("222");
        QCOMPARE(WidgetNamed<ReceiptList>(d, "UctenkaViditelna")->count(), 0);
        QCOMPARE(WidgetNamed<QLabel>(d, "CelkovaCena")->text(), QStringLiteral("12,5Kč"));
        QCOMPARE(WidgetNamed<QLabel>(d, "PosledniPolozka")->accessibleName(), QStringLiteral("1 x Káva"));
    }

    void aFetchedCodeShowsOnlyWithItsTotal() {
        HttpsFileServer slow;
        slow.beSilent();
        HttpsFileServer good;
        good.answer(200, Png("first"));
        HttpsFileServer failing;
        failing.answer(500, "");

        CustomerDisplay* d = open();
        d->qrServiceCaFile = HttpsFileServer::caFile();
        f_->settings().QRText = "Děkujeme & nashledanou";
        // The first request hangs; the second (a newer total) must win without waiting for it.
        f_->settings().AdresaQRSluzby = slow.baseUrl();
        sell("111");
        QVERIFY(slow.waitForRequest(5000));
        f_->settings().AdresaQRSluzby = good.baseUrl();
        sell("222");
        QVERIFY(d->qrFetching());
        // Nothing for the customer to scan while the code for the new total is on its way.
        QVERIFY(!WidgetNamed<QLabel>(d, "QRKod")->isVisible());
        QCOMPARE(WidgetNamed<QLabel>(d, "QRNapoveda")->text(), CustomerDisplay::qrPreparingText());
        QTRY_VERIFY_WITH_TIMEOUT(!d->qrFetching(), 10000);
        QVERIFY(!WidgetNamed<QLabel>(d, "QRNapoveda")->isVisible());
        QVERIFY(WidgetNamed<QLabel>(d, "QRKod")->isVisible());
        const QImage first = WidgetNamed<QLabel>(d, "QRKod")->pixmap().toImage();
        QVERIFY(!first.isNull());
        QCOMPARE(
            QString::fromStdString(good.lastTarget()),
            QStringLiteral("/?ucet=%1&cena=99.9&mena=CZK&okamzita=1&msg=D%C4%9Bkujeme%20%26%20nashledanou")
                .arg(QLatin1String(kIban)));
        QCOMPARE(WidgetNamed<QLabel>(d, "Label1")->text(),
                 QString::fromStdString(good.baseUrl() + good.lastTarget()));

        // A failing service: no message box and no code (the one on the screen was for the total
        // before), a line saying so instead; no stale file stays.
        f_->settings().AdresaQRSluzby = failing.baseUrl();
        sell("111");
        QVERIFY(!WidgetNamed<QLabel>(d, "QRKod")->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(failing.requestsAnswered() == 1 && !d->qrFetching(), 10000);
        QVERIFY(!WidgetNamed<QLabel>(d, "QRKod")->isVisible());
        QVERIFY(WidgetNamed<QLabel>(d, "QRKod")->pixmap().isNull());
        QVERIFY(WidgetNamed<QLabel>(d, "QRNapoveda")->isVisible());
        QCOMPARE(WidgetNamed<QLabel>(d, "QRNapoveda")->text(), CustomerDisplay::qrUnavailableText());
        QVERIFY(!std::filesystem::exists(qrFile()));
        QVERIFY(f_->op.log.empty());
    }

    void slideShowTakesOnlyPicturesAndKeepsTheCodeWithoutThem() {
        const auto folder = f_->dir / "SlideShow";
        std::filesystem::create_directories(folder);
        QImage red(400, 200, QImage::Format_RGB32);
        red.fill(Qt::red);
        QVERIFY(red.save(QString::fromStdString((folder / "a.png").string())));
        QImage blue(100, 300, QImage::Format_RGB32);
        blue.fill(Qt::blue);
        // Encoded on a thread of its own, as the display decodes its pictures off the user
        // interface thread: libjpeg, which Qt's JPEG plugin loads at run time, then never has a
        // thread-local block on this thread, whose dynamic thread-local storage LeakSanitizer's
        // check at exit cannot always read.
        bool jpegSaved = false;
        std::thread([&] {
            jpegSaved = blue.save(QString::fromStdString((folder / "b.jpg").string()));
        }).join();
        QVERIFY(jpegSaved);
        vendaro::testing::WriteAll(folder / "c.png", "not a picture at all");
        vendaro::testing::WriteAll(folder / "notes.txt", "price list");
        std::filesystem::create_directories(folder / "sub.png");
        f_->settings().ZakaznickyDisplejSlozka = folder.string();
        f_->settings().ZakaznickyDisplejObrazky = true;

        CustomerDisplay* d = open();
        SlideShow* show = WidgetNamed<SlideShow>(d, "SlideShow");
        QCOMPARE(show->pictures().size(), qsizetype(2));
        // Decoded off the user interface thread: each step shows once its picture is in.
        QTRY_COMPARE(show->current(), 0);
        show->next();
        QTRY_COMPARE(show->current(), 1);
        show->next();
        QTRY_COMPARE(show->current(), 0);
        // A picture removed since the folder was read is passed over.
        std::filesystem::remove(folder / "b.jpg");
        show->next();
        QTRY_VERIFY(!show->decoding());
        QCOMPARE(show->current(), 0);
        // Every picture gone: a black area.
        std::filesystem::remove(folder / "a.png");
        show->next();
        QTRY_VERIFY(!show->decoding());
        QCOMPARE(show->current(), -1);

        // Without pictures the area is black, and the QR code stays on it.
        sell("111");
        f_->settings().ZakaznickyDisplejObrazky = false;
        f_->shell->show(Screen::CustomerDisplay);
        QVERIFY(!show->picturesShown());
        QVERIFY(show->isVisible());
        QVERIFY(WidgetNamed<QLabel>(d, "QRKod")->isVisible());

        // Decoded to fit the area with the aspect kept; a small picture is not blown up when read.
        QImage wide(4000, 1000, QImage::Format_RGB32);
        wide.fill(Qt::green);
        const QString widePath = QString::fromStdString((folder / "wide.png").string());
        QVERIFY(wide.save(widePath));
        QCOMPARE(SlideShow::Read(widePath, QSize(800, 600)).size(), QSize(800, 200));
        QCOMPARE(SlideShow::Read(widePath, QSize(8000, 6000)).size(), QSize(4000, 1000));
        QVERIFY(
            SlideShow::Read(QString::fromStdString((folder / "c.png").string()), QSize(800, 600)).isNull());

        // A missing folder: an empty show, no complaint.
        f_->settings().ZakaznickyDisplejSlozka = (f_->dir / "nowhere").string();
        d->NacistSlideShow();
        QCOMPARE(show->pictures().size(), qsizetype(0));
        QVERIFY(f_->op.log.empty());
    }

    void placeAndSizeComeFromAndGoToTheSettings() {
        Settings& s = f_->settings();
        s.ZakaznickyDisplejVyskaOkna = 600;
        s.ZakaznickyDisplejSirkaOkna = 800;
        CustomerDisplay* d = open();
        QCOMPARE(d->size(), QSize(800, 600));
        d->resize(900, 700);
        QTRY_COMPARE(s.ZakaznickyDisplejSirkaOkna, 900);
        QCOMPARE(s.ZakaznickyDisplejVyskaOkna, 700);
        d->move(40, 30);
        QTRY_COMPARE(s.ZakaznickyDisplejVlevo, d->x());
        QCOMPARE(s.ZakaznickyDisplejShora, d->y());
        // A size from a damaged file stops at the screen instead of asking for gigabytes.
        s.ZakaznickyDisplejSirkaOkna = 1000000;
        s.ZakaznickyDisplejVyskaOkna = 1000000;
        d->applySettings();
        const QRect area = d->screen()->availableGeometry();
        QVERIFY(area.contains(d->frameGeometry()));
        QCOMPARE(d->size(), area.size() - (d->frameGeometry().size() - d->size()));
        // Turned off, the display stays where it is.
        s.PouzitZakaznickyDisplej = false;
        f_->shell->cashRegister().changes().customerDisplayRule(s);
        QVERIFY(d->isVisible());
    }

    void aPlaceOffEveryScreenComesOntoTheNearest_data() {
        QTest::addColumn<QRect>("stored");
        QTest::newRow("right of the screen") << QRect(1025, 0, 1024, 768);
        QTest::newRow("left of and above it") << QRect(-5000, -300, 640, 480);
        QTest::newRow("far below it") << QRect(100, 1000000, 640, 480);
        QTest::newRow("half off it") << QRect(1700, 900, 640, 480);
    }
    void aPlaceOffEveryScreenComesOntoTheNearest() {
        QFETCH(QRect, stored);
        Settings& s = f_->settings();
        s.ZakaznickyDisplejVlevo = stored.x();
        s.ZakaznickyDisplejShora = stored.y();
        s.ZakaznickyDisplejSirkaOkna = stored.width();
        s.ZakaznickyDisplejVyskaOkna = stored.height();
        CustomerDisplay* d = open();
        QVERIFY(d != nullptr);
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        QVERIFY2(screen.contains(d->frameGeometry()),
                 qPrintable(
                     QStringLiteral("%1,%2 %3x%4").arg(d->x()).arg(d->y()).arg(d->width()).arg(d->height())));
        // A size that fits is kept, the frame around it.
        QCOMPARE(d->size(), stored.size());
        // On the only screen, the cashier's: beneath every window, never covering the sales screen.
        QVERIFY(d->sharesTheCashiersScreen());
        QVERIFY(d->windowFlags().testFlag(Qt::WindowStaysOnBottomHint));
        QVERIFY(d->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
        QVERIFY(d->testAttribute(Qt::WA_ShowWithoutActivating));
    }

    void captionsInHighContrastAndTheCodeAtItsSize() {
        Settings& s = f_->settings();
        s.ZakaznickyDisplejSirkaOkna = 800;
        s.ZakaznickyDisplejVyskaOkna = 600;
        s.QRVelikostKodu = 180;
        CustomerDisplay* d = open();
        sell("111");
        QVERIFY(WidgetNamed<QLabel>(d, "QRKod")->isVisible());
        QCOMPARE(WidgetNamed<QLabel>(d, "QRKod")->size(), QSize(180, 180));
        const QImage window = d->grab().toImage();
        for (QLabel* caption :
             {WidgetNamed<QLabel>(d, "CelkovaNadpis"), WidgetNamed<QLabel>(d, "UctenkaNadpis"),
              WidgetNamed<QLabel>(d, "PosledniNadpis"), WidgetNamed<QLabel>(d, "CelkovaCena")}) {
            const QRect box(caption->mapTo(d, QPoint(0, 0)), caption->size());
            const double ratio = TextContrast(window.copy(box));
            QVERIFY2(ratio >= 4.5,
                     qPrintable(QStringLiteral("%1: %2").arg(caption->objectName()).arg(ratio)));
        }
    }

    void legibleAtBothScreenSizes_data() {
        QTest::addColumn<QSize>("size");
        QTest::newRow("1920x1080") << QSize(1920, 1080);
        QTest::newRow("1024x768") << QSize(1024, 768);
    }
    void legibleAtBothScreenSizes() {
        QFETCH(QSize, size);
        Settings& s = f_->settings();
        s.ZakaznickyDisplejSirkaOkna = size.width();
        s.ZakaznickyDisplejVyskaOkna = size.height();
        // A landscape shop picture behind the code, as in a real shop.
        const auto pictures = f_->dir / "SlideShow";
        std::filesystem::create_directories(pictures);
        QImage picture(1600, 900, QImage::Format_RGB32);
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                picture.setPixel(x, y, qRgb(40 + x * 150 / 1600, 90 + y * 120 / 900, 160));
        QVERIFY(picture.save(QString::fromStdString((pictures / "shop.jpg").string())));
        s.ZakaznickyDisplejSlozka = pictures.string();
        s.ZakaznickyDisplejObrazky = true;
        CustomerDisplay* d = open();
        QTRY_COMPARE(WidgetNamed<SlideShow>(d, "SlideShow")->current(), 0);
        sell("111", "3");
        sell("222");
        // The size asked for, unless the window and its frame would then leave the screen.
        const QRect area = d->screen()->availableGeometry();
        QVERIFY(area.contains(d->frameGeometry()));
        QCOMPARE(d->size(), size.boundedTo(area.size() - (d->frameGeometry().size() - d->size())));
        // Large type: the total at least 60 pixels, every other text at least 20.
        QVERIFY(WidgetNamed<QLabel>(d, "CelkovaCena")->font().pixelSize() >= 60);
        for (QLabel* label :
             {WidgetNamed<QLabel>(d, "CelkovaNadpis"), WidgetNamed<QLabel>(d, "UctenkaNadpis"),
              WidgetNamed<QLabel>(d, "PosledniNadpis"), WidgetNamed<QLabel>(d, "PosledniPolozka")})
            QVERIFY2(label->font().pixelSize() >= 20, qPrintable(label->objectName()));
        QVERIFY(WidgetNamed<ReceiptList>(d, "UctenkaViditelna")->font().pixelSize() >= 20);
        // Nothing cut off: each caption fits its place.
        for (QLabel* label :
             {WidgetNamed<QLabel>(d, "CelkovaNadpis"), WidgetNamed<QLabel>(d, "CelkovaCena"),
              WidgetNamed<QLabel>(d, "UctenkaNadpis"), WidgetNamed<QLabel>(d, "PosledniNadpis")}) {
            QVERIFY2(label->sizeHint().width() <= label->width(), qPrintable(label->objectName()));
            QVERIFY2(label->sizeHint().height() <= label->height(), qPrintable(label->objectName()));
        }
        const QRect qr = WidgetNamed<QLabel>(d, "QRKod")->geometry();
        QVERIFY(WidgetNamed<SlideShow>(d, "SlideShow")->rect().contains(qr));
        const QString folder = qEnvironmentVariable("VENDARO_SCREENSHOTS");
        if (!folder.isEmpty())
            d->grab().save(QStringLiteral("%1/customer_display_%2x%3.png")
                               .arg(folder)
                               .arg(size.width())
                               .arg(size.height()));
    }
};

// One screen of 1920 x 1080 (the offscreen platform's own is 800 x 600): the display's sizes
// under test fit on it, and a place beyond it is one that is off every screen.
int main(int argc, char** argv) {
    QTemporaryDir folder;
    const QString config = folder.filePath(QStringLiteral("screens.json"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(R"({"screens": [{"name": "Pokladna", "x": 0, "y": 0, "width": 1920, "height": 1080,)"
                   R"( "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})") < 0)
        return 2;
    file.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + config.toLocal8Bit());
    QApplication app(argc, argv);
    CustomerDisplayTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "customer_display_test.moc"
