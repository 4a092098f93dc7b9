#pragma once
// An empty auxiliary window; never shown.
#include <QWidget>

namespace vendaro::ui {

class AuxiliaryWindow : public QWidget {
    Q_OBJECT
  public:
    explicit AuxiliaryWindow(QWidget* parent = nullptr);
};

}  // namespace vendaro::ui
