/*
 * Builds the payment dialog and keeps its amounts in step with the chosen kind and the typed cash.
 * The checked button of the exclusive group kinds_ decides the kind: due() reads it and asks
 * PaymentFor for the payment. A tap and an Alt shortcut both end in choose(), which shows or hides
 * the cash part, clears a stale QR code and tells kindChosen. Every change of Prijato's text runs
 * update(), which redraws the due amount, the rounding line, the change and the problem text, and
 * enables Zaplatit only while there is no problem. accept() checks the typed amount once more and
 * stores the payment in confirmed_ before the dialog closes.
 */
#include "ui/register/payment_window.h"

#include <algorithm>

#include <QButtonGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

#include "ui/register/keypad.h"
#include "ui/register/money_edit.h"
#include "ui/register/screen_keyboard.h"

namespace vendaro::ui {

namespace {

// Converts core's std::string text, read as UTF-8 by fromStdString, for the labels and the money
// field.
QString Q(const std::string& s) {
    return QString::fromStdString(s);
}

// Every button of the window is made here. The object name is what the style sheet selects. With
// autoDefault off, a focused button does not take Enter, so Enter goes only to Zaplatit, the one
// button set as default. Buttons widen with their row but keep a fixed height.
QPushButton* Button(const QString& text, const char* name, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAccessibleName(text);
    b->setAutoDefault(false);
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return b;
}

// The object name is what lets the style sheet's #KUhrade, #Vratit and similar rules reach the
// label.
QLabel* Label(const QString& text, const char* name, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

}  // namespace

PaymentWindow::PaymentWindow(Money total, std::string currency, QWidget* parent)
    : QDialog(parent), total_(total), currency_(std::move(currency)) {
    // A negative total turns the window into a refund. The captions change, and the cash part and
    // keypad start hidden because nothing is received.
    const bool refund = total_ < Money{};
    setObjectName(QStringLiteral("Platba"));
    ScreenKeyboard::keepOwnKeyboard(*this);
    setWindowTitle(refund ? QStringLiteral("Storno - vrácení peněz") : QStringLiteral("Platba"));
    setModal(true);
    setStyleSheet(QStringLiteral(
        "#Platba { background: #ECEFF1; }"
        "QLabel { font-size: 16pt; color: #263238; }"
        "#KUhradeNadpis, #PrijatoNadpis, #VratitNadpis { font-size: 20pt; }"
        "#KUhrade { font-size: 30pt; font-weight: bold; color: #0D47A1; }"
        "#Vratit { font-size: 30pt; font-weight: bold; color: #1B5E20; }"
        "#Zaokrouhleni, #QRPoznamka { font-size: 14pt; color: #455A64; }"
        "#Problem { font-size: 14pt; font-weight: bold; color: #B71C1C; }"
        "QLineEdit { font-size: 26pt; font-weight: bold; min-height: 56px; background: white;"
        " border: 2px solid #1565C0; border-radius: 4px; padding: 0 8px; }"
        "QPushButton { font-size: 17pt; min-height: 56px; background: #FAFAFA; color: #263238;"
        " border: 1px solid #90A4AE; border-radius: 6px; padding: 0 8px; }"
        "QPushButton:pressed { background: #CFD8DC; }"
        "QPushButton:checked { background: #1565C0; color: white; border: 2px solid #0D47A1;"
        " font-weight: bold; }"
        "QPushButton:disabled { background: #E0E0E0; color: #6E6E6E; }"
        "#Zaplatit { font-size: 20pt; font-weight: bold; min-height: 64px; background: #2E7D32;"
        " color: white; border: 1px solid #1B5E20; }"
        "#Zaplatit:pressed { background: #1B5E20; }"
        "#Zaplatit:disabled { background: #A5D6A7; color: #1B5E20; }"
        "#Zpet { min-height: 64px; }"));

    auto* dueCaption =
        Label(refund ? QStringLiteral("K vrácení:") : QStringLiteral("K úhradě:"), "KUhradeNadpis", this);
    KUhrade = Label(QString(), "KUhrade", this);
    KUhrade->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    dueCaption->setBuddy(KUhrade);
    Zaokrouhleni = Label(QString(), "Zaokrouhleni", this);
    Zaokrouhleni->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    Hotove = Button(QStringLiteral("Hotově"), "Hotove", this);
    Kartou = Button(QStringLiteral("Kartou"), "Kartou", this);
    QRPlatba = Button(QStringLiteral("QR platba"), "QRPlatba", this);
    kinds_ = new QButtonGroup(this);
    kinds_->setExclusive(true);
    // id is both the button's id in kinds_ and its index into kPaymentKinds. Buttons are therefore
    // paired with kinds by the order Hotove, Kartou, QRPlatba.
    int id = 0;
    // The kinds are also keys (Alt and the first letter), so that a cashier at the keyboard
    // never needs the mouse; the buttons leave the keyboard with the amount received.
    const char* keys[] = {"Alt+H", "Alt+K", "Alt+Q"};
    for (QPushButton* b : {Hotove, Kartou, QRPlatba}) {
        b->setCheckable(true);
        b->setMinimumHeight(64);
        b->setFocusPolicy(Qt::NoFocus);
        b->setToolTip(QString::fromLatin1(keys[id]));
        auto* key = new QShortcut(QKeySequence(QString::fromLatin1(keys[id])), this);
        // The lambda copies id before the id++ below, so the n-th shortcut chooses the n-th kind.
        connect(key, &QShortcut::activated, this,
                [this, id] { choose(kPaymentKinds[static_cast<std::size_t>(id)]); });
        kinds_->addButton(b, id++);
    }
    // The button is checked before idToggled is connected, so construction runs no choose(); kind_
    // already starts as Cash.
    Hotove->setChecked(true);
    // However a button gets checked (a tap, a key, an accessible toggle), the kind follows it.
    connect(kinds_, &QButtonGroup::idToggled, this, [this](int which, bool checked) {
        const PaymentKind kind = kPaymentKinds[static_cast<std::size_t>(which)];
        // choose() sets kind_ before it checks the button. The toggle it causes therefore finds
        // kind == kind_ here and does not call choose() a second time.
        if (checked && kind != kind_)
            choose(kind);
    });

    Hotovost = new QWidget(this);
    Hotovost->setObjectName(QStringLiteral("Hotovost"));
    auto* cash = new QGridLayout(Hotovost);
    cash->setContentsMargins(0, 0, 0, 0);
    cash->setHorizontalSpacing(8);
    cash->setVerticalSpacing(8);
    Prijato = new MoneyEdit(QString(), Hotovost);
    Prijato->setObjectName(QStringLiteral("Prijato"));
    auto* receivedCaption = Label(QStringLiteral("Přijato:"), "PrijatoNadpis", Hotovost);
    receivedCaption->setBuddy(Prijato);
    Vratit = Label(QString(), "Vratit", Hotovost);
    Vratit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto* changeCaption = Label(QStringLiteral("Vrátit:"), "VratitNadpis", Hotovost);
    changeCaption->setBuddy(Vratit);
    cash->addWidget(receivedCaption, 0, 0);
    cash->addWidget(Prijato, 0, 1, 1, 3);
    Presne = Button(QStringLiteral("Přesně"), "Presne", Hotovost);
    Presne->setFocusPolicy(Qt::NoFocus);
    // Přesně puts the amount due, as due() computes it for the current kind, into the field. The
    // textChanged connection below then passes it on to update().
    connect(Presne, &QPushButton::clicked, this, [this] {
        Prijato->setText(Q(formatMoney(due().due)));
        Prijato->setFocus();
    });
    cash->addWidget(Presne, 1, 0);
    // Slot 0 of the grid belongs to Přesně, so the quick amounts start at slot 1 and fill four
    // columns from row 1. Slot 3 lands at row 1, column 3, and slot 4 at row 2, column 0. The
    // change row is at grid row 3.
    int slot = 1;
    for (const int crowns : kQuickAmounts) {
        const QString text = QString::number(crowns);
        QPushButton* b = Button(text, "Bankovka", Hotovost);
        b->setObjectName(QStringLiteral("Bankovka") + text);
        b->setAccessibleName(text + QStringLiteral(" Kč"));
        b->setFocusPolicy(Qt::NoFocus);
        connect(b, &QPushButton::clicked, this, [this, text] {
            Prijato->setText(text);
            Prijato->setFocus();
        });
        cash->addWidget(b, 1 + slot / 4, slot % 4);
        quick_.append(b);
        ++slot;
    }
    for (int column = 0; column < 4; ++column) cash->setColumnStretch(column, 1);
    cash->addWidget(changeCaption, 3, 0);
    cash->addWidget(Vratit, 3, 1, 1, 3);
    // A typed key, a keypad key, Přesně and a quick amount all change the text, and so all
    // recompute the change.
    connect(Prijato, &QLineEdit::textChanged, this, &PaymentWindow::update);
    // For a refund nothing is received, so the cash part is hidden.
    Hotovost->setVisible(!refund);

    QRPoznamka = Label(QString(), "QRPoznamka", this);
    QRPoznamka->setWordWrap(true);
    QRPoznamka->hide();
    QRKod = Label(QString(), "QRKod", this);
    QRKod->setAccessibleName(QStringLiteral("QR kód platby"));
    QRKod->setAlignment(Qt::AlignCenter);
    QRKod->setStyleSheet(QStringLiteral("background: white;"));
    QRKod->hide();
    Problem = Label(QString(), "Problem", this);
    Problem->setWordWrap(true);

    Klavesnice = new Keypad(this);
    // The keypad types into Prijato only.
    Klavesnice->setFields({Prijato});
    Klavesnice->setMinimumSize(300, 240);
    Klavesnice->setVisible(!refund);

    Zpet = Button(QStringLiteral("Zpět"), "Zpet", this);
    Zaplatit =
        Button(refund ? QStringLiteral("Vrátit peníze") : QStringLiteral("Zaplatit"), "Zaplatit", this);
    Zaplatit->setDefault(true);
    connect(Zpet, &QPushButton::clicked, this, &QDialog::reject);
    connect(Zaplatit, &QPushButton::clicked, this, &PaymentWindow::accept);

    auto* dueRow = new QHBoxLayout;
    dueRow->addWidget(dueCaption);
    dueRow->addWidget(KUhrade, 1);
    auto* kindRow = new QHBoxLayout;
    kindRow->setSpacing(8);
    kindRow->addWidget(Hotove);
    kindRow->addWidget(Kartou);
    kindRow->addWidget(QRPlatba);

    auto* left = new QVBoxLayout;
    left->setSpacing(10);
    left->addLayout(dueRow);
    left->addWidget(Zaokrouhleni);
    left->addLayout(kindRow);
    left->addWidget(Hotovost);
    left->addWidget(QRPoznamka);
    left->addWidget(QRKod, 0, Qt::AlignHCenter);
    left->addStretch(1);
    left->addWidget(Problem);

    auto* right = new QVBoxLayout;
    right->addWidget(Klavesnice, 1);

    auto* body = new QHBoxLayout;
    body->setSpacing(16);
    body->addLayout(left, 3);
    body->addLayout(right, 2);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    buttons->addWidget(Zpet, 1);
    buttons->addWidget(Zaplatit, 2);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(18, 14, 18, 14);
    root->setSpacing(12);
    root->addLayout(body, 1);
    root->addLayout(buttons);

    // A refund shows neither the cash part nor the keypad, so it gets the smaller size.
    resize(refund ? QSize(620, 420) : QSize(900, 600));
    // Fills the amounts once, before anything has been typed.
    update();
    if (!refund)
        Prijato->setFocus();
}

// Finds a quick-amount button by the number it shows; returns nullptr when no button shows that
// number.
QPushButton* PaymentWindow::quickAmount(int crowns) const {
    for (QPushButton* b : quick_)
        if (b->text() == QString::number(crowns))
            return b;
    return nullptr;
}

Payment PaymentWindow::due() const {
    // The kind is the checked button's: nothing else can say otherwise.
    const int checked = kinds_->checkedId();
    // checkedId() is -1 when no button is checked. In that case, or for an id past the end of
    // kPaymentKinds, the last chosen kind_ is used.
    const PaymentKind kind = checked >= 0 && checked < static_cast<int>(kPaymentKinds.size())
                                 ? kPaymentKinds[static_cast<std::size_t>(checked)]
                                 : kind_;
    return PaymentFor(kind, total_);
}

void PaymentWindow::choose(PaymentKind kind) {
    kind_ = kind;
    // The kind's position in kPaymentKinds is its button id. A kind missing from the list gives an
    // index with no button, and then no button is checked.
    const auto index =
        static_cast<int>(std::find(kPaymentKinds.begin(), kPaymentKinds.end(), kind) - kPaymentKinds.begin());
    if (QAbstractButton* b = kinds_->button(index))
        b->setChecked(true);
    // The cash part appears only for cash that is paid, not for cash given back when the total is
    // below zero.
    const bool cash = kind == PaymentKind::Cash && total_ >= Money{};
    Hotovost->setVisible(cash);
    Klavesnice->setVisible(cash);
    update();
    if (cash)
        Prijato->setFocus();
    // Leaving QR platba removes the picture and note. Choosing QR platba keeps them until
    // setQrCode replaces them.
    if (kind != PaymentKind::Qr)
        setQrCode(QString(), QString());
    // Called last, after the widgets are updated, with the payment in the new kind.
    if (kindChosen)
        kindChosen(due());
}

void PaymentWindow::setQrCode(const QString& pictureFile, const QString& note) {
    QRPoznamka->setText(note);
    QRPoznamka->setAccessibleName(note);
    QRPoznamka->setVisible(!note.isEmpty());
    // An empty or unreadable file gives a null pixmap, which hides the picture; the note is still
    // shown if there is one.
    const QPixmap picture(pictureFile);
    if (picture.isNull()) {
        QRKod->clear();
        QRKod->hide();
        return;
    }
    // Half the size the customer display shows it at: the cashier can turn the screen round.
    QRKod->setPixmap(picture.scaled(picture.width() / 2, picture.height() / 2, Qt::KeepAspectRatio,
                                    Qt::FastTransformation));
    // The pixmap was halved in each direction, so a 400 by 300 picture is shown at 200 by 150.
    QRKod->show();
}

// The amounts as the cashier types: the change follows every key.
void PaymentWindow::update() {
    const Payment p = due();
    // A refund's amounts are negative. They are negated so the cashier sees the amount to hand
    // back as a positive number: a due of -120 shows as 120.
    const Money shown = p.refund() ? -p.due : p.due;
    KUhrade->setText(Q(ShownAmount(shown, currency_)));
    KUhrade->setAccessibleName(KUhrade->text());
    // The rounding line appears only for cash with a rounding other than zero. A positive rounding
    // gets an explicit plus; a negative one gets no sign added here. For a refund the total and
    // the rounding are negated like the due amount.
    if (p.kind == PaymentKind::Cash && p.rounding() != Money{}) {
        const Money rounding = p.refund() ? -p.rounding() : p.rounding();
        const std::string sign = rounding > Money{} ? "+" : "";
        Zaokrouhleni->setText(QStringLiteral("Celkem %1, zaokrouhlení %2")
                                  .arg(Q(ShownAmount(p.refund() ? -p.total : p.total, currency_)),
                                       Q(sign + ShownAmount(rounding, currency_))));
    } else {
        Zaokrouhleni->setText(QString());
    }
    // The label is hidden when empty, so it takes no room in the layout.
    Zaokrouhleni->setVisible(!Zaokrouhleni->text().isEmpty());

    QString problem;
    // Change is worked out only for cash that is received. For card, QR or a refund, the problem
    // stays empty and Zaplatit stays enabled.
    if (p.kind == PaymentKind::Cash && !p.refund()) {
        const QString typed = Prijato->text();
        if (typed.trimmed().isEmpty()) {
            // Nothing typed: paid exactly, nothing to give back.
            Vratit->setText(Q(ShownAmount(Money{}, currency_)));
        } else {
            // CheckReceived both parses the text and compares it with the amount due. Its message
            // becomes the problem shown under the amounts.
            const Outcome<Money> r = CheckReceived(typed.toStdString(), p.due);
            if (r) {
                // A copy gets the received amount, so change() can be computed without touching p.
                Payment paid = p;
                paid.received = *r;
                Vratit->setText(Q(ShownAmount(paid.change(), currency_)));
            } else {
                Vratit->setText(QStringLiteral("—"));
                problem = Q(r.message());
            }
        }
        Vratit->setAccessibleName(Vratit->text());
    }
    Problem->setText(problem);
    Problem->setAccessibleName(problem);
    // Zaplatit is enabled exactly when there is no problem text.
    Zaplatit->setEnabled(problem.isEmpty());
}

void PaymentWindow::accept() {
    Payment p = due();
    // The typed text is checked again here rather than relying on what update() last showed. An
    // empty field leaves received as PaymentFor set it.
    if (p.kind == PaymentKind::Cash && !p.refund() && !Prijato->text().trimmed().isEmpty()) {
        const Outcome<Money> r = CheckReceived(Prijato->text().toStdString(), p.due);
        if (!r)
            return;  // shown in Problem; Zaplatit is disabled meanwhile
        p.received = *r;
    }
    // payment() stays empty unless this line runs, so a caller that gets Rejected finds no
    // payment.
    confirmed_ = p;
    QDialog::accept();
}

}  // namespace vendaro::ui
