#pragma once
// Goods report screen. Made on first use; its controls are not built yet.
#include <QWidget>

namespace vendaro::ui {

class TForm13 : public QWidget {
    Q_OBJECT
  public:
    explicit TForm13(QWidget* parent = nullptr);
};

}  // namespace vendaro::ui
