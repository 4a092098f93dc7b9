#include "ui/app/waiting_window.h"

#include <QFont>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

#include "ui/base/stacking.h"

namespace vendaro::ui {

WaitingPopup::WaitingPopup(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("Form10"));
    setWindowTitle(QStringLiteral("Čekáme na EET..."));
    setFixedSize(kWidth, kHeight);
    // It only informs: the keyboard stays with the screen beneath.
    setAttribute(Qt::WA_ShowWithoutActivating);
    // A message about its work is never under it.
    StepsAsideForMessages(*this);
    setAutoFillBackground(true);
    // Dark with a bright edge: it stands out from the light screens it covers, read from afar.
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(
        QStringLiteral("#Form10 { background: #263238; border: 3px solid #2EC49A; }"
                       "#Titulek { color: white; background: transparent; }"));

    Titulek = new QLabel(windowTitle(), this);
    Titulek->setObjectName(QStringLiteral("Titulek"));
    Titulek->setAlignment(Qt::AlignCenter);
    QFont big(QStringLiteral("Sans Serif"));
    big.setStyleHint(QFont::SansSerif);
    big.setPixelSize(32);
    big.setBold(true);
    Titulek->setFont(big);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Titulek);
}

void WaitingPopup::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(0, 0), size());
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

void WaitingPopup::setTitle(const QString& title) {
    Titulek->setText(title);
    setWindowTitle(title);
}

}  // namespace vendaro::ui
