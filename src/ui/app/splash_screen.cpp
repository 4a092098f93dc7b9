/*
 * Builds the frameless start window and drives the start machine from it. The constructor records
 * the data folder, makes it the process's current folder, creates the machine's timer without
 * starting it, empties the mail lists and lays out the content; EnableTimer later starts the first
 * tick. Each timer tick advances the machine. Clicks and "Pokračovat" act only in the run state
 * and hand over to the sales screen through the navigator. A close is accepted only after
 * closeByMachine sets its flag; any other close becomes an orderly end.
 */
#include "ui/app/splash_screen.h"

#include <filesystem>
#include <functional>

#include <QCloseEvent>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include "core/app/cash_register.h"
#include "core/base/common_routines.h"
#include "core/config/maker_defaults.h"
#include "ui/app/logo.h"
#include "ui/app/termination_signals.h"
#include "ui/base/navigator.h"
#include "vendaro_version.h"

namespace vendaro::ui {

namespace {

// paintEvent uses half of this, 20 pixels, as the radius of the rounded corners.
constexpr int kCornerDiameter = 40;
// 200 of 255, about 0.78, given to setWindowOpacity, so the whole window is partly see-through.
constexpr double kOpacity = 200.0 / 255.0;

// The maker's mark and the contact line: a click opens the maker's support page. They take the
// click themselves so that it does not count as a click on the window.
class SupportLink : public QLabel {
  public:
    // open is called on a left-button release inside the label; the label keeps its own copy of
    // the function.
    SupportLink(const QString& text, std::function<void()> open, QWidget* parent)
        : QLabel(text, parent), open_(std::move(open)) {}

  protected:
    void mouseReleaseEvent(QMouseEvent* event) override {
        // The release must fall inside the label, so pressing on it and dragging away opens
        // nothing.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            open_();
        // Accepting the press and the release keeps them from reaching the window, whose
        // mouseReleaseEvent would call FormClick.
        event->accept();
    }
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }

  private:
    std::function<void()> open_;
};

// A support link that paints the maker's logo instead of text, inset 4 pixels on every side.
class MakerLogo : public SupportLink {
  public:
    using SupportLink::SupportLink;

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        PaintMakerLogo(painter, QRectF(rect()).adjusted(4, 4, -4, -4));
    }
};

QString SupportAddress() {
    QString address = QString::fromUtf8(kMakerWebAddress).trimmed();
    if (!address.isEmpty() && !address.contains(QStringLiteral("://")))
        address.prepend(QStringLiteral("https://"));
    return address;
}

}  // namespace

// The register must already exist: machine_ is taken from it here, and the trace lines below
// record steps it has already done.
SplashScreen::SplashScreen(CashRegister& cashRegister, Navigator& navigator)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      register_(cashRegister),
      navigator_(navigator),
      machine_(cashRegister.machine()) {
    TraceLog& trace = register_.trace();
    trace.write("Form1.FormCreate: entered");
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Talvora - Vendaro"));

    // Rounded corners over a see-through background, the whole window slightly translucent.
    setAttribute(Qt::WA_TranslucentBackground);
    setWindowOpacity(kOpacity);
    setFixedSize(kWidth, kHeight);

    // Exceptions that escape a handler reach the logger through the application's notify().

    SystemDir = WithTrailingSlash(register_.dataDir().generic_string());
    // Makes the data folder the process's current folder, so relative paths opened later resolve
    // against it; std::filesystem throws filesystem_error if the folder cannot be entered.
    std::filesystem::current_path(register_.dataDir());

    // The start-up trace keeps its steps: the register made the EET client and the start machine
    // before any window.
    trace.write("Form1.FormCreate: before EET component");
    trace.write("Form1.FormCreate: EET component created");
    trace.write("Form1.FormCreate: state START");

    // The timer is a child of this window, so Qt deletes it with the window. It gets its interval
    // here but is not started: the first tick waits for EnableTimer, which runs once every window
    // exists.
    SystemovyTimer = new QTimer(this);
    SystemovyTimer->setObjectName(QStringLiteral("SystemovyTimer"));
    SystemovyTimer->setInterval(StartMachine::kFirstTickMs);
    connect(SystemovyTimer, &QTimer::timeout, this, &SplashScreen::SystemovyTimerTimer);
    trace.write("Form1.FormCreate: timer kept disabled until forms are ready");

    // The mail module's state and lists are emptied here, before any tick can run.
    EmailModule& email = register_.email();
    email.EmailStav.clear();
    email.EmailAdresy.clear();
    email.EmailJmena.clear();
    email.EmailPrilohy.clear();
    trace.write("Form1.FormCreate: SMTP initialized");

    buildContent();
}

SplashScreen::~SplashScreen() {
    destroying_ = true;
    if (SystemovyTimer != nullptr)
        SystemovyTimer->stop();
}

// Puts the logo and the texts in the upper row, and the contact line and the continue button along
// the bottom. The 28-pixel side margins match the ends of the accent line that paintEvent draws.
void SplashScreen::buildContent() {
    const QColor muted(0xB0, 0xB8, 0xC0);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(28, 24, 28, 22);
    outer->setSpacing(10);

    auto* top = new QHBoxLayout;
    top->setSpacing(26);
    // The logo and the contact line open the same support page through openSupportPage.
    auto* logo = new MakerLogo(
        QString(), [this] { openSupportPage(); }, this);
    logo->setObjectName(QStringLiteral("Logo"));
    logo->setFixedSize(128, 128);
    logo->setToolTip(QStringLiteral("Talvora"));
    top->addWidget(logo, 0, Qt::AlignTop);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* product = new QLabel(QStringLiteral("Vendaro"), this);
    product->setObjectName(QStringLiteral("Produkt"));
    QFont productFont = product->font();
    productFont.setPointSize(40);
    productFont.setBold(true);
    product->setFont(productFont);
    product->setStyleSheet(QStringLiteral("color: white;"));
    texts->addWidget(product);

    auto* subtitle = new QLabel(QStringLiteral("Pokladní systém pro dotykové obrazovky"), this);
    QFont subtitleFont = subtitle->font();
    subtitleFont.setPointSize(13);
    subtitle->setFont(subtitleFont);
    subtitle->setStyleSheet(QStringLiteral("color: %1;").arg(muted.name()));
    texts->addWidget(subtitle);

    auto* versionRow = new QHBoxLayout;
    versionRow->setSpacing(6);
    auto* versionCaption = new QLabel(QStringLiteral("verze"), this);
    versionCaption->setFont(subtitleFont);
    versionCaption->setStyleSheet(QStringLiteral("color: %1;").arg(muted.name()));
    Verze = new QLabel(QStringLiteral(VENDARO_VERSION), this);
    Verze->setObjectName(QStringLiteral("Verze"));
    QFont versionFont = subtitleFont;
    versionFont.setBold(true);
    Verze->setFont(versionFont);
    Verze->setStyleSheet(QStringLiteral("color: #2EC49A;"));
    versionRow->addWidget(versionCaption);
    versionRow->addWidget(Verze);
    versionRow->addStretch(1);
    texts->addSpacing(8);
    texts->addLayout(versionRow);
    texts->addStretch(1);
    top->addLayout(texts, 1);
    outer->addLayout(top, 1);

    auto* bottom = new QHBoxLayout;
    const QString support = SupportAddress();
    QString contactText = QStringLiteral("Talvora \u00B7 podpora a servis pokladen");
    // The label shows the address exactly as configured, while a click opens the form returned by
    // SupportAddress, which may carry an added scheme.
    if (!support.isEmpty())
        contactText += QStringLiteral(" \u00B7 ") + QString::fromUtf8(kMakerWebAddress);
    auto* contact = new SupportLink(
        contactText, [this] { openSupportPage(); }, this);
    contact->setObjectName(QStringLiteral("Kontakt"));
    QFont contactFont = contact->font();
    contactFont.setPointSize(11);
    contact->setFont(contactFont);
    contact->setStyleSheet(QStringLiteral("color: %1;").arg(muted.name()));
    // The hand cursor appears only when there is a page to open.
    if (!support.isEmpty()) {
        logo->setCursor(Qt::PointingHandCursor);
        contact->setCursor(Qt::PointingHandCursor);
    }
    bottom->addWidget(contact, 1, Qt::AlignBottom);

    continueButton = new QPushButton(QStringLiteral("Pokračovat"), this);
    continueButton->setObjectName(QStringLiteral("SpeedButton1"));
    continueButton->setCursor(Qt::PointingHandCursor);
    continueButton->setMinimumSize(200, 60);
    continueButton->setStyleSheet(
        QStringLiteral("QPushButton { background: #1EA06E; color: white; border: none; border-radius: 10px;"
                       " font-size: 17pt; font-weight: bold; padding: 6px 24px; }"
                       "QPushButton:pressed { background: #157A53; }"));
    connect(continueButton, &QPushButton::clicked, this, &SplashScreen::continueClick);
    bottom->addWidget(continueButton, 0, Qt::AlignBottom);
    outer->addLayout(bottom);
}

// Because of WA_TranslucentBackground, everything outside the black rounded rectangle stays
// see-through, so the corners look cut off.
void SplashScreen::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect());
    const double radius = kCornerDiameter / 2.0;
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    painter.drawRoundedRect(r, radius, radius);
    // A thin accent line above the contact row.
    painter.setPen(QPen(QColor(0x2E, 0xC4, 0x9A, 150), 1));
    // The line lies 92 pixels above the bottom edge and 28 pixels in from each side; with kHeight
    // 277 it is drawn at y = 185.
    painter.drawLine(QPointF(28, r.height() - 92), QPointF(r.width() - 28, r.height() - 92));
}

// Centres the window on its screen's available area. For example, with an area of 1920×1040, the
// centre is (959, 519) and rect().center() is (292, 138), so the window moves to (667, 381).
void SplashScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (QScreen* s = screen())
        move(s->availableGeometry().center() - rect().center());
    raise();
    activateWindow();
}

// A left release anywhere on the window that no child has taken counts as a click on the window.
void SplashScreen::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        FormClick();
    event->accept();
}

// Resets the timer to the first-tick interval and starts it; the tick arrives once the event loop
// runs.
void SplashScreen::EnableTimer() {
    SystemovyTimer->setInterval(StartMachine::kFirstTickMs);
    SystemovyTimer->start();
}

// Each timeout advances the machine one step; between ticks, the start host can restart the timer
// at another interval or stop it.
void SplashScreen::SystemovyTimerTimer() {
    machine_.tick();
    // An end asked for by a signal during start-up begins once the register runs.
    if (endAfterStart_ && systemState() == kStateRun) {
        // The flag is cleared first, so later ticks in the run state do not ask for the end a
        // second time.
        endAfterStart_ = false;
        navigator_.endRegister();
    }
}

// Only while the register runs: during start-up and while ending the splash screen must stay.
void SplashScreen::FormClick() {
    if (systemState() != kStateRun)
        return;
    hide();
    navigator_.show(Screen::Sales);
}

// The sales screen is shown first, then the machine selects the first account and the first
// category; the splash is hidden only after both selections return.
void SplashScreen::continueClick() {
    if (systemState() != kStateRun)
        return;
    TraceLog& trace = register_.trace();
    navigator_.show(Screen::Sales);
    trace.write("START: before account load");
    machine_.selectFirstAccount();
    trace.write("START: account loaded");
    machine_.selectFirstCategory();
    trace.write("START: first category loaded");
    hide();
}

// In the start state, the end is marked and endRegister is left to the first tick that sees the
// run state. In the run state, endRegister is called at once. Any other state is left unchanged.
void SplashScreen::requestOrderlyEnd() {
    const std::string& state = systemState();
    if (state == kStateStart) {
        endAfterStart_ = true;
        register_.beginOrderlyEnd();
        DismissModalDialogs();
    } else if (state == kStateRun) {
        register_.beginOrderlyEnd();
        DismissModalDialogs();
        navigator_.endRegister();
    }
    // KONEC and HALT are already on their way.
}

void SplashScreen::closeByMachine() {
    closingByMachine_ = true;
    close();
}

// Only a close flagged by closeByMachine is accepted and reported through halted(). Any other
// close, such as one requested by the window manager, is ignored and turned into
// requestOrderlyEnd.
void SplashScreen::closeEvent(QCloseEvent* event) {
    if (closingByMachine_) {
        event->accept();
        emit halted();
        return;
    }
    // Alt+F4 on the splash screen: the orderly end, so the last receipt is saved, not a bare exit.
    event->ignore();
    requestOrderlyEnd();
}

void SplashScreen::openSupportPage() {
    const QString address = SupportAddress();
    if (!address.isEmpty())
        QDesktopServices::openUrl(QUrl(address));
}

// QTimer::start with an interval restarts a running timer, so the next tick comes a full interval
// from now.
void SplashScreen::runMachineTimer(int intervalMs) {
    SystemovyTimer->start(intervalMs);
}

void SplashScreen::stopMachineTimer() {
    SystemovyTimer->stop();
}

}  // namespace vendaro::ui
