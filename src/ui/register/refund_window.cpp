/*
 * Lets the cashier pick an issued receipt, choose quantities to take back per line and issue a
 * refund receipt through CashRegister. A receipt comes either from the number field through
 * FindIssuedReceipt or from the list of receipts since the closing through ReadIssuedReceipt of
 * the stored archive path. showReceipt then fills the table and sets chosen_ to one zero quantity
 * per line. The quantity field and the −, + and Vše buttons write into chosen_ for the current row
 * through setQuantity, which also updates the table cell and the total. Vrátit asks for an
 * approver, optionally for how the money goes back, issues the refund and reloads the receipt from
 * the archive.
 */
#include "ui/register/refund_window.h"

#include <QCloseEvent>

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QShortcut>
#include <QShowEvent>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "core/app/cash_register.h"
#include "core/base/decimal_text.h"
#include "core/base/errors.h"
#include "core/base/operator_seam.h"
#include "core/config/settings.h"
#include "core/register/finishing.h"
#include "core/register/sales_session.h"
#include "core/register/storno_link.h"
#include "ui/base/navigator.h"
#include "ui/base/touch_style.h"
#include "ui/register/cashier_pin_dialog.h"
#include "ui/register/keypad.h"
#include "ui/register/payment_window.h"
#include "ui/register/screen_keyboard.h"

namespace vendaro::ui {

namespace {

// Holds each open-day item's archive path, which DnesniUctenkyClick passes to ReadIssuedReceipt.
constexpr int kArchiveRole = Qt::UserRole + 1;
// Table columns in display order; kColumns is their count and sizes both the table and the cell
// loops.
enum Column { kName, kSold, kRefunded, kPrice, kChosen, kColumns };

QString Q(const std::string& s) {
    return QString::fromStdString(s);
}

}  // namespace

RefundWindow::RefundWindow(CashRegister& cashRegister, Navigator& navigator)
    : QWidget(nullptr, Qt::Window), register_(cashRegister), navigator_(navigator) {
    setObjectName(QStringLiteral("FormVraceni"));
    ScreenKeyboard::keepOwnKeyboard(*this);
    setWindowTitle(QStringLiteral("Vrácení zboží"));
    resize(1024, 768);
    setWindowState(Qt::WindowMaximized);
    setStyleSheet(QStringLiteral(
        "#FormVraceni { background: #ECEFF1; }"
        "QLabel { font-size: 15pt; color: #263238; }"
        "#CisloUctenky, #VratitKusu { font-size: 20pt; min-height: 52px; background: white;"
        " border: 1px solid #90A4AE; border-radius: 4px; padding: 0 8px; }"
        "#DnesniUctenky { font-size: 14pt; background: white; border: 1px solid #90A4AE; }"
        "#DnesniUctenky::item { min-height: 56px; padding: 2px 6px; border-bottom: 1px solid #ECEFF1; color: "
        "#263238; }"
        "#DnesniUctenky::item:selected { background: #FFCA28; color: #263238; }"
        "#Polozky { font-size: 14pt; background: white; border: 1px solid #90A4AE; gridline-color: #ECEFF1; }"
        "#Polozky::item { padding: 0 6px; }"
        "#Polozky::item:selected { background: #FFCA28; color: #263238; }"
        "#Polozky QHeaderView::section { font-size: 12pt; background: #CFD8DC; border: none;"
        " padding: 4px 6px; }"
        "#UctenkaInfo { font-size: 14pt; color: #37474F; }"
        "#KVraceni { font-size: 22pt; font-weight: bold; color: #B71C1C; }"
        "#NacistBut, #ZavritBut, #MinusBut, #PlusBut, #VseBut, #StornoKUctenceBut { font-size: 16pt; "
        "min-height: 52px;"
        " background: #FAFAFA; border: 1px solid #90A4AE; border-radius: 6px; padding: 0 18px; color: "
        "#263238; }"
        "#NacistBut:pressed, #ZavritBut:pressed, #MinusBut:pressed, #PlusBut:pressed, #VseBut:pressed, "
        "#StornoKUctenceBut:pressed {"
        " background: #CFD8DC; }"
        "#MinusBut:disabled, #PlusBut:disabled, #VseBut:disabled { color: #607D8B; }"
        "#MinusBut, #PlusBut { font-size: 22pt; font-weight: bold; min-width: 56px; padding: 0; }"
        "#VratitBut { font-size: 20pt; font-weight: bold; min-height: 52px; background: #C62828; color: "
        "white;"
        " border: 1px solid #8E0000; border-radius: 6px; padding: 0 36px; }"
        "#VratitBut:pressed { background: #8E0000; }"
        "#VratitBut:disabled { background: #EF9A9A; color: #7F0000; }"));

    auto* numberCaption = new QLabel(QStringLiteral("Číslo účtenky:"), this);
    CisloUctenky = new QLineEdit(this);
    CisloUctenky->setObjectName(QStringLiteral("CisloUctenky"));
    CisloUctenky->setPlaceholderText(QStringLiteral("naskenujte nebo napište"));
    CisloUctenky->setMaximumWidth(260);
    numberCaption->setBuddy(CisloUctenky);
    NacistBut = TapButton(this, "NacistBut", QStringLiteral("Načíst"),
                          QStringLiteral("Načte účtenku zadaného čísla z archivu"));
    ZavritBut = TapButton(this, "ZavritBut", QStringLiteral("Zavřít"));
    auto* top = new QHBoxLayout;
    top->setSpacing(10);
    top->addWidget(numberCaption);
    top->addWidget(CisloUctenky, 1);
    top->addWidget(NacistBut);
    top->addStretch(1);
    top->addWidget(ZavritBut);

    auto* dayCaption = new QLabel(QStringLiteral("Účtenky od uzávěrky:"), this);
    DnesniUctenky = new QListWidget(this);
    DnesniUctenky->setObjectName(QStringLiteral("DnesniUctenky"));
    DnesniUctenky->setAccessibleName(QStringLiteral("Účtenky od uzávěrky"));
    DnesniUctenky->setFocusPolicy(Qt::NoFocus);
    DnesniUctenky->setFixedWidth(220);
    DnesniUctenky->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    DnesniUctenky->setTextElideMode(Qt::ElideRight);
    auto* left = new QVBoxLayout;
    left->addWidget(dayCaption);
    left->addWidget(DnesniUctenky, 1);

    UctenkaInfo = new QLabel(this);
    UctenkaInfo->setObjectName(QStringLiteral("UctenkaInfo"));
    UctenkaInfo->setWordWrap(true);
    Polozky = new QTableWidget(0, kColumns, this);
    Polozky->setObjectName(QStringLiteral("Polozky"));
    Polozky->setAccessibleName(QStringLiteral("Položky účtenky"));
    Polozky->setHorizontalHeaderLabels({QStringLiteral("Zboží"), QStringLiteral("Prodáno"),
                                        QStringLiteral("Vráceno"), QStringLiteral("Cena"),
                                        QStringLiteral("Vrátit")});
    Polozky->setSelectionBehavior(QAbstractItemView::SelectRows);
    Polozky->setSelectionMode(QAbstractItemView::SingleSelection);
    Polozky->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Polozky->setFocusPolicy(Qt::NoFocus);
    Polozky->verticalHeader()->hide();
    Polozky->verticalHeader()->setDefaultSectionSize(46);
    // The name column takes the spare width; the number columns are only as wide as their
    // contents.
    Polozky->horizontalHeader()->setSectionResizeMode(kName, QHeaderView::Stretch);
    for (int c = kSold; c < kColumns; ++c)
        Polozky->horizontalHeader()->setSectionResizeMode(c, QHeaderView::ResizeToContents);

    auto* quantityCaption = new QLabel(QStringLiteral("Vrátit množství:"), this);
    VratitKusu = new QLineEdit(this);
    VratitKusu->setObjectName(QStringLiteral("VratitKusu"));
    VratitKusu->setMaximumWidth(160);
    quantityCaption->setBuddy(VratitKusu);
    MinusBut = TapButton(this, "MinusBut", QStringLiteral("−"), QStringLiteral("O kus méně"));
    MinusBut->setAccessibleName(QStringLiteral("Méně"));
    PlusBut = TapButton(this, "PlusBut", QStringLiteral("+"), QStringLiteral("O kus více"));
    PlusBut->setAccessibleName(QStringLiteral("Více"));
    VseBut = TapButton(this, "VseBut", QStringLiteral("Vše"), QStringLiteral("Celé zbývající množství"));
    auto* quantityRow = new QHBoxLayout;
    quantityRow->setSpacing(8);
    quantityRow->addWidget(quantityCaption);
    quantityRow->addWidget(MinusBut);
    quantityRow->addWidget(VratitKusu);
    quantityRow->addWidget(PlusBut);
    quantityRow->addWidget(VseBut);
    quantityRow->addStretch(1);

    Klavesnice = new Keypad(this);
    Klavesnice->setObjectName(QStringLiteral("Klavesnice"));
    // The keypad types into the quantity field and into the receipt number field.
    Klavesnice->setFields({VratitKusu, CisloUctenky});
    Klavesnice->setFixedWidth(250);

    auto* lines = new QVBoxLayout;
    lines->addWidget(UctenkaInfo);
    lines->addWidget(Polozky, 1);
    lines->addLayout(quantityRow);
    auto* middle = new QHBoxLayout;
    middle->setSpacing(12);
    middle->addLayout(left);
    middle->addLayout(lines, 1);
    middle->addWidget(Klavesnice, 0, Qt::AlignBottom);

    KVraceni = new QLabel(this);
    KVraceni->setObjectName(QStringLiteral("KVraceni"));
    VratitBut = TapButton(this, "VratitBut", QStringLiteral("Vrátit"),
                          QStringLiteral("Vydá účtenku vrácení zboží a vrátí zboží na sklad (F12)"));
    // The storno of the selected account names this receipt: its goods are then never refunded
    // again.
    auto* stornoLink = TapButton(this, "StornoKUctenceBut", QStringLiteral("Storno k účtence"),
                                 QStringLiteral("STORNO vybraného účtu vrátí zboží této účtenky"));
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(KVraceni, 1);
    bottom->addWidget(stornoLink);
    bottom->addWidget(VratitBut);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(10);
    column->addLayout(top);
    column->addLayout(middle, 1);
    column->addLayout(bottom);

    // Enter in the number field loads the receipt as Načíst does. The event filter leaves Return
    // alone in this field, so returnPressed still fires.
    connect(CisloUctenky, &QLineEdit::returnPressed, this, &RefundWindow::NacistButClick);
    connect(NacistBut, &QPushButton::clicked, this, &RefundWindow::NacistButClick);
    connect(ZavritBut, &QPushButton::clicked, this, &QWidget::close);
    connect(DnesniUctenky, &QListWidget::itemClicked, this, &RefundWindow::DnesniUctenkyClick);
    // Moving to another row shows that row's chosen quantity in the field; the signal's other
    // arguments are not needed.
    connect(Polozky, &QTableWidget::currentCellChanged, this, [this](int row) { showRow(row); });
    connect(VratitKusu, &QLineEdit::textChanged, this, &RefundWindow::VratitKusuChange);
    connect(MinusBut, &QPushButton::clicked, this, &RefundWindow::MinusButClick);
    connect(PlusBut, &QPushButton::clicked, this, &RefundWindow::PlusButClick);
    connect(VseBut, &QPushButton::clicked, this, &RefundWindow::VseButClick);
    connect(VratitBut, &QPushButton::clicked, this, &RefundWindow::VratitButClick);
    // Links the open account's storno to the loaded receipt. The number LinkStorno returns is
    // reported, and the window then closes back to the sales screen through closeEvent.
    connect(stornoLink, &QPushButton::clicked, this, [this] {
        if (!receipt_)
            return;
        till::SalesSession& session = register_.session();
        const Outcome<int> linked =
            till::LinkStorno(register_.dataDir(), session.accountPath(), std::to_string(receipt_->number));
        if (!linked) {
            register_.op().error(linked.message());
            return;
        }
        register_.op().information("STORNO účtu " + session.selectedAccount() + " vrátí zboží účtenky č. " +
                                   std::to_string(*linked) + ".");
        close();
    });
    // F12 calls the slot directly, even while the button is disabled, so VratitButClick makes its
    // own checks.
    auto* refundKey = new QShortcut(QKeySequence(Qt::Key_F12), this);
    connect(refundKey, &QShortcut::activated, this, &RefundWindow::VratitButClick);
    // The filter handles Esc in both fields and moves between rows from the quantity field.
    CisloUctenky->installEventFilter(this);
    VratitKusu->installEventFilter(this);
    // The window starts in the empty state, with Vrátit, the storno link and the quantity controls
    // disabled.
    clearReceipt();
}

// receipt_ is reset first because showTotal and showRow both test it to decide what to enable.
void RefundWindow::clearReceipt() {
    receipt_.reset();
    chosen_.clear();
    Polozky->setRowCount(0);
    UctenkaInfo->setText(QStringLiteral("Naskenujte nebo napište číslo účtenky, nebo ji vyberte vlevo."));
    showTotal();
    showRow(-1);
}

void RefundWindow::fillOpenDay() {
    DnesniUctenky->clear();
    for (const till::ReceiptSummary& r : till::OpenDayReceipts(register_.dataDir())) {
        // Each item has two lines: the number and total, then the time.
        auto* item = new QListWidgetItem(
            QStringLiteral("č. %1   %2\n%3").arg(r.number).arg(Q(r.total), Q(r.time)), DnesniUctenky);
        item->setData(kArchiveRole, Q(r.archiveName.string()));
        item->setData(Qt::AccessibleTextRole, QStringLiteral("Účtenka č. %1").arg(r.number));
    }
}

void RefundWindow::showReceipt(const till::IssuedReceipt& receipt) {
    receipt_ = receipt;
    // chosen_ keeps one quantity per receipt line, in the same order, all zero at first. Every
    // index into it is checked against its size.
    chosen_.assign(receipt.lines.size(), Money{});
    const std::string& currency = register_.settings().Mena;
    UctenkaInfo->setText(
        QStringLiteral("Účtenka č. %1%2, celkem %3")
            .arg(receipt.number)
            .arg(receipt.issuedAt.empty() ? QString() : QStringLiteral(" z ") + Q(receipt.issuedAt),
                 Q(receipt.total)));
    Polozky->setRowCount(static_cast<int>(receipt.lines.size()));
    for (std::size_t i = 0; i < receipt.lines.size(); ++i) {
        const till::RefundableLine& line = receipt.lines[i];
        const int row = static_cast<int>(i);
        // A damaged line shows the damage in parentheses after the name.
        const QString name = line.damage.empty() ? Q(line.name) : Q(line.name + " (" + line.damage + ")");
        const QString cells[kColumns] = {name, Q(formatMoney(line.sold)), Q(formatMoney(line.refunded)),
                                         Q(formatMoney(line.price) + currency), QString()};
        // A line can be refunded when it has no damage and something left after earlier refunds.
        const bool refundable = line.damage.empty() && line.left() > Money{};
        for (int c = 0; c < kColumns; ++c) {
            auto* cell = new QTableWidgetItem(cells[c]);
            if (c != kName)
                cell->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            // Lines refunded whole (or damaged) stay listed, greyed, so the cashier sees why.
            if (!refundable)
                cell->setForeground(QColor(0x54, 0x6E, 0x7A));
            Polozky->setItem(row, c, cell);
        }
    }
    const auto first =
        std::find_if(receipt.lines.begin(), receipt.lines.end(),
                     [](const till::RefundableLine& l) { return l.damage.empty() && l.left() > Money{}; });
    // The first refundable line is made current; with none, row 0 is; an empty receipt has no
    // current row. For lines [refunded whole, damaged, refundable], row 2 is chosen.
    const int row = receipt.lines.empty()          ? -1
                    : first == receipt.lines.end() ? 0
                                                   : static_cast<int>(first - receipt.lines.begin());
    Polozky->setCurrentCell(row, kName);
    // showRow is also called directly, because setCurrentCell sends no change signal when that
    // cell was already current.
    showRow(row);
    showTotal();
    VratitKusu->setFocus();
}

int RefundWindow::currentRow() const {
    const int row = Polozky->currentRow();
    // Returns -1 when no receipt is loaded or when the table's row has no quantity in chosen_.
    return receipt_ && row >= 0 && row < static_cast<int>(chosen_.size()) ? row : -1;
}

void RefundWindow::showRow(int row) {
    const bool valid = receipt_ && row >= 0 && row < static_cast<int>(chosen_.size());
    // While the flag is set, VratitKusuChange ignores the text written here. Otherwise that text
    // would be parsed and stored back into the row.
    showingRow_ = true;
    VratitKusu->setText(valid && chosen_[static_cast<std::size_t>(row)] != Money{}
                            ? Q(formatMoney(chosen_[static_cast<std::size_t>(row)]))
                            : QString());
    showingRow_ = false;
    // The quantity controls work only on a valid row.
    for (QWidget* w : {static_cast<QWidget*>(VratitKusu), static_cast<QWidget*>(MinusBut),
                       static_cast<QWidget*>(PlusBut), static_cast<QWidget*>(VseBut)})
        w->setEnabled(valid);
}

void RefundWindow::setQuantity(int row, Money quantity) {
    // Rows come from currentRow(), so a non-negative row is within both chosen_ and the table.
    if (row < 0)
        return;
    chosen_[static_cast<std::size_t>(row)] = quantity;
    // A zero quantity leaves the Vrátit cell blank.
    Polozky->item(row, kChosen)->setText(quantity == Money{} ? QString() : Q(formatMoney(quantity)));
    showTotal();
}

void RefundWindow::showTotal() {
    Money total;
    bool any = false;
    bool counted = true;
    if (receipt_) {
        for (std::size_t i = 0; i < chosen_.size(); ++i) {
            if (chosen_[i] == Money{})
                continue;
            any = true;
            try {
                // A price of 25 with 2 chosen adds 50. The multiplication can throw Error, which
                // marks the total as unknown.
                total += receipt_->lines[i].price * chosen_[i];
            } catch (const Error&) {
                counted = false;  // a quantity typed beyond any sale; "Vrátit" refuses it
            }
        }
    }
    // An unknown total shows as "?", yet Vrátit stays enabled because some quantity is chosen.
    const QString amount = counted ? Q(formatMoney(total) + register_.settings().Mena) : QStringLiteral("?");
    KVraceni->setText(any ? QStringLiteral("K vrácení: %1").arg(amount) : QString());
    VratitBut->setEnabled(any);
    // The storno button is not a member, so it is found by object name; it needs only a loaded
    // receipt.
    if (auto* stornoLink = findChild<QPushButton*>(QStringLiteral("StornoKUctenceBut")))
        stornoLink->setEnabled(receipt_.has_value());
}

void RefundWindow::NacistButClick() {
    const Outcome<till::IssuedReceipt> found =
        till::FindIssuedReceipt(register_.dataDir(), CisloUctenky->text().toStdString());
    // On failure the text is selected, so the next scan or typing replaces it.
    if (!found) {
        register_.op().error(found.message());
        CisloUctenky->setFocus();
        CisloUctenky->selectAll();
        return;
    }
    showReceipt(*found);
}

void RefundWindow::DnesniUctenkyClick(QListWidgetItem* item) {
    if (item == nullptr)
        return;
    const Outcome<till::IssuedReceipt> found =
        till::ReadIssuedReceipt(item->data(kArchiveRole).toString().toStdString());
    if (!found) {
        register_.op().error(found.message());
        return;
    }
    // The number field is set to the chosen receipt, as if it had been typed.
    CisloUctenky->setText(QString::number(found->number));
    showReceipt(*found);
}

void RefundWindow::VratitKusuChange() {
    const int row = currentRow();
    // Ignored while showRow writes the field, and when there is no current row.
    if (showingRow_ || row < 0)
        return;
    const std::string text = VratitKusu->text().trimmed().toStdString();
    // Emptying the field sets the line back to zero.
    if (text.empty()) {
        setQuantity(row, Money{});
        return;
    }
    // A text that is no number yet keeps the line's quantity; "Vrátit" names the fault.
    if (const Outcome<Money> quantity = ParseMoneyInput(text, MoneyField::Quantity))
        setQuantity(row, *quantity);
}

void RefundWindow::MinusButClick() {
    const int row = currentRow();
    if (row < 0)
        return;
    // One unit less, never below zero: a quantity not above one unit becomes zero.
    const Money one = Money::fromUnits(1);
    const Money now = chosen_[static_cast<std::size_t>(row)];
    setQuantity(row, now > one ? now - one : Money{});
    // setQuantity does not touch the field, so showRow writes the new quantity into it.
    showRow(row);
}

void RefundWindow::PlusButClick() {
    const int row = currentRow();
    if (row < 0)
        return;
    const Money left = receipt_->lines[static_cast<std::size_t>(row)].left();
    const Money next = chosen_[static_cast<std::size_t>(row)] + Money::fromUnits(1);
    // One unit more, capped at what is left and floored at zero. With two units left and two
    // chosen, the quantity stays at two.
    setQuantity(row, std::max(Money{}, std::min(next, left)));
    showRow(row);
}

void RefundWindow::VseButClick() {
    const int row = currentRow();
    if (row < 0)
        return;
    // Takes everything that is left; a negative remainder gives zero.
    setQuantity(row, std::max(Money{}, receipt_->lines[static_cast<std::size_t>(row)].left()));
    showRow(row);
}

void RefundWindow::VratitButClick() {
    if (!receipt_)
        return;
    const std::string typed = VratitKusu->text().trimmed().toStdString();
    // VratitKusuChange silently keeps invalid text out of chosen_, so it is reported here, before
    // anything is issued.
    if (!typed.empty()) {
        if (const Outcome<Money> quantity = ParseMoneyInput(typed, MoneyField::Quantity); !quantity) {
            register_.op().error(quantity.message());
            return;
        }
    }
    till::RefundChoice choice;
    choice.archiveName = receipt_->archiveName;
    for (std::size_t i = 0; i < chosen_.size(); ++i) {
        // Only lines with a quantity go into the choice, each paired with the line member of its
        // receipt line.
        if (chosen_[i] != Money{})
            choice.quantities.emplace_back(receipt_->lines[i].line, chosen_[i]);
    }
    // Nothing is issued without an approver; an empty result ends here.
    const std::optional<std::string> approver = AuthorizeAction(register_, Right::Refund, this);
    if (!approver)
        return;
    std::optional<Payment> payment;
    // With ZadavatPrijatouCastku set, the payment window asks how the money goes back; otherwise
    // payment stays empty.
    if (register_.settings().ZadavatPrijatouCastku) {
        // A refund that will be refused is told before the money is asked about.
        if (const Outcome<till::RefundPlan> plan = till::PlanRefund(register_.dataDir(), choice, 0); !plan) {
            register_.op().error(plan.message());
            return;
        }
        // How the money goes back to the customer, as for a storno.
        Money total;
        try {
            for (std::size_t i = 0; i < chosen_.size(); ++i) total += receipt_->lines[i].price * chosen_[i];
        } catch (const Error&) {
            total = Money{};  // beyond any sale: the refund refuses it below
        }
        // The negated total makes PaymentWindow a refund, which hides the cash part and the
        // keypad.
        PaymentWindow window(-total, register_.settings().Mena, this);
        window.setWindowTitle(QStringLiteral("Vrácení zboží - vrácení peněz"));
        // Zpět leaves the refund unissued.
        if (window.exec() != QDialog::Accepted)
            return;
        payment = window.payment();
    }
    const till::FinishOutcome out = register_.issueRefund(choice, payment);
    // The action is recorded only when a refund receipt was composed, with that receipt's total
    // and the approver.
    if (out.composed && out.receipt)
        register_.recordAction(SensitiveAction::Refund, out.receipt->money.total, *approver,
                               receipt_->archiveName.filename().string());
    // What the archive says now: the refunded quantities, whether the refund was issued or not.
    const Outcome<till::IssuedReceipt> now = till::ReadIssuedReceipt(receipt_->archiveName);
    // showReceipt resets every chosen quantity to zero, and the refunded column shows the
    // archive's new state.
    if (now)
        showReceipt(*now);
    else
        clearReceipt();
    // The list is reread after the archive has changed.
    fillOpenDay();
    // Appended after showReceipt, because showReceipt rewrites UctenkaInfo.
    if (out.composed && out.receipt)
        UctenkaInfo->setText(UctenkaInfo->text() +
                             QStringLiteral("\nVydána účtenka vrácení č. %1.").arg(out.receipt->number));
}

// Every showing starts empty with the list reread, so nothing from an earlier visit stays on
// screen.
void RefundWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    CisloUctenky->clear();
    clearReceipt();
    fillOpenDay();
    CisloUctenky->setFocus();
}

void RefundWindow::closeEvent(QCloseEvent* event) {
    // Closing always succeeds and hands the screen back to the sales screen.
    event->accept();
    navigator_.show(Screen::Sales);
}

bool RefundWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && (watched == CisloUctenky || watched == VratitKusu)) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Esc in either field closes the window.
        if (key->key() == Qt::Key_Escape) {
            close();
            return true;
        }
        const int rows = Polozky->rowCount();
        // Arrows, Return and Enter move between rows only from the quantity field. In the number
        // field, Return still reaches returnPressed and loads the receipt.
        if (watched == VratitKusu && rows > 0 &&
            (key->key() == Qt::Key_Down || key->key() == Qt::Key_Up || key->key() == Qt::Key_Return ||
             key->key() == Qt::Key_Enter)) {
            // Enter takes the quantity and goes on to the next line, as the arrows move.
            const int step = key->key() == Qt::Key_Up ? -1 : 1;
            // Up steps back and the other keys step forward, clamped to the table: Down on the
            // last of 4 rows stays on row 3. The current-cell change then shows the new row's
            // quantity.
            Polozky->setCurrentCell(std::clamp(Polozky->currentRow() + step, 0, rows - 1), kName);
            // Returning true keeps the key from reaching the line edit.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace vendaro::ui
