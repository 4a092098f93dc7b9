#pragma once
// Quick choices: the maker's quick-choice sheet as a picture. The register has no address to load
// that picture from, so the window says so; its menu item stays hidden.
#include <QWidget>

class QLabel;

namespace vendaro::ui {

class TForm3 : public QWidget {
    Q_OBJECT
  public:
    explicit TForm3(QWidget* parent = nullptr);

    // The picture, or the notice while there is none.
    QLabel* Obrazek = nullptr;
    // Shows a loaded picture instead of the notice.
    void setPicture(const QPixmap& picture);
};

}  // namespace vendaro::ui
