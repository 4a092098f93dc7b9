#pragma once
// A window that shows the operator's notices on a line of its own (Operator::notice), so that a
// refusal never takes the keyboard from it. The Qt operator hands a notice to the active window
// when it is one, else to a shown one; with none shown the notice is a message box.
#include <QString>

namespace vendaro::ui {

class NoticeLine {
  public:
    virtual ~NoticeLine() = default;
    virtual void showNotice(const QString& text) = 0;
};

}  // namespace vendaro::ui
