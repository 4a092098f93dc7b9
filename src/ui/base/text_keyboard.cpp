#include "ui/base/text_keyboard.h"

#include <QApplication>
#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>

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
        for (const QString& text : QString::fromUtf8(line).split(QLatin1Char(' '))) {
            QPushButton* b = add(text, row, col++);
            if (text.at(0).isLetter())
                letters_.append(b);
        }
        ++row;
    }
    backspace_ = add(kBackspace, 0, 10);
    backspace_->setAccessibleName(QStringLiteral("Smazat"));
    backspace_->setProperty("special", true);
    backspace_->setAutoRepeat(true);
    caps_ = add(kCaps, row, 0, 3);
    caps_->setProperty("special", true);
    caps_->setCheckable(true);
    QPushButton* space = add(kSpace, row, 3, 8);
    space->setProperty("special", true);
}

QPushButton* TextKeyboard::key(const QString& text) const {
    for (QPushButton* b : keys_)
        if (b->text() == text || b->accessibleName() == text)
            return b;
    return nullptr;
}

QLineEdit* TextKeyboard::target() const {
    auto* edit = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    return edit != nullptr && edit->window() == window() && !edit->isReadOnly() ? edit : nullptr;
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
    QLineEdit* edit = target();
    if (edit == nullptr)
        return;
    if (key == backspace_) {
        edit->backspace();
        return;
    }
    edit->insert(key->text() == kSpace ? QStringLiteral(" ") : key->text());
    if (capsState_ == Caps::Once && letters_.contains(key))
        setCaps(Caps::Off);
}

}  // namespace vendaro::ui
