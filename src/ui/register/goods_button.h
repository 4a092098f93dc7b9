#pragma once
// The touch button of the goods and category pages: a word-wrapped caption on a coloured tile
// with a price badge in its top right corner. The goods code is its tooltip. It never takes the
// keyboard focus, so a scanner keeps typing into the code field while the cashier taps.
#include <QAbstractButton>
#include <QColor>
#include <QRectF>
#include <QString>
#include <QVector>

#include "core/base/common_routines.h"

class QPainter;

namespace vendaro::ui {

// A colour of the data files (0x00BBGGRR) as a QColor.
QColor ToQColor(Color bbggrr);

// The mark of goods at or below their minimum stock: a bright red disc with a white rim and "!".
// The goods button paints it in its corner, the warehouse's card list shows it as an icon.
void PaintLowStockMark(QPainter& p, const QRectF& disc, qreal rim);

// How a caption is drawn on a tile: its lines and their boxes, at the font size that lets it fit.
struct CaptionLayout {
    struct Line {
        QString text;
        QRectF box;
    };
    QVector<Line> lines;
    int pixels = 0;    // the caption font's pixel height used
    bool cut = false;  // the caption did not fit whole even at the smallest size
};

// The caption wrapped at word boundaries and centred in area. It goes below the badge when it fits
// there, else it starts at the top with the lines beside the badge narrower. The font shrinks from
// pixels down to smallest (a size still read at arm's length) before a word is split or the text cut; the end
// that must stay (the stock level) is never cut: what is cut is the name before it, with an ellipsis.
CaptionLayout LayOutCaption(const QString& text, const QString& keepEnd, QFont font, int pixels,
                            const QRectF& area, const QRectF& badge, int smallest = 10);

class GoodsButton : public QAbstractButton {
    Q_OBJECT
  public:
    explicit GoodsButton(QWidget* parent = nullptr);

    // The caption is the button's text().
    void setBadge(const QString& badge);
    QString badge() const { return badge_; }

    // Goods at or below their minimum stock: a red badge with "!" in the top left corner.
    void setLowStock(bool low);
    bool lowStock() const { return lowStock_; }

    void setColours(const QColor& button, const QColor& text);
    QColor buttonColour() const { return button_; }
    QColor textColour() const { return text_; }

    // The end of the caption that is always shown whole (" [12]": the stock level).
    void setKeptEnd(const QString& end);
    QString keptEnd() const { return keptEnd_; }
    // The caption as the last paint laid it out.
    const CaptionLayout& captionLayout() const { return caption_; }

    // Pixel height of the caption font.
    void setCaptionPixelSize(int pixels);
    int captionPixelSize() const { return captionPixels_; }
    // The size a caption that does not fit may shrink to before it is cut (10 unless set).
    void setSmallestCaptionPixelSize(int pixels);

    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QString badge_;
    QString keptEnd_;
    CaptionLayout caption_;
    QColor button_{Qt::blue};
    QColor text_{Qt::white};
    int captionPixels_ = 12;
    int smallestCaption_ = 10;
    bool lowStock_ = false;
};

}  // namespace vendaro::ui
