#pragma once
// An on/off slider for a finger: a checkable button drawn as a track with a knob.
#include <QAbstractButton>

namespace vendaro::ui {

class ToggleSwitch : public QAbstractButton {
    Q_OBJECT
  public:
    explicit ToggleSwitch(QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

  protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace vendaro::ui
