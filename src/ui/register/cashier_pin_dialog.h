#pragma once
// The touch dialog that asks a cashier's PIN: the cashiers to choose from as large buttons, the
// PIN field (shown as dots) and a keypad. It serves the login ("Přihlášení") and the approval of
// an action by someone who has the right ("Schválení").
#include <QDialog>
#include <QList>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/base/outcome.h"
#include "core/staff/rights.h"

class QButtonGroup;
class QLabel;
class QLineEdit;

namespace vendaro {
class CashRegister;
}

namespace vendaro::ui {

class CashierPinDialog : public QDialog {
    Q_OBJECT
  public:
    using Candidate = std::pair<std::size_t, std::string>;  // the cashier's index and name
    // check is asked with the chosen cashier and the typed PIN; the dialog closes when it agrees
    // and shows its refusal otherwise. Without cancel the dialog cannot be closed but by a PIN.
    CashierPinDialog(const QString& title, const QString& prompt, std::vector<Candidate> candidates,
                     bool cancel, std::function<Outcome<>(std::size_t, const std::string&)> check,
                     QWidget* parent = nullptr);

    // The cashier whose PIN was accepted.
    std::optional<std::size_t> accepted() const { return accepted_; }

    void reject() override;

  private:
    void tryPin();

    std::vector<Candidate> candidates_;
    std::function<Outcome<>(std::size_t, const std::string&)> check_;
    bool cancel_;
    QButtonGroup* group_ = nullptr;
    QLineEdit* pin_ = nullptr;
    QLabel* message_ = nullptr;
    std::optional<std::size_t> accepted_;
};

// The login: every cashier, no way out but a right PIN. True when someone logged in.
bool AskLogin(CashRegister& cashRegister, QWidget* parent);

// Whether the cashier at the till may do the action now: yes at once with the right (or without
// cashiers), otherwise after the PIN of someone who has it. The approver's name when someone
// approved, an empty text when no approval was needed, nothing when refused.
std::optional<std::string> AuthorizeAction(CashRegister& cashRegister, Right right, QWidget* parent);

}  // namespace vendaro::ui
