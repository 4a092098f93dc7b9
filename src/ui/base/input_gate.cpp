#include "ui/base/input_gate.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QWidget>
#include <QWindow>

#include <chrono>

namespace vendaro::ui {

namespace {

// A character for the focused text field of the window the key went to (or the Enter that ends
// a scanner's code): kept for after the operation.
bool CharacterForTextField(const QObject* receiver, const QEvent* event) {
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
        return false;
    const auto* window = qobject_cast<const QWindow*>(receiver);
    if (window == nullptr)
        return false;
    // The window's own focus: the window manager may not have given it the keyboard back yet
    // after a window shown during the operation.
    const QWidget* focus = nullptr;
    for (const QWidget* w : QApplication::topLevelWidgets())
        if (w->windowHandle() == window)
            focus = w->focusWidget();
    const auto* field = qobject_cast<const QLineEdit*>(focus);
    if (const auto* combo = qobject_cast<const QComboBox*>(focus); field == nullptr && combo != nullptr)
        field = combo->lineEdit();
    if (field == nullptr || field->isReadOnly())
        return false;
    const auto* key = static_cast<const QKeyEvent*>(event);
    if ((key->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier)) != Qt::NoModifier)
        return false;
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
        return true;
    const QString text = key->text();
    if (text.isEmpty())
        return false;
    for (const QChar c : text)
        if (!c.isPrint())
            return false;
    return true;
}

}  // namespace

InputGate& InputGate::instance() {
    static InputGate gate;
    return gate;
}

bool InputGate::isUserInput(const QEvent* event) {
    switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::Shortcut:
        case QEvent::ShortcutOverride:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TabletPress:
        case QEvent::TabletRelease:
        case QEvent::ContextMenu:
            return true;
        default:
            return false;
    }
}

namespace {

qint64 NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

bool InputGate::stale(QObject* receiver, QEvent* event) {
    (void)receiver;
    if (event->type() == QEvent::Shortcut)
        return shortcutStale_;
    if (!event->spontaneous() && event->type() != QEvent::ShortcutOverride)
        return false;  // sent by the program itself (the on-screen keypad)
    const auto* input = static_cast<const QInputEvent*>(event);
    const quint64 made = input->timestamp();
    bool isStale = holding_ > 0;
    if (!isStale && draining_ && made != 0)
        isStale = made <= cutoff_;
    if (!isStale && made != 0) {
        // Learn the clocks' difference from input that counts (the window system's time is in ms
        // and wraps after 49 days: a jump that large starts the learning again).
        const qint64 offset = NowMs() - static_cast<qint64>(made);
        if (!offsetKnown_ || offset < offsetMs_ || offset - offsetMs_ > (qint64(1) << 31)) {
            offsetMs_ = offset;
            offsetKnown_ = true;
        }
    }
    if (event->type() == QEvent::ShortcutOverride) {
        // Only asks whether a widget wants the key: it always goes through, its key is noted.
        shortcutStale_ = isStale;
        return false;
    }
    if (!isStale && draining_)
        deliverKept();  // what was kept comes before what is new
    return isStale;
}

bool InputGate::hold(QObject* receiver, QEvent* event) {
    if (CharacterForTextField(receiver, event)) {
        kept_.push_back(Kept{receiver, std::unique_ptr<QEvent>(event->clone())});
    } else {
        ++dropped_;
    }
    event->accept();
    return true;
}

InputGate::Hold::Hold() {
    InputGate& gate = instance();
    ++gate.holding_;
    gate.blocked_ = true;
}

InputGate::Hold::~Hold() {
    InputGate& gate = instance();
    if (--gate.holding_ == 0 && gate.depth_ == 0 && !gate.draining_) {
        // Not within a key or tap (an operation of a timer): nothing to wait for.
        gate.blocked_ = false;
        gate.deliverKept();
    }
}

void InputGate::noteBlockingWork() {
    instance().blocked_ = true;
}

void InputGate::leave() {
    if (--depth_ == 0 && blocked_ && holding_ == 0 && !draining_)
        drain();
}

void InputGate::drain() {
    // Input that came after the end may start an operation of its own: its input is drained next.
    do {
        blocked_ = false;
        draining_ = true;
        // Input made up to now, by the window system's clock, was made while the operation ran.
        cutoff_ = offsetKnown_ ? static_cast<quint64>(NowMs() - offsetMs_) : ~quint64(0);
        // A round trip to the display server: everything sent before now is read; what was made
        // meanwhile is dropped (or kept), what came after is handled.
        QGuiApplication::sync();
        draining_ = false;
        deliverKept();
    } while (blocked_);
}

void InputGate::deliverKept() {
    std::vector<Kept> kept = std::move(kept_);
    kept_.clear();
    for (Kept& k : kept)
        if (k.receiver)
            QCoreApplication::sendEvent(k.receiver, k.event.get());
}

}  // namespace vendaro::ui
