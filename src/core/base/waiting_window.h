#pragma once
// The waiting window of long operations (EET sending, e-mail, printing a report): the program
// shows WaitingPopup with a title; tests record the calls.
#include <string>

namespace vendaro {

class WaitingWindow {
  public:
    virtual ~WaitingWindow() = default;
    // Sets the title, shows the window and repaints it at once.
    virtual void show(const std::string& title) = 0;
    virtual void close() = 0;
};

}  // namespace vendaro
