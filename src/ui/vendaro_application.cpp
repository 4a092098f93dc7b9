#include "ui/vendaro_application.h"

#include <QPointer>
#include <QTimer>

#include "core/base/atomic_file.h"
#include "core/base/errors.h"
#include "ui/base/focus_keeper.h"
#include "ui/qt_operator.h"

namespace vendaro::ui {

VendaroApplication::VendaroApplication(int& argc, char** argv) : QApplication(argc, argv) {
    installEventFilter(new FocusKeeper(this));
}

SenderInfo SenderInfoFor(QObject* receiver) {
    SenderInfo info;
    if (receiver == nullptr)
        return info;
    info.className = receiver->metaObject()->className();
    if (receiver != QCoreApplication::instance())
        info.name = receiver->objectName().toStdString();
    if (auto* timer = qobject_cast<QTimer*>(receiver)) {
        QPointer<QTimer> guarded(timer);
        info.disableTimer = [guarded] {
            if (guarded)
                guarded->stop();
        };
    }
    return info;
}

bool VendaroApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const WriteError& e) {
        // A full disk or a read-only folder is the shop's to mend, not a reason to end the
        // register: every file is replaced whole, so the one that failed is as it was. The operator
        // is told once the event is done.
        if (TAppExceptionLogger* logger = AppExceptionLogger()) {
            const SenderInfo sender = SenderInfoFor(receiver);
            logger->LogHandled(&sender, e);
        }
        const std::string message = WriteFailureText(e, "Změnu");
        QTimer::singleShot(0, this, [message] { QtOperator().error(message); });
        return false;
    } catch (...) {
        if (TAppExceptionLogger* logger = AppExceptionLogger()) {
            const SenderInfo sender = SenderInfoFor(receiver);
            HandleCurrentException(*logger, &sender);
        } else {
            // No logger yet: nothing can record it, but the program must not run on in an unknown
            // state.
            QCoreApplication::exit(1);
        }
        return false;
    }
}

}  // namespace vendaro::ui
