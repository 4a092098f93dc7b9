#pragma once
// "Inventura": goods counted by scanning (each scan adds the quantity field's count, 1 unless
// typed otherwise) or by a typed quantity set as the count, over as many sittings as the shop
// needs (core keeps the count in progress in the data folder); the differences against the cards
// shown all along, then confirmed into stock in one operation (core/ledger/goods_in).
#include <memory>

#include <QDialog>

namespace vendaro {
class CashRegister;
}  // namespace vendaro

namespace vendaro::ui {

class StockCountWindow : public QDialog {
    Q_OBJECT
  public:
    explicit StockCountWindow(CashRegister& cashRegister, QWidget* parent = nullptr);
    ~StockCountWindow() override;

  private:
    struct Widgets;
    void count(bool replace);
    void uncount();
    void confirm();
    void discard();
    void exportCount();
    void showCount();

    CashRegister& register_;
    std::unique_ptr<Widgets> w_;
};

}  // namespace vendaro::ui
