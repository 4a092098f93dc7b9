#pragma once
// No operation starts while another one runs. The register's long operations (printing, EET
// sending, mail, the closing) run on the user interface thread; keys and taps that arrive
// meanwhile wait in the window system's queue. Without a gate they would run once the operation
// ends (or, worse, inside it, wherever the window system's queue is read to draw a window), so a
// quick second F12 would pay an account twice.
//
// The gate sits in the application's notify(): once the key or tap that started an operation has
// been handled, everything the window system queued is read, and what was made before the
// operation ended (by the input's own time stamps) is dropped; what came later is handled as
// usual. Characters typed into a text field (a scanner's next code) are kept and delivered after
// the operation, in their order. A window drawn during an operation (ShowAtOnce) reads the queue
// under a Hold, so it never runs input either. Events the program sends itself (the on-screen
// keypad) always pass.
#include <QPointer>
#include <QtGlobal>

#include <memory>
#include <vector>

class QEvent;
class QObject;

namespace vendaro::ui {

class InputGate {
  public:
    // The application's gate; inactive (every event passes) until an application installs it.
    static InputGate& instance();

    // Routes one event through the gate: deliver() hands it on.
    template <typename Deliver>
    bool notify(QObject* receiver, QEvent* event, Deliver deliver) {
        if (!isUserInput(event))
            return deliver();
        if (active_ && stale(receiver, event))
            return hold(receiver, event);
        Depth depth(*this);
        return deliver();
    }

    void setActive(bool active) { active_ = active; }
    bool active() const { return active_; }

    // While one lives, input read from the window system is not delivered: it is dropped, or kept
    // for after the operation when it is a character for a text field. The operation that follows
    // counts as blocking work: once its key or tap is handled, input that came meanwhile is
    // dropped too.
    class Hold {
      public:
        Hold();
        ~Hold();
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;
    };

    // The user interface thread will be held (a long generation, a print): input that arrives
    // until the current key or tap is handled starts nothing.
    static void noteBlockingWork();

    // The number of input events dropped so far (for tests and the trace).
    int dropped() const { return dropped_; }

  private:
    class Depth {
      public:
        explicit Depth(InputGate& gate) : gate_(gate) { ++gate_.depth_; }
        ~Depth() { gate_.leave(); }
        Depth(const Depth&) = delete;
        Depth& operator=(const Depth&) = delete;

      private:
        InputGate& gate_;
    };

    static bool isUserInput(const QEvent* event);
    // Input of the window system that was made while an operation ran: under a hold, or, while
    // draining, made before the operation ended (by the window system's clock, which the gate
    // learns from the input it sees). A shortcut counts as its key.
    bool stale(QObject* receiver, QEvent* event);
    bool hold(QObject* receiver, QEvent* event);
    void leave();
    // Reads what the window system holds for the program, under a hold, and delivers the kept
    // characters.
    void drain();
    void deliverKept();

    bool active_ = false;
    int depth_ = 0;    // handlers of keys and taps running (nested: a window forwards to a widget)
    int holding_ = 0;  // Holds alive
    bool blocked_ = false;
    bool draining_ = false;
    int dropped_ = 0;
    bool shortcutStale_ = false;  // the key of the shortcut that follows was made meanwhile
    // The smallest difference seen between this program's clock and an input event's time, in
    // ms: it turns the end of an operation into the window system's time.
    bool offsetKnown_ = false;
    qint64 offsetMs_ = 0;
    quint64 cutoff_ = 0;  // while draining: input made up to this time was made meanwhile
    struct Kept {
        QPointer<QObject> receiver;
        std::unique_ptr<QEvent> event;
    };
    std::vector<Kept> kept_;
};

}  // namespace vendaro::ui
