#pragma once
// "Sleva": the discount of the selected line or of the whole receipt, in percent or in Kč, typed on
// a touch keypad. Every rule is the sales session's; the dialog hands it what was chosen and shows
// a refusal.
#include <QDialog>

#include <optional>

class QPushButton;

namespace vendaro {
class CashRegister;
class Operator;
}  // namespace vendaro
namespace vendaro::till {
class SalesSession;
}

namespace vendaro::ui {

class Keypad;
class MoneyEdit;

class DiscountDialog : public QDialog {
    Q_OBJECT
  public:
    // selectedLine: the row of the receipt list (-1: none; then only the receipt can be chosen).
    DiscountDialog(CashRegister& cashRegister, till::SalesSession& session, int selectedLine,
                   QWidget* parent = nullptr);

    // "Dát slevu": the typed discount is given; refused with a message, the dialog stays. Above the
    // cashier's limit it is given only after the PIN of someone who may; every discount given is
    // recorded among the sensitive actions.
    void giveClick();
    // "Bez slevy": the chosen target's discount is taken back.
    void removeClick();

  private:
    std::optional<int> target() const;
    // The field shows the chosen target's discount, or is empty.
    void showStored();

    CashRegister& register_;
    till::SalesSession& session_;
    Operator& op_;
    int selectedLine_;
    QPushButton* line_ = nullptr;
    QPushButton* receipt_ = nullptr;
    QPushButton* percent_ = nullptr;
    QPushButton* amount_ = nullptr;
    MoneyEdit* value_ = nullptr;
    Keypad* keypad_ = nullptr;
};

}  // namespace vendaro::ui
