/*
 * Finds the field a widget stands for and whether it takes only numbers, builds the panel that
 * types into that field, and runs the application-wide filter that opens, places and closes the
 * panel. The filter watches presses, taps, focus changes, key presses, hiding and resizing. open
 * picks the field and the kind of keyboard; place puts the panel on the window's side away from
 * the field, or grows the window by the panel's height; close shrinks the window back and deletes
 * the panel. The filter's field_, panel_ and grown_ are shared by all these steps, and placing_
 * keeps the resizes made by place and shrink from calling place again.
 */
#include "ui/register/screen_keyboard.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QScreen>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>
#include <QValidator>

#include <algorithm>

#include "ui/base/text_keyboard.h"
#include "ui/register/keypad.h"

namespace vendaro::ui {

namespace {

// A dynamic property set by keepOwnKeyboard; HasOwnKeyboard looks for it on a widget and on each
// of its ancestors.
const char* const kOwnKeyboard = "vendaroOwnKeyboard";

// The text keyboard's six rows and the keypad's three, at a finger's height.
constexpr int kTextHeight = 6 * 44 + 5 * 4 + 16;
// Worked out, the keypad needs 3 × 56 + 2 × 4 + 16 = 192 px and the text keyboard 6 × 44 + 5 × 4 +
// 16 = 300 px.
constexpr int kNumberHeight = 3 * 56 + 2 * 4 + 16;
// Only the keypad is narrowed to this width, placed at the window's right edge; the text keyboard
// spans the whole window.
constexpr int kNumberWidth = 520;
// Room kept between a field and the panel.
constexpr int kGap = 6;

// Walks up the parent chain, so one mark on a window or container covers every field inside it.
bool HasOwnKeyboard(const QWidget* widget) {
    for (const QWidget* w = widget; w != nullptr; w = w->parentWidget())
        if (w->property(kOwnKeyboard).toBool())
            return true;
    return false;
}

// For a combo box this is its own line edit, which is null when the box is not editable; for a
// line edit it is the widget itself; for anything else it is null.
QLineEdit* LineEditOf(QWidget* field) {
    if (auto* combo = qobject_cast<QComboBox*>(field))
        return combo->lineEdit();
    return qobject_cast<QLineEdit*>(field);
}

// The field under a tap: the line edit itself (not a spin box's arrows or a combo box's
// drop-down button) or the page of a multi-line field.
QWidget* TappedField(QWidget* widget) {
    // A line edit inside a combo or spin box resolves to that box through EditableField. A tap on
    // the box itself, such as its arrows or drop-down button, reaches here as the box and gives
    // null.
    if (qobject_cast<QLineEdit*>(widget) != nullptr)
        return EditableField(widget);
    // A multi-line field gets its presses on its viewport, whose parent is the text edit.
    QWidget* parent = widget->parentWidget();
    if (parent != nullptr &&
        (qobject_cast<QPlainTextEdit*>(parent) != nullptr || qobject_cast<QTextEdit*>(parent) != nullptr))
        return EditableField(parent);
    return nullptr;
}

}  // namespace

// Recurses from an embedded line edit up to its combo or spin box, so that the box's own enabled
// and read-only state decides. A combo box counts only when it is editable and its line edit is
// writable.
QWidget* EditableField(QWidget* widget) {
    if (widget == nullptr || !widget->isEnabled())
        return nullptr;
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        QWidget* parent = edit->parentWidget();
        // Only the combo box's own line edit stands for it; any other line edit placed inside a
        // combo box stays itself.
        if (auto* combo = qobject_cast<QComboBox*>(parent); combo != nullptr && combo->lineEdit() == edit)
            return EditableField(combo);
        if (qobject_cast<QAbstractSpinBox*>(parent) != nullptr)
            return EditableField(parent);
        return edit->isReadOnly() ? nullptr : edit;
    }
    if (auto* combo = qobject_cast<QComboBox*>(widget))
        return combo->isEditable() && combo->lineEdit() != nullptr && !combo->lineEdit()->isReadOnly()
                   ? combo
                   : nullptr;
    if (auto* spin = qobject_cast<QAbstractSpinBox*>(widget))
        return spin->isReadOnly() ? nullptr : spin;
    if (auto* plain = qobject_cast<QPlainTextEdit*>(widget))
        return plain->isReadOnly() ? nullptr : plain;
    if (auto* text = qobject_cast<QTextEdit*>(widget))
        return text->isReadOnly() ? nullptr : text;
    return nullptr;
}

// Any spin box counts as numbers, a date or time edit included. Otherwise a digits or
// formatted-numbers hint on the field or its line edit decides, and last of all the line edit's
// validator is probed.
bool TakesNumbersOnly(const QWidget* field) {
    if (qobject_cast<const QAbstractSpinBox*>(field) != nullptr)
        return true;
    const QLineEdit* edit = LineEditOf(const_cast<QWidget*>(field));
    Qt::InputMethodHints hints = field->inputMethodHints();
    if (edit != nullptr)
        hints |= edit->inputMethodHints();
    if ((hints & (Qt::ImhDigitsOnly | Qt::ImhFormattedNumbersOnly)) != 0)
        return true;
    if (edit == nullptr || edit->validator() == nullptr)
        return false;
    // The probe reads numbers when the validator finds "a" Invalid but "5" Intermediate or
    // Acceptable. A validator that refuses both, or takes letters, gives false. validate may
    // change the string and the position, hence the copies and the reset of pos.
    QString letter = QStringLiteral("a");
    QString digit = QStringLiteral("5");
    int pos = 0;
    const bool refusesLetter = edit->validator()->validate(letter, pos) == QValidator::Invalid;
    pos = 0;
    return refusesLetter && edit->validator()->validate(digit, pos) != QValidator::Invalid;
}

// ---- the panel ----

ScreenKeyboardPanel::ScreenKeyboardPanel(QWidget* window) : QWidget(window) {
    // This object name is the selector of the style sheet's first rule.
    setObjectName(QStringLiteral("KlavesniceNaObrazovce"));
    // Not the setting's name: the settings screen's choice of the mode carries that one.
    setAccessibleName(QStringLiteral("Klávesnice"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral(
        "#KlavesniceNaObrazovce { background: #B0BEC5; border-top: 2px solid #546E7A; }"
        "QPushButton#VymazatPole, QPushButton#SkrytKlavesnici { font-size: 13pt; min-height: 44px;"
        " min-width: 96px; padding: 0 6px; border-radius: 6px; background: #ECEFF1;"
        " border: 1px solid #78909C; color: #263238; }"
        "QPushButton#VymazatPole:pressed, QPushButton#SkrytKlavesnici:pressed { background: #90CAF9; }"));
    text_ = new TextKeyboard(this);
    keypad_ = new Keypad(this);
    clear_ = new QPushButton(QStringLiteral("Vymazat"), this);
    clear_->setObjectName(QStringLiteral("VymazatPole"));
    clear_->setAccessibleName(QStringLiteral("Vymazat pole"));
    hide_ = new QPushButton(QStringLiteral("Skrýt"), this);
    hide_->setObjectName(QStringLiteral("SkrytKlavesnici"));
    hide_->setAccessibleName(QStringLiteral("Skrýt klávesnici"));
    // Keys that never take the focus leave the focus and the cursor on the field being typed into.
    for (QPushButton* b : {clear_, hide_}) {
        b->setFocusPolicy(Qt::NoFocus);
        b->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    }
    connect(clear_, &QPushButton::clicked, this, &ScreenKeyboardPanel::clearField);
    connect(hide_, &QPushButton::clicked, this, &ScreenKeyboardPanel::hideRequested);

    auto* side = new QVBoxLayout;
    side->setSpacing(4);
    side->addWidget(clear_);
    side->addWidget(hide_);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(6, 6, 6, 6);
    row->setSpacing(6);
    row->addWidget(text_, 1);
    row->addWidget(keypad_, 1);
    row->addLayout(side);
}

void ScreenKeyboardPanel::serve(QWidget* field, bool numbers) {
    field_ = field;
    numbers_ = numbers;
    text_->setVisible(!numbers);
    keypad_->setVisible(numbers);
    // The keypad has a clearing key of its own.
    clear_->setVisible(!numbers);
    keypad_->setFields({field});
}

int ScreenKeyboardPanel::neededHeight() const {
    // Takes the larger of the fixed height for the shown keyboard and the layout's minimum, so
    // bigger keys or fonts are not squeezed; the keypad always gets at least 192 px.
    return std::max(numbers_ ? kNumberHeight : kTextHeight, minimumSizeHint().height());
}

void ScreenKeyboardPanel::clearField() {
    QWidget* field = field_;
    if (field == nullptr)
        return;
    if (QLineEdit* edit = LineEditOf(field)) {
        // As a person would: all selected, then deleted (the field tells of an edit).
        edit->selectAll();
        edit->del();
        return;
    }
    if (auto* plain = qobject_cast<QPlainTextEdit*>(field)) {
        plain->selectAll();
        plain->textCursor().removeSelectedText();
        return;
    }
    if (auto* text = qobject_cast<QTextEdit*>(field)) {
        text->selectAll();
        text->textCursor().removeSelectedText();
        return;
    }
    // QAbstractSpinBox keeps its line edit protected, so after selecting all a Delete key press is
    // sent to the box. sendEvent delivers it at once and it is not spontaneous, so the filter's
    // KeyPress branch leaves the panel open.
    if (auto* spin = qobject_cast<QAbstractSpinBox*>(field)) {
        spin->selectAll();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
        QApplication::sendEvent(spin, &press);
    }
}

// ---- the filter ----

ScreenKeyboard::ScreenKeyboard(std::function<Mode()> mode, QObject* parent)
    : QObject(parent), mode_(std::move(mode)) {}

// Restores a grown window and deletes the panel before the filter goes.
ScreenKeyboard::~ScreenKeyboard() {
    close();
}

void ScreenKeyboard::keepOwnKeyboard(QWidget& widget) {
    widget.setProperty(kOwnKeyboard, true);
}

// Ignores non-fields, marked fields and hidden ones. Moving to a field of another window first
// closes the panel there, since the panel is a child of one window.
void ScreenKeyboard::open(QWidget* widget) {
    QWidget* field = EditableField(widget);
    if (field == nullptr || HasOwnKeyboard(field) || !field->isVisible())
        return;
    QWidget* window = field->window();
    if (panel_ != nullptr && panel_->parentWidget() != window)
        close();
    field_ = field;
    // The panel is made only when needed and is reused while the focus stays in its window.
    if (panel_ == nullptr) {
        panel_ = new ScreenKeyboardPanel(window);
        connect(panel_, &ScreenKeyboardPanel::hideRequested, this, &ScreenKeyboard::close);
    }
    const bool numbers = TakesNumbersOnly(field);
    // Switching keyboards in a grown window restores the window first, so that place can grow it
    // again to the new height, e.g. from 192 to 300 px.
    if (numbers != panel_->numbers() && grown_ == window)
        shrink();  // the other keyboard needs another height
    panel_->serve(field, numbers);
    place();
    panel_->show();
    panel_->raise();
}

// A second call does nothing more: shrink returns at once when no window has grown, and panel_ is
// already null.
void ScreenKeyboard::close() {
    field_ = nullptr;
    shrink();
    if (panel_ != nullptr) {
        panel_->hide();
        // Its own hiding key may be the sender.
        panel_->deleteLater();
        panel_ = nullptr;
    }
}

// First checks whether the panel fits below or above the field inside the window. If it fits
// neither way, or the window is narrower than the panel's minimum width, place tries to grow the
// window. A grown window gets the panel across its full width at the bottom, in the margin grow
// reserved.
void ScreenKeyboard::place() {
    if (panel_ == nullptr || field_ == nullptr)
        return;
    const QScopedValueRollback guard(placing_, true);
    QWidget* window = panel_->parentWidget();
    const int height = panel_->neededHeight();
    if (grown_ != window) {
        const QRect field(field_->mapTo(window, QPoint(0, 0)), field_->size());
        // Example: a window 600 high and a text panel 300 high. A field whose bottom is at 250
        // fits below, since 250 + 6 < 300. A field whose top is at 200 fits above only if 200 − 6
        // > 300, which is false.
        const bool fitsBelow = field.bottom() + kGap < window->height() - height;
        const bool fitsAbove = field.top() - kGap > height;
        const bool narrow = window->width() < panel_->minimumSizeHint().width();
        if ((!fitsBelow && !fitsAbove) || narrow)
            grow(window, height);
        if (grown_ != window) {
            // Away from the field; a window too large to grow keeps the field's half free.
            const bool below = fitsBelow || (!fitsAbove && field.center().y() < window->height() / 2);
            const int width = panel_->numbers() ? std::min(window->width(), kNumberWidth) : window->width();
            panel_->setGeometry(window->width() - width, below ? window->height() - height : 0, width,
                                height);
            panel_->raise();
            return;
        }
    }
    panel_->setGeometry(0, window->height() - height, window->width(), height);
    panel_->raise();
}

// Gives up, with grown_ left unset, when the window has no screen or its frame plus the panel
// would be taller than the available area; place then lays the panel over the window. Otherwise
// grow records the geometry and margins for shrink, and reserves the height as extra bottom
// contents margin so the layout keeps its old room. It also widens the window to the panel's
// minimum width, within the screen.
void ScreenKeyboard::grow(QWidget* window, int height) {
    const QScreen* screen = window->screen();
    if (screen == nullptr)
        return;
    const QRect area = screen->availableGeometry();
    const QRect frame = window->frameGeometry();
    // The frame size minus the client size, used to turn client sizes into frame sizes.
    const QSize decoration = frame.size() - window->size();
    if (frame.height() + height > area.height())
        return;
    grown_ = window;
    grownFrom_ = window->geometry();
    grownMargins_ = window->contentsMargins();
    QMargins margins = grownMargins_;
    margins.setBottom(margins.bottom() + height);
    window->setContentsMargins(margins);
    const int width = std::min(std::max(window->width(), panel_->minimumSizeHint().width()),
                               area.width() - decoration.width());
    window->resize(width, window->height() + height);
    // Still whole on the screen.
    QRect grown(window->pos(), window->size() + decoration);
    // The frame is first pulled back from the right and bottom edges, then pushed back from the
    // left and top ones, so the top-left edges win for a frame larger than the area.
    QPoint shift;
    if (grown.right() > area.right())
        shift.rx() = area.right() - grown.right();
    if (grown.bottom() > area.bottom())
        shift.ry() = area.bottom() - grown.bottom();
    grown.translate(shift);
    if (grown.left() < area.left())
        shift.rx() += area.left() - grown.left();
    if (grown.top() < area.top())
        shift.ry() += area.top() - grown.top();
    if (!shift.isNull())
        window->move(window->pos() + shift);
}

// Clears grown_ before restoring, and placing_ keeps the resize that setGeometry causes from
// calling place.
void ScreenKeyboard::shrink() {
    QWidget* window = grown_;
    grown_ = nullptr;
    if (window == nullptr)
        return;
    const QScopedValueRollback guard(placing_, true);
    window->setContentsMargins(grownMargins_);
    window->setGeometry(grownFrom_);
}

// Never consumes an event: every path returns false, so fields and buttons get each event as
// usual.
bool ScreenKeyboard::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::TouchBegin && type != QEvent::FocusIn &&
        type != QEvent::KeyPress && type != QEvent::Hide && type != QEvent::Resize)
        return false;
    if (!watched->isWidgetType())
        return false;
    auto* widget = static_cast<QWidget*>(watched);
    // Without a mode function the mode is automatic.
    const Mode mode = mode_ ? mode_() : Mode::Automatic;
    switch (type) {
        case QEvent::MouseButtonPress:
        case QEvent::TouchBegin: {
            if (mode == Mode::Never)
                break;
            QWidget* field = TappedField(widget);
            if (field == nullptr || HasOwnKeyboard(field))
                break;
            // Once the tap has moved the focus and the cursor.
            QTimer::singleShot(0, this, [this, tapped = QPointer<QWidget>(field)] {
                if (tapped != nullptr && mode_() != Mode::Never)
                    open(tapped);
            });
            break;
        }
        // In Always mode the focus opens the panel. In the other modes the focus only moves or
        // closes a panel that is already open in its own window, and focus inside the panel itself
        // is ignored.
        case QEvent::FocusIn: {
            QWidget* field = EditableField(widget);
            if (field != nullptr && HasOwnKeyboard(field))
                field = nullptr;
            if (field != nullptr && mode == Mode::Always) {
                open(field);
            } else if (panel_ != nullptr && widget->window() == panel_->window() &&
                       !panel_->isAncestorOf(widget)) {
                // Another field of the same window takes the panel; anything else closes it, except
                // in a window that grew by the panel: it would shrink under the finger, and the
                // button pressed (a dialog's OK) would not be there for the release.
                if (field != nullptr)
                    open(field);
                else if (grown_ != panel_->window())
                    close();
            }
            break;
        }
        // Only spontaneous presses count, so key events sent from code, such as clearField's
        // Delete, leave the panel open.
        case QEvent::KeyPress:
            // A hardware keyboard or a scanner types into the field: the panel goes out of its way.
            if (mode == Mode::Automatic && panel_ != nullptr && event->spontaneous() && field_ != nullptr &&
                (widget == field_ || field_->isAncestorOf(widget)))
                close();
            break;
        // Hiding the panel's window, for instance when a dialog closes, closes the panel with it.
        case QEvent::Hide:
            if (panel_ != nullptr && widget == panel_->window())
                close();
            break;
        case QEvent::Resize:
            // placing_ is set while place and shrink change the geometry, so their own resizes do
            // not enter place again.
            if (!placing_ && panel_ != nullptr && widget == panel_->window())
                place();
            break;
        default:
            break;
    }
    return false;
}

}  // namespace vendaro::ui
