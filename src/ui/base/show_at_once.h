#pragma once
// Showing a window that must be seen before the user-interface thread blocks (the waiting window
// during an EET sending or an e-mail, the receipt window before printing).
class QWidget;

namespace vendaro::ui {

// Shows and raises the window, lets the window system map it (a window manager maps a window some
// time after the request) and paints it on the screen; returns once the pixels are there, or after
// a bounded wait when the window system never exposes the window. No key or tap read meanwhile
// runs: the input gate drops it (or keeps a text field's characters for after the operation), and
// the operation that follows counts as blocking work for the gate.
void ShowAtOnce(QWidget& window);

}  // namespace vendaro::ui
