/*
 * A modal PIN dialog plus two entry points built on it, AskLogin and AuthorizeAction. The dialog
 * shows one exclusive checkable button per candidate, a masked PIN field fed by a Keypad, and a
 * message label. tryPin passes the chosen candidate's cashier index and the typed PIN to the check
 * callback. It closes on success with that index in accepted_; otherwise it shows the refusal.
 * AskLogin and AuthorizeAction each build the candidate list from the CashierBook and bind check
 * to CashierBook::logIn or CashierBook::approve.
 */
#include "ui/register/cashier_pin_dialog.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/app/cash_register.h"
#include "ui/base/touch_style.h"
#include "ui/register/keypad.h"

namespace vendaro::ui {

CashierPinDialog::CashierPinDialog(const QString& title, const QString& prompt,
                                   std::vector<Candidate> candidates, bool cancel,
                                   std::function<Outcome<>(std::size_t, const std::string&)> check,
                                   QWidget* parent)
    : QDialog(parent), candidates_(std::move(candidates)), check_(std::move(check)), cancel_(cancel) {
    setObjectName(QStringLiteral("CashierPinDialog"));
    setWindowTitle(title);
    setModal(true);
    ApplyDialogTouchStyle(*this);

    auto* heading = new QLabel(prompt, this);
    heading->setObjectName(QStringLiteral("PinPrompt"));
    heading->setWordWrap(true);
    heading->setStyleSheet(QStringLiteral("font-size: 16pt; font-weight: bold;"));

    // The cashiers: one large button each, the chosen one stays pressed.
    auto* names = new QVBoxLayout;
    names->setSpacing(8);
    // Button ids are positions in candidates_, not cashier indexes. tryPin converts them back
    // through candidates_[id].first.
    group_ = new QButtonGroup(this);
    group_->setExclusive(true);
    for (std::size_t i = 0; i < candidates_.size(); ++i) {
        const QString name = QString::fromStdString(candidates_[i].second);
        auto* button = new QPushButton(name, this);
        button->setObjectName(QStringLiteral("PokladniVolba"));
        button->setAccessibleName(name);
        button->setCheckable(true);
        button->setFocusPolicy(Qt::NoFocus);
        button->setMinimumSize(220, 64);
        button->setStyleSheet(
            QStringLiteral("QPushButton { font-size: 16pt; }"
                           "QPushButton:checked { background: #1565C0; color: white; }"));
        group_->addButton(button, static_cast<int>(i));
        names->addWidget(button);
    }
    // With no candidates nothing is checked, and every Confirm answers "Vyberte pokladní." instead
    // of calling check_.
    if (!candidates_.empty())
        group_->button(0)->setChecked(true);
    names->addStretch(1);

    pin_ = new QLineEdit(this);
    pin_->setObjectName(QStringLiteral("PIN"));
    pin_->setAccessibleName(QStringLiteral("PIN"));
    pin_->setEchoMode(QLineEdit::Password);
    pin_->setMaxLength(8);
    pin_->setMinimumHeight(64);
    pin_->setStyleSheet(QStringLiteral("font-size: 24pt;"));
    connect(pin_, &QLineEdit::returnPressed, this, &CashierPinDialog::tryPin);

    message_ = new QLabel(this);
    message_->setObjectName(QStringLiteral("PinZprava"));
    message_->setWordWrap(true);
    message_->setStyleSheet(QStringLiteral("color: #C62828; font-size: 14pt;"));
    // A new PIN begins: the answer to the last one goes.
    connect(pin_, &QLineEdit::textChanged, message_, [this](const QString& text) {
        // tryPin's clear() sends an empty text, so the refusal it writes stays visible until the
        // first new character is typed.
        if (!text.isEmpty())
            message_->clear();
    });

    auto* keypad = new Keypad(this);
    keypad->setObjectName(QStringLiteral("PinKlavesnice"));
    keypad->setAccessibleName(QStringLiteral("Klávesnice pro PIN"));
    // The keypad types only into the PIN field.
    keypad->setFields({pin_});

    auto* right = new QVBoxLayout;
    right->addWidget(pin_);
    right->addWidget(message_);
    right->addWidget(keypad, 1);
    auto* buttons = new QHBoxLayout;
    auto* ok = new QPushButton(QStringLiteral("Potvrdit"), this);
    ok->setObjectName(QStringLiteral("PinPotvrdit"));
    ok->setMinimumHeight(kTouchTarget + 16);
    ok->setFocusPolicy(Qt::NoFocus);
    connect(ok, &QPushButton::clicked, this, &CashierPinDialog::tryPin);
    buttons->addWidget(ok, 1);
    // The back button exists only when cancel is allowed; the login passes false.
    if (cancel_) {
        auto* back = new QPushButton(QStringLiteral("Zpět"), this);
        back->setObjectName(QStringLiteral("PinZpet"));
        back->setMinimumHeight(kTouchTarget + 16);
        back->setFocusPolicy(Qt::NoFocus);
        connect(back, &QPushButton::clicked, this, &QDialog::reject);
        buttons->addWidget(back, 1);
    }
    right->addLayout(buttons);

    auto* row = new QHBoxLayout;
    row->setSpacing(24);
    row->addLayout(names);
    row->addLayout(right, 1);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 18, 24, 18);
    column->addWidget(heading);
    column->addLayout(row, 1);
    resize(760, 560);
    pin_->setFocus();
}

// Escape and closing the window both go through reject, so without cancel_ the dialog stays open
// and only an accepted PIN ends it.
void CashierPinDialog::reject() {
    if (cancel_)
        QDialog::reject();
}

// Invoked both by the confirm button and by Enter in the PIN field.
void CashierPinDialog::tryPin() {
    const int chosen = group_->checkedId();
    if (chosen < 0 || static_cast<std::size_t>(chosen) >= candidates_.size()) {
        message_->setText(QStringLiteral("Vyberte pokladní."));
        return;
    }
    const std::string pin = pin_->text().toStdString();
    // The field is emptied before the check, so every attempt, whether refused or not, starts the
    // next one from a blank field.
    pin_->clear();
    const Outcome<> ok = check_(candidates_[static_cast<std::size_t>(chosen)].first, pin);
    if (!ok) {
        message_->setText(QString::fromStdString(ok.message()));
        pin_->setFocus();
        return;
    }
    // The stored value is the cashier's index in the book, not the button position.
    accepted_ = candidates_[static_cast<std::size_t>(chosen)].first;
    accept();
}

// Every cashier from the book is a candidate, paired with its index so logIn gets the book
// position.
bool AskLogin(CashRegister& cashRegister, QWidget* parent) {
    CashierBook& book = cashRegister.cashiers();
    // An inactive book needs no login and counts as logged in.
    if (!book.active())
        return true;
    std::vector<CashierPinDialog::Candidate> all;
    for (std::size_t i = 0; i < book.cashiers().size(); ++i) all.emplace_back(i, book.cashiers()[i].name);
    CashierPinDialog dialog(
        QStringLiteral("Přihlášení"), QStringLiteral("Přihlášení: vyberte se a zadejte PIN"), all, false,
        [&book](std::size_t index, const std::string& pin) { return book.logIn(index, pin); }, parent);
    // Since reject is blocked and tryPin alone accepts, Accepted here means logIn agreed.
    return dialog.exec() == QDialog::Accepted;
}

// Returns an empty string when the current cashier may act alone, the approver's name after an
// accepted approval PIN, and nullopt when the dialog is dismissed.
std::optional<std::string> AuthorizeAction(CashRegister& cashRegister, Right right, QWidget* parent) {
    CashierBook& book = cashRegister.cashiers();
    // The empty string, unlike nullopt, tells the caller to go ahead with no approver to record.
    if (book.mayAlone(right))
        return std::string();
    std::vector<CashierPinDialog::Candidate> approvers;
    // Only the approvers for this right are listed. If there are none, the dialog can only be left
    // with "Zpět".
    for (const std::size_t i : book.approversFor(right)) approvers.emplace_back(i, book.cashiers()[i].name);
    const QString what = QString::fromStdString(std::string(RightText(right)));
    CashierPinDialog dialog(
        QStringLiteral("Schválení"),
        QStringLiteral("Pokladní %1 nemá právo na %2. Schválí pokladní s tímto právem svým PIN:")
            .arg(QString::fromStdString(book.currentName()), what),
        approvers, true,
        [&book, right](std::size_t index, const std::string& pin) { return book.approve(index, right, pin); },
        parent);
    // Both are checked, so a dialog accepted without a stored index still counts as refused.
    if (dialog.exec() != QDialog::Accepted || !dialog.accepted())
        return std::nullopt;
    // accepted() holds a book index, so it indexes book.cashiers() directly.
    return book.cashiers()[*dialog.accepted()].name;
}

}  // namespace vendaro::ui
