#pragma once
// "Přehledy skladu": the goods movement of deliveries and counts, the margin of what the last
// generated reports sold, and the low-stock list as an order ("Minimální stav"); each shown as a
// table, printed through the report preview and exported as a workbook or CSV. Core makes the
// grids (core/reports/stock_reports.h).
#include <memory>

#include <QDialog>

namespace vendaro {
class CashRegister;
}  // namespace vendaro

namespace vendaro::ui {

class StockReportsWindow : public QDialog {
    Q_OBJECT
  public:
    explicit StockReportsWindow(CashRegister& cashRegister, QWidget* parent = nullptr);
    ~StockReportsWindow() override;

  private:
    struct Widgets;
    void showReport(int index);
    void print();
    void exportReport();

    CashRegister& register_;
    std::unique_ptr<Widgets> w_;
};

}  // namespace vendaro::ui
