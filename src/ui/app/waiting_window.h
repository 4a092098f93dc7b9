#pragma once
// The waiting window: shown with a title (e.g. "Čekáme na EET...") while a long operation runs
// on the user-interface thread. Borderless, above every other window, centred on the screen; shown
// with ShowAtOnce, because the operation that follows blocks the event loop.
#include <QWidget>

class QLabel;

namespace vendaro::ui {

class WaitingPopup : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kWidth = 484;
    static constexpr int kHeight = 95;

    explicit WaitingPopup(QWidget* parent = nullptr);

    // The title in the window and in its frame.
    void setTitle(const QString& title);

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    QLabel* Titulek = nullptr;
};

}  // namespace vendaro::ui
