#pragma once
// Direct sale: goods sold without a stock card, by a typed name, price, quantity and VAT rate.
// The fields keep their texts from one sale to the next. Closing the dialog shows the sales screen.
#include <QWidget>

#include <memory>
#include <optional>

#include "core/app/register_changes.h"

class QComboBox;
class QPushButton;

namespace vendaro {
class CashRegister;
}

namespace vendaro::ui {

class FieldHistory;
class Keypad;
class MoneyEdit;
class Navigator;

class DirectSaleDialog : public QWidget, private RegisterChanges {
    Q_OBJECT
  public:
    DirectSaleDialog(CashRegister& cashRegister, Navigator& navigator, QWidget* parent = nullptr);
    ~DirectSaleDialog() override;

    // The rate list from the live settings, its first entry selected (part of a configuration load).
    void fillRates(const Settings& settings);

    // "Přidat": the line goes into the selected account of the sales screen, which is shown again.
    // Bad input is refused with a message and the dialog stays.
    void PridatPolozkuClick();

  protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    QComboBox* JmenoPolozky = nullptr;  // name, with a history of names
    MoneyEdit* CenaPolozky = nullptr;
    MoneyEdit* ProdejKusu = nullptr;
    QComboBox* DPHSazbaPolozky = nullptr;  // the five rate texts
    QPushButton* PridatPolozku = nullptr;
    QPushButton* Zavrit = nullptr;
    Keypad* Klavesnice = nullptr;

    // RegisterChanges: every configuration load refills the rate list.
    void ratesLoaded(const Settings& settings) override { fillRates(settings); }

    CashRegister& register_;
    Navigator& navigator_;
    std::unique_ptr<FieldHistory> nameHistory_;
    std::optional<ChangeSubscription> subscription_;
};

}  // namespace vendaro::ui
