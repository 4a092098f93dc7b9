#pragma once
// The on-screen keyboard of every field people type into, for a shop with a touch screen and no
// keyboard: the Czech text keyboard, or the keypad for a field that takes only numbers, in a
// panel over the field's window on the side away from the field (a dialog too small for both
// grows by the panel and shrinks back). One filter of the application serves every window: it
// opens the panel when a field is tapped (automaticky), also when a field gets the keyboard focus
// (vždy), or never (nikdy). In automaticky a key of a hardware keyboard or a scanner typed into the
// field closes the panel again, so it never stands in the way of either. Windows and fields with a
// keyboard of their own are marked and left alone.
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include <functional>

class QPushButton;

namespace vendaro::ui {

class Keypad;
class TextKeyboard;

// The panel: the text keyboard or the keypad, with a key that clears the field and one that
// hides the panel. Its keys never take the focus.
class ScreenKeyboardPanel final : public QWidget {
    Q_OBJECT
  public:
    explicit ScreenKeyboardPanel(QWidget* window);

    // Types into this field from now on, with the keypad when numbers is true.
    void serve(QWidget* field, bool numbers);
    bool numbers() const { return numbers_; }
    // The height it needs.
    int neededHeight() const;

    TextKeyboard* text() const { return text_; }
    Keypad* keypad() const { return keypad_; }
    QPushButton* hideKey() const { return hide_; }

  signals:
    void hideRequested();

  private:
    void clearField();

    TextKeyboard* text_ = nullptr;
    Keypad* keypad_ = nullptr;
    QPushButton* clear_ = nullptr;
    QPushButton* hide_ = nullptr;
    QPointer<QWidget> field_;
    bool numbers_ = false;
};

class ScreenKeyboard final : public QObject {
    Q_OBJECT
  public:
    // The values of the setting "Klávesnice na obrazovce" (KlavesniceNaObrazovce).
    enum class Mode { Automatic = 0, Always = 1, Never = 2 };

    // mode is read at each event, so a change of the setting acts at once.
    explicit ScreenKeyboard(std::function<Mode()> mode, QObject* parent = nullptr);
    ~ScreenKeyboard() override;

    // The widget and every field inside it have a keyboard of their own.
    static void keepOwnKeyboard(QWidget& widget);

    // The field typed into now; null while the panel is closed.
    QWidget* field() const { return field_; }
    ScreenKeyboardPanel* panel() const { return panel_; }

    // Opens the panel for an editable field (also when another one is open); nothing for a
    // widget that is no such field.
    void open(QWidget* field);
    void close();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void place();
    void grow(QWidget* window, int height);
    void shrink();

    std::function<Mode()> mode_;
    QPointer<QWidget> field_;
    QPointer<ScreenKeyboardPanel> panel_;
    // A window that grew by the panel: its geometry and contents margins before.
    QPointer<QWidget> grown_;
    QRect grownFrom_;
    QMargins grownMargins_;
    bool placing_ = false;
};

// The field a person types into that the widget is or belongs to (a combo box's or a spin box's
// line edit stands for its box); null for anything else, a read-only or disabled field included.
QWidget* EditableField(QWidget* widget);
// Whether the field takes only numbers: a number hint, or a validator that refuses a letter.
bool TakesNumbersOnly(const QWidget* field);

}  // namespace vendaro::ui
