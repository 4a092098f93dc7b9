#pragma once
// Calculator window beside the sales screen. Its controls are not built yet.
#include <QWidget>

namespace vendaro::ui {

class TForm7 : public QWidget {
    Q_OBJECT
  public:
    explicit TForm7(QWidget* parent = nullptr);
};

}  // namespace vendaro::ui
