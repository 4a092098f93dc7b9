#pragma once
// The program's icon and the maker's logo, painted (no image plug-in is needed to show them).
#include <QIcon>
#include <QRectF>

class QPainter;

namespace vendaro::ui {

// A receipt on a green tile; the same drawing as data/vendaro.svg.
void PaintVendaroIcon(QPainter& painter, const QRectF& box);
QIcon VendaroIcon();

// The maker's mark: a ring with a "T" on a dark background.
void PaintMakerLogo(QPainter& painter, const QRectF& box);

}  // namespace vendaro::ui
