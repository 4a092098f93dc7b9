#include "ui/display/customer_display.h"

#include <QAccessible>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPixmap>
#include <QResizeEvent>
#include <QScreen>
#include <QTextDocumentFragment>
#include <QVBoxLayout>

#include <algorithm>

#include "core/app/cash_register.h"
#include "core/display/qr_refresh.h"

namespace vendaro::ui {

namespace {

QString Q(const std::string& s) {
    return QString::fromStdString(s);
}

QrSettings QrSettingsOf(const Settings& s) {
    return {s.QRPlatba, s.AdresaQRSluzby, s.QRUcet, s.QRText, s.QROkamzitaPlatba, s.QRVelikostKodu};
}

// What the last-item field shows before anything was added.
const QString kNoItemYet =
    QStringLiteral(R"(<P align="center"><B><FONT face="Arial Black" color="#008000">0x</FONT></B> )"
                   R"(<B><FONT face="Arial Black">žádné zboží</FONT></B></P>)");

constexpr int kQrLeft = 11;
constexpr QSize kLargestDisplay(7680, 4320);
constexpr int kQrTop = 20;

void Paint(QWidget* w, const QColor& ground, const QColor& text) {
    QPalette p = w->palette();
    p.setColor(QPalette::Window, ground);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, ground);
    p.setColor(QPalette::Text, text);
    w->setPalette(p);
    w->setAutoFillBackground(true);
}

void SetPixelSize(QWidget* w, int pixels, bool bold) {
    QFont f = w->font();
    f.setPixelSize(pixels);
    f.setBold(bold);
    w->setFont(f);
}

// The screen nearest to a point: the one holding it, else the one whose edge is closest.
QScreen* NearestScreen(const QPoint& point) {
    if (QScreen* at = QGuiApplication::screenAt(point))
        return at;
    QScreen* best = QGuiApplication::primaryScreen();
    long long bestDistance = -1;
    for (QScreen* screen : QGuiApplication::screens()) {
        const QRect g = screen->geometry();
        const long long dx = std::max({g.left() - point.x(), 0, point.x() - g.right()});
        const long long dy = std::max({g.top() - point.y(), 0, point.y() - g.bottom()});
        const long long distance = dx * dx + dy * dy;
        if (bestDistance < 0 || distance < bestDistance) {
            best = screen;
            bestDistance = distance;
        }
    }
    return best;
}

// A rectangle moved (and shrunk when it must) to lie within area.
QRect Within(QRect r, const QRect& area) {
    r.setWidth(std::min(r.width(), area.width()));
    r.setHeight(std::min(r.height(), area.height()));
    r.moveLeft(std::clamp(r.left(), area.left(), area.right() - r.width() + 1));
    r.moveTop(std::clamp(r.top(), area.top(), area.bottom() - r.height() + 1));
    return r;
}

QLabel* Caption(const QString& text, const char* name, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

}  // namespace

CustomerDisplay::CustomerDisplay(CashRegister& cashRegister, QWidget* parent)
    : QWidget(parent, Qt::Window), register_(cashRegister) {
    setObjectName(QStringLiteral("Form15"));
    setWindowTitle(QStringLiteral("Zákaznický display"));
    // Facing the customer, never operated: it must not take the keyboard (and a scanner's keys)
    // from the sales screen when it comes up.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setWindowFlag(Qt::WindowDoesNotAcceptFocus);
    // The markup of the last item names "Arial Black"; the receipt lines name "Courier".
    QFont::insertSubstitution(QStringLiteral("Arial Black"), QStringLiteral("DejaVu Sans"));
    Paint(this, Qt::black, Qt::white);
    // The application's style sheet makes Qt's style sheet engine polish every widget, and a
    // label then takes its colours from the application, not from the panel it lies on: each
    // text colour is named here, where that engine reads it.
    setStyleSheet(
        QStringLiteral("QLabel { color: white; }"
                       "QLabel#CelkovaCena { color: #FFE040; }"
                       "#AdvSmoothPanel2 QLabel { color: black; }"
                       "QLabel#QRNapoveda { color: #FFE040; background: #303030; }"
                       "QLabel#QRKod { background: white; }"
                       "#PlatbaQR QLabel { color: black; background: white; }"));

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(8, 6, 8, 8);
    root->setSpacing(6);

    CelkovaPanel = new QFrame(this);
    CelkovaPanel->setObjectName(QStringLiteral("CelkovaPanel"));
    Paint(CelkovaPanel, QColor(0x10, 0x10, 0x10), Qt::white);
    auto* top = new QHBoxLayout(CelkovaPanel);
    top->setContentsMargins(16, 4, 16, 4);
    CelkovaNadpis = Caption(QStringLiteral("Celková cena:"), "CelkovaNadpis", CelkovaPanel);
    CelkovaCena = Caption(QStringLiteral("0Kč"), "CelkovaCena", CelkovaPanel);
    CelkovaCena->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Amounts glow yellow on black: the one thing the customer must read from afar.
    QPalette amount = CelkovaCena->palette();
    amount.setColor(QPalette::WindowText, QColor(0xFF, 0xE0, 0x40));
    CelkovaCena->setPalette(amount);
    // Its width is the panel's: the text fits it (fitTotal), never the other way round.
    CelkovaCena->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    CelkovaCena->setMinimumWidth(1);
    CelkovaCena->installEventFilter(this);
    top->addWidget(CelkovaNadpis);
    top->addWidget(CelkovaCena, 1);
    qrAddressLabel = Caption(QString(), "Label1", CelkovaPanel);
    qrAddressLabel->hide();
    ReloadQRBut = new QPushButton(QStringLiteral("Reload QR"), CelkovaPanel);
    ReloadQRBut->setObjectName(QStringLiteral("ReloadQRBut"));
    ReloadQRBut->hide();
    connect(ReloadQRBut, &QPushButton::clicked, this, &CustomerDisplay::ReloadQRButClick);
    root->addWidget(CelkovaPanel);

    auto* body = new QHBoxLayout;
    body->setSpacing(8);
    root->addLayout(body, 1);

    slidePanel = new QFrame(this);
    slidePanel->setObjectName(QStringLiteral("AdvPanel1"));
    Paint(slidePanel, Qt::black, Qt::white);
    auto* left = new QVBoxLayout(slidePanel);
    left->setContentsMargins(0, 0, 0, 0);
    SlideShow = new vendaro::ui::SlideShow(slidePanel);
    // The code lies on the slide show: placed again whenever the show gets its size.
    SlideShow->installEventFilter(this);
    left->addWidget(SlideShow);
    QRKod = new QLabel(SlideShow);
    QRKod->setObjectName(QStringLiteral("QRKod"));
    QRKod->setAccessibleName(QStringLiteral("QR kód pro platbu"));
    QRKod->setScaledContents(true);
    Paint(QRKod, Qt::white, Qt::black);
    QRKod->hide();
    QRNapoveda = Caption(QString(), "QRNapoveda", SlideShow);
    QRNapoveda->setWordWrap(true);
    QRNapoveda->setMargin(10);
    Paint(QRNapoveda, QColor(0x30, 0x30, 0x30), QColor(0xFF, 0xE0, 0x40));
    QRNapoveda->hide();
    body->addWidget(slidePanel, 62);
    slidePanel->installEventFilter(this);
    PlatbaQR = new QFrame(slidePanel);
    PlatbaQR->setObjectName(QStringLiteral("PlatbaQR"));
    Paint(PlatbaQR, Qt::white, Qt::black);
    auto* payment = new QVBoxLayout(PlatbaQR);
    payment->setContentsMargins(16, 12, 16, 16);
    PlatbaQRText = Caption(QString(), "PlatbaQRText", PlatbaQR);
    PlatbaQRText->setAlignment(Qt::AlignCenter);
    PlatbaQRText->setWordWrap(true);
    PlatbaQRKod = Caption(QString(), "PlatbaQRKod", PlatbaQR);
    PlatbaQRKod->setAccessibleName(QStringLiteral("QR kód platby účtenky"));
    PlatbaQRKod->setAlignment(Qt::AlignCenter);
    PlatbaQRKod->setMinimumSize(50, 50);
    payment->addWidget(PlatbaQRText);
    payment->addWidget(PlatbaQRKod, 1);
    PlatbaQR->hide();

    UctenkaPanel = new QFrame(this);
    UctenkaPanel->setObjectName(QStringLiteral("UctenkaPanel"));
    Paint(UctenkaPanel, Qt::black, Qt::white);
    auto* right = new QVBoxLayout(UctenkaPanel);
    right->setContentsMargins(0, 0, 0, 0);
    right->setSpacing(6);
    UctenkaNadpis = Caption(QStringLiteral("Účtenka:"), "UctenkaNadpis", UctenkaPanel);
    right->addWidget(UctenkaNadpis);
    lastItemPanel = new QFrame(UctenkaPanel);
    lastItemPanel->setObjectName(QStringLiteral("AdvSmoothPanel2"));
    // Dark text on white: the green quantity of the markup stays readable.
    Paint(lastItemPanel, Qt::white, Qt::black);
    auto* last = new QVBoxLayout(lastItemPanel);
    last->setContentsMargins(10, 6, 10, 10);
    PosledniNadpis = Caption(QStringLiteral("Poslední položka:"), "PosledniNadpis", lastItemPanel);
    PosledniPolozka = Caption(QString(), "PosledniPolozka", lastItemPanel);
    PosledniPolozka->setTextFormat(Qt::RichText);
    PosledniPolozka->setWordWrap(true);
    PosledniPolozka->setAlignment(Qt::AlignCenter);
    last->addWidget(PosledniNadpis);
    last->addWidget(PosledniPolozka);
    right->addWidget(lastItemPanel);
    UctenkaViditelna = new ReceiptList(UctenkaPanel);
    UctenkaViditelna->setAccessibleName(QStringLiteral("Účtenka"));
    // Shown to the customer, not operated: nothing is selected.
    UctenkaViditelna->setSelectionMode(QAbstractItemView::NoSelection);
    right->addWidget(UctenkaViditelna, 1);
    body->addWidget(UctenkaPanel, 38);

    setLastItem(kNoItemYet);
    connect(&fetcher_, &QrFetcher::finished, this, [this](bool ok, const QString&) {
        // The result of the newest request only (the fetcher drops older ones): its code, or a
        // line saying there is none. A code made for another total is never left on the screen.
        if (!ok || !showQrPicture())
            showNoCode(qrUnavailableText());
    });
    resize(1024, 768);
    scaleFonts();
    NacistSlideShow();
    subscription_.emplace(register_.changes(), static_cast<RegisterChanges&>(*this));
}

QString CustomerDisplay::qrPreparingText() {
    return QStringLiteral("QR platba se připravuje");
}

QString CustomerDisplay::qrUnavailableText() {
    return QStringLiteral("QR platba není k dispozici");
}

void CustomerDisplay::applySettings() {
    const Settings& s = register_.settings();
    // The file allows sizes far beyond any screen; such a window would need a backing store of
    // gigabytes. It is kept within an 8K screen, the largest a customer display could be.
    wanted_ = QRect(QPoint(s.ZakaznickyDisplejVlevo, s.ZakaznickyDisplejShora),
                    QSize(std::clamp(s.ZakaznickyDisplejSirkaOkna, 1, kLargestDisplay.width()),
                          std::clamp(s.ZakaznickyDisplejVyskaOkna, 1, kLargestDisplay.height())));
    QScreen* cashier = cashierWindow != nullptr && cashierWindow->screen() != nullptr
                           ? cashierWindow->screen()
                           : QGuiApplication::primaryScreen();
    QScreen* own = nullptr;
    for (QScreen* screen : QGuiApplication::screens()) {
        if (screen != cashier) {
            own = screen;
            break;
        }
    }
    QScreen* target = NearestScreen(wanted_.center());
    fillScreen_ = own != nullptr && target == cashier;
    if (fillScreen_)
        target = own;  // the customer's own screen, whole: the stored place named the cashier's
    if (target == nullptr)
        return;  // no screen at all
    screenArea_ = target->availableGeometry();
    const bool sharing = target == cashier;
    if (sharing != sharing_ || windowFlags().testFlag(Qt::WindowStaysOnBottomHint) != sharing) {
        sharing_ = sharing;
        // Beneath every other window: the sales screen's buttons stay free for the cashier's
        // finger. (Changing the flag takes the window off the screen; the caller shows it.)
        setWindowFlag(Qt::WindowStaysOnBottomHint, sharing);
    }
    applying_ = true;
    fitting_ = true;
    fitFrame();
    applying_ = false;
    NacistSlideShow();
    SlideShow->setPicturesShown(s.ZakaznickyDisplejObrazky);
}

void CustomerDisplay::fitFrame() {
    // The stored place is the frame's, the stored size the window's inside it (as Qt's pos() and
    // size() give them). The window manager adds the frame once it manages the window; only then
    // are its margins known, and the window is fitted again.
    const QRect outer = frameGeometry();
    const QRect inner = geometry();
    const QMargins frame(inner.left() - outer.left(), inner.top() - outer.top(),
                         outer.right() - inner.right(), outer.bottom() - inner.bottom());
    const QSize client =
        fillScreen_ ? screenArea_.size().shrunkBy(frame) : wanted_.size().expandedTo(minimumSizeHint());
    const QPoint corner = fillScreen_ ? screenArea_.topLeft() : wanted_.topLeft();
    chosen_ = Within(QRect(corner, client.grownBy(frame)), screenArea_);
    move(chosen_.topLeft());
    resize(chosen_.size().shrunkBy(frame).expandedTo(QSize(1, 1)));
    if (!frame.isNull())
        fitting_ = false;
}

void CustomerDisplay::NacistSlideShow() {
    SlideShow->load(Q(register_.settings().ZakaznickyDisplejSlozka));
}

void CustomerDisplay::showAccount() {
    const Settings& s = register_.settings();
    const till::SalesSession& session = register_.session();
    UctenkaViditelna->clear();
    if (s.PouzitZakaznickyDisplej) {
        const till::AccountView& view = session.account();
        UctenkaViditelna->setNotes(view.items);
        UctenkaViditelna->scrollToBottom();
        CelkovaCena->setText(view.CelkovaCena.empty() ? QStringLiteral("0") + Q(s.Mena)
                                                      : Q(view.CelkovaCena));
        fitTotal();
    }
    setLastItem(session.lastItemText().empty() ? kNoItemYet : Q(session.lastItemText()));
    ReloadQRButClick();
}

void CustomerDisplay::ReloadQRButClick() {
    const QrRefresh r = RefreshQrPicture(QrSettingsOf(register_.settings()),
                                         register_.session().account().total, register_.dataDir());
    qrAddressLabel->setText(Q(r.address));
    switch (r.kind) {
        case QrRefresh::Kind::Hidden:
            fetcher_.cancel();
            QRKod->hide();
            setHint({});
            return;
        case QrRefresh::Kind::Made:
            fetcher_.cancel();
            if (showQrPicture())
                setHint({});
            else
                showNoCode(qrUnavailableText());
            return;
        case QrRefresh::Kind::NoCode:
            fetcher_.cancel();
            QRKod->clear();
            QRKod->hide();
            setHint(Q(r.hint));
            return;
        case QrRefresh::Kind::Fetch:
            // The code on the screen was made for the total shown before: it goes at once.
            showNoCode(qrPreparingText());
            QrDownloadRequest request = r.download;
            request.caFile = qrServiceCaFile;
            fetcher_.fetch(std::move(request));
            return;
    }
}

bool CustomerDisplay::showQrPicture() {
    const QPixmap picture(Q(QrPicturePath(register_.dataDir()).string()));
    if (picture.isNull())
        return false;
    QRKod->setPixmap(picture);
    setHint({});
    placeQr();
    QRKod->show();
    QRKod->raise();
    return true;
}

void CustomerDisplay::showNoCode(const QString& hint) {
    QRKod->clear();
    QRKod->hide();
    setHint(hint);
}

void CustomerDisplay::showPaymentCode(const QString& pictureFile, const QString& caption) {
    PlatbaQRText->setText(caption);
    PlatbaQRText->setAccessibleName(caption);
    paymentPicture_ = QPixmap(pictureFile);
    PlatbaQRKod->setVisible(!paymentPicture_.isNull());
    PlatbaQR->show();
    PlatbaQR->raise();
    placePaymentCode();
}

void CustomerDisplay::endPaymentCode() {
    PlatbaQR->hide();
    PlatbaQRKod->clear();
    PlatbaQRText->clear();
    paymentPicture_ = QPixmap();
}

// The code fills the left area; drawn in whole multiples of its modules, so that it stays sharp
// enough for a phone's camera.
void CustomerDisplay::placePaymentCode() {
    if (!PlatbaQR->isVisible())
        return;
    PlatbaQR->setGeometry(slidePanel->rect());
    SetPixelSize(PlatbaQRText, std::clamp(height() / 16, 24, 64), true);
    if (paymentPicture_.isNull())
        return;
    const int captionHeight = PlatbaQRText->heightForWidth(PlatbaQR->width() - 32);
    const int room = std::max(50, std::min(PlatbaQR->width() - 32, PlatbaQR->height() - 40 - captionHeight));
    const int width = paymentPicture_.width();
    const int side = room >= width ? width * (room / width) : room;
    PlatbaQRKod->setPixmap(paymentPicture_.scaled(side, side, Qt::KeepAspectRatio, Qt::FastTransformation));
}

void CustomerDisplay::setHint(const QString& hint) {
    QRNapoveda->setText(hint);
    QRNapoveda->setVisible(!hint.isEmpty());
    placeQr();
}

void CustomerDisplay::setLastItem(const QString& markup) {
    PosledniPolozka->setText(markup);
    PosledniPolozka->setAccessibleName(QTextDocumentFragment::fromHtml(markup).toPlainText().trimmed());
}

void CustomerDisplay::placeQr() {
    const int room =
        std::max(50, std::min(SlideShow->width() - 2 * kQrLeft, SlideShow->height() - 2 * kQrTop));
    // The size setting is meant for a window 768 pixels high; a taller one grows the code with it.
    const double scale = std::max(1.0, height() / 768.0);
    const int side = std::min(static_cast<int>(register_.settings().QRVelikostKodu * scale), room);
    QRKod->setGeometry(kQrLeft, kQrTop, side, side);
    const int hintWidth = std::max(100, SlideShow->width() - 2 * kQrLeft);
    QRNapoveda->setFixedWidth(hintWidth);
    QRNapoveda->adjustSize();
    QRNapoveda->move(kQrLeft, kQrTop);
    QRNapoveda->raise();
}

void CustomerDisplay::scaleFonts() {
    const int h = height();
    const auto px = [h](double share, int least, int most) {
        return std::clamp(static_cast<int>(h * share), least, most);
    };
    CelkovaPanel->setFixedHeight(px(0.14, 105, 170));
    SetPixelSize(CelkovaNadpis, px(0.05, 30, 60), true);
    totalPixels_ = px(0.095, 60, 120);
    fitTotal();
    SetPixelSize(UctenkaNadpis, px(0.04, 26, 48), true);
    SetPixelSize(PosledniNadpis, px(0.03, 20, 36), false);
    SetPixelSize(PosledniPolozka, px(0.045, 28, 56), false);
    SetPixelSize(UctenkaViditelna, px(0.03, 20, 34), false);
    SetPixelSize(QRNapoveda, px(0.03, 20, 34), true);
}

void CustomerDisplay::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    scaleFonts();
    placeQr();
    FormResize();
}

void CustomerDisplay::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    if (fitting_ && frameGeometry() != geometry()) {
        applying_ = true;
        fitFrame();
        applying_ = false;
    }
    FormResize();
}

void CustomerDisplay::fitTotal() {
    QFont font = CelkovaCena->font();
    font.setBold(true);
    font.setPixelSize(totalPixels_);
    const int room = CelkovaCena->contentsRect().width();
    const int wide = QFontMetrics(font).horizontalAdvance(CelkovaCena->text());
    if (wide > room && room > 0) {
        // The advance scales with the size, nearly: one step more when rounding left it wider.
        int pixels = std::max(8, totalPixels_ * room / wide);
        font.setPixelSize(pixels);
        while (pixels > 8 && QFontMetrics(font).horizontalAdvance(CelkovaCena->text()) > room)
            font.setPixelSize(--pixels);
    }
    if (font != CelkovaCena->font())
        CelkovaCena->setFont(font);
}

bool CustomerDisplay::eventFilter(QObject* watched, QEvent* event) {
    if (watched == CelkovaCena && event->type() == QEvent::Resize)
        fitTotal();
    if (watched == SlideShow && event->type() == QEvent::Resize)
        placeQr();
    if (watched == slidePanel && event->type() == QEvent::Resize)
        placePaymentCode();
    return QWidget::eventFilter(watched, event);
}

void CustomerDisplay::FormResize() {
    if (applying_ || !isVisible())
        return;
    const auto inRange = [](int v) { return ranges::ZakaznickyDisplej.clamp(v); };
    register_.placeCustomerDisplay(inRange(x()), inRange(y()), inRange(width()), inRange(height()));
}

}  // namespace vendaro::ui
