#pragma once
// The list of EET sales not confirmed yet, opened from the sales screen's counter: each receipt's
// number, time, amount, attempts and the last message, overdue ones marked; "Odeslat nyní" asks
// the sender to try them all at once. The list follows the queue while it is open.
#include <QDialog>

class QLabel;
class QPushButton;
class QTableWidget;

namespace vendaro {
class CashRegister;
}

namespace vendaro::ui {

class UnsentSalesWindow : public QDialog {
    Q_OBJECT
  public:
    UnsentSalesWindow(CashRegister& cashRegister, QWidget* parent);

    // Reads the queue again.
    void showQueue();

  private:
    QTableWidget* Seznam = nullptr;
    QLabel* Stav = nullptr;
    QPushButton* OdeslatNyniBut = nullptr;
    QPushButton* ZavritBut = nullptr;

    void OdeslatNyniButClick();

    CashRegister& register_;
};

}  // namespace vendaro::ui
