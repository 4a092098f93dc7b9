#pragma once
// Customer display: the second window facing the customer. Made on first use; not built yet.
#include <QWidget>

namespace vendaro::ui {

class TForm15 : public QWidget {
    Q_OBJECT
  public:
    explicit TForm15(QWidget* parent = nullptr);
};

}  // namespace vendaro::ui
