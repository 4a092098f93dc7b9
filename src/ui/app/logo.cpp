/*
 * Paints the program's icon and the maker's mark with QPainter on a fixed design grid that is
 * scaled into the caller's box. VendaroIcon renders the icon into several pixmap sizes and gathers
 * them in one QIcon. Each painter saves and restores its state, so the caller's transform, pen and
 * brush come back unchanged.
 */
#include "ui/app/logo.h"

#include <algorithm>

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace vendaro::ui {

namespace {
const QColor kGreenTop(0x16, 0xB0, 0x8C);
const QColor kGreenBottom(0x0B, 0x7A, 0x62);
const QColor kPaper(0xFF, 0xFF, 0xFF);
const QColor kInk(0x4A, 0x55, 0x5E);
const QColor kAccent(0x2E, 0xC4, 0x9A);
}  // namespace

// Drawn on a 64 x 64 grid and scaled into box.
void PaintVendaroIcon(QPainter& painter, const QRectF& box) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(box.topLeft());
    // The scale is per axis, so a box that is not square stretches the drawing: 128 x 64 doubles
    // its width only.
    painter.scale(box.width() / 64.0, box.height() / 64.0);

    QLinearGradient tile(0, 0, 0, 64);
    tile.setColorAt(0, kGreenTop);
    tile.setColorAt(1, kGreenBottom);
    painter.setPen(Qt::NoPen);
    painter.setBrush(tile);
    painter.drawRoundedRect(QRectF(2, 2, 60, 60), 13, 13);

    // The receipt with a torn (zig-zag) lower edge.
    QPainterPath paper;
    paper.moveTo(18, 10);
    paper.lineTo(46, 10);
    paper.lineTo(46, 50);
    // Seven teeth, each 4 units wide, run from x 46 back to 18: i=0 goes to (44,54) then (42,50),
    // and i=6 goes to (20,54) then (18,50). closeSubpath then returns to (18,10).
    for (int i = 0; i < 7; ++i) {
        const double x = 46 - 4.0 * (i + 1);
        paper.lineTo(x + 2, 54);
        paper.lineTo(x, 50);
    }
    paper.closeSubpath();
    painter.setBrush(kPaper);
    painter.drawPath(paper);

    painter.setPen(QPen(kInk, 2.6, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(23, 19), QPointF(41, 19));
    painter.drawLine(QPointF(23, 26), QPointF(37, 26));
    painter.drawLine(QPointF(23, 33), QPointF(39, 33));
    // The fourth line is thicker and drawn in the tile's dark green.
    painter.setPen(QPen(kGreenBottom, 3.6, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(23, 42), QPointF(41, 42));
    painter.restore();
}

QIcon VendaroIcon() {
    QIcon icon;
    // The transparent fill keeps the tile's rounded corners see-through; QIcon picks the pixmap
    // that best suits each requested size.
    for (int size : {16, 24, 32, 48, 64, 128, 256}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        PaintVendaroIcon(painter, QRectF(0, 0, size, size));
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

void PaintMakerLogo(QPainter& painter, const QRectF& box) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The aspect is kept: a square of the shorter side, centred, on a 100-unit grid. A 200 x 100
    // box gives side 100, starting at x 50.
    const double side = std::min(box.width(), box.height());
    const QRectF square(box.center().x() - side / 2, box.center().y() - side / 2, side, side);
    painter.translate(square.topLeft());
    painter.scale(side / 100.0, side / 100.0);

    painter.setPen(QPen(kAccent, 7));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(QRectF(6, 6, 88, 88));

    painter.setPen(Qt::NoPen);
    // No background is painted; the white T relies on the caller's dark one.
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(QRectF(27, 28, 46, 11), 3, 3);    // bar of the T
    painter.drawRoundedRect(QRectF(44.5, 28, 11, 46), 3, 3);  // stem
    painter.setBrush(kAccent);
    painter.drawEllipse(QRectF(64, 62, 12, 12));
    painter.restore();
}

}  // namespace vendaro::ui
