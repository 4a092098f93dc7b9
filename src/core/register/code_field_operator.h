#pragma once
// The operator as a sale by the code field meets it: while a code is being sold, a message (a code
// without a card, no stock, a quantity that cannot be used) is a notice, shown without taking the
// keyboard, so that a scanner's next code is never lost to a message box. Questions (the
// quantity) stay questions; what goes to direct() stays a message box. Outside a sale by code
// everything passes to the operator unchanged.
#include <string>
#include <utility>

#include "core/base/operator_seam.h"

namespace vendaro::till {

class CodeFieldOperator final : public Operator {
  public:
    explicit CodeFieldOperator(Operator& op) : op_(op) {}

    void information(const std::string& text) override {
        if (selling_)
            op_.notice(text);
        else
            op_.information(text);
    }
    void error(const std::string& text) override {
        if (selling_)
            op_.notice(text);
        else
            op_.error(text);
    }
    void notice(const std::string& text) override { op_.notice(text); }
    // The operator itself, for messages that stay message boxes.
    Operator& direct() { return op_; }
    bool confirm(const std::string& text) override { return op_.confirm(text); }
    std::string prompt(const std::string& caption, const std::string& label,
                       const std::string& value) override {
        return op_.prompt(caption, label, value);
    }
    std::string promptNumber(const std::string& caption, const std::string& label,
                             const std::string& value) override {
        return op_.promptNumber(caption, label, value);
    }
    void ask(const std::string& text, std::function<void(bool)> answered) override {
        op_.ask(text, std::move(answered));
    }

    // Messages are notices for the life of one.
    class Selling {
      public:
        explicit Selling(CodeFieldOperator& op) : op_(op), before_(op.selling_) { op_.selling_ = true; }
        ~Selling() { op_.selling_ = before_; }
        Selling(const Selling&) = delete;
        Selling& operator=(const Selling&) = delete;

      private:
        CodeFieldOperator& op_;
        bool before_;
    };

  private:
    Operator& op_;
    bool selling_ = false;
};

}  // namespace vendaro::till
