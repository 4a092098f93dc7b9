#include "ui/base/show_at_once.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

#include "ui/base/input_gate.h"

namespace vendaro::ui {

namespace {

// Long enough for a busy window manager, short enough that a display that never exposes the
// window (offscreen, a minimised session) does not hold up the sale noticeably.
constexpr int kExposeWaitMs = 1000;

}  // namespace

void ShowAtOnce(QWidget& window) {
    // Keys and taps that the window system hands over meanwhile start nothing.
    const InputGate::Hold hold;
    window.show();
    window.raise();
    const QDeadlineTimer deadline(kExposeWaitMs);
    for (;;) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 10);
        const QWindow* handle = window.windowHandle();
        if ((handle != nullptr && handle->isExposed()) || deadline.hasExpired() || !window.isVisible())
            break;
    }
    // Paint synchronously, then push the drawing to the display server before blocking; the
    // round trip reads the window system's queue, whose input the hold keeps from running.
    window.repaint();
    QGuiApplication::sync();
}

}  // namespace vendaro::ui
