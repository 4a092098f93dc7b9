#pragma once
// The customer display's slide show: the pictures of a folder one after another, each for three
// seconds, faded into the next, scaled with their aspect ratio kept on a black ground. Files that
// are not pictures are left out; a picture that cannot be read when its turn comes is skipped.
// Pictures are decoded on a thread of the show's own: a large photo would otherwise hold up the
// user interface thread, which also takes the scanner's input, every three seconds.
#include <QImage>
#include <QPixmap>
#include <QStringList>
#include <QThreadPool>
#include <QTimer>
#include <QVariantAnimation>
#include <QWidget>

#include <cstdint>

namespace vendaro::ui {

class SlideShow : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kPictureMs = 3000;
    static constexpr int kFadeMs = 700;

    explicit SlideShow(QWidget* parent = nullptr);
    // Waits for a picture still being decoded.
    ~SlideShow() override;

    // Stops the rotation, takes the picture files of the folder (by name) and starts again. A
    // missing folder leaves the show empty: a black area.
    void load(const QString& folder);
    // Off: a plain black area (the pictures stay listed for when it is on again).
    void setPicturesShown(bool shown);
    bool picturesShown() const { return shown_; }

    const QStringList& pictures() const { return files_; }
    // The picture on the screen now, -1 when none.
    int current() const { return current_; }
    // A picture is being decoded.
    bool decoding() const { return decoding_; }
    // Brings the next picture (the timer's step); it shows once decoded.
    void next();

    // A picture file decoded at the size it is shown at within `room` (JPEG decodes scaled down,
    // in a fraction of the time and memory). Null when the file cannot be read.
    static QImage Read(const QString& file, QSize room);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void restart();
    // Decodes picture index off this thread; a picture that does not decode passes the turn to the
    // next one, at most triesLeft pictures in all.
    void decode(int index, qsizetype triesLeft, bool fade);
    void decoded(std::uint64_t generation, int index, qsizetype triesLeft, bool fade, const QImage& image);
    QPixmap scaled(const QPixmap& source) const;

    QStringList files_;
    int current_ = -1;
    bool shown_ = true;
    bool decoding_ = false;
    std::uint64_t generation_ = 0;  // a decode of an older request is dropped
    QPixmap picture_;               // the current picture, at the widget's size
    QPixmap previous_;              // fading out
    QPixmap original_;
    QTimer rotation_;
    QVariantAnimation fade_;
    QThreadPool decoder_;  // last: waits for its work before the rest goes
};

}  // namespace vendaro::ui
