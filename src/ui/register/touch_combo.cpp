#include "ui/register/touch_combo.h"

#include <QPainter>
#include <QPainterPath>

namespace vendaro::ui {

TouchComboBox::TouchComboBox(QWidget* parent) : QComboBox(parent) {}

void TouchComboBox::paintEvent(QPaintEvent* event) {
    QComboBox::paintEvent(event);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF centre(width() - kButtonWidth / 2.0, height() / 2.0);
    QPainterPath arrow;
    arrow.moveTo(centre + QPointF(-9, -4));
    arrow.lineTo(centre + QPointF(9, -4));
    arrow.lineTo(centre + QPointF(0, 6));
    arrow.closeSubpath();
    p.fillPath(arrow, isEnabled() ? QColor(0x37, 0x47, 0x4F) : QColor(0xB0, 0xBE, 0xC5));
}

}  // namespace vendaro::ui
