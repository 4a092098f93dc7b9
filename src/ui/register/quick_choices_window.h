#pragma once
// Quick choices: a picture of the maker's quick-choice sheet. Its content is not built yet.
#include <QWidget>

namespace vendaro::ui {

class TForm3 : public QWidget {
    Q_OBJECT
  public:
    explicit TForm3(QWidget* parent = nullptr);
};

}  // namespace vendaro::ui
