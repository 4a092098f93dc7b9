#pragma once
// The calculator window beside the sales screen: a touch keypad over the register's money
// calculator. "Do množství" hands the shown number to the sales screen's quantity field and closes
// the window. A physical keyboard works too (digits, comma or point, + - * /, Enter, Backspace,
// Escape for C).
#include <QWidget>

#include "core/register/calculator.h"

class QLabel;
class QPushButton;

namespace vendaro {
class Operator;
}

namespace vendaro::ui {

class CalculatorWindow : public QWidget {
    Q_OBJECT
  public:
    // Refused keys (division by zero, beyond the money range) are told through op when given.
    explicit CalculatorWindow(Operator* op = nullptr, QWidget* parent = nullptr);

    // One key of the keypad (as Calculator::press takes it).
    void pressKey(char key);
    QString displayText() const;

  signals:
    // The number for the quantity field, as number text ("2,5").
    void resultTaken(const QString& quantity);

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    QLabel* Displej = nullptr;
    QPushButton* DoMnozstviBut = nullptr;

    QPushButton* key(const QString& caption, char code, const char* name);
    void takeResult();
    void refresh();

    Operator* op_;
    till::Calculator calc_;
    bool placed_ = false;
};

}  // namespace vendaro::ui
