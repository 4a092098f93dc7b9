#pragma once
// Showing a window that must be seen before the user-interface thread blocks (the waiting window
// during an EET sending or an e-mail, the receipt window before printing).
class QWidget;

namespace vendaro::ui {

// Shows and raises the window, lets the window system map it (a window manager maps a window some
// time after the request) and paints it on the screen; returns once the pixels are there, or after
// a bounded wait when the window system never exposes the window. Input events wait meanwhile, so
// no key or tap slips into the operation that follows.
void ShowAtOnce(QWidget& window);

}  // namespace vendaro::ui
