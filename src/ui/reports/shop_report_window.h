#pragma once
// "Report obchodu": the whole shop from the shop database for a day or a range of days (every
// till's takings, the VAT per rate, the rounding and the payments, the goods movement and the
// stock), shown, printed and exported by the report panel the other reports use.
#include <QDialog>

class QDateEdit;
class QPushButton;

namespace vendaro {
class CashRegister;
}

namespace vendaro::ui {

class ReportPanel;

class ShopReportWindow : public QDialog {
    Q_OBJECT
  public:
    ShopReportWindow(CashRegister& cashRegister, QWidget* parent = nullptr);

    // "Vytvořit": the report of the chosen days from the database; a failure is told.
    void VytvoritButClick();
    // The grid with its print and exports.
    ReportPanel& panel() { return *panel_; }

  private:
    QDateEdit* Od = nullptr;
    QDateEdit* Do = nullptr;
    QPushButton* VytvoritBut = nullptr;

    CashRegister& register_;
    ReportPanel* panel_ = nullptr;
};

}  // namespace vendaro::ui
