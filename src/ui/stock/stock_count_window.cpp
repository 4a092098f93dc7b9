/*
 * Builds the stock count dialog over the count in progress that core keeps in the data folder.
 * Every action writes through core at once, and showCount then reloads the count from disk and
 * rebuilds the differences table. The window's only state, differences, is the result of that
 * reload; it supplies the codes for removal and the grids for printing and export. Adding and
 * setting share count and differ only in the replace flag. Confirming and discarding act on the
 * whole count after the operator agrees.
 */
#include "ui/stock/stock_count_window.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "core/app/cash_register.h"
#include "core/base/errors.h"
#include "core/ledger/goods_in.h"
#include "core/reports/goods_in_report.h"
#include "ui/register/keypad.h"
#include "ui/stock/goods_in_widgets.h"

namespace vendaro::ui {

// showCount refills differences each time, and row i of the table is differences[i].
struct StockCountWindow::Widgets {
    QLineEdit* code = nullptr;
    QLineEdit* quantity = nullptr;
    QTableWidget* lines = nullptr;
    QLabel* total = nullptr;
    Keypad* keypad = nullptr;
    std::vector<CountDifference> differences;
};

StockCountWindow::StockCountWindow(CashRegister& cashRegister, QWidget* parent)
    : QDialog(parent), register_(cashRegister), w_(std::make_unique<Widgets>()) {
    setObjectName(QStringLiteral("Inventura"));
    setWindowTitle(QStringLiteral("Inventura"));
    setStyleSheet(GoodsInStyle());

    w_->code = Field("KodZbozi", this);
    w_->quantity = Field("Mnozstvi", this);
    // 1 by default, so each scan followed by Enter adds one piece; count sets it back to 1 after
    // each entry.
    w_->quantity->setText(QStringLiteral("1"));
    auto* add = Button(QStringLiteral("Přičíst"), "Pricist", this);
    auto* set = Button(QStringLiteral("Nastavit"), "Nastavit", this);
    auto* head = new QHBoxLayout;
    auto* codeColumn = new QVBoxLayout;
    codeColumn->addWidget(Caption(QStringLiteral("Kód zboží:"), w_->code, this));
    codeColumn->addWidget(w_->code);
    auto* quantityColumn = new QVBoxLayout;
    quantityColumn->addWidget(Caption(QStringLiteral("Množství:"), w_->quantity, this));
    quantityColumn->addWidget(w_->quantity);
    head->addLayout(codeColumn, 2);
    head->addLayout(quantityColumn, 1);
    head->addWidget(add, 0, Qt::AlignBottom);
    head->addWidget(set, 0, Qt::AlignBottom);

    w_->lines = Table("Rozdily",
                      {QStringLiteral("EAN"), QStringLiteral("Název"), QStringLiteral("Očekáváno"),
                       QStringLiteral("Napočítáno"), QStringLiteral("Rozdíl"), QStringLiteral("Rozdíl Kč")},
                      this);
    w_->lines->setAccessibleName(QStringLiteral("Rozdíly inventury"));
    w_->keypad = new Keypad(this);
    // The table needs the width more: the goods names.
    w_->keypad->setFixedWidth(270);
    // Only the code and quantity fields take keypad input here.
    w_->keypad->setFields({w_->code, w_->quantity});
    auto* middle = new QHBoxLayout;
    middle->addWidget(w_->lines, 1);
    middle->addWidget(w_->keypad);

    w_->total = new QLabel(this);
    w_->total->setObjectName(QStringLiteral("RozdilCelkem"));
    auto* remove = Button(QStringLiteral("Odebrat"), "Odebrat", this);
    auto* printBut = Button(QStringLiteral("Tisk…"), "Tisk", this);
    auto* exportBut = Button(QStringLiteral("Export…"), "Export", this);
    auto* discardBut = Button(QStringLiteral("Zahodit"), "Zahodit", this);
    auto* confirmBut = Button(QStringLiteral("Potvrdit inventuru"), "PotvrditInventuru", this);
    auto* close = Button(QStringLiteral("Zavřít"), "Zavrit", this);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(remove);
    bottom->addWidget(printBut);
    bottom->addWidget(exportBut);
    bottom->addWidget(discardBut);
    bottom->addWidget(confirmBut);
    bottom->addWidget(close);

    auto* column = new QVBoxLayout(this);
    column->addLayout(head);
    column->addLayout(middle, 1);
    column->addWidget(w_->total);
    column->addLayout(bottom);

    // Enter in either field adds and never sets; "Nastavit" is the only way to replace a count.
    connect(w_->code, &QLineEdit::returnPressed, this, [this] { count(false); });
    connect(w_->quantity, &QLineEdit::returnPressed, this, [this] { count(false); });
    connect(add, &QPushButton::clicked, this, [this] { count(false); });
    connect(set, &QPushButton::clicked, this, [this] { count(true); });
    connect(remove, &QPushButton::clicked, this, &StockCountWindow::uncount);
    connect(printBut, &QPushButton::clicked, this,
            [this] { PrintGrid(register_, StockCountGrid(w_->differences), this); });
    connect(exportBut, &QPushButton::clicked, this, &StockCountWindow::exportCount);
    connect(discardBut, &QPushButton::clicked, this, &StockCountWindow::discard);
    connect(confirmBut, &QPushButton::clicked, this, &StockCountWindow::confirm);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    showCount();
    w_->code->setFocus();
}

StockCountWindow::~StockCountWindow() = default;

// With replace false the quantity is added to what is counted for the code; with true it becomes
// the count. An empty code only returns the focus to the code field.
void StockCountWindow::count(bool replace) {
    const std::string code = w_->code->text().trimmed().toStdString();
    if (code.empty()) {
        w_->code->setFocus();
        return;
    }
    try {
        // CountGoods writes to the stored count straight away; its returned amount is not used
        // here, only whether it succeeded.
        const Outcome<Money> counted =
            CountGoods(register_.dataDir(), code, w_->quantity->text().toStdString(), replace,
                       register_.clock().localNow());
        // A refused entry keeps the fields as typed for correcting.
        if (!counted) {
            register_.op().error(counted.message());
            return;
        }
    } catch (const Error& e) {
        // An Error thrown while writing is told as the count not being saved, and the fields are
        // kept as well.
        register_.op().error(std::string("Inventuru nelze uložit: ") + e.what());
        return;
    }
    // After success the fields reset for the next scan and the table is reloaded from disk.
    w_->code->clear();
    w_->quantity->setText(QStringLiteral("1"));
    showCount();
    w_->code->setFocus();
}

// Removes the selected row's goods from the count by its code, not by its row. The table is
// reloaded whether or not UncountGoods succeeded.
void StockCountWindow::uncount() {
    const int row = w_->lines->currentRow();
    if (row < 0 || row >= static_cast<int>(w_->differences.size())) {
        return;
    }
    try {
        if (const Outcome<> done = UncountGoods(register_.dataDir(), w_->differences[row].code); !done) {
            register_.op().error(done.message());
        }
    } catch (const Error& e) {
        register_.op().error(std::string("Inventuru nelze uložit: ") + e.what());
    }
    showCount();
}

// After the operator agrees, the count is applied to the stock in one core operation. The message
// names the saved file and gives the total value of the differences.
void StockCountWindow::confirm() {
    if (!register_.op().confirm("Potvrdit inventuru? Stavy napočítaného zboží se nastaví podle rozdílů.")) {
        return;
    }
    try {
        const Outcome<ConfirmedCountFile> done =
            ConfirmStockCount(register_.dataDir(), register_.clock().localNow());
        if (!done) {
            register_.op().error(done.message());
            return;
        }
        register_.op().information("Inventura je potvrzena (" + done->file.filename().string() +
                                   "). Rozdíl celkem: " + formatMoney(done->count.totalValue()) + " Kč.");
    } catch (const Error& e) {
        // A thrown Error leaves the stock as it was, and the message says so.
        register_.op().error(std::string("Inventuru nelze potvrdit: ") + e.what() +
                             " Sklad zůstal beze změny.");
    }
    // Reached in every outcome once the operator agreed, so the table shows what core keeps now.
    showCount();
}

// Drops the whole count in progress after a confirmation; DiscardStockCount reports no outcome
// here.
void StockCountWindow::discard() {
    if (!register_.op().confirm("Zahodit celou rozpracovanou inventuru?")) {
        return;
    }
    DiscardStockCount(register_.dataDir());
    showCount();
}

void StockCountWindow::exportCount() {
    // Exports the differences currently shown, not a fresh load.
    ExportGrid(register_, StockCountGrid(w_->differences), QStringLiteral("Inventura"), this);
}

// LoadStockCount has three outcomes. A failure puts its message in the total label and leaves the
// table empty. No count in progress leaves the table empty with a total of 0. A count gives
// CountDifferences against the cards.
void StockCountWindow::showCount() {
    const Outcome<std::optional<StockCount>> loaded = LoadStockCount(register_.dataDir());
    w_->differences.clear();
    if (!loaded) {
        w_->total->setText(QString::fromStdString(loaded.message()));
    } else if (*loaded) {
        w_->differences = CountDifferences(register_.dataDir(), **loaded);
    }
    const auto n = [](Money m) { return QString::fromStdString(formatMoney(m)); };
    w_->lines->setRowCount(static_cast<int>(w_->differences.size()));
    Money total;
    // The total is the sum of differenceValue over every row shown.
    for (std::size_t i = 0; i < w_->differences.size(); ++i) {
        const CountDifference& d = w_->differences[i];
        total += d.differenceValue;
        // A row whose card has no purchase price shows "bez nákupní ceny" in place of its value.
        SetRow(
            w_->lines, static_cast<int>(i),
            {QString::fromStdString(d.code), QString::fromStdString(d.name), n(d.expected), n(d.counted),
             n(d.difference), d.purchasePrice ? n(d.differenceValue) : QStringLiteral("bez nákupní ceny")});
    }
    // Set only after a successful load, so a load failure's message stays in the label.
    if (loaded) {
        w_->total->setText(QStringLiteral("Rozdíl celkem: %1 Kč").arg(n(total)));
    }
}

}  // namespace vendaro::ui
