#include "ui/register/receipt_list.h"

#include <QAbstractItemView>
#include <QAbstractTextDocumentLayout>
#include <QFont>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTextDocument>
#include <QTextDocumentFragment>

namespace vendaro::ui {

namespace {

constexpr int kPadding = 6;

void Prepare(QTextDocument& doc, const QStyleOptionViewItem& option, const QString& notes, int width) {
    doc.setDefaultFont(option.font);
    doc.setDocumentMargin(0);
    doc.setHtml(notes);
    doc.setTextWidth(std::max(10, width - 2 * kPadding));
}

}  // namespace

void ReceiptItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const {
    painter->save();
    const bool selected = (option.state & QStyle::State_Selected) != 0;
    painter->fillRect(option.rect, selected ? QColor(0xFF, 0xE0, 0x82) : QColor(Qt::white));
    if (selected) {
        painter->fillRect(QRect(option.rect.left(), option.rect.top(), 5, option.rect.height()),
                          QColor(0xF5, 0x7F, 0x17));
    }
    painter->setPen(QColor(0xE0, 0xE0, 0xE0));
    painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());

    QTextDocument doc;
    Prepare(doc, option, index.data(ReceiptList::kNotesRole).toString(), option.rect.width());
    painter->translate(option.rect.left() + kPadding, option.rect.top() + kPadding);
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette = option.palette;
    context.palette.setColor(QPalette::Text, Qt::black);
    doc.documentLayout()->draw(painter, context);
    painter->restore();
}

QSize ReceiptItemDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
    const int width = view != nullptr ? view->viewport()->width() : 300;
    // Every change of the list lays out all its items again; laying out the markup of each line
    // anew made a sale cost more the longer the account grew.
    if (width != cachedWidth_ || heights_.size() > kMaxCachedHeights) {
        heights_.clear();
        cachedWidth_ = width;
    }
    const QString notes = index.data(ReceiptList::kNotesRole).toString();
    auto known = heights_.constFind(notes);
    if (known == heights_.cend()) {
        QTextDocument doc;
        Prepare(doc, option, notes, width);
        known = heights_.insert(notes, static_cast<int>(doc.size().height()));
    }
    // At least a finger's height, so that a line is easy to select for removal.
    return {width, std::max(48, *known + 2 * kPadding + 1)};
}

ReceiptList::ReceiptList(QWidget* parent) : QListWidget(parent) {
    // The receipt markup names "Courier"; the fixed-pitch font of the system stands in for it.
    QFont::insertSubstitution(QStringLiteral("Courier"), QStringLiteral("DejaVu Sans Mono"));
    setObjectName(QStringLiteral("UctenkaViditelna"));
    setItemDelegate(new ReceiptItemDelegate(this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setResizeMode(QListView::Adjust);
    setUniformItemSizes(false);
    setWordWrap(true);
    setFocusPolicy(Qt::NoFocus);
    // A scroll bar wide enough for a finger: a drag in the list selects, it does not scroll.
    verticalScrollBar()->setStyleSheet(
        QStringLiteral("QScrollBar:vertical { width: 30px; background: #ECEFF1; margin: 0; }"
                       "QScrollBar::handle:vertical { background: #90A4AE; min-height: 48px; border-radius: "
                       "6px; margin: 3px; }"
                       "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
                       "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }"));
}

void ReceiptList::setNotes(const std::vector<std::string>& notes) {
    // Only the lines that changed are replaced, so a sale adds one item instead of rebuilding all.
    clearSelection();
    const int rows = static_cast<int>(notes.size());
    while (count() > rows) delete takeItem(count() - 1);
    for (int row = 0; row < rows; ++row) {
        const QString markup = QString::fromStdString(notes[static_cast<std::size_t>(row)]);
        QListWidgetItem* line = item(row);
        if (line == nullptr) {
            line = new QListWidgetItem(this);
            line->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        } else if (line->data(kNotesRole).toString() == markup) {
            continue;
        }
        line->setData(kNotesRole, markup);
        // The caption is empty (the delegate draws the markup): a screen reader reads the line.
        line->setData(Qt::AccessibleTextRole, QTextDocumentFragment::fromHtml(markup).toPlainText());
    }
    // The newest line is the one the cashier looks for.
    if (count() > 0)
        scrollToItem(item(count() - 1));
}

QString ReceiptList::notes(int row) const {
    const QListWidgetItem* i = item(row);
    return i != nullptr ? i->data(kNotesRole).toString() : QString();
}

int ReceiptList::selectedRow() const {
    const QModelIndexList selected = selectionModel()->selectedIndexes();
    return selected.isEmpty() ? -1 : selected.first().row();
}

void ReceiptList::resizeEvent(QResizeEvent* event) {
    QListWidget::resizeEvent(event);
    // Wrapped items change their height with the width.
    if (event->size().width() != event->oldSize().width())
        doItemsLayout();
}

}  // namespace vendaro::ui
