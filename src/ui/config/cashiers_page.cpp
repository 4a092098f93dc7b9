/*
 * Shows the register's cashier book as a list beside a form with a name, role buttons and a PIN
 * field fed by an on-screen keypad. The add, change and remove buttons become calls on that book.
 * fill rebuilds the list from the book, and chosen then copies the selected cashier into the form,
 * or resets the form when nothing is selected. Each successful action ends in fill, so the list
 * and form are rebuilt from the book. A button's id in the role group is its index in kRoles,
 * which links the form to CashierRole values both ways. Errors from the book go to the message
 * label and leave the list as it was.
 */
#include "ui/config/cashiers_page.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "core/app/cash_register.h"
#include "ui/base/touch_style.h"
#include "ui/config/settings_widgets.h"
#include "ui/register/keypad.h"

namespace vendaro::ui {

namespace {

// Order of the role buttons. A button's id in roles_ is its index here, so 0 is the owner and 2
// the cashier, and the code below relies on both indices.
constexpr CashierRole kRoles[] = {CashierRole::Owner, CashierRole::Manager, CashierRole::Cashier};

}  // namespace

CashiersPage::CashiersPage(CashRegister& cashRegister, QWidget* parent)
    : QWidget(parent), register_(cashRegister) {
    Seznam = new QListWidget(this);
    Seznam->setObjectName(QStringLiteral("Seznam"));
    Seznam->setAccessibleName(QStringLiteral("Seznam pokladních"));
    // Rows at least 48 px high keep each cashier a finger-sized target.
    Seznam->setMinimumSize(300, 260);
    Seznam->setStyleSheet(
        QStringLiteral("QListWidget { font-size: 15pt; } QListWidget::item { min-height: 48px; }"));
    // Each change of the selected row refills the form through chosen.
    connect(Seznam, &QListWidget::currentRowChanged, this, &CashiersPage::chosen);

    Jmeno = SettingsEdit(QStringLiteral("PokladniJmeno"), this);
    Jmeno->setMaxLength(40);
    Pin = SettingsEdit(QStringLiteral("PokladniPIN"), this);
    Pin->setEchoMode(QLineEdit::Password);
    Pin->setMaxLength(8);
    Pin->setPlaceholderText(QStringLiteral("4 až 8 číslic"));

    auto* roleRow = new QHBoxLayout;
    roles_ = new QButtonGroup(this);
    for (std::size_t i = 0; i < std::size(kRoles); ++i) {
        const QString name = QString::fromStdString(std::string(RoleName(kRoles[i])));
        auto* button = new QPushButton(name, this);
        button->setObjectName(QStringLiteral("Role%1").arg(i));
        button->setAccessibleName(name);
        button->setCheckable(true);
        button->setMinimumSize(140, kTouchTarget);
        button->setStyleSheet(QStringLiteral("QPushButton:checked { background: #1565C0; color: white; }"));
        roles_->addButton(button, static_cast<int>(i));
        roleRow->addWidget(button);
    }
    // Starts on the plain cashier role (index 2). chosen switches it to the owner while the book
    // has no cashiers yet.
    roles_->button(2)->setChecked(true);

    auto* keypad = new Keypad(this);
    keypad->setObjectName(QStringLiteral("PokladniKlavesnice"));
    keypad->setAccessibleName(QStringLiteral("Klávesnice pro PIN"));
    // The keypad types only into the PIN field.
    keypad->setFields({Pin});

    PridatBut = SettingsButton(QStringLiteral("PridatPokladniBut"), QStringLiteral("Přidat"), this);
    UlozitBut = SettingsButton(QStringLiteral("UlozitPokladniBut"), QStringLiteral("Uložit změny"), this);
    OdebratBut = SettingsButton(QStringLiteral("OdebratPokladniBut"), QStringLiteral("Odebrat"), this);
    connect(PridatBut, &QPushButton::clicked, this, &CashiersPage::add);
    connect(UlozitBut, &QPushButton::clicked, this, &CashiersPage::save);
    connect(OdebratBut, &QPushButton::clicked, this, &CashiersPage::remove);

    Zprava = new QLabel(this);
    Zprava->setObjectName(QStringLiteral("PokladniZprava"));
    Zprava->setWordWrap(true);
    Zprava->setStyleSheet(QStringLiteral("font-size: 13pt;"));

    PokladniZamknoutPo = SettingsSpin(QStringLiteral("PokladniZamknoutPo"), this);
    PokladniZamknoutPo->setSuffix(QStringLiteral(" min"));
    PokladniZamknoutPo->setSpecialValueText(QStringLiteral("nikdy"));
    PokladniNaUctence =
        SettingsCheck(QStringLiteral("PokladniNaUctence"), QStringLiteral("Jméno pokladní na účtence"), this);

    auto* form = new QGridLayout;
    form->setVerticalSpacing(8);
    form->addWidget(SettingsCaption(QStringLiteral("Jméno:"), Jmeno, this), 0, 0);
    form->addWidget(Jmeno, 0, 1);
    auto* roleCaption = new QLabel(QStringLiteral("Role:"), this);
    form->addWidget(roleCaption, 1, 0);
    form->addLayout(roleRow, 1, 1);
    form->addWidget(SettingsCaption(QStringLiteral("PIN:"), Pin, this), 2, 0);
    form->addWidget(Pin, 2, 1);
    form->addWidget(keypad, 3, 1);
    auto* actions = new QHBoxLayout;
    actions->addWidget(PridatBut);
    actions->addWidget(UlozitBut);
    actions->addWidget(OdebratBut);
    actions->addStretch(1);
    form->addLayout(actions, 4, 1);
    form->addWidget(Zprava, 5, 0, 1, 2);

    auto* list = new QVBoxLayout;
    list->addWidget(Seznam, 1);
    auto* lockRow = new QHBoxLayout;
    lockRow->addWidget(SettingsCaption(QStringLiteral("Zamknout po nečinnosti:"), PokladniZamknoutPo, this));
    lockRow->addWidget(PokladniZamknoutPo);
    list->addLayout(lockRow);
    list->addWidget(PokladniNaUctence);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(18, 12, 18, 12);
    row->setSpacing(24);
    row->addLayout(list);
    row->addLayout(form, 1);
    // Fills the list at once, so the page is usable before it is first shown.
    fill();
}

void CashiersPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Refilled on each showing, so the list matches the book as it is at that moment.
    fill();
}

void CashiersPage::fill() {
    const CashierBook& book = register_.cashiers();
    // The selected row is kept across the rebuild unless the list got shorter and the row no
    // longer exists. For example, a kept row 3 with only 2 cashiers left gives -1, which means no
    // selection.
    const int keep = Seznam->currentRow();
    // Signals are blocked while the list is cleared and refilled, so chosen does not run for each
    // intermediate row. It is called once at the end instead.
    Seznam->blockSignals(true);
    Seznam->clear();
    for (const Cashier& c : book.cashiers())
        Seznam->addItem(QStringLiteral("%1 (%2)").arg(QString::fromStdString(c.name),
                                                      QString::fromStdString(std::string(RoleName(c.role)))));
    Seznam->blockSignals(false);
    Seznam->setCurrentRow(keep < Seznam->count() ? keep : -1);
    // The hint about working without logins is set only when the book is not active. Otherwise the
    // label keeps the last action's message.
    if (!book.active())
        Zprava->setText(
            QStringLiteral("Bez pokladních pokladna pracuje bez přihlášení. První pokladní musí být "
                           "majitel."));
    chosen();
}

void CashiersPage::chosen() {
    const int row = Seznam->currentRow();
    const auto& list = register_.cashiers().cashiers();
    // The row is checked against the book itself, so a selection the book no longer has counts as
    // none.
    const bool some = row >= 0 && static_cast<std::size_t>(row) < list.size();
    UlozitBut->setEnabled(some);
    OdebratBut->setEnabled(some);
    // A stored PIN is never shown back; the field is emptied on each selection change.
    Pin->clear();
    if (!some) {
        Jmeno->clear();
        // With no selection, the role for a new cashier is preselected: cashier when the book is
        // active, owner when it is not, in line with the first cashier having to be the owner.
        roles_->button(register_.cashiers().active() ? 2 : 0)->setChecked(true);
        return;
    }
    const Cashier& c = list[static_cast<std::size_t>(row)];
    Jmeno->setText(QString::fromStdString(c.name));
    // Checks the button whose kRoles entry equals the cashier's role. A QButtonGroup is exclusive
    // by default, so the previous role's button is unchecked.
    for (std::size_t i = 0; i < std::size(kRoles); ++i)
        if (kRoles[i] == c.role)
            roles_->button(static_cast<int>(i))->setChecked(true);
}

void CashiersPage::add() {
    // checkedId is -1 when no button is checked. std::max turns that into index 0, the owner, so
    // kRoles is never indexed with -1.
    const Outcome<> ok = register_.cashiers().add(
        Jmeno->text().toStdString(), kRoles[std::max(0, roles_->checkedId())], Pin->text().toStdString());
    // The PIN is cleared whether or not the book accepted it.
    Pin->clear();
    if (!ok) {
        Zprava->setText(QString::fromStdString(ok.message()));
        return;
    }
    // The message is built before fill, because fill clears the selection and chosen then empties
    // the name field.
    Zprava->setText(QStringLiteral("Pokladní %1 přidána.").arg(Jmeno->text().trimmed()));
    // Clearing the selection before fill leaves the form empty and ready for the next new cashier.
    Seznam->setCurrentRow(-1);
    fill();
}

void CashiersPage::save() {
    const int row = Seznam->currentRow();
    if (row < 0)
        return;
    const Outcome<> ok =
        register_.cashiers().change(static_cast<std::size_t>(row), Jmeno->text().toStdString(),
                                    kRoles[std::max(0, roles_->checkedId())], Pin->text().toStdString());
    Pin->clear();
    if (!ok) {
        Zprava->setText(QString::fromStdString(ok.message()));
        return;
    }
    Zprava->setText(QStringLiteral("Změny uloženy."));
    // fill keeps the same row selected, so the form shows the changed cashier.
    fill();
}

void CashiersPage::remove() {
    const int row = Seznam->currentRow();
    if (row < 0)
        return;
    // The name is read before removal, because the message needs it after the entry is gone.
    const QString name =
        QString::fromStdString(register_.cashiers().cashiers()[static_cast<std::size_t>(row)].name);
    // Nothing is removed unless the operator confirms.
    if (!register_.op().confirm("Odebrat pokladní " + name.toStdString() + "?"))
        return;
    const Outcome<> ok = register_.cashiers().remove(static_cast<std::size_t>(row));
    if (!ok) {
        Zprava->setText(QString::fromStdString(ok.message()));
        return;
    }
    Zprava->setText(QStringLiteral("Pokladní %1 odebrána.").arg(name));
    Seznam->setCurrentRow(-1);
    fill();
}

}  // namespace vendaro::ui
