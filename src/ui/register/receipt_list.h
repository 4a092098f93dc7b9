#pragma once
// The receipt list of the sales screen: one item per account line. An item's caption is empty;
// its notes (kNotesRole) hold the line in inline markup (font, b, i, color), drawn as rich text
// and wrapped to the list's width; its accessible text is the line without the markup. A tap
// selects a line for removal.
#include <QHash>
#include <QListWidget>
#include <QStyledItemDelegate>

namespace vendaro::ui {

class ReceiptItemDelegate : public QStyledItemDelegate {
    Q_OBJECT
  public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

  private:
    static constexpr qsizetype kMaxCachedHeights = 4096;
    // The laid-out height of each line's markup at the list's current width.
    mutable QHash<QString, int> heights_;
    mutable int cachedWidth_ = -1;
};

class ReceiptList : public QListWidget {
    Q_OBJECT
  public:
    static constexpr int kNotesRole = Qt::UserRole + 1;

    explicit ReceiptList(QWidget* parent = nullptr);

    // Replaces the items by these notes, in order.
    void setNotes(const std::vector<std::string>& notes);
    QString notes(int row) const;
    // The selected row, -1 when no item is selected.
    int selectedRow() const;

  protected:
    void resizeEvent(QResizeEvent* event) override;
};

}  // namespace vendaro::ui
