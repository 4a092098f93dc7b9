#pragma once
// The waiting window: shown with a title (e.g. "Čekáme na EET...") while a long operation runs
// on the user-interface thread.
#include <QWidget>

class QLabel;

namespace vendaro::ui {

class TForm10 : public QWidget {
    Q_OBJECT
public:
    explicit TForm10(QWidget* parent = nullptr);

    QLabel* Titulek = nullptr;
};

}  // namespace vendaro::ui
