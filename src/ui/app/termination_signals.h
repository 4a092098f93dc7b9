#pragma once
// SIGTERM and SIGINT end the register the orderly way, as the menu item "Konec" does, so the
// last receipt is saved. The signal handler only write()s the signal number into a socket pair;
// a notifier on the other end hands it to the event loop, where anything may be done.
#include <QObject>

class QSocketNotifier;

namespace vendaro::ui {

class TerminationSignals : public QObject {
    Q_OBJECT
  public:
    // Installs the handlers. One instance at a time; a second one installs nothing.
    explicit TerminationSignals(QObject* parent = nullptr);
    // Restores the handlers that were there before.
    ~TerminationSignals() override;

    bool installed() const { return installed_; }

  signals:
    void terminationRequested(int signalNumber);

  private:
    void readSignals();

    QSocketNotifier* notifier_ = nullptr;
    bool installed_ = false;
};

// Closes every open modal box or dialog as if it were cancelled (message boxes answer No), so the
// handlers waiting on them finish before the program ends.
void DismissModalDialogs();

}  // namespace vendaro::ui
