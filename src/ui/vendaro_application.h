#pragma once
// The register's QApplication. Qt does not carry exceptions through its event loop, so notify()
// catches whatever escapes an event handler and hands it to the process-wide exception logger,
// which logs it and ends the program; a write error is told to the operator instead and the
// program goes on.
#include <QApplication>

#include "core/app/exception_logger.h"

namespace vendaro::ui {

class VendaroApplication : public QApplication {
    Q_OBJECT
  public:
    VendaroApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;
};

// The sender as the error log names it: the receiver's class, its objectName for anything but the
// application itself, and a way to stop it when it is a timer. receiver may be null.
SenderInfo SenderInfoFor(QObject* receiver);

}  // namespace vendaro::ui
