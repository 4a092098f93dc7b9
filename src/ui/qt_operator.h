#pragma once
// The operator seam on Qt: modal message boxes and input boxes with large buttons for a finger.
// A "\r" in a text breaks the line.
#include <QString>

#include "core/base/operator_seam.h"

namespace vendaro::ui {

class QtOperator : public Operator {
  public:
    void information(const std::string& text) override;
    void error(const std::string& text) override;
    bool confirm(const std::string& text) override;
    std::string prompt(const std::string& caption, const std::string& label,
                       const std::string& value) override;
    // The same with an on-screen keypad under the field.
    std::string promptNumber(const std::string& caption, const std::string& label,
                             const std::string& value) override;
};

// "\r\n" and "\r" become "\n".
QString OperatorText(const std::string& text);

}  // namespace vendaro::ui
