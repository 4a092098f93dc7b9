#pragma once
// The operator: modal messages and prompts. The screens supply a Qt implementation; tests
// supply a scripted operator that answers and records what was asked.
#include <string>

namespace vendaro {

class Operator {
  public:
    virtual ~Operator() = default;
    // A "\r" inside a message is a line break.
    virtual void information(const std::string& text) = 0;
    virtual void error(const std::string& text) = 0;
    // Yes -> true, No -> false.
    virtual bool confirm(const std::string& text) = 0;
    // Text prompt; returns the pre-filled value when cancelled.
    virtual std::string prompt(const std::string& caption, const std::string& label,
                               const std::string& value) = 0;
    // A prompt for a number (a quantity, an amount): on a touch screen it brings a keypad.
    virtual std::string promptNumber(const std::string& caption, const std::string& label,
                                     const std::string& value) {
        return prompt(caption, label, value);
    }
};

}  // namespace vendaro
