#pragma once
// Keeps the keyboard with a window the cashier can see. The screens replace one another by showing
// one window and hiding another; when the hidden one held the keyboard, the window manager moves
// the focus on its own time, and until then (or for good, when its focus-in crosses the hide) Qt
// still sends the keys to the hidden window: a scanner's first code after a screen change is lost.
// The keeper hands the keyboard to the window shown last whenever the active window goes.
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <vector>

namespace vendaro::ui {

class FocusKeeper final : public QObject {
    Q_OBJECT
  public:
    explicit FocusKeeper(QObject* parent = nullptr);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void shown(QWidget* window);
    void hidden(QWidget* window);

    std::vector<QPointer<QWidget>> shownOrder_;  // visible screens, the last shown at the back
};

// Whether the window takes the keyboard when the keeper hands it on (screens and dialogs do;
// tool, popup, splash and show-without-activating windows do not).
bool TakesKeyboard(const QWidget& window);

}  // namespace vendaro::ui
