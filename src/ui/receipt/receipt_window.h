#pragma once
// The receipt window: the composed receipt in the memo Ucet, a small window on top of the others
// while a receipt is made and printed. The text is shown in a fixed-pitch font so that the padded
// columns of the receipt line up as on the printer.
#include <string>
#include <vector>

#include <QStringList>
#include <QWidget>

class QPlainTextEdit;

namespace vendaro::ui {

class ReceiptTextWindow : public QWidget {
    Q_OBJECT
  public:
    explicit ReceiptTextWindow(QWidget* parent = nullptr);

    // The memo's text, one receipt line per text line.
    void setLines(const std::vector<std::string>& lines);
    std::vector<std::string> lines() const;
    // The memo emptied (the run ends).
    void clear();

  protected:
    static constexpr int kMinimumWidth = 350;
    // Centred on the screen each time it is shown.
    void showEvent(QShowEvent* event) override;

  private:
    QPlainTextEdit* Ucet = nullptr;

    void fitWidth(const QStringList& lines);
    void centre();
};

}  // namespace vendaro::ui
