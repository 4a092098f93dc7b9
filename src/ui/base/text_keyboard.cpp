/*
 * Builds a grid of unfocusable buttons from the row strings and routes each click to press().
 * press() types into the editable field of this window that has the application focus. Letter keys
 * are also listed in letters_, so setCaps() can rewrite their captions. A letter types its caption
 * as it now reads, so the captions carry the case. Line edits take the text directly; other
 * editors get a sent press and release.
 */
#include "ui/base/text_keyboard.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>

namespace vendaro::ui {

namespace {

const QString kSpace = QStringLiteral("Mezera");
const QString kBackspace = QStringLiteral("⌫");
const QString kCaps = QStringLiteral("Velká písmena");

// Czech keyboard order: digits, the accented letters of the Czech layout's top row, then QWERTZ.
const char* const kRows[] = {
    "1 2 3 4 5 6 7 8 9 0",   "ě š č ř ž ý á í é ú ů", "q w e r t z u i o p @",
    "a s d f g h j k l . -", "y x c v b n m , / : +",
};

}  // namespace

TextKeyboard::TextKeyboard(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("TextKeyboard"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(
        QStringLiteral("#TextKeyboard { background: #CFD8DC; border-radius: 6px; }"
                       "QPushButton { font-size: 16pt; min-height: 40px; min-width: 40px; border-radius: 6px;"
                       " background: #FAFAFA; border: 1px solid #90A4AE; color: #263238; }"
                       "QPushButton:pressed { background: #90CAF9; }"
                       "QPushButton[special=\"true\"] { background: #ECEFF1; font-size: 13pt; }"
                       "QPushButton[special=\"true\"]:checked { background: #90CAF9; }"));

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(4, 4, 4, 4);
    grid->setSpacing(4);
    const auto add = [this, grid](const QString& text, int row, int col, int colSpan = 1) {
        auto* b = new QPushButton(text, this);
        b->setFocusPolicy(Qt::NoFocus);
        b->setAccessibleName(text);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        connect(b, &QPushButton::clicked, this, [this, b] { press(b); });
        grid->addWidget(b, row, col, 1, colSpan);
        keys_.append(b);
        return b;
    };
    int row = 0;
    for (const char* line : kRows) {
        int col = 0;
        // Each row splits on single spaces into one key per token. The row index gives the grid
        // row and the token's position gives the column.
        for (const QString& text : QString::fromUtf8(line).split(QLatin1Char(' '))) {
            QPushButton* b = add(text, row, col++);
            // Only tokens that start with a letter follow the caps key; digits and signs such as @
            // or , never change case.
            if (text.at(0).isLetter())
                letters_.append(b);
        }
        ++row;
    }
    // Column 10 of the digit row is free, because that row has ten keys and the others have
    // eleven.
    backspace_ = add(kBackspace, 0, 10);
    backspace_->setAccessibleName(QStringLiteral("Smazat"));
    backspace_->setProperty("special", true);
    backspace_->setAutoRepeat(true);
    // After the loop row is 5, so caps and space form a sixth row: caps spans columns 0–2 and
    // space spans 3–10.
    caps_ = add(kCaps, row, 0, 3);
    caps_->setProperty("special", true);
    caps_->setCheckable(true);
    QPushButton* space = add(kSpace, row, 3, 8);
    space->setProperty("special", true);
}

// Matches either the caption or the accessible name; letters share these, but backspace does not
// ("Smazat"). The first match in creation order wins.
QPushButton* TextKeyboard::key(const QString& text) const {
    for (QPushButton* b : keys_)
        if (b->text() == text || b->accessibleName() == text)
            return b;
    return nullptr;
}

QWidget* TextKeyboard::target() const {
    QWidget* focus = QApplication::focusWidget();
    // Returns null when the focus is in another window, so a press never types into a field of a
    // different window.
    if (focus == nullptr || focus->window() != window())
        return nullptr;
    // An editable combo box holds the focus for its line edit.
    if (auto* combo = qobject_cast<QComboBox*>(focus); combo != nullptr && combo->lineEdit() != nullptr)
        focus = combo->lineEdit();
    if (auto* edit = qobject_cast<QLineEdit*>(focus))
        return edit->isReadOnly() ? nullptr : edit;
    if (auto* plain = qobject_cast<QPlainTextEdit*>(focus))
        return plain->isReadOnly() ? nullptr : plain;
    if (auto* text = qobject_cast<QTextEdit*>(focus))
        return text->isReadOnly() ? nullptr : text;
    if (auto* spin = qobject_cast<QAbstractSpinBox*>(focus))
        return spin->isReadOnly() ? nullptr : spin;
    return nullptr;
}

void TextKeyboard::setCaps(Caps caps) {
    capsState_ = caps;
    caps_->setChecked(caps != Caps::Off);
    for (QPushButton* b : letters_) {
        const QString text = caps == Caps::Off ? b->text().toLower() : b->text().toUpper();
        b->setText(text);
        b->setAccessibleName(text);
    }
}

void TextKeyboard::press(QPushButton* key) {
    if (key == caps_) {
        // Off → once → locked → off.
        setCaps(capsState_ == Caps::Off ? Caps::Once : capsState_ == Caps::Once ? Caps::Locked : Caps::Off);
        return;
    }
    QWidget* to = target();
    if (to == nullptr)
        return;
    // Backspace types nothing and space types a blank. Any other key types its caption as it reads
    // now, so a letter shown as a capital types a capital.
    const QString typed = key == backspace_       ? QString()
                          : key->text() == kSpace ? QStringLiteral(" ")
                                                  : key->text();
    if (auto* edit = qobject_cast<QLineEdit*>(to)) {
        if (key == backspace_)
            edit->backspace();
        else
            edit->insert(typed);
    } else {
        // Other fields take the key as from a keyboard.
        const int code = key == backspace_ ? Qt::Key_Backspace : Qt::Key_unknown;
        QKeyEvent press(QEvent::KeyPress, code, Qt::NoModifier, typed);
        QApplication::sendEvent(to, &press);
        QKeyEvent release(QEvent::KeyRelease, code, Qt::NoModifier, typed);
        QApplication::sendEvent(to, &release);
    }
    // Once falls back to Off only after a letter. Digits, signs, space and backspace leave it
    // armed.
    if (capsState_ == Caps::Once && letters_.contains(key))
        setCaps(Caps::Off);
}

}  // namespace vendaro::ui
