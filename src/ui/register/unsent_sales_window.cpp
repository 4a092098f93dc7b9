/*
 * Shows the register's unsent sales in a read-only table, with a status line above and two buttons
 * below. showQueue reads unsentSales into the table, marks overdue rows and damaged messages in a
 * warning colour, writes the summary, and enables sending only while the list is not empty. The
 * constructor calls it once, and callers call it again to follow the queue.
 */
#include "ui/register/unsent_sales_window.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "core/app/cash_register.h"
#include "ui/base/touch_style.h"

namespace vendaro::ui {

namespace {

// Only ItemIsEnabled is set, so cells can be neither selected nor edited; overdue ones get the
// warning foreground.
QTableWidgetItem* Cell(const std::string& text, bool overdue) {
    auto* item = new QTableWidgetItem(QString::fromStdString(text));
    item->setFlags(Qt::ItemIsEnabled);
    if (overdue)
        item->setForeground(QColor(0xB7, 0x1C, 0x1C));
    return item;
}

}  // namespace

UnsentSalesWindow::UnsentSalesWindow(CashRegister& cashRegister, QWidget* parent)
    : QDialog(parent), register_(cashRegister) {
    setObjectName(QStringLiteral("UnsentSalesWindow"));
    setWindowTitle(QStringLiteral("Neodeslané tržby"));
    resize(960, 560);

    auto* column = new QVBoxLayout(this);
    Stav = new QLabel(this);
    Stav->setObjectName(QStringLiteral("Stav"));
    Stav->setWordWrap(true);
    Stav->setStyleSheet(QStringLiteral("font-size: 13pt;"));
    column->addWidget(Stav);

    Seznam = new QTableWidget(0, 5, this);
    Seznam->setObjectName(QStringLiteral("Seznam"));
    Seznam->setAccessibleName(QStringLiteral("Neodeslané tržby"));
    Seznam->setHorizontalHeaderLabels({QStringLiteral("Účtenka"), QStringLiteral("Čas"),
                                       QStringLiteral("Částka"), QStringLiteral("Pokusů"),
                                       QStringLiteral("Poslední zpráva")});
    Seznam->verticalHeader()->hide();
    Seznam->setSelectionMode(QAbstractItemView::NoSelection);
    Seznam->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Seznam->setWordWrap(true);
    Seznam->setTextElideMode(Qt::ElideNone);
    Seznam->setFocusPolicy(Qt::NoFocus);
    // A long message wraps within the column it has once the window is laid out.
    connect(Seznam->horizontalHeader(), &QHeaderView::sectionResized, Seznam,
            [this] { Seznam->resizeRowsToContents(); });
    // The first columns take what their texts need; the message gets the rest and wraps in it.
    for (int c = 0; c < 4; ++c)
        Seznam->horizontalHeader()->setSectionResizeMode(c, QHeaderView::ResizeToContents);
    Seznam->horizontalHeader()->setSectionResizeMode(4, QHeaderView::Stretch);
    Seznam->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Seznam->setStyleSheet(QStringLiteral("font-size: 12pt;"));
    column->addWidget(Seznam, 1);

    auto* buttons = new QHBoxLayout;
    OdeslatNyniBut = new QPushButton(QStringLiteral("Odeslat nyní"), this);
    OdeslatNyniBut->setObjectName(QStringLiteral("OdeslatNyniBut"));
    OdeslatNyniBut->setMinimumSize(200, kTouchTarget);
    ZavritBut = new QPushButton(QStringLiteral("Zavřít"), this);
    ZavritBut->setObjectName(QStringLiteral("ZavritBut"));
    ZavritBut->setMinimumSize(160, kTouchTarget);
    buttons->addWidget(OdeslatNyniBut);
    buttons->addStretch(1);
    buttons->addWidget(ZavritBut);
    column->addLayout(buttons);

    connect(OdeslatNyniBut, &QPushButton::clicked, this, &UnsentSalesWindow::OdeslatNyniButClick);
    connect(ZavritBut, &QPushButton::clicked, this, &QDialog::accept);
    showQueue();
}

void UnsentSalesWindow::showQueue() {
    // Rows are replaced as a whole: setRowCount trims or adds rows and setItem replaces each cell,
    // so a shorter queue leaves no stale rows behind.
    const std::vector<UnsentSale> sales = register_.unsentSales();
    Seznam->setRowCount(static_cast<int>(sales.size()));
    int overdue = 0;
    for (int row = 0; row < static_cast<int>(sales.size()); ++row) {
        const UnsentSale& s = sales[static_cast<std::size_t>(row)];
        overdue += s.overdue ? 1 : 0;
        const std::string time = s.overdue ? s.time + " (po lhůtě)" : s.time;
        Seznam->setItem(row, 0, Cell(s.number, s.overdue));
        Seznam->setItem(row, 1, Cell(time, s.overdue));
        Seznam->setItem(row, 2, Cell(s.amount, s.overdue));
        // A damaged entry shows no attempt count, and its message cell is marked like an overdue
        // one even when its other cells are not.
        Seznam->setItem(row, 3, Cell(s.damaged ? std::string() : std::to_string(s.attempts), s.overdue));
        Seznam->setItem(row, 4, Cell(s.message, s.overdue || s.damaged));
    }
    // Heights are set after filling, because a wrapped message needs a taller row.
    Seznam->resizeRowsToContents();

    QString state =
        sales.empty()
            ? QStringLiteral("Všechny tržby jsou odeslány.")
            : QStringLiteral("Tržby bez potvrzení (FIK) se odesílají znovu, dokud je EET nepotvrdí.");
    // The overdue count goes into a second line of the status; for example, two overdue sales end
    // it with ": 2.".
    if (overdue > 0)
        state +=
            QStringLiteral("\nPo lhůtě pro odeslání: %1. Zkontrolujte spojení a odešlete je co nejdříve.")
                .arg(overdue);
    Stav->setText(state);
    // The accessible name repeats the text, so a screen reader announces the whole status.
    Stav->setAccessibleName(state);
    OdeslatNyniBut->setEnabled(!sales.empty());
}

// Only asks the register to send; the table is not read again here, so it changes only when
// showQueue runs next.
void UnsentSalesWindow::OdeslatNyniButClick() {
    register_.sendUnsentNow();
}

}  // namespace vendaro::ui
