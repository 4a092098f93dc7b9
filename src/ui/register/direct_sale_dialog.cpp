/*
 * A top-level window for selling goods that have no stock card. Its name, price, quantity and VAT
 * rate fields are passed as raw texts, plus a rate index, to CashRegister::addDirectSale, which
 * decides whether the line is taken. On success the name is kept in a field history, the sales
 * screen is shown and the window closes. Every close, including Zavřít and Esc, passes through
 * closeEvent and shows the sales screen again. A change subscription to the register routes
 * configuration loads into ratesLoaded, which refills the rate list.
 */
#include "ui/register/direct_sale_dialog.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include "core/app/cash_register.h"
#include "core/config/settings.h"
#include "core/register/sales_session.h"
#include "ui/base/navigator.h"
#include "ui/register/field_history.h"
#include "ui/register/keypad.h"
#include "ui/register/money_edit.h"
#include "ui/register/screen_keyboard.h"
#include "ui/register/touch_combo.h"

namespace vendaro::ui {

DirectSaleDialog::DirectSaleDialog(CashRegister& cashRegister, Navigator& navigator, QWidget* parent)
    : QWidget(parent, Qt::Window), register_(cashRegister), navigator_(navigator) {
    setObjectName(QStringLiteral("Form4"));
    setWindowTitle(QStringLiteral("Přímé zadání prodeje"));
    resize(760, 520);
    setStyleSheet(QStringLiteral(
        "#Form4 { background: #ECEFF1; }"
        "QLabel { font-size: 16pt; color: #263238; }"
        "#PrimyProdej { font-size: 20pt; font-weight: bold; }"
        "QLineEdit, QComboBox { font-size: 20pt; min-height: 52px; background: white; }"
        "QComboBox QAbstractItemView { font-size: 18pt; }"
        "QComboBox QAbstractItemView::item { min-height: 48px; }"
        "QLineEdit, QComboBox { border: 1px solid #90A4AE; border-radius: 4px; padding: 0 8px; }"
        "QComboBox::drop-down { width: 40px; border: none; border-left: 1px solid #CFD8DC; background: "
        "#ECEFF1; }"
        "QComboBox::down-arrow { image: none; width: 0; height: 0; }"
        "#PridatPolozku { font-size: 20pt; font-weight: bold; min-height: 60px; background: #2E7D32;"
        " color: white; border: 1px solid #1B5E20; border-radius: 6px; padding: 0 32px; }"
        "#PridatPolozku:pressed { background: #1B5E20; }"
        "#Zavrit { font-size: 16pt; min-height: 60px; background: #FAFAFA; border: 1px solid #90A4AE;"
        " border-radius: 6px; padding: 0 24px; }"
        "#Zavrit:pressed { background: #CFD8DC; }"));

    auto* title = new QLabel(QStringLiteral("Přímý Prodej:"), this);
    title->setObjectName(QStringLiteral("PrimyProdej"));

    JmenoPolozky = new TouchComboBox(this);
    JmenoPolozky->setObjectName(QStringLiteral("JmenoPolozky"));
    // The combo must be editable before lineEdit() is used below; a non-editable combo has no line
    // edit.
    JmenoPolozky->setEditable(true);
    JmenoPolozky->setInsertPolicy(QComboBox::NoInsert);
    JmenoPolozky->setCompleter(nullptr);
    // The texts given here are the starting contents; showEvent selects the price so typing
    // replaces it.
    CenaPolozky = new MoneyEdit(QStringLiteral("0,00"), this);
    CenaPolozky->setObjectName(QStringLiteral("CenaPolozky"));
    ProdejKusu = new MoneyEdit(QStringLiteral("1,00"), this);
    ProdejKusu->setObjectName(QStringLiteral("ProdejKusu"));
    DPHSazbaPolozky = new TouchComboBox(this);
    DPHSazbaPolozky->setObjectName(QStringLiteral("DPHSazbaPolozky"));

    auto* form = new QGridLayout;
    form->setHorizontalSpacing(12);
    form->setVerticalSpacing(10);
    // Each label is its field's buddy: screen readers and the acceptance tests find the field by it.
    auto addField = [this, form](const QString& caption, QWidget* field, int row) {
        auto* label = new QLabel(caption, this);
        label->setBuddy(field);
        form->addWidget(label, row, 0);
        // The rate combo gets only its label here; it goes into column 1 inside rateRow with a "%"
        // after it.
        if (field != DPHSazbaPolozky)
            form->addWidget(field, row, 1);
    };
    addField(QStringLiteral("Název:"), JmenoPolozky, 0);
    addField(QStringLiteral("Cena:"), CenaPolozky, 1);
    addField(QStringLiteral("Množství:"), ProdejKusu, 2);
    addField(QStringLiteral("DPH sazba:"), DPHSazbaPolozky, 3);
    auto* rateRow = new QHBoxLayout;
    rateRow->addWidget(DPHSazbaPolozky, 1);
    rateRow->addWidget(new QLabel(QStringLiteral("%"), this));
    form->addLayout(rateRow, 3, 1);
    form->setColumnStretch(1, 1);
    form->setRowStretch(4, 1);

    Klavesnice = new Keypad(this);
    Klavesnice->setObjectName(QStringLiteral("Klavesnice"));
    // The keypad serves only the price and quantity fields.
    Klavesnice->setFields({CenaPolozky, ProdejKusu});
    // The name takes the on-screen text keyboard; the numbers have the keypad beside them.
    ScreenKeyboard::keepOwnKeyboard(*CenaPolozky);
    ScreenKeyboard::keepOwnKeyboard(*ProdejKusu);
    Klavesnice->setFixedWidth(300);

    auto* middle = new QHBoxLayout;
    middle->setSpacing(16);
    middle->addLayout(form, 1);
    middle->addWidget(Klavesnice);

    PridatPolozku = new QPushButton(QStringLiteral("Přidat"), this);
    PridatPolozku->setObjectName(QStringLiteral("PridatPolozku"));
    PridatPolozku->setFocusPolicy(Qt::NoFocus);
    Zavrit = new QPushButton(QStringLiteral("Zavřít"), this);
    Zavrit->setObjectName(QStringLiteral("Zavrit"));
    Zavrit->setFocusPolicy(Qt::NoFocus);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Zavrit);
    buttons->addStretch(1);
    buttons->addWidget(PridatPolozku);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 16, 20, 16);
    column->setSpacing(14);
    column->addWidget(title);
    column->addLayout(middle, 1);
    column->addLayout(buttons);

    connect(PridatPolozku, &QPushButton::clicked, this, &DirectSaleDialog::PridatPolozkuClick);
    connect(Zavrit, &QPushButton::clicked, this, &QWidget::close);
    // Enter in a field adds the line as the button does.
    for (QLineEdit* edit : {JmenoPolozky->lineEdit(), static_cast<QLineEdit*>(CenaPolozky),
                            static_cast<QLineEdit*>(ProdejKusu)})
        connect(edit, &QLineEdit::returnPressed, this, &DirectSaleDialog::PridatPolozkuClick);

    nameHistory_ = std::make_unique<FieldHistory>(*JmenoPolozky, QStringLiteral("JmenoPolozky"));
    // Emptied after the history is attached, so the dialog opens with a blank name.
    JmenoPolozky->setEditText(QString());
    fillRates(register_.settings());
    // The subscription is created last, after fillRates, so a configuration load cannot refill the
    // rates before the combo has been filled once. The cast is needed because RegisterChanges is a
    // private base.
    subscription_.emplace(register_.changes(), static_cast<RegisterChanges&>(*this));
}

DirectSaleDialog::~DirectSaleDialog() = default;

// Called both from the constructor and from ratesLoaded, so it clears first to avoid piling up
// entries.
void DirectSaleDialog::fillRates(const Settings& settings) {
    DPHSazbaPolozky->clear();
    // Rates are numbered 1 to 5 in the settings, so combo index 0 holds rate 1, index 4 holds rate
    // 5.
    for (int n = 1; n <= 5; ++n) DPHSazbaPolozky->addItem(QString::fromStdString(settings.vatRate(n)));
    DPHSazbaPolozky->setCurrentIndex(0);
}

void DirectSaleDialog::PridatPolozkuClick() {
    till::DirectSaleFields fields;
    fields.JmenoPolozky = JmenoPolozky->currentText().toStdString();
    fields.CenaPolozky = CenaPolozky->text().toStdString();
    fields.ProdejKusu = ProdejKusu->text().toStdString();
    // The rate is passed as its position in the list (0–4), not as its text.
    fields.DPHSazbaPolozky = DPHSazbaPolozky->currentIndex();
    // The register tells the sales screen that its account changed.
    if (!register_.addDirectSale(fields))
        return;
    // The name goes into the history only after the register accepted the line, so refused entries
    // are not offered later.
    nameHistory_->remember(JmenoPolozky->currentText());
    navigator_.show(Screen::Sales);
    close();
}

void DirectSaleDialog::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    CenaPolozky->setFocus();
    // Selecting the whole kept price lets the next typed digit replace it instead of appending.
    CenaPolozky->selectAll();
}

void DirectSaleDialog::keyPressEvent(QKeyEvent* event) {
    // Esc in any field closes the dialog without adding, as "Zavřít" does.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // Routed through close so closeEvent shows the sales screen, as for the Zavřít button.
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

// The close is always accepted; every way of leaving the window, including after a successful add,
// ends on the sales screen.
void DirectSaleDialog::closeEvent(QCloseEvent* event) {
    event->accept();
    navigator_.show(Screen::Sales);
}

}  // namespace vendaro::ui
