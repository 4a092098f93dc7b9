#pragma once
// A numeric keypad for a finger: digits, the decimal comma, backspace, clear and Enter. Its keys
// never take the focus; each press goes to the field that has the focus when that field is one of
// the keypad's fields, otherwise to the first of them. Enter acts as the key Enter in that field.
#include <QList>
#include <QPointer>
#include <QWidget>

class QPushButton;

namespace vendaro::ui {

class Keypad : public QWidget {
    Q_OBJECT
  public:
    explicit Keypad(QWidget* parent = nullptr);

    // The fields the keys type into; the first one is used when none of them has the focus.
    // A combo box stands for its line edit.
    void setFields(const QList<QWidget*>& fields);

    // The key of a text ("0".."9", ",", "⌫", "C", "Enter"); null for another text.
    QPushButton* key(const QString& text) const;

    // Sends one key to the current field.
    void press(const QString& text);

    QSize sizeHint() const override;

  private:
    QWidget* target() const;

    QList<QPointer<QWidget>> fields_;
    QList<QPushButton*> keys_;
};

}  // namespace vendaro::ui
