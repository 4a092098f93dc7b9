#pragma once
// The receipt window: the composed receipt text in the memo Ucet, shown before printing.
#include <QWidget>

class QPlainTextEdit;

namespace vendaro::ui {

class TForm9 : public QWidget {
    Q_OBJECT
public:
    explicit TForm9(QWidget* parent = nullptr);

    QPlainTextEdit* Ucet = nullptr;
};

}  // namespace vendaro::ui
