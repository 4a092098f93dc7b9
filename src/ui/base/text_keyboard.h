#pragma once
// A text keyboard for a finger, Czech letters included: digits, letters, the caps key, a few
// signs, space, backspace. Its keys never take the focus; each press types into the field of its
// window that has the focus (a line edit, an editable combo box, a spin box or a text page). The caps key
// makes the next letter a capital (twice: all of them, until it is pressed again); the letter keys show and
// name what they type.
#include <QList>
#include <QWidget>

class QPushButton;

namespace vendaro::ui {

class TextKeyboard : public QWidget {
    Q_OBJECT
  public:
    explicit TextKeyboard(QWidget* parent = nullptr);

    // The key that types this text (as its caption now reads), or a named key: "Mezera",
    // "Smazat" (caption ⌫), "Velká písmena". Null for another text.
    QPushButton* key(const QString& text) const;

  private:
    enum class Caps { Off, Once, Locked };
    void press(QPushButton* key);
    void setCaps(Caps caps);
    QWidget* target() const;

    QList<QPushButton*> letters_;
    QList<QPushButton*> keys_;
    QPushButton* caps_ = nullptr;
    QPushButton* backspace_ = nullptr;
    Caps capsState_ = Caps::Off;
};

}  // namespace vendaro::ui
