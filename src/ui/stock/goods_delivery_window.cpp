/*
 * Builds the goods delivery dialog and keeps the delivery being typed in one core Delivery, held
 * in the Widgets struct; showLines redraws the table and total from it after every change.
 * MakeDeliveryLine makes each line from the code, quantity and price fields. A change of the VAT
 * choice reprices the lines already entered, and a table row picks the line to remove. The
 * supplier and delivery note fields are copied into the Delivery only just before printing,
 * exporting or saving. Saving hands the whole Delivery to SaveDelivery and, on success, starts an
 * empty one.
 */
#include "ui/stock/goods_delivery_window.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "core/app/cash_register.h"
#include "core/base/decimal_text.h"
#include "core/base/errors.h"
#include "core/base/profile_file.h"
#include "core/config/settings.h"
#include "core/ledger/goods_in.h"
#include "core/reports/goods_in_report.h"
#include "core/stock/file_names.h"
#include "ui/register/keypad.h"
#include "ui/stock/goods_in_widgets.h"

namespace vendaro::ui {

// Every widget the slots reach, plus delivery, the only data the window holds; the lines table is
// a view of delivery.lines, row for row.
struct GoodsDeliveryWindow::Widgets {
    QLineEdit* supplier = nullptr;
    QLineEdit* note = nullptr;
    QCheckBox* withVat = nullptr;
    QLineEdit* code = nullptr;
    QLineEdit* quantity = nullptr;
    QLineEdit* price = nullptr;
    QTableWidget* lines = nullptr;
    QLabel* total = nullptr;
    Keypad* keypad = nullptr;
    Delivery delivery;
};

GoodsDeliveryWindow::GoodsDeliveryWindow(CashRegister& cashRegister, QWidget* parent)
    : QDialog(parent), register_(cashRegister), w_(std::make_unique<Widgets>()) {
    setObjectName(QStringLiteral("PrijemZbozi"));
    setWindowTitle(QStringLiteral("Příjem zboží"));
    setStyleSheet(GoodsInStyle());

    w_->supplier = Field("Dodavatel", this);
    w_->note = Field("DodaciList", this);
    w_->withVat = new QCheckBox(QStringLiteral("Ceny s DPH"), this);
    w_->withVat->setObjectName(QStringLiteral("CenySDPH"));
    w_->withVat->setAccessibleName(QStringLiteral("Ceny s DPH"));
    w_->code = Field("KodZbozi", this);
    w_->quantity = Field("Mnozstvi", this);
    // Each line starts as one piece, and addLine sets 1 again after adding, so a scan with no
    // typed quantity counts one.
    w_->quantity->setText(QStringLiteral("1"));
    w_->price = Field("NakupniCena", this);

    auto* head = new QGridLayout;
    head->addWidget(Caption(QStringLiteral("Dodavatel:"), w_->supplier, this), 0, 0);
    head->addWidget(w_->supplier, 1, 0);
    head->addWidget(Caption(QStringLiteral("Dodací list:"), w_->note, this), 0, 1);
    head->addWidget(w_->note, 1, 1);
    head->addWidget(w_->withVat, 1, 2);
    head->addWidget(Caption(QStringLiteral("Kód zboží:"), w_->code, this), 2, 0);
    head->addWidget(w_->code, 3, 0);
    head->addWidget(Caption(QStringLiteral("Množství:"), w_->quantity, this), 2, 1);
    head->addWidget(w_->quantity, 3, 1);
    head->addWidget(Caption(QStringLiteral("Nákupní cena/ks:"), w_->price, this), 2, 2);
    head->addWidget(w_->price, 3, 2);
    auto* add = Button(QStringLiteral("Přidat"), "Pridat", this);
    head->addWidget(add, 3, 3);

    // Six columns: Table sizes the code column to its contents, stretches the name and gives the
    // four number columns 96 px each.
    w_->lines = Table("Polozky",
                      {QStringLiteral("EAN"), QStringLiteral("Název"), QStringLiteral("Kusů"),
                       QStringLiteral("Cena/ks"), QStringLiteral("Bez DPH/ks"), QStringLiteral("Celkem")},
                      this);
    w_->lines->setAccessibleName(QStringLiteral("Položky příjemky"));
    w_->keypad = new Keypad(this);
    // The table needs the width more: the goods names.
    w_->keypad->setFixedWidth(270);
    // The keypad is given the code, quantity and price fields; supplier and note are not among
    // them.
    w_->keypad->setFields({w_->code, w_->quantity, w_->price});

    auto* middle = new QHBoxLayout;
    middle->addWidget(w_->lines, 1);
    middle->addWidget(w_->keypad);

    w_->total = new QLabel(this);
    w_->total->setObjectName(QStringLiteral("Celkem"));
    auto* remove = Button(QStringLiteral("Odebrat řádek"), "OdebratRadek", this);
    auto* printBut = Button(QStringLiteral("Tisk…"), "Tisk", this);
    auto* exportBut = Button(QStringLiteral("Export…"), "Export", this);
    auto* saveBut = Button(QStringLiteral("Uložit příjemku"), "UlozitPrijemku", this);
    auto* close = Button(QStringLiteral("Zavřít"), "Zavrit", this);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(remove);
    bottom->addWidget(printBut);
    bottom->addWidget(exportBut);
    bottom->addWidget(saveBut);
    bottom->addWidget(close);

    auto* column = new QVBoxLayout(this);
    column->addLayout(head);
    column->addLayout(middle, 1);
    column->addWidget(w_->total);
    column->addLayout(bottom);

    connect(w_->code, &QLineEdit::returnPressed, this, &GoodsDeliveryWindow::codeEntered);
    connect(w_->quantity, &QLineEdit::returnPressed, this, [this] { w_->price->setFocus(); });
    connect(w_->price, &QLineEdit::returnPressed, this, &GoodsDeliveryWindow::addLine);
    connect(add, &QPushButton::clicked, this, &GoodsDeliveryWindow::addLine);
    connect(remove, &QPushButton::clicked, this, &GoodsDeliveryWindow::removeLine);
    connect(w_->withVat, &QCheckBox::toggled, this, &GoodsDeliveryWindow::vatChoiceChanged);
    // The header fields are copied into the delivery first, so the printout carries what is typed
    // now, even before saving.
    connect(printBut, &QPushButton::clicked, this, [this] {
        w_->delivery.supplier = w_->supplier->text().trimmed().toStdString();
        w_->delivery.note = w_->note->text().trimmed().toStdString();
        PrintGrid(register_, DeliveryGrid(w_->delivery), this);
    });
    connect(exportBut, &QPushButton::clicked, this, &GoodsDeliveryWindow::exportDelivery);
    connect(saveBut, &QPushButton::clicked, this, &GoodsDeliveryWindow::save);
    // Closing keeps nothing: an unsaved delivery lives only in this window.
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    // Draws the empty table and the total of the empty delivery.
    showLines();
    w_->code->setFocus();
}

GoodsDeliveryWindow::~GoodsDeliveryWindow() = default;

// Runs on Enter in the code field; an empty code does nothing and leaves the focus where it is.
void GoodsDeliveryWindow::codeEntered() {
    const std::string code = w_->code->text().trimmed().toStdString();
    if (code.empty()) {
        return;
    }
    // The card's last purchase price is offered; typed over when the delivery says otherwise.
    if (IsPortableFileName(code) && w_->price->text().isEmpty()) {
        // Reached only for a code usable as a file name, since the card's path is built from it,
        // and only while the price field is empty, so a price already typed is kept.
        const std::optional<Money> last =
            ReadPurchasePrice(ProfileFile(StockCardPath(register_.dataDir(), code)));
        // The stored price is offered only while "Ceny s DPH" is off; with it on, or with no price
        // on the card, the field stays empty for typing.
        if (last && !w_->withVat->isChecked()) {
            w_->price->setText(QString::fromStdString(formatMoney(*last)));
        }
    }
    // The quantity gets the focus with its text selected, so a typed number replaces the 1.
    w_->quantity->setFocus();
    w_->quantity->selectAll();
}

// Reads the five VAT rates from settings (rates 1 to 5) and lets MakeDeliveryLine check the three
// fields and compute the line.
void GoodsDeliveryWindow::addLine() {
    std::vector<std::string> rates;
    for (int n = 1; n <= 5; ++n) rates.push_back(register_.settings().vatRate(n));
    const Outcome<DeliveryLine> line = MakeDeliveryLine(
        register_.dataDir(), w_->code->text().trimmed().toStdString(), w_->quantity->text().toStdString(),
        w_->price->text().toStdString(), w_->withVat->isChecked(), rates);
    // On a refused line the message is shown and the fields keep their text for correcting.
    if (!line) {
        register_.op().error(line.message());
        return;
    }
    // Only after success are the fields reset: code and price emptied, quantity back to 1, and the
    // focus on the code for the next scan.
    w_->delivery.lines.push_back(*line);
    w_->code->clear();
    w_->quantity->setText(QStringLiteral("1"));
    w_->price->clear();
    showLines();
    w_->code->setFocus();
}

// currentRow is -1 with nothing selected; rows match delivery.lines index for index because
// showLines fills them in order.
void GoodsDeliveryWindow::removeLine() {
    const int row = w_->lines->currentRow();
    if (row < 0 || row >= static_cast<int>(w_->delivery.lines.size())) {
        return;
    }
    w_->delivery.lines.erase(w_->delivery.lines.begin() + row);
    showLines();
}

// Keeps the delivery's flag in step with the check box and has RepriceDeliveryLine redo each line
// already entered, so every line follows the new choice.
void GoodsDeliveryWindow::vatChoiceChanged() {
    w_->delivery.pricesWithVat = w_->withVat->isChecked();
    for (DeliveryLine& line : w_->delivery.lines)
        line = RepriceDeliveryLine(line, w_->delivery.pricesWithVat);
    showLines();
}

// The header fields and the VAT flag are copied in right before saving, because nothing updates
// them while typing.
void GoodsDeliveryWindow::save() {
    w_->delivery.supplier = w_->supplier->text().trimmed().toStdString();
    w_->delivery.note = w_->note->text().trimmed().toStdString();
    w_->delivery.pricesWithVat = w_->withVat->isChecked();
    // There are two failure paths: SaveDelivery's refused outcome, shown as it is, and a thrown
    // Error, told with the note that the stock did not change. Either way the delivery stays on
    // screen and can be saved again.
    try {
        const Outcome<std::filesystem::path> file =
            SaveDelivery(register_.dataDir(), w_->delivery, register_.clock().localNow());
        if (!file) {
            register_.op().error(file.message());
            return;
        }
        // The success message names the saved file.
        register_.op().information("Příjemka je uložena a zboží naskladněno (" + file->filename().string() +
                                   ").");
    } catch (const Error& e) {
        register_.op().error(std::string("Příjemku nelze uložit: ") + e.what() + " Sklad zůstal beze změny.");
        return;
    }
    // Only a saved delivery is cleared. The VAT check box keeps its state for the next delivery,
    // and addLine and save read the choice from the box.
    w_->delivery = Delivery{};
    w_->supplier->clear();
    w_->note->clear();
    showLines();
    w_->code->setFocus();
}

// Same header copy as for printing; ExportGrid then asks for a file, with "Prijemka" as the
// suggested name.
void GoodsDeliveryWindow::exportDelivery() {
    w_->delivery.supplier = w_->supplier->text().trimmed().toStdString();
    w_->delivery.note = w_->note->text().trimmed().toStdString();
    ExportGrid(register_, DeliveryGrid(w_->delivery), QStringLiteral("Prijemka"), this);
}

// Rebuilds the whole table from the delivery: setRowCount trims or adds rows and SetRow replaces
// each row's items, so a removed line leaves no stale row.
void GoodsDeliveryWindow::showLines() {
    const Delivery& d = w_->delivery;
    w_->lines->setRowCount(static_cast<int>(d.lines.size()));
    for (std::size_t i = 0; i < d.lines.size(); ++i) {
        const DeliveryLine& l = d.lines[i];
        SetRow(w_->lines, static_cast<int>(i),
               {QString::fromStdString(l.code), QString::fromStdString(l.name),
                QString::fromStdString(formatMoney(l.quantity)), QString::fromStdString(formatMoney(l.price)),
                QString::fromStdString(formatMoney(l.priceWithoutVat)),
                QString::fromStdString(formatMoney(l.amount))});
    }
    // The total comes from Delivery::total(), not from the cells shown.
    w_->total->setText(QStringLiteral("Celkem: %1 Kč").arg(QString::fromStdString(formatMoney(d.total()))));
}

}  // namespace vendaro::ui
