#pragma once
// "Vrácení zboží" (F11, and a button on the sales screen): goods of an issued receipt brought
// back. The cashier scans or types the receipt number (or taps one of the open day's receipts),
// the receipt's lines are listed with what was sold and what has been refunded already, a line is
// chosen and its quantity typed (or "+", "−", "Vše"), and "Vrátit" issues the refund receipt. The
// open accounts stay as they are.
#include <QWidget>

#include <optional>
#include <vector>

#include "core/base/money.h"
#include "core/register/refund.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QTableWidget;

namespace vendaro {
class CashRegister;
}

namespace vendaro::ui {

class Keypad;
class Navigator;

class RefundWindow : public QWidget {
    Q_OBJECT
  public:
    RefundWindow(CashRegister& cashRegister, Navigator& navigator);

    // "Načíst" and Enter in the number field: the receipt of the typed number.
    void NacistButClick();
    // A receipt of the open day's list.
    void DnesniUctenkyClick(QListWidgetItem* item);
    // "Vrátit": the refund receipt of the chosen quantities.
    void VratitButClick();
    // The quantity field typed into: the current line takes it.
    void VratitKusuChange();
    void MinusButClick();
    void PlusButClick();
    void VseButClick();

  protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QLineEdit* CisloUctenky = nullptr;  // the receipt number, typed or scanned
    QPushButton* NacistBut = nullptr;
    QPushButton* ZavritBut = nullptr;
    QListWidget* DnesniUctenky = nullptr;  // the open day's receipts
    QLabel* UctenkaInfo = nullptr;
    QTableWidget* Polozky = nullptr;  // the receipt's lines
    QLineEdit* VratitKusu = nullptr;  // the quantity to refund of the current line
    QPushButton* MinusBut = nullptr;
    QPushButton* PlusBut = nullptr;
    QPushButton* VseBut = nullptr;
    Keypad* Klavesnice = nullptr;
    QLabel* KVraceni = nullptr;  // the amount to refund
    QPushButton* VratitBut = nullptr;

    void showReceipt(const till::IssuedReceipt& receipt);
    void clearReceipt();
    void fillOpenDay();
    void showRow(int row);
    void setQuantity(int row, Money quantity);
    void showTotal();
    int currentRow() const;

    CashRegister& register_;
    Navigator& navigator_;
    std::optional<till::IssuedReceipt> receipt_;
    std::vector<Money> chosen_;  // per line of the receipt
    bool showingRow_ = false;    // the quantity field is being filled from a line
};

}  // namespace vendaro::ui
