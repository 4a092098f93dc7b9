/*
 * Builds the maximised goods search window: a search line with its clear button, sell and close
 * buttons, the list of matches, a count line and the on-screen text keyboard. Each change of the
 * search text asks the goods index for at most kShown matches and rebuilds the list and the count
 * line. A tap, Enter or the sell button passes the chosen match's code to the cash register and
 * closes the window, and closing always has the navigator show the sales screen. Each showing
 * reloads the index and starts from an empty search.
 */
#include "ui/register/goods_search_window.h"

#include <QCloseEvent>

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>
#include <algorithm>

#include "core/app/cash_register.h"
#include "core/register/sales_session.h"
#include "ui/base/navigator.h"
#include "ui/base/text_keyboard.h"
#include "ui/base/touch_style.h"
#include "ui/register/screen_keyboard.h"

namespace vendaro::ui {

namespace {

// The item data role holding the goods code that sell reads back; the visible text also carries
// the price and the code.
constexpr int kCodeRole = Qt::UserRole + 1;

}  // namespace

GoodsSearchWindow::GoodsSearchWindow(CashRegister& cashRegister, Navigator& navigator)
    : QWidget(nullptr, Qt::Window),
      register_(cashRegister),
      navigator_(navigator),
      index_(cashRegister.dataDir()) {
    setObjectName(QStringLiteral("FormHledat"));
    ScreenKeyboard::keepOwnKeyboard(*this);
    setWindowTitle(QStringLiteral("Hledat zboží"));
    resize(1024, 768);
    setWindowState(Qt::WindowMaximized);
    setStyleSheet(QStringLiteral(
        "#FormHledat { background: #ECEFF1; }"
        "QLabel { font-size: 16pt; color: #263238; }"
        "#HledatText { font-size: 20pt; min-height: 52px; background: white; border: 1px solid #90A4AE;"
        " border-radius: 4px; padding: 0 8px; }"
        "#Nalezene { font-size: 16pt; background: white; border: 1px solid #90A4AE; }"
        "#Nalezene::item { min-height: 46px; padding: 0 8px; border-bottom: 1px solid #ECEFF1; color: "
        "#263238; }"
        "#Nalezene::item:selected { background: #FFCA28; color: #263238; }"
        "#PocetNalezenych { font-size: 13pt; color: #455A64; }"
        "#ProdatBut { font-size: 18pt; font-weight: bold; min-height: 52px; background: #2E7D32; color: "
        "white;"
        " border: 1px solid #1B5E20; border-radius: 6px; padding: 0 28px; }"
        "#ProdatBut:pressed { background: #1B5E20; }"
        "#ProdatBut:disabled { background: #A5D6A7; }"
        "#ZavritBut { font-size: 16pt; min-height: 52px; background: #FAFAFA; border: 1px solid #90A4AE;"
        " border-radius: 6px; padding: 0 24px; }"
        "#ZavritBut:pressed { background: #CFD8DC; }"));

    auto* caption = new QLabel(QStringLiteral("Hledat:"), this);
    HledatText = new QLineEdit(this);
    HledatText->setObjectName(QStringLiteral("HledatText"));
    HledatText->setPlaceholderText(QStringLiteral("název nebo začátek kódu"));
    caption->setBuddy(HledatText);
    ProdatBut = new QPushButton(QStringLiteral("Prodat"), this);
    ProdatBut->setObjectName(QStringLiteral("ProdatBut"));
    // The buttons never take the focus, so key input stays in the search line while they are
    // tapped.
    ProdatBut->setFocusPolicy(Qt::NoFocus);
    ZavritBut = new QPushButton(QStringLiteral("Zavřít"), this);
    ZavritBut->setObjectName(QStringLiteral("ZavritBut"));
    ZavritBut->setFocusPolicy(Qt::NoFocus);
    auto* top = new QHBoxLayout;
    top->setSpacing(12);
    top->addWidget(caption);
    top->addWidget(HledatText, 1);
    top->addWidget(ClearSearchButton(*HledatText, this));
    top->addWidget(ProdatBut);
    top->addWidget(ZavritBut);

    Nalezene = new QListWidget(this);
    Nalezene->setObjectName(QStringLiteral("Nalezene"));
    Nalezene->setAccessibleName(QStringLiteral("Nalezené zboží"));
    // The field keeps the keyboard: the list is worked by taps and by the arrow keys of the field.
    Nalezene->setFocusPolicy(Qt::NoFocus);
    Nalezene->setUniformItemSizes(true);
    PocetNalezenych = new QLabel(this);
    PocetNalezenych->setObjectName(QStringLiteral("PocetNalezenych"));

    Klavesnice = new TextKeyboard(this);
    Klavesnice->setObjectName(QStringLiteral("Klavesnice"));
    Klavesnice->setFixedHeight(300);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(8);
    column->addLayout(top);
    column->addWidget(Nalezene, 1);
    column->addWidget(PocetNalezenych);
    column->addWidget(Klavesnice);

    connect(HledatText, &QLineEdit::textChanged, this, &GoodsSearchWindow::HledatTextChange);
    // Enter passes null, so the current match is sold.
    connect(HledatText, &QLineEdit::returnPressed, this, [this] { sell(nullptr); });
    connect(Nalezene, &QListWidget::itemClicked, this, &GoodsSearchWindow::sell);
    connect(ProdatBut, &QPushButton::clicked, this, [this] { sell(nullptr); });
    connect(ZavritBut, &QPushButton::clicked, this, &QWidget::close);
    // The filter gives the field Escape and the list's Up and Down keys.
    HledatText->installEventFilter(this);
    // Fills the list and the count line for the empty text once before the first showing.
    HledatTextChange();
}

void GoodsSearchWindow::HledatTextChange() {
    const std::string query = HledatText->text().toStdString();
    // At most kShown matches are fetched; the total below needs a second query only when that
    // limit is reached.
    const std::vector<GoodsMatch> matches = index_.find(query, kShown);
    const QString currency = QString::fromStdString(register_.settings().Mena);
    Nalezene->clear();
    for (const GoodsMatch& m : matches) {
        // Constructing with the list as parent appends the item; its text is replaced just below.
        auto* item = new QListWidgetItem(QString::fromStdString(m.name), Nalezene);
        item->setData(kCodeRole, QString::fromStdString(m.code));
        item->setToolTip(QString::fromStdString(m.code));
        // The price as a goods button shows it, and the code, after the name.
        item->setText(QStringLiteral("%1    %2%3    (%4)")
                          .arg(QString::fromStdString(m.name), QString::fromStdString(m.price), currency,
                               QString::fromStdString(m.code)));
        // Screen readers read just the name, without the price and code of the shown text.
        item->setData(Qt::AccessibleTextRole, QString::fromStdString(m.name));
    }
    // The first match is made current, so Enter or Prodat sells it without a tap.
    if (Nalezene->count() > 0)
        Nalezene->setCurrentRow(0);
    ProdatBut->setEnabled(Nalezene->count() > 0);
    // A result shorter than kShown is complete, so its size is the total; a full page may hide
    // more, so index_.count gives it: 200 shown of 350 found reads "Nalezeno 350, zobrazeno
    // prvních 200.".
    const std::size_t all = matches.size() < kShown ? matches.size() : index_.count(query);
    // An empty query, or one of spaces and tabs only, shows the prompt in the count line whatever
    // the list holds.
    if (query.find_first_not_of(" \t") == std::string::npos)
        PocetNalezenych->setText(QStringLiteral("Pište název zboží nebo začátek jeho kódu."));
    else if (all == 0)
        PocetNalezenych->setText(QStringLiteral("Nic nenalezeno."));
    else if (all > matches.size())
        PocetNalezenych->setText(
            QStringLiteral("Nalezeno %1, zobrazeno prvních %2.").arg(all).arg(matches.size()));
    else
        PocetNalezenych->setText(QStringLiteral("Nalezeno: %1").arg(all));
}

void GoodsSearchWindow::sell(QListWidgetItem* item) {
    if (item == nullptr)
        item = Nalezene->currentItem();
    if (item == nullptr)
        return;
    const std::string code = item->data(kCodeRole).toString().toStdString();
    // The goods button's road: its quantity rules, the stock check, the page drawn again.
    register_.sellGoods(code);
    // Closing goes through closeEvent, which brings back the sales screen.
    close();
}

void GoodsSearchWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Cards written since the last search (the warehouse, an import, the sales) are read again.
    index_.refresh();
    // Clearing emits textChanged only when the field held text, so the list is rebuilt explicitly
    // as well.
    HledatText->clear();
    HledatTextChange();
    // The field takes the focus so typed keys and the arrow keys reach the search.
    HledatText->setFocus();
}

void GoodsSearchWindow::closeEvent(QCloseEvent* event) {
    // Closing is always accepted, whether by Zavřít, Escape, a sale or the window frame.
    event->accept();
    navigator_.show(Screen::Sales);
}

bool GoodsSearchWindow::eventFilter(QObject* watched, QEvent* event) {
    // Only key presses in the search line are handled here; everything else goes to the base
    // filter.
    if (watched == HledatText && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const int rows = Nalezene->count();
        if (key->key() == Qt::Key_Escape) {
            close();
            return true;
        }
        // Up and Down move the list's current row from the field, clamped at the ends, and are
        // consumed; with an empty list they fall through to the line edit.
        if ((key->key() == Qt::Key_Down || key->key() == Qt::Key_Up) && rows > 0) {
            const int step = key->key() == Qt::Key_Down ? 1 : -1;
            Nalezene->setCurrentRow(std::clamp(Nalezene->currentRow() + step, 0, rows - 1));
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace vendaro::ui
