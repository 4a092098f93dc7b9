/*
 * A floating top-level window that puts a touch keypad over a till::Calculator held in calc_. Each
 * keypad button and each accepted physical key goes through pressKey. pressKey hands the key to
 * the calculator, redraws the display from calc_.display() and passes any refusal message to the
 * operator seam. "Do množství" emits resultTaken with calc_.value() formatted as money and closes
 * the window; calc_ keeps its state for the next opening.
 */
#include "ui/register/calculator_window.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "core/base/operator_seam.h"
#include "ui/base/touch_style.h"

namespace vendaro::ui {

namespace {

// Minimum width and height of a keypad key. The fixed window width below is also derived from it.
constexpr int kKeySize = 84;

}  // namespace

CalculatorWindow::CalculatorWindow(Operator* op, QWidget* parent) : QWidget(parent, Qt::Window), op_(op) {
    setObjectName(QStringLiteral("Form7"));
    setWindowTitle(QStringLiteral("Kalkulátor"));
    setStyleSheet(QStringLiteral(
        "#Form7 { background: #263238; }"
        "#Displej { background: #ECEFF1; color: #102027; font-size: 30pt; font-weight: bold;"
        "  border-radius: 6px; padding: 6px 14px; }"
        "#Form7 QPushButton { font-size: 24pt; font-weight: bold; border-radius: 8px;"
        "  background: #ECEFF1; color: #102027; }"
        "#Form7 QPushButton:pressed { background: #B0BEC5; }"
        "#Form7 QPushButton[role=\"op\"] { background: #FFB300; }"
        "#Form7 QPushButton[role=\"clear\"] { background: #E57373; }"
        "#Form7 QPushButton#DoMnozstviBut { background: #43A047; color: white; font-size: 20pt; }"));

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(10);

    Displej = new QLabel(QStringLiteral("0"), this);
    Displej->setObjectName(QStringLiteral("Displej"));
    Displej->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Displej->setMinimumHeight(72);
    // Read out as the number it shows.
    Displej->setAccessibleDescription(QStringLiteral("Výsledek"));
    column->addWidget(Displej);

    auto* grid = new QGridLayout;
    grid->setSpacing(8);
    // Each entry holds the shown caption, the code passed to pressKey and the button's object
    // name. A null caption marks a cell covered by a neighbour's span.
    struct Key {
        const char* caption;
        char code;
        const char* name;
    };
    // Rows of four, as on a desk calculator.
    static const Key kKeys[5][4] = {
        {{"C", 'C', "KlavesaC"},
         {"⌫", '<', "KlavesaZpet"},
         {"÷", '/', "KlavesaDeleno"},
         {"×", '*', "KlavesaKrat"}},
        {{"7", '7', "Klavesa7"}, {"8", '8', "Klavesa8"}, {"9", '9', "Klavesa9"}, {"−", '-', "KlavesaMinus"}},
        {{"4", '4', "Klavesa4"}, {"5", '5', "Klavesa5"}, {"6", '6', "Klavesa6"}, {"+", '+', "KlavesaPlus"}},
        {{"1", '1', "Klavesa1"}, {"2", '2', "Klavesa2"}, {"3", '3', "Klavesa3"}, {"=", '=', "KlavesaRovno"}},
        {{"0", '0', "Klavesa0"}, {nullptr, 0, nullptr}, {",", ',', "KlavesaCarka"}, {nullptr, 0, nullptr}},
    };
    for (int row = 0; row < 5; ++row) {
        for (int col = 0; col < 4; ++col) {
            const Key& k = kKeys[row][col];
            // The two empty cells in the last row are the ones covered by the spans of "0" and
            // "=", so no button goes there.
            if (k.caption == nullptr)
                continue;
            QPushButton* b = key(QString::fromUtf8(k.caption), k.code, k.name);
            // "=" fills rows 3 and 4 of column 3, and "0" fills columns 0 and 1 of row 4. Together
            // they fill the 5×4 grid exactly.
            if (k.code == '=')
                grid->addWidget(b, row, col, 2, 1);
            else if (k.code == '0')
                grid->addWidget(b, row, col, 1, 2);
            else
                grid->addWidget(b, row, col);
        }
    }
    column->addLayout(grid);

    DoMnozstviBut = new QPushButton(QStringLiteral("Do množství"), this);
    DoMnozstviBut->setObjectName(QStringLiteral("DoMnozstviBut"));
    DoMnozstviBut->setToolTip(QStringLiteral("Vloží výsledek do pole množství na prodejní obrazovce"));
    DoMnozstviBut->setMinimumHeight(kKeySize);
    DoMnozstviBut->setFocusPolicy(Qt::NoFocus);
    connect(DoMnozstviBut, &QPushButton::clicked, this, &CalculatorWindow::takeResult);
    // The grid is already in the column layout, so this full-width button forms a sixth grid row
    // under the keys.
    grid->addWidget(DoMnozstviBut, 5, 0, 1, 4);

    // Width is at least four keys, three 8 px gaps and the 14 px margins on both sides: 4·84 + 3·8
    // + 28 = 388 px. The height comes from the layout's size hint.
    setFixedSize(sizeHint().expandedTo(QSize(4 * kKeySize + 3 * 8 + 28, 0)));
}

QPushButton* CalculatorWindow::key(const QString& caption, char code, const char* name) {
    auto* b = new QPushButton(caption, this);
    b->setObjectName(QString::fromLatin1(name));
    b->setMinimumSize(kKeySize, kKeySize);
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // The keypad never takes the keyboard: typed keys reach the window.
    b->setFocusPolicy(Qt::NoFocus);
    // The "role" property is what the stylesheet's [role="op"] and [role="clear"] selectors match
    // to colour these keys.
    if (code == '+' || code == '-' || code == '*' || code == '/' || code == '=')
        b->setProperty("role", QStringLiteral("op"));
    if (code == 'C') {
        b->setProperty("role", QStringLiteral("clear"));
        b->setToolTip(QStringLiteral("Vymaže vše"));
    }
    if (code == '<') {
        b->setAccessibleName(QStringLiteral("Smazat znak"));
        b->setToolTip(QStringLiteral("Smaže poslední znak"));
    }
    // The code is captured by value, so each button keeps sending its own character after
    // construction ends.
    connect(b, &QPushButton::clicked, this, [this, code] { pressKey(code); });
    return b;
}

// The display is refreshed before the error goes out, so a refused key still leaves the
// calculator's current state on screen.
void CalculatorWindow::pressKey(char key) {
    const std::string message = calc_.press(key);
    refresh();
    if (!message.empty() && op_ != nullptr)
        op_->error(message);
}

// Equal to calc_.display() as of the last key or show, because refresh is the only writer of the
// label after construction.
QString CalculatorWindow::displayText() const {
    return Displej->text();
}

void CalculatorWindow::refresh() {
    Displej->setText(QString::fromStdString(calc_.display()));
}

// The result is emitted before close, so receivers get it while the window still exists.
void CalculatorWindow::takeResult() {
    emit resultTaken(QString::fromStdString(formatMoney(calc_.value())));
    close();
}

void CalculatorWindow::showEvent(QShowEvent* event) {
    // First shown in the middle of the screen, over the goods, leaving the code field, the total
    // and ZAPLACENO in sight; later where the cashier moved it.
    if (!placed_ && screen() != nullptr) {
        move(screen()->availableGeometry().center() - QPoint(width() / 2, height() / 2));
        placed_ = true;
    }
    QWidget::showEvent(event);
    // Refreshed on every show, not only the first, so the label matches calc_ when the window is
    // reopened.
    refresh();
}

void CalculatorWindow::keyPressEvent(QKeyEvent* event) {
    const QString text = event->text();
    // Keys without a printable character, or whose character differs from the calculator's code,
    // are mapped first: Enter gives '=', Backspace gives '<', Escape and Delete give 'C'.
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            pressKey('=');
            return;
        case Qt::Key_Backspace:
            pressKey('<');
            return;
        case Qt::Key_Escape:
        case Qt::Key_Delete:
            pressKey('C');
            return;
        default:
            break;
    }
    // The typed character is passed on unchanged, so both ',' and '.' reach the calculator. A
    // character outside Latin-1 becomes 0 and falls through to QWidget.
    if (text.size() == 1) {
        const char c = text.at(0).toLatin1();
        if ((c >= '0' && c <= '9') || c == ',' || c == '.' || c == '+' || c == '-' || c == '*' || c == '/' ||
            c == '=') {
            pressKey(c);
            return;
        }
    }
    QWidget::keyPressEvent(event);
}

}  // namespace vendaro::ui
