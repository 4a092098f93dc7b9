/*
 * Paints a checkable button that never takes the focus as a rounded track with a white knob and a
 * bold ANO or NE label. Every paint reads isChecked() and isEnabled().
 */
#include "ui/base/toggle_switch.h"

#include <QPainter>

#include "ui/base/touch_style.h"

namespace vendaro::ui {

ToggleSwitch::ToggleSwitch(QWidget* parent) : QAbstractButton(parent) {
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);  // the code field keeps the focus for the scanner
}

QSize ToggleSwitch::sizeHint() const {
    return {96, kTouchTarget + 4};
}

void ToggleSwitch::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The track is inset 6 px top and bottom. At the hinted height of kTouchTarget + 4 it is
    // kTouchTarget − 8 high, and fully rounded at half that.
    const QRectF r = QRectF(rect()).adjusted(2, 6, -2, -6);
    const double radius = r.height() / 2;
    const bool on = isChecked();
    QColor track = on ? QColor(0x1E, 0xA0, 0x6E) : QColor(0xB8, 0xBE, 0xC4);
    if (!isEnabled())
        track = track.lighter(130);
    p.setPen(Qt::NoPen);
    p.setBrush(track);
    p.drawRoundedRect(r, radius, radius);

    const double knob = r.height() - 6;
    const double x = on ? r.right() - 3 - knob : r.left() + 3;
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(x, r.top() + 3, knob, knob));

    QFont f = font();
    f.setBold(true);
    f.setPointSize(11);
    p.setFont(f);
    p.setPen(on ? Qt::white : QColor(0x40, 0x46, 0x4c));
    // The label fills the part of the track the knob leaves free: left of the knob when on, right
    // of it when off.
    const QRectF label = on ? QRectF(r.left() + 8, r.top(), r.width() - knob - 14, r.height())
                            : QRectF(r.left() + knob + 8, r.top(), r.width() - knob - 14, r.height());
    p.drawText(label, Qt::AlignCenter, on ? QStringLiteral("ANO") : QStringLiteral("NE"));
}

}  // namespace vendaro::ui
