#pragma once
// A combo box for a finger: a wide drop-down button with a large arrow drawn over the styled one
// (a style sheet that widens the button leaves the arrow out), and rows of its open list at least
// kRowHeight high (the style draws them as menu entries, which a style sheet's item height misses).
#include <QComboBox>

namespace vendaro::ui {

class TouchComboBox : public QComboBox {
    Q_OBJECT
  public:
    // The width of the drop-down button in the style sheets that use this box.
    static constexpr int kButtonWidth = 40;
    static constexpr int kRowHeight = 48;

    explicit TouchComboBox(QWidget* parent = nullptr);

  protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace vendaro::ui
