/*
 * Serves a Grid to Qt item views as a flat table, reading each cell through Cell. setGrid swaps
 * the whole grid inside a model reset. sort reorders grid_.rows in place between layout-change
 * signals, so each row moves with all of its cells.
 */
#include "ui/reports/grid_model.h"

#include <QCollator>
#include <QLocale>
#include <algorithm>
#include <optional>

#include "core/base/decimal_text.h"

namespace vendaro::ui {

namespace {

// Short rows read as blank cells instead of indexing past the end. The static empty string
// outlives every reference returned.
const std::string& Cell(const GridRow& row, int column) {
    static const std::string empty;
    return column >= 0 && static_cast<std::size_t>(column) < row.size()
               ? row[static_cast<std::size_t>(column)]
               : empty;
}

bool NumericColumn(const Grid& grid, int column) {
    return column >= 0 && static_cast<std::size_t>(column) < grid.numeric.size() &&
           grid.numeric[static_cast<std::size_t>(column)];
}

}  // namespace

GridModel::GridModel(QObject* parent) : QAbstractTableModel(parent) {}

void GridModel::setGrid(Grid grid) {
    beginResetModel();
    grid_ = std::move(grid);
    endResetModel();
}

void GridModel::clear() {
    setGrid(Grid{});
}

// A table has no children, so any valid parent has zero rows.
int GridModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(grid_.rows.size());
}

int GridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(grid_.columnCount());
}

QVariant GridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || static_cast<std::size_t>(index.row()) >= grid_.rows.size())
        return {};
    const std::string& text = Cell(grid_.rows[static_cast<std::size_t>(index.row())], index.column());
    switch (role) {
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole:
            return QString::fromStdString(text);
        case Qt::TextAlignmentRole:
            // A cell is right-aligned only when its column is flagged numeric and the cell parses
            // as a Czech decimal, so a text cell in a numeric column stays left.
            if (NumericColumn(grid_, index.column()) && ParseCzechDecimal(text))
                return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
            return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
        default:
            return {};
    }
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Only horizontal titles come from the grid's header row; other orientations and roles fall
    // back to Qt's default.
    if (orientation != Qt::Horizontal || (role != Qt::DisplayRole && role != Qt::AccessibleTextRole))
        return QAbstractTableModel::headerData(section, orientation, role);
    return QString::fromStdString(Cell(grid_.header, section));
}

void GridModel::sort(int column, Qt::SortOrder order) {
    if (column < 0 || static_cast<std::size_t>(column) >= grid_.columnCount())
        return;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const bool numeric = NumericColumn(grid_, column);
    QCollator collator{QLocale(QLocale::Czech, QLocale::CzechRepublic)};
    // Numeric mode makes the collator compare digit runs by value in text too, so "A2" sorts
    // before "A10".
    collator.setNumericMode(true);
    // Rows whose cell is not a number (a deleted card's row) go after the numbers.
    const auto less = [&](const GridRow& a, const GridRow& b) {
        const std::string& x = Cell(a, column);
        const std::string& y = Cell(b, column);
        if (numeric) {
            const std::optional<double> nx = ParseCzechDecimal(x);
            const std::optional<double> ny = ParseCzechDecimal(y);
            // Two numbers compare by value. When only one is a number, it sorts first, so
            // ascending gives "9", "10", "x". Two non-numbers fall through to the collator.
            if (nx && ny)
                return *nx < *ny;
            if (nx || ny)
                return nx.has_value();
        }
        return collator.compare(QString::fromStdString(x), QString::fromStdString(y)) < 0;
    };
    // The stable sort keeps tied rows in their previous order. Descending swaps the arguments
    // rather than reversing the result, so ties still keep that order, and non-numbers then come
    // before numbers.
    if (order == Qt::AscendingOrder)
        std::stable_sort(grid_.rows.begin(), grid_.rows.end(), less);
    else
        std::stable_sort(grid_.rows.begin(), grid_.rows.end(),
                         [&](const GridRow& a, const GridRow& b) { return less(b, a); });
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

}  // namespace vendaro::ui
