#include "ui/register/goods_button.h"

#include <algorithm>

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

#include <vector>

namespace vendaro::ui {

namespace {

// The caption word-wrapped and centred. It goes below the badge when it fits there; otherwise it
// starts at the top with the lines beside the badge made narrower; what still does not fit ends
// in an ellipsis rather than in half a line.
void DrawCaption(QPainter& p, const QString& text, const QFont& font, const QRectF& area,
                 const QRectF& badge) {
    struct Placed {
        int start = 0;
        int length = 0;
        QRectF box;
    };
    const QFontMetricsF fm(font);
    auto layOut = [&](qreal top, bool besideBadge, std::vector<Placed>& lines) {
        lines.clear();
        QTextLayout layout(text, font);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        qreal y = top;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            const bool narrow = besideBadge && !badge.isEmpty() && y < badge.bottom();
            const qreal w = narrow ? badge.left() - 2 - area.left() : area.width();
            line.setLineWidth(std::max<qreal>(w, 1));
            lines.push_back({line.textStart(), line.textLength(), QRectF(area.left(), y, w, line.height())});
            y += line.height();
        }
        layout.endLayout();
        return y - top;
    };
    std::vector<Placed> lines;
    const qreal below = badge.isEmpty() ? area.top() : badge.bottom();
    qreal height = layOut(below, false, lines);
    qreal top = below;
    if (height > area.bottom() - below) {
        top = area.top();
        height = layOut(top, true, lines);
    }
    const qreal shift = std::max<qreal>(0, (area.bottom() - top - height) / 2);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        QRectF box = lines[i].box.translated(0, shift);
        const bool lastThatFits =
            i + 1 < lines.size() && lines[i + 1].box.bottom() + shift > area.bottom() + 0.5;
        if (box.bottom() > area.bottom() + 0.5 && i > 0)
            break;
        QString piece = text.mid(lines[i].start, lines[i].length).trimmed();
        if (lastThatFits)
            piece = fm.elidedText(text.mid(lines[i].start).trimmed(), Qt::ElideRight, box.width());
        p.drawText(box, Qt::AlignHCenter | Qt::AlignVCenter, piece);
        if (lastThatFits)
            break;
    }
}

}  // namespace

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

    // No vertical padding: a two-line caption (a category name such as "Ovoce a zelenina") must
    // still fit the 36-42 px tiles of the layout rule; line height already carries some leading.
    const QRectF area = QRectF(rect()).adjusted(4, 0, -4, 0);
    QRectF pill;
    if (!badge_.isEmpty()) {
        QFont badgeFont = font();
        badgeFont.setBold(true);
        badgeFont.setPixelSize(std::max(10, captionPixels_ - 2));
        const QFontMetrics fm(badgeFont);
        const int h = fm.height();
        const int w = std::min(fm.horizontalAdvance(badge_) + 8, width() - 4);
        pill = QRectF(width() - w - 2, 2, w, h);
        QPainterPath pillShape;
        pillShape.addRoundedRect(pill, h / 2.0, h / 2.0);
        p.fillPath(pillShape, QColor(0xB7, 0x1C, 0x1C));
        p.setFont(badgeFont);
        p.setPen(Qt::white);
        p.drawText(pill, Qt::AlignCenter, fm.elidedText(badge_, Qt::ElideRight, w - 4));
    }

    QFont captionFont = font();
    captionFont.setBold(true);
    captionFont.setPixelSize(captionPixels_);
    p.setFont(captionFont);
    p.setPen(text_);
    DrawCaption(p, text(), captionFont, area, pill);
}

}  // namespace vendaro::ui
