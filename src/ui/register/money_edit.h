#pragma once
// A money field for a finger: large, right-aligned, accepting digits and one decimal comma with
// at most four places (the precision of a money value). What it holds is converted by core, which
// refuses a text without any digit.
#include <QLineEdit>

namespace vendaro::ui {

class MoneyEdit : public QLineEdit {
    Q_OBJECT
  public:
    MoneyEdit(const QString& text, QWidget* parent = nullptr);
};

}  // namespace vendaro::ui
