/*
 * Lays out and paints the goods tiles. LayOutCaption tries font sizes from the requested one down
 * to the smallest, placing the word-wrapped caption with Place and LayOut around the price badge,
 * and cuts the name when even the smallest size overflows. GoodsButton stores its badge, colours,
 * kept end and sizes, repaints after each change, and on paint draws the tile, the badge, the
 * low-stock mark and then the caption, keeping the last layout in caption_.
 */
#include "ui/register/goods_button.h"

#include <algorithm>

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

#include <vector>

namespace vendaro::ui {

namespace {

// One layout attempt: the wrapped lines with their boxes and their total height.
struct Trial {
    QVector<CaptionLayout::Line> lines;
    qreal height = 0;
    bool wordSplit = false;  // a word is wider than its line
};

Trial LayOut(const QString& text, const QFont& font, const QRectF& area, const QRectF& badge, qreal top,
             bool besideBadge, QTextOption::WrapMode wrap) {
    Trial t;
    const QFontMetricsF fm(font);
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(wrap);
    layout.setTextOption(option);
    layout.beginLayout();
    qreal y = top;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // A line is narrowed only while it starts above the badge's bottom and besideBadge is
        // asked; the narrow width stops 2 px short of the badge, and every width is kept at least
        // 1 px.
        const bool narrow = besideBadge && !badge.isEmpty() && y < badge.bottom();
        const qreal w = std::max<qreal>(narrow ? badge.left() - 2 - area.left() : area.width(), 1);
        line.setLineWidth(w);
        const QString piece = text.mid(line.textStart(), line.textLength());
        // Trimmed so trailing spaces do not count; a line whose text is still wider than w holds a
        // word that did not fit, with 0.5 px allowed for rounding.
        if (fm.horizontalAdvance(piece.trimmed()) > w + 0.5)
            t.wordSplit = true;
        t.lines.push_back({piece, QRectF(area.left(), y, w, line.height())});
        y += line.height();
    }
    layout.endLayout();
    t.height = y - top;
    return t;
}

// Below the badge when it fits there, else from the top beside it.
Trial Place(const QString& text, const QFont& font, const QRectF& area, const QRectF& badge,
            QTextOption::WrapMode wrap) {
    // The full-width attempt below the badge is kept only if it fits the room under the badge and
    // no word overflowed; otherwise lines start at the area's top, narrowed beside the badge.
    const qreal below = badge.isEmpty() ? area.top() : badge.bottom();
    Trial t = LayOut(text, font, area, badge, below, false, wrap);
    if (t.height <= area.bottom() - below + 0.5 && !t.wordSplit)
        return t;
    return LayOut(text, font, area, badge, area.top(), true, wrap);
}

// Checked against the whole area height, since the trial from Place may start at the area's top.
bool Fits(const Trial& t, const QRectF& area) {
    return !t.wordSplit && t.height <= area.height() + 0.5;
}

}  // namespace

// The painter is saved and restored so the pen, brush, font and hint set here do not reach the
// caller; the "!" is 4 px shorter than the disc, so a 17 px disc gives 13 px.
void PaintLowStockMark(QPainter& p, const QRectF& disc, qreal rim) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::white, rim));
    p.setBrush(QColor(0xFF, 0x17, 0x44));
    p.drawEllipse(disc);
    QFont markFont = p.font();
    markFont.setBold(true);
    markFont.setPixelSize(static_cast<int>(disc.height()) - 4);
    p.setFont(markFont);
    p.drawText(disc, Qt::AlignCenter, QStringLiteral("!"));
    p.restore();
}

CaptionLayout LayOutCaption(const QString& text, const QString& keepEnd, QFont font, int pixels,
                            const QRectF& area, const QRectF& badge, int smallestPixels) {
    CaptionLayout out;
    Trial t;
    // The floor is capped at the requested size, so a size below it is used as is: pixels 8 with
    // smallest 10 tries only 8.
    const int smallest = std::min(pixels, smallestPixels);
    int size = pixels;
    // Shrinks one pixel at a time and stops at the first size that fits; when none fits, size ends
    // one below smallest.
    for (; size >= smallest; --size) {
        font.setPixelSize(size);
        t = Place(text, font, area, badge, QTextOption::WordWrap);
        if (Fits(t, area))
            break;
    }
    if (size < smallest) {
        // Even the smallest size does not hold it whole. The lines that fit are shown; a word wider
        // than its line ends in an ellipsis rather than going on in the next line without a
        // hyphen; the name (never the kept end) is cut after the last line that fits.
        size = smallest;
        font.setPixelSize(size);
        const QFontMetricsF fm(font);
        // Under the badge the lines have the tile's whole width: fewer words are cut there.
        const qreal below = badge.isEmpty() ? area.top() : badge.bottom();
        // With room for at least one line below the badge the lines start there at full width,
        // otherwise at the top beside the badge.
        const bool roomBelow = area.bottom() - below >= fm.height();
        t = LayOut(text, font, area, badge, roomBelow ? below : area.top(), !roomBelow,
                   QTextOption::WordWrap);
        out.cut = true;
        // last is the index of the last line whose bottom stays inside the area (0.5 px
        // tolerance); the first line is kept even when it overflows.
        int last = 0;
        for (int i = 0; i < t.lines.size(); ++i) {
            if (t.lines[i].box.bottom() > area.bottom() + 0.5 && i > 0)
                break;
            last = i;
        }
        // Characters of the lines before the last one; the rest of the name from there is what the
        // last line must hold.
        qsizetype shownChars = 0;
        for (int i = 0; i < last; ++i) shownChars += t.lines[i].text.size();
        t.lines.resize(last + 1);
        for (int i = 0; i < last; ++i)
            t.lines[i].text =
                fm.elidedText(t.lines[i].text.trimmed(), Qt::ElideRight, t.lines[i].box.width());
        // The kept end's length is cut off the text: "Jablka [12]" with end " [12]" (11 and 5
        // characters) gives the 6-character name "Jablka".
        const QString name = text.left(text.size() - keepEnd.size());
        const QString end = keepEnd.trimmed();
        const QString rest = shownChars < name.size() ? name.mid(shownChars).trimmed() : QString();
        // The end's width, with its separating space, is reserved first, so only the name is
        // elided; the end is appended whole even when no room is left for the name.
        const qreal endWidth = end.isEmpty() ? 0 : fm.horizontalAdvance(QLatin1Char(' ') + end);
        QString lastLine =
            fm.elidedText(rest, Qt::ElideRight, std::max<qreal>(0, t.lines[last].box.width() - endWidth));
        if (!end.isEmpty())
            lastLine = lastLine.isEmpty() ? end : lastLine + QLatin1Char(' ') + end;
        t.lines[last].text = lastLine;
        // Height of the kept lines only, so the centring below uses the cut caption.
        t.height = t.lines[last].box.bottom() - t.lines[0].box.top();
    }
    const qreal top = t.lines.isEmpty() ? area.top() : t.lines.front().box.top();
    // Centres in the space from the first line's top to the area's bottom, never moving it up: top
    // 0, bottom 48 and height 30 shift it by 9.
    const qreal shift = std::max<qreal>(0, (area.bottom() - top - t.height) / 2);
    for (CaptionLayout::Line& line : t.lines) {
        line.text = line.text.trimmed();
        line.box.translate(0, shift);
    }
    out.lines = t.lines;
    out.pixels = size;
    return out;
}

// The low byte is red, the next green, the third blue: 0x00112233 gives red 0x33, green 0x22, blue
// 0x11.
QColor ToQColor(Color bbggrr) {
    return QColor(static_cast<int>(bbggrr & 0xFF), static_cast<int>((bbggrr >> 8) & 0xFF),
                  static_cast<int>((bbggrr >> 16) & 0xFF));
}

GoodsButton::GoodsButton(QWidget* parent) : QAbstractButton(parent) {
    setFocusPolicy(Qt::NoFocus);
    // Not opaque: the rounded corners leave the parent's background showing outside the tile's
    // shape.
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void GoodsButton::setBadge(const QString& badge) {
    // Each setter that compares first repaints only on a real change.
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

void GoodsButton::setKeptEnd(const QString& end) {
    if (end == keptEnd_)
        return;
    keptEnd_ = end;
    update();
}

void GoodsButton::setCaptionPixelSize(int pixels) {
    if (pixels == captionPixels_)
        return;
    captionPixels_ = pixels;
    update();
}

void GoodsButton::setSmallestCaptionPixelSize(int pixels) {
    if (pixels == smallestCaption_)
        return;
    smallestCaption_ = pixels;
    update();
}

QSize GoodsButton::sizeHint() const {
    return {128, 48};
}

void GoodsButton::setLowStock(bool low) {
    if (lowStock_ == low)
        return;
    lowStock_ = low;
    // Screen readers get the description only while the goods are low.
    setAccessibleDescription(low ? QStringLiteral("Docházející zboží") : QString());
    update();
}

void GoodsButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool down = isDown();
    // The half-pixel inset puts the 1 px outline on pixel centres, inside the widget.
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
        // Badge text is 2 px smaller than the caption but not under 10 px: a 12 px caption gives
        // 10 px.
        badgeFont.setPixelSize(std::max(10, captionPixels_ - 2));
        const QFontMetrics fm(badgeFont);
        const int h = fm.height();
        // 4 px of padding on each side, capped at the widget width less 4 so the pill, 2 px from
        // the top and right, stays on the tile.
        const int w = std::min(fm.horizontalAdvance(badge_) + 8, width() - 4);
        pill = QRectF(width() - w - 2, 2, w, h);
        QPainterPath pillShape;
        pillShape.addRoundedRect(pill, h / 2.0, h / 2.0);
        p.fillPath(pillShape, QColor(0xB7, 0x1C, 0x1C));
        p.setFont(badgeFont);
        p.setPen(Qt::white);
        p.drawText(pill, Qt::AlignCenter, fm.elidedText(badge_, Qt::ElideRight, w - 4));
    }

    if (lowStock_) {
        // A bright red disc with a white rim, apart from the darker price badge.
        const qreal d = std::max(17, captionPixels_ + 5);
        PaintLowStockMark(p, QRectF(3, 3, d, d), 2);
    }

    QFont captionFont = font();
    captionFont.setBold(true);
    // The pill's rectangle, empty when there is no badge, tells the layout where not to put lines.
    caption_ = LayOutCaption(text(), keptEnd_, captionFont, captionPixels_, area, pill, smallestCaption_);
    // LayOutCaption took the font by value, so the chosen size is applied again to the painting
    // font.
    captionFont.setPixelSize(caption_.pixels);
    p.setFont(captionFont);
    p.setPen(text_);
    for (const CaptionLayout::Line& line : caption_.lines)
        p.drawText(line.box, Qt::AlignHCenter | Qt::AlignVCenter, line.text);
}

}  // namespace vendaro::ui
