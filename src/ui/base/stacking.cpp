#include "ui/base/stacking.h"

#include <QApplication>
#include <QDialog>

#include "ui/base/show_at_once.h"

namespace vendaro::ui {

namespace {

constexpr char kStepsAside[] = "vendaroStepsAsideForMessages";

}  // namespace

void StepsAsideForMessages(QWidget& window) {
    window.setProperty(kStepsAside, true);
}

InFront::InFront(QDialog& dialog) {
    // Above the windows that stay on top; the window manager puts the newest of them in front.
    dialog.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w != &dialog && w->isVisible() && w->property(kStepsAside).toBool()) {
            aside_.emplace_back(w);
            w->hide();
        }
    }
}

InFront::~InFront() {
    // The work goes on behind the waiting window: it must be seen again before the thread blocks.
    for (const QPointer<QWidget>& w : aside_)
        if (w && !w->isVisible())
            ShowAtOnce(*w);
}

}  // namespace vendaro::ui
