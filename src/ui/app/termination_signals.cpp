/*
 * Routes SIGTERM and SIGINT into the Qt event loop. The handler writes each signal's number as one
 * byte into a non-blocking socket pair; a socket notifier on the other end reads the bytes and
 * emits terminationRequested once per byte. The pair and the saved earlier handlers are
 * process-wide, so only the first live instance installs anything, and its destructor restores the
 * handlers and closes the pair. DismissModalDialogs cancels the open modal windows, innermost
 * first.
 */
#include "ui/app/termination_signals.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include <QApplication>
#include <QDialog>
#include <QSocketNotifier>

namespace vendaro::ui {

namespace {

int g_pipe[2] = {-1, -1};  // [0] written by the handler, [1] read by the notifier
struct sigaction g_oldTerm {};
struct sigaction g_oldInt {};

extern "C" void OnTerminationSignal(int signalNumber) {
    // errno is saved and restored, because write may change it under the code that the signal
    // interrupted.
    const int savedErrno = errno;
    const char byte = static_cast<char>(signalNumber);
    // Non-blocking: when the socket is full an end is already pending.
    [[maybe_unused]] const ssize_t n = ::write(g_pipe[0], &byte, 1);
    errno = savedErrno;
}

}  // namespace

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent) {
    if (g_pipe[0] != -1)
        return;
    // Both ends are non-blocking, so neither the handler nor the read loop ever waits, and
    // close-on-exec keeps them out of child processes. On failure, the pair is marked unset and
    // nothing is installed.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, g_pipe) != 0) {
        g_pipe[0] = g_pipe[1] = -1;
        return;
    }
    notifier_ = new QSocketNotifier(g_pipe[1], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &TerminationSignals::readSignals);

    struct sigaction action {};
    action.sa_handler = OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESTART makes system calls that the signal interrupts resume instead of failing with
    // EINTR.
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, &g_oldTerm);
    ::sigaction(SIGINT, &action, &g_oldInt);
    installed_ = true;
}

TerminationSignals::~TerminationSignals() {
    if (!installed_)
        return;
    ::sigaction(SIGTERM, &g_oldTerm, nullptr);
    ::sigaction(SIGINT, &g_oldInt, nullptr);
    delete notifier_;
    ::close(g_pipe[0]);
    ::close(g_pipe[1]);
    g_pipe[0] = g_pipe[1] = -1;
}

void TerminationSignals::readSignals() {
    char bytes[16];
    for (;;) {
        // Reads until the socket is empty, when the non-blocking read returns -1 and ends the
        // loop; two signals caught before one wake-up produce two emits.
        const ssize_t n = ::read(g_pipe[1], bytes, sizeof bytes);
        if (n <= 0)
            break;
        for (ssize_t i = 0; i < n; ++i) emit terminationRequested(static_cast<unsigned char>(bytes[i]));
    }
}

void DismissModalDialogs() {
    // Each pass closes the innermost one; a window that refuses to close stops the loop.
    QWidget* previous = nullptr;
    while (QWidget* modal = QApplication::activeModalWidget()) {
        // If the same widget is still the active modal after being rejected or closed, it refused
        // to close, and the loop stops instead of spinning.
        if (modal == previous)
            break;
        previous = modal;
        if (auto* dialog = qobject_cast<QDialog*>(modal)) {
            dialog->reject();
        } else {
            modal->close();
        }
    }
}

}  // namespace vendaro::ui
