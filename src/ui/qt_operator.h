#pragma once
// The operator seam on Qt: modal message boxes and input boxes with large buttons for a finger.
// A "\r" in a text breaks the line.
#include <QPointer>
#include <QString>

#include <vector>

#include "core/base/operator_seam.h"

class QMessageBox;

namespace vendaro::ui {

class QtOperator : public Operator {
  public:
    QtOperator() = default;
    // Questions still open go with the operator.
    ~QtOperator() override;
    QtOperator(const QtOperator&) = delete;
    QtOperator& operator=(const QtOperator&) = delete;

    void information(const std::string& text) override;
    void error(const std::string& text) override;
    // On the notice line (NoticeLine) of the active window, else of a shown one, with a sound,
    // without taking the keyboard; a message box when no shown window has such a line.
    void notice(const std::string& text) override;
    bool confirm(const std::string& text) override;
    std::string prompt(const std::string& caption, const std::string& label,
                       const std::string& value) override;
    // The same with an on-screen keypad under the field.
    std::string promptNumber(const std::string& caption, const std::string& label,
                             const std::string& value) override;
    // Not modal, shown without taking the keyboard, in front, with no default button.
    void ask(const std::string& text, std::function<void(bool)> answered) override;

  private:
    std::vector<QPointer<QMessageBox>> asked_;
};

// "\r\n" and "\r" become "\n".
QString OperatorText(const std::string& text);

}  // namespace vendaro::ui
