#pragma once
// Holder of the network components; never shown.
#include <QWidget>

namespace vendaro::ui {

class SystemComponentsWindow : public QWidget {
    Q_OBJECT
  public:
    explicit SystemComponentsWindow(QWidget* parent = nullptr);
};

}  // namespace vendaro::ui
