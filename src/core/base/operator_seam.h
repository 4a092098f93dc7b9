#pragma once
// The operator: modal messages and prompts. The screens supply a Qt implementation; tests
// supply a scripted operator that answers and records what was asked.
#include <functional>
#include <string>

namespace vendaro {

class Operator {
  public:
    virtual ~Operator() = default;
    // A "\r" inside a message is a line break.
    virtual void information(const std::string& text) = 0;
    virtual void error(const std::string& text) = 0;
    // A refusal of a code scanned or typed into the code field: told without taking the keyboard,
    // so that a scanner's next code still reaches the field (the sales screen shows it on a line,
    // with a sound). By default information().
    virtual void notice(const std::string& text) { information(text); }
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
    // A question that comes up on its own, not in answer to the cashier (the update offer): it
    // never takes the keyboard from the screen beneath and has no default answer, so a scanner's
    // Enter cannot answer it. answered(yes) runs once it is answered, possibly after ask()
    // returned, and not at all when the program ends first. By default asked as confirm().
    virtual void ask(const std::string& text, std::function<void(bool)> answered) { answered(confirm(text)); }
};

}  // namespace vendaro
