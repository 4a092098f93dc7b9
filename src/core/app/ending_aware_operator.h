#pragma once
// Hands every message and question to the operator until the program is ending; from then on
// each is taken as cancelled without being shown (No, or the pre-filled text), so that no box
// holds the end up.
#include <string>

#include "core/base/operator_seam.h"

namespace vendaro {

class EndingAwareOperator : public Operator {
  public:
    explicit EndingAwareOperator(Operator& op) : op_(op) {}
    bool ending = false;

    void information(const std::string& text) override {
        if (!ending)
            op_.information(text);
    }
    void error(const std::string& text) override {
        if (!ending)
            op_.error(text);
    }
    void notice(const std::string& text) override {
        if (!ending)
            op_.notice(text);
    }
    bool confirm(const std::string& text) override { return !ending && op_.confirm(text); }
    std::string prompt(const std::string& caption, const std::string& label,
                       const std::string& value) override {
        return ending ? value : op_.prompt(caption, label, value);
    }
    void ask(const std::string& text, std::function<void(bool)> answered) override {
        if (ending)
            answered(false);
        else
            op_.ask(text, std::move(answered));
    }
    std::string promptNumber(const std::string& caption, const std::string& label,
                             const std::string& value) override {
        return ending ? value : op_.promptNumber(caption, label, value);
    }

  private:
    Operator& op_;
};

}  // namespace vendaro
