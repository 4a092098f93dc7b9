#pragma once
// A money field for a finger: large, right-aligned, accepting digits and one decimal comma with
// at most four places (the precision of a money value); a full stop typed is taken as the comma.
// What it holds is converted by core, which refuses a text it cannot convert.
#include <QLineEdit>

namespace vendaro::ui {

class MoneyEdit : public QLineEdit {
    Q_OBJECT
  public:
    MoneyEdit(const QString& text, QWidget* parent = nullptr);
    // Also a minus sign in front (a stock level below zero).
    void allowMinus();
};

}  // namespace vendaro::ui
