#pragma once
// An empty auxiliary window; never shown.
#include <QWidget>

namespace vendaro::ui {

class TForm14 : public QWidget {
    Q_OBJECT
  public:
    explicit TForm14(QWidget* parent = nullptr);
};

}  // namespace vendaro::ui
