#include "ui/register/goods_button.h"

#include <algorithm>

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

namespace vendaro::ui {

QColor ToQColor(Color bbggrr) {
    return QColor(static_cast<int>(bbggrr & 0xFF), static_cast<int>((bbggrr >> 8) & 0xFF),
                  static_cast<int>((bbggrr >> 16) & 0xFF));
}

GoodsButton::GoodsButton(QWidget* parent) : QAbstractButton(parent) {
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void GoodsButton::setBadge(const QString& badge) {
    if (badge == badge_)
        return;
    badge_ = badge;
    update();
}

void GoodsButton::setColours(const QColor& button, const QColor& text) {
    button_ = button;
    text_ = text;
    update();
}

void GoodsButton::setCaptionPixelSize(int pixels) {
    if (pixels == captionPixels_)
        return;
    captionPixels_ = pixels;
    update();
}

QSize GoodsButton::sizeHint() const {
    return {128, 48};
}

void GoodsButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool down = isDown();
    QRectF tile = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // A pressed tile sinks and darkens: the finger hides the button, the edges still show it.
    if (down)
        tile.adjust(1.5, 1.5, -1.5, -1.5);
    const QColor fill = down ? button_.darker(135) : button_;
    QPainterPath shape;
    shape.addRoundedRect(tile, 5, 5);
    p.fillPath(shape, fill);
    p.setPen(QPen(button_.darker(170), 1));
    p.drawPath(shape);
    if (!isEnabled())
        p.fillPath(shape, QColor(255, 255, 255, 120));

    QRect captionArea = rect().adjusted(4, 2, -4, -2);
    if (!badge_.isEmpty()) {
        QFont badgeFont = font();
        badgeFont.setBold(true);
        badgeFont.setPixelSize(std::max(10, captionPixels_ - 1));
        const QFontMetrics fm(badgeFont);
        const int h = fm.height() + 1;
        const int w = std::min(fm.horizontalAdvance(badge_) + 10, width() - 4);
        const QRectF pill(width() - w - 2, 2, w, h);
        QPainterPath pillShape;
        pillShape.addRoundedRect(pill, h / 2.0, h / 2.0);
        p.fillPath(pillShape, QColor(0xB7, 0x1C, 0x1C));
        p.setFont(badgeFont);
        p.setPen(Qt::white);
        p.drawText(pill, Qt::AlignCenter, fm.elidedText(badge_, Qt::ElideRight, w - 6));
        captionArea.setTop(2 + h);
    }

    QFont captionFont = font();
    captionFont.setBold(true);
    captionFont.setPixelSize(captionPixels_);
    p.setFont(captionFont);
    p.setPen(text_);
    p.drawText(captionArea, Qt::AlignCenter | Qt::TextWordWrap, text());
}

}  // namespace vendaro::ui
