#pragma once
// "Příjem zboží": a delivery typed, tapped or scanned line by line, then saved to stock in one
// operation (core/ledger/goods_in). A scanner is a keyboard: a code and Enter into the code field
// moves to the quantity, Enter there to the purchase price, Enter there adds the line and comes
// back to the code. Everything the window knows lives in core's Delivery.
#include <memory>

#include <QDialog>

namespace vendaro {
class CashRegister;
}  // namespace vendaro

namespace vendaro::ui {

class GoodsDeliveryWindow : public QDialog {
    Q_OBJECT
  public:
    explicit GoodsDeliveryWindow(CashRegister& cashRegister, QWidget* parent = nullptr);
    ~GoodsDeliveryWindow() override;

  private:
    struct Widgets;
    void codeEntered();
    void addLine();
    void removeLine();
    void vatChoiceChanged();
    void save();
    void exportDelivery();
    void showLines();

    CashRegister& register_;
    std::unique_ptr<Widgets> w_;
};

}  // namespace vendaro::ui
