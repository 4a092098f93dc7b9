#pragma once
// The settings page "Pokladní": the cashiers (name, role, PIN typed on a keypad), added, changed
// and removed, each change saved to Pokladni.dat at once; and the two settings of logins.
#include <QWidget>

class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;

namespace vendaro {
class CashRegister;
}

namespace vendaro::ui {

class CashiersPage : public QWidget {
    Q_OBJECT
  public:
    explicit CashiersPage(CashRegister& cashRegister, QWidget* parent = nullptr);

    QListWidget* Seznam = nullptr;  // the cashiers
    QLineEdit* Jmeno = nullptr;     // name
    QLineEdit* Pin = nullptr;       // PIN (dots); empty on a change keeps the PIN
    QPushButton* PridatBut = nullptr;
    QPushButton* UlozitBut = nullptr;
    QPushButton* OdebratBut = nullptr;
    QLabel* Zprava = nullptr;
    // Bound to the settings by the settings screen.
    QSpinBox* PokladniZamknoutPo = nullptr;
    QCheckBox* PokladniNaUctence = nullptr;

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void fill();
    void chosen();
    void add();
    void save();
    void remove();

    CashRegister& register_;
    QButtonGroup* roles_ = nullptr;
};

}  // namespace vendaro::ui
