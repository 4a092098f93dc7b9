#pragma once
// The customer display's slide show: the pictures of a folder one after another, each for three
// seconds, faded into the next, scaled with their aspect ratio kept on a black ground. Files that
// are not pictures are left out; a picture that cannot be read when its turn comes is skipped.
#include <QPixmap>
#include <QStringList>
#include <QTimer>
#include <QVariantAnimation>
#include <QWidget>

namespace vendaro::ui {

class SlideShow : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kPictureMs = 3000;
    static constexpr int kFadeMs = 700;

    explicit SlideShow(QWidget* parent = nullptr);

    // Stops the rotation, takes the picture files of the folder (by name) and starts again. A
    // missing folder leaves the show empty: a black area.
    void load(const QString& folder);
    // Off: a plain black area (the pictures stay listed for when it is on again).
    void setPicturesShown(bool shown);
    bool picturesShown() const { return shown_; }

    const QStringList& pictures() const { return files_; }
    // The picture on the screen now, -1 when none.
    int current() const { return current_; }
    // Shows the next picture (the timer's step).
    void next();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void restart();
    QPixmap scaled(const QPixmap& source) const;

    QStringList files_;
    int current_ = -1;
    bool shown_ = true;
    QPixmap picture_;   // the current picture, at the widget's size
    QPixmap previous_;  // fading out
    QPixmap original_;
    QTimer rotation_;
    QVariantAnimation fade_;
};

}  // namespace vendaro::ui
