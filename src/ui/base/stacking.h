#pragma once
// One stacking rule for the whole program: a message or a question is in front of every other
// window (the splash screen, a waiting window and the customer display stay above ordinary
// windows, so a message does too) and its buttons take a tap. A waiting window steps aside while
// one is up, so that it never covers or cuts off the message about its work; it comes back
// afterwards when its work goes on.
#include <QPointer>
#include <QWidget>

#include <vector>

class QDialog;

namespace vendaro::ui {

// Marks a window that informs while work runs (the waiting window): it steps aside for messages.
void StepsAsideForMessages(QWidget& window);

// Lives around a dialog's exec(): puts the dialog in front and the waiting windows aside.
class InFront {
  public:
    explicit InFront(QDialog& dialog);
    ~InFront();
    InFront(const InFront&) = delete;
    InFront& operator=(const InFront&) = delete;

  private:
    std::vector<QPointer<QWidget>> aside_;
};

}  // namespace vendaro::ui
