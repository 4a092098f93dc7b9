#pragma once
// The touch button of the goods and category pages: a word-wrapped caption on a coloured tile
// with a price badge in its top right corner. The goods code is its tooltip. It never takes the
// keyboard focus, so a scanner keeps typing into the code field while the cashier taps.
#include <QAbstractButton>
#include <QColor>

#include "core/base/common_routines.h"

namespace vendaro::ui {

// A colour of the data files (0x00BBGGRR) as a QColor.
QColor ToQColor(Color bbggrr);

class GoodsButton : public QAbstractButton {
    Q_OBJECT
  public:
    explicit GoodsButton(QWidget* parent = nullptr);

    // The caption is the button's text().
    void setBadge(const QString& badge);
    QString badge() const { return badge_; }

    void setColours(const QColor& button, const QColor& text);
    QColor buttonColour() const { return button_; }
    QColor textColour() const { return text_; }

    // Pixel height of the caption font.
    void setCaptionPixelSize(int pixels);
    int captionPixelSize() const { return captionPixels_; }

    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QString badge_;
    QColor button_{Qt::blue};
    QColor text_{Qt::white};
    int captionPixels_ = 12;
};

}  // namespace vendaro::ui
