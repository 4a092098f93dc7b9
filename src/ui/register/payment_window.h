#pragma once
// "Platba": how the customer pays, asked when ZAPLACENO is pressed with the amount received to be
// entered. Hotově (the total rounded to whole crowns, the amount received typed on the keypad or
// chosen from the banknotes, the change shown as it is typed), Kartou or QR platba (the exact
// total). "Zaplatit" (Enter) confirms; "Zpět" (Esc) returns with nothing done. A cash amount
// below what is due cannot be confirmed.
//
// For a storno the same window asks how the money was given back (nothing is received then).
#include <functional>
#include <optional>
#include <string>

#include <QDialog>
#include <QList>

#include "core/receipt/payment.h"

class QButtonGroup;
class QLabel;
class QPushButton;
class QWidget;

namespace vendaro::ui {

class Keypad;
class MoneyEdit;

class PaymentWindow : public QDialog {
    Q_OBJECT
  public:
    // total: the account's total (negative for a storno); currency as the settings name it.
    PaymentWindow(Money total, std::string currency, QWidget* parent = nullptr);

    // The payment, once confirmed.
    const std::optional<Payment>& payment() const { return confirmed_; }
    // The kind the cashier chose (Hotově at the start).
    PaymentKind kind() const { return due().kind; }
    void choose(PaymentKind kind);

    // Told at every change of the kind with the payment due in it (the sales screen puts the QR
    // code on the customer display and takes it away again).
    std::function<void(const Payment& due)> kindChosen;
    // The QR code of the payment (a picture file; empty when there is none) and a line about it
    // (where the customer finds it, or why there is none), shown while QR platba is chosen.
    void setQrCode(const QString& pictureFile, const QString& note);

    QPushButton* quickAmount(int crowns) const;

  public slots:
    void accept() override;

  private:
    QLabel* KUhrade = nullptr;       // the amount due
    QLabel* Zaokrouhleni = nullptr;  // the total and the rounding, for cash
    QPushButton* Hotove = nullptr;
    QPushButton* Kartou = nullptr;
    QPushButton* QRPlatba = nullptr;
    QWidget* Hotovost = nullptr;  // the cash part: received, change, quick amounts
    MoneyEdit* Prijato = nullptr;
    QLabel* Vratit = nullptr;
    QPushButton* Presne = nullptr;
    QLabel* QRPoznamka = nullptr;
    QLabel* QRKod = nullptr;
    QLabel* Problem = nullptr;  // why "Zaplatit" cannot be pressed
    Keypad* Klavesnice = nullptr;
    QPushButton* Zaplatit = nullptr;
    QPushButton* Zpet = nullptr;

    void update();
    Payment due() const;

    Money total_;
    std::string currency_;
    PaymentKind kind_ = PaymentKind::Cash;
    std::optional<Payment> confirmed_;
    QButtonGroup* kinds_ = nullptr;
    QList<QPushButton*> quick_;
};

}  // namespace vendaro::ui
