/*
 * Paints the combo box as usual, then draws a filled triangle centred in the kButtonWidth-wide
 * strip at the right edge, in a lighter colour when the box is disabled. The TallRows delegate
 * raises the height of each row of the list to at least kRowHeight.
 */
#include "ui/register/touch_combo.h"

#include <QAbstractItemView>
#include <QPainter>
#include <QPainterPath>
#include <QStyledItemDelegate>

#include <algorithm>

namespace vendaro::ui {

namespace {

class TallRows final : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        // Keeps the delegate's width and any taller height; a row 30 px high becomes 48.
        size.setHeight(std::max(size.height(), TouchComboBox::kRowHeight));
        return size;
    }
};

}  // namespace

TouchComboBox::TouchComboBox(QWidget* parent) : QComboBox(parent) {
    setItemDelegate(new TallRows(this));
}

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
    p.fillPath(arrow, isEnabled() ? QColor(0x37, 0x47, 0x4F) : QColor(0x60, 0x7D, 0x8B));
}

}  // namespace vendaro::ui
