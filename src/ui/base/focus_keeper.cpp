/*
 * Follows the Show and Hide of top-level windows that take the keyboard, and moves the keyboard to
 * a visible one when the active window goes. The filter passes each qualifying window to shown()
 * or hidden(). Both remove dead pointers and the window itself from shownOrder_. hidden() prefers
 * a visible modal widget, then the visible window shown last.
 */
#include "ui/base/focus_keeper.h"

#include <QApplication>
#include <QEvent>

#include <algorithm>

namespace vendaro::ui {

// Only screens and dialogs qualify, and not when they are flagged to show without activating or
// not to appear on screen.
bool TakesKeyboard(const QWidget& window) {
    if (!window.isWindow() || window.testAttribute(Qt::WA_ShowWithoutActivating) ||
        window.testAttribute(Qt::WA_DontShowOnScreen))
        return false;
    switch (window.windowType()) {
        case Qt::Window:
        case Qt::Dialog:
            return !window.windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus);
        default:
            return false;
    }
}

FocusKeeper::FocusKeeper(QObject* parent) : QObject(parent) {}

bool FocusKeeper::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Show || event->type() == QEvent::Hide) {
        if (watched->isWidgetType()) {
            auto* widget = static_cast<QWidget*>(watched);
            if (widget->isWindow() && TakesKeyboard(*widget)) {
                if (event->type() == QEvent::Show)
                    shown(widget);
                else
                    hidden(widget);
            }
        }
    }
    return QObject::eventFilter(watched, event);
}

void FocusKeeper::shown(QWidget* window) {
    // This keeps one entry per window: a window shown again moves to the back.
    std::erase_if(shownOrder_, [window](const QPointer<QWidget>& w) { return w.isNull() || w == window; });
    shownOrder_.emplace_back(window);
    // Nobody holds the keyboard (or a hidden window does): the new window takes it.
    const QWidget* active = QApplication::activeWindow();
    if (active == nullptr || !active->isVisible())
        window->activateWindow();
}

void FocusKeeper::hidden(QWidget* window) {
    std::erase_if(shownOrder_, [window](const QPointer<QWidget>& w) { return w.isNull() || w == window; });
    const QWidget* active = QApplication::activeWindow();
    // A still-visible active window other than this one keeps the keyboard, and nothing moves.
    if (active != nullptr && active != window && active->isVisible())
        return;
    // A modal dialog keeps the keyboard; otherwise the window shown last takes it.
    QWidget* next = QApplication::activeModalWidget();
    // A modal widget that is this window, or that is not visible, is ignored.
    if (next == window || (next != nullptr && !next->isVisible()))
        next = nullptr;
    if (next == nullptr) {
        const auto last =
            std::find_if(shownOrder_.rbegin(), shownOrder_.rend(),
                         [](const QPointer<QWidget>& w) { return !w.isNull() && w->isVisible(); });
        if (last != shownOrder_.rend())
            next = *last;
    }
    if (next != nullptr)
        next->activateWindow();
}

}  // namespace vendaro::ui
