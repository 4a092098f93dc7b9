#pragma once
// A report grid in an item view: the header row as the view's column titles, the numbered rows
// as its cells. Sorting by a column orders numbers as numbers and text the Czech way; the row
// numbers travel with their rows, so a sorted grid still shows which line each row came from.
#include <QAbstractTableModel>

#include "core/reports/report_grid.h"

namespace vendaro::ui {

class GridModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    explicit GridModel(QObject* parent = nullptr);

    void setGrid(Grid grid);
    const Grid& grid() const { return grid_; }
    void clear();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

  private:
    Grid grid_;
};

}  // namespace vendaro::ui
