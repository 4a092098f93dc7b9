/*
 * Builds a three-row touch keypad and turns each tap into key events sent to one of the registered
 * fields. Each button's click calls press with its label; press picks the field through target,
 * which prefers the registered field, or a combo's line edit, holding the application focus, and
 * maps the label to a key press and release. Fields are held through QPointer, so deleted ones are
 * skipped.
 */
#include "ui/register/keypad.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

namespace vendaro::ui {

namespace {

const QString kBackspace = QStringLiteral("⌫");
const QString kClear = QStringLiteral("C");
const QString kEnter = QStringLiteral("Enter");

// The line edit that holds a field's text: the field itself or a combo box's line edit.
QLineEdit* Editor(QWidget* field) {
    // A combo that is not editable has no line edit, so null comes back and Clear does nothing for
    // it.
    if (auto* combo = qobject_cast<QComboBox*>(field))
        return combo->lineEdit();
    return qobject_cast<QLineEdit*>(field);
}

void SendKey(QWidget* to, int key, const QString& text = {}) {
    // Press and release are sent synchronously, so the field has handled the key when press
    // returns; text is what the field inserts, empty for editing keys.
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(to, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(to, &release);
}

}  // namespace

Keypad::Keypad(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("TouchKeyboard1"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(
        QStringLiteral("#TouchKeyboard1 { background: #CFD8DC; border-radius: 6px; }"
                       "QPushButton { font-size: 20pt; font-weight: bold; min-height: 40px; min-width: 0; "
                       "border-radius: 6px;"
                       " background: #FAFAFA; border: 1px solid #90A4AE; color: #263238; }"
                       "QPushButton:pressed { background: #90CAF9; }"
                       "QPushButton#KeyEnter { background: #2E7D32; color: white; font-size: 16pt; }"
                       "QPushButton#KeyEnter:pressed { background: #1B5E20; }"
                       "QPushButton#KeyClear, QPushButton#KeyBackspace { background: #ECEFF1; }"));

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(4, 4, 4, 4);
    grid->setSpacing(4);
    auto add = [this, grid](const QString& text, const char* name, int row, int col, int rowSpan = 1,
                            int colSpan = 1) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setFocusPolicy(Qt::NoFocus);
        // Only backspace repeats while held, so holding it deletes one character after another.
        b->setAutoRepeat(text == kBackspace);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        // The label is captured and handed to press, which tells the keys apart by that text.
        connect(b, &QPushButton::clicked, this, [this, text] { press(text); });
        grid->addWidget(b, row, col, rowSpan, colSpan);
        keys_.append(b);
    };
    // Three rows, so that the receipt list above keeps room for its lines.
    add(QStringLiteral("7"), "Key7", 0, 0);
    add(QStringLiteral("8"), "Key8", 0, 1);
    add(QStringLiteral("9"), "Key9", 0, 2);
    add(QStringLiteral("0"), "Key0", 0, 3);
    add(kBackspace, "KeyBackspace", 0, 4);
    add(QStringLiteral("4"), "Key4", 1, 0);
    add(QStringLiteral("5"), "Key5", 1, 1);
    add(QStringLiteral("6"), "Key6", 1, 2);
    add(QStringLiteral(","), "KeyComma", 1, 3);
    add(kClear, "KeyClear", 1, 4);
    add(QStringLiteral("1"), "Key1", 2, 0);
    add(QStringLiteral("2"), "Key2", 2, 1);
    add(QStringLiteral("3"), "Key3", 2, 2);
    // Enter spans the last two columns of the bottom row.
    add(kEnter, "KeyEnter", 2, 3, 1, 2);
}

void Keypad::setFields(const QList<QWidget*>& fields) {
    fields_.clear();
    // Stored as QPointer, so a deleted field turns null and is skipped by target.
    for (QWidget* f : fields) fields_.append(f);
}

QPushButton* Keypad::key(const QString& text) const {
    for (QPushButton* b : keys_)
        if (b->text() == text)
            return b;
    return nullptr;
}

// Keys go to the field itself, as a keyboard's do (a combo box hands them on to its line edit).
QWidget* Keypad::target() const {
    QWidget* focus = QApplication::focusWidget();
    for (const QPointer<QWidget>& f : fields_) {
        if (f.isNull())
            continue;
        // The focus may sit on a combo's inner line edit rather than on the combo, so both are
        // compared.
        if (focus == f || focus == Editor(f))
            return f;
    }
    // Otherwise the first field still alive; null when none is set or all are gone.
    for (const QPointer<QWidget>& f : fields_)
        if (!f.isNull())
            return f;
    return nullptr;
}

void Keypad::press(const QString& text) {
    QWidget* to = target();
    if (to == nullptr)
        return;
    if (text == kBackspace) {
        SendKey(to, Qt::Key_Backspace);
    } else if (text == kClear) {
        // Everything is selected and Delete sent, so the field empties itself as a typed edit
        // would instead of having its text set.
        if (QLineEdit* edit = Editor(to)) {
            edit->selectAll();
            SendKey(to, Qt::Key_Delete);
        }
    } else if (text == kEnter) {
        SendKey(to, Qt::Key_Return);
    } else if (text == QStringLiteral(",")) {
        SendKey(to, Qt::Key_Comma, text);
    } else if (text.size() == 1 && text.at(0).isDigit()) {
        // Qt::Key_0 to Key_9 are consecutive, so "7" gives Key_0 + 7.
        SendKey(to, Qt::Key_0 + text.at(0).digitValue(), text);
    }
}

QSize Keypad::sizeHint() const {
    // Three 48 px rows, two 4 px gaps and 4 px margins above and below: 144 + 8 + 8 = 160.
    return {300, 3 * 48 + 2 * 4 + 8};
}

}  // namespace vendaro::ui
