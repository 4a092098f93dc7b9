#pragma once
// Holder of the network components; never shown.
#include <QWidget>

namespace vendaro::ui {

class TForm8 : public QWidget {
    Q_OBJECT
  public:
    explicit TForm8(QWidget* parent = nullptr);
};

}  // namespace vendaro::ui
