#pragma once
// Closing screen. Made on first use; its controls are not built yet.
#include <QWidget>

namespace vendaro::ui {

class TForm12 : public QWidget {
    Q_OBJECT
  public:
    explicit TForm12(QWidget* parent = nullptr);
};

}  // namespace vendaro::ui
