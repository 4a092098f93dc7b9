#pragma once
// Warehouse screen: stock cards and categories. Made on first use; its controls are not built yet.
#include <QWidget>

namespace vendaro::ui {

class TForm5 : public QWidget {
    Q_OBJECT
  public:
    explicit TForm5(QWidget* parent = nullptr);
};

}  // namespace vendaro::ui
