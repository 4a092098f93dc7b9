/*
 * A modal dialog that sets or removes a discount on the selected line or on the whole account. Two
 * exclusive button pairs choose the target (line or account) and the kind (percent or amount).
 * showStored loads the target's current discount into them and the value field. giveClick parses
 * the typed value, has the session plan the discount, and asks for approval when the cashier book
 * says it is over the limit. Only then does it apply the discount, record the sensitive action and
 * accept. removeClick clears the target's discount through the same session call with no discount.
 */
#include "ui/register/discount_dialog.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/account/discount.h"
#include "core/app/cash_register.h"
#include "core/base/decimal_text.h"
#include "core/base/operator_seam.h"
#include "core/register/sales_session.h"
#include "ui/register/cashier_pin_dialog.h"
#include "ui/register/keypad.h"
#include "ui/register/money_edit.h"
#include "ui/register/screen_keyboard.h"

namespace vendaro::ui {

namespace {

// Choices are checkable and never take focus, so the value field keeps the cursor while the
// cashier switches options.
QPushButton* Choice(const QString& caption, const QString& name, QWidget* parent) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setCheckable(true);
    b->setFocusPolicy(Qt::NoFocus);
    b->setMinimumHeight(56);
    return b;
}

}  // namespace

DiscountDialog::DiscountDialog(CashRegister& cashRegister, till::SalesSession& session, int selectedLine,
                               QWidget* parent)
    : QDialog(parent),
      register_(cashRegister),
      session_(session),
      op_(cashRegister.op()),
      selectedLine_(selectedLine) {
    setObjectName(QStringLiteral("SlevaOkno"));
    setWindowTitle(QStringLiteral("Sleva"));
    setStyleSheet(QStringLiteral(
        "#SlevaOkno { background: #ECEFF1; }"
        "QLabel { font-size: 16pt; color: #263238; }"
        "QPushButton { font-size: 16pt; background: #FAFAFA; border: 1px solid #90A4AE; border-radius: 6px;"
        " padding: 0 8px; color: #263238; }"
        "QPushButton:checked { background: #FFCA28; border-color: #C79A00; font-weight: bold; }"
        "QPushButton:disabled { color: #90A4AE; }"
        "#DatSlevu { font-size: 20pt; font-weight: bold; background: #2E7D32; color: white;"
        " border-color: #1B5E20; min-height: 60px; }"
        "#DatSlevu:pressed { background: #1B5E20; }"
        "#BezSlevy, #Zpet { min-height: 60px; }"
        "QLineEdit { font-size: 22pt; min-height: 56px; background: white; border: 1px solid #90A4AE;"
        " border-radius: 4px; padding: 0 8px; }"));

    line_ = Choice(QStringLiteral("Položka"), QStringLiteral("SlevaPolozky"), this);
    receipt_ = Choice(QStringLiteral("Celý účet"), QStringLiteral("SlevaUctu"), this);
    percent_ = Choice(QStringLiteral("%"), QStringLiteral("SlevaProcenta"), this);
    amount_ = Choice(QStringLiteral("Kč"), QStringLiteral("SlevaKc"), this);
    line_->setAccessibleName(QStringLiteral("Sleva vybrané položky"));
    receipt_->setAccessibleName(QStringLiteral("Sleva celého účtu"));
    percent_->setAccessibleName(QStringLiteral("Sleva v procentech"));
    amount_->setAccessibleName(QStringLiteral("Sleva v Kč"));
    // Each QButtonGroup is exclusive by default, so exactly one target and one kind stay checked.
    auto* targets = new QButtonGroup(this);
    targets->addButton(line_);
    targets->addButton(receipt_);
    auto* kinds = new QButtonGroup(this);
    kinds->addButton(percent_);
    kinds->addButton(amount_);
    // Without a selected line (negative index) only the whole-account target can be chosen.
    line_->setEnabled(selectedLine >= 0);
    (selectedLine >= 0 ? line_ : receipt_)->setChecked(true);
    // Percent is the default kind; showStored overrides it when the target already has a discount.
    percent_->setChecked(true);

    // Starts empty; showStored fills it from a stored discount.
    value_ = new MoneyEdit(QString(), this);
    value_->setObjectName(QStringLiteral("SlevaHodnota"));
    ScreenKeyboard::keepOwnKeyboard(*value_);
    auto* valueLabel = new QLabel(QStringLiteral("Sleva:"), this);
    valueLabel->setBuddy(value_);
    value_->setAccessibleName(QStringLiteral("Sleva:"));
    keypad_ = new Keypad(this);
    keypad_->setObjectName(QStringLiteral("SlevaKlavesnice"));
    keypad_->setAccessibleName(QStringLiteral("Klávesnice pro slevu"));
    keypad_->setFields({value_});
    keypad_->setFixedWidth(300);

    auto* give = new QPushButton(QStringLiteral("Dát slevu"), this);
    give->setObjectName(QStringLiteral("DatSlevu"));
    give->setFocusPolicy(Qt::NoFocus);
    auto* remove = new QPushButton(QStringLiteral("Bez slevy"), this);
    remove->setObjectName(QStringLiteral("BezSlevy"));
    remove->setFocusPolicy(Qt::NoFocus);
    auto* back = new QPushButton(QStringLiteral("Zpět"), this);
    back->setObjectName(QStringLiteral("Zpet"));
    back->setFocusPolicy(Qt::NoFocus);

    auto* form = new QGridLayout;
    form->setHorizontalSpacing(10);
    form->setVerticalSpacing(12);
    auto* forLabel = new QLabel(QStringLiteral("Pro:"), this);
    form->addWidget(forLabel, 0, 0);
    form->addWidget(line_, 0, 1);
    form->addWidget(receipt_, 0, 2);
    auto* inLabel = new QLabel(QStringLiteral("V:"), this);
    form->addWidget(inLabel, 1, 0);
    form->addWidget(percent_, 1, 1);
    form->addWidget(amount_, 1, 2);
    form->addWidget(valueLabel, 2, 0);
    form->addWidget(value_, 2, 1, 1, 2);
    form->setColumnStretch(1, 1);
    form->setColumnStretch(2, 1);
    form->setRowStretch(3, 1);

    auto* middle = new QHBoxLayout;
    middle->setSpacing(16);
    middle->addLayout(form, 1);
    middle->addWidget(keypad_);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(back);
    buttons->addWidget(remove);
    buttons->addStretch(1);
    buttons->addWidget(give);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 16, 20, 16);
    column->setSpacing(14);
    column->addLayout(middle, 1);
    column->addLayout(buttons);
    resize(820, 420);

    connect(give, &QPushButton::clicked, this, &DiscountDialog::giveClick);
    connect(remove, &QPushButton::clicked, this, &DiscountDialog::removeClick);
    connect(back, &QPushButton::clicked, this, &QDialog::reject);
    connect(value_, &QLineEdit::returnPressed, this, &DiscountDialog::giveClick);
    // Switching target reloads that target's stored discount. Only the target group is connected,
    // so switching kind keeps the typed value.
    connect(targets, &QButtonGroup::buttonClicked, this, [this] { showStored(); });
    showStored();
    value_->setFocus();
}

// nullopt means the whole account; otherwise the line index given at construction.
std::optional<int> DiscountDialog::target() const {
    if (line_->isChecked())
        return selectedLine_;
    return std::nullopt;
}

void DiscountDialog::showStored() {
    const std::optional<Discount> stored = session_.discountOf(target());
    // With no stored discount only the field is emptied; the kind buttons keep their current
    // choice.
    if (!stored) {
        value_->clear();
        return;
    }
    (stored->kind == DiscountKind::Percent ? percent_ : amount_)->setChecked(true);
    value_->setText(QString::fromStdString(formatMoney(stored->value)));
    // The stored value is shown formatted as money and selected, so typing replaces it.
    value_->selectAll();
}

void DiscountDialog::giveClick() {
    const DiscountKind kind = percent_->isChecked() ? DiscountKind::Percent : DiscountKind::Amount;
    // A parse failure is reported and the dialog stays open with the cursor back in the field.
    const Outcome<Discount> typed = ReadTypedDiscount(value_->text().toStdString(), kind);
    if (!typed) {
        op_.error(typed.message());
        value_->setFocus();
        return;
    }
    const till::SalesSession::DiscountRequest request{target(), *typed};
    // The plan is made before anything changes, so the limit check below sees what the discount
    // would take off (plan->off) against plan->amount.
    const Outcome<till::SalesSession::DiscountPlan> plan = session_.planDiscount(request);
    if (!plan) {
        op_.error(plan.message());
        value_->setFocus();
        return;
    }
    // Stays empty when the discount is within the cashier's limit; otherwise it holds the
    // approving cashier's name for the record.
    std::string approver;
    if (!register_.cashiers().discountWithinLimit(plan->off, plan->amount)) {
        const std::optional<std::string> approved =
            AuthorizeAction(register_, Right::DiscountOverLimit, this);
        // A refused or cancelled approval leaves the dialog open and the account unchanged.
        if (!approved)
            return;
        approver = *approved;
    }
    // The same request that was planned and approved is applied.
    const Outcome<> given = session_.giveDiscount(request);
    // A failure with an empty message shows no error and only returns focus to the field.
    if (!given) {
        if (!given.message().empty())
            op_.error(given.message());
        value_->setFocus();
        return;
    }
    // Recorded only after the discount was applied, with the planned amount off and a caption of
    // the typed discount.
    register_.recordAction(SensitiveAction::Discount, plan->off, approver, DiscountCaption(*typed));
    accept();
}

void DiscountDialog::removeClick() {
    // A request with no discount removes the target's discount. The dialog closes only if the
    // session agrees.
    const Outcome<> taken = session_.giveDiscount({target(), std::nullopt});
    if (!taken) {
        if (!taken.message().empty())
            op_.error(taken.message());
        return;
    }
    accept();
}

}  // namespace vendaro::ui
