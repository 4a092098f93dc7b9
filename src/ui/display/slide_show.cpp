/*
 * Shows a folder's picture files in turn. load lists the readable ones, and restart and the
 * rotation timer call next. decode reads the file on the single-thread pool and queues decoded
 * back to the widget's thread. Each decode raises generation_, so the result of a superseded
 * decode, load or resize is dropped. decoded keeps the full-size original and a copy scaled to the
 * widget. While a previous picture is kept, the fade animation triggers repaints and paintEvent
 * blends the two pictures by its value.
 */
#include "ui/display/slide_show.h"

#include <QDir>
#include <QImageReader>
#include <QPainter>

namespace vendaro::ui {

SlideShow::SlideShow(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("SlideShow"));
    // paintEvent fills the whole area black before drawing, so no background needs erasing first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // One thread: decodes run one after another, not side by side.
    decoder_.setMaxThreadCount(1);
    rotation_.setInterval(kPictureMs);
    connect(&rotation_, &QTimer::timeout, this, &SlideShow::next);
    fade_.setStartValue(0.0);
    fade_.setEndValue(1.0);
    fade_.setDuration(kFadeMs);
    connect(&fade_, &QVariantAnimation::valueChanged, this, [this] { update(); });
    connect(&fade_, &QVariantAnimation::finished, this, [this] {
        // Once the fade ends only the new picture remains, drawn at full opacity.
        previous_ = QPixmap();
        update();
    });
}

SlideShow::~SlideShow() {
    decoder_.clear();
    decoder_.waitForDone();
}

void SlideShow::load(const QString& folder) {
    rotation_.stop();
    fade_.stop();
    // A decode still running for the old folder now carries an older generation and is dropped.
    ++generation_;
    decoding_ = false;
    files_.clear();
    current_ = -1;
    picture_ = previous_ = original_ = QPixmap();
    const QDir dir(folder);
    if (!folder.isEmpty() && dir.exists()) {
        for (const QString& name : dir.entryList(QDir::Files | QDir::Readable, QDir::Name)) {
            const QString path = dir.filePath(name);
            // Only the header is read here: the folder may hold anything.
            QImageReader reader(path);
            reader.setDecideFormatFromContent(true);
            if (reader.canRead())
                files_.push_back(path);
        }
    }
    restart();
}

void SlideShow::setPicturesShown(bool shown) {
    if (shown_ == shown)
        return;
    shown_ = shown;
    restart();
}

void SlideShow::restart() {
    rotation_.stop();
    if (shown_ && !files_.isEmpty()) {
        next();
        if (files_.size() > 1)
            rotation_.start();
    }
    update();
}

void SlideShow::next() {
    if (files_.isEmpty())
        return;
    // Wraps around: with 3 files and current_ 2 it decodes 0; from -1 it starts at 0. triesLeft is
    // the file count, so each file is tried at most once.
    decode(static_cast<int>((current_ + 1) % files_.size()), files_.size(), true);
}

void SlideShow::decode(int index, qsizetype triesLeft, bool fade) {
    const std::uint64_t generation = ++generation_;
    decoding_ = true;
    // The path and size are captured by value, so the pool's task does not read the widget's
    // members.
    const QString file = files_[index];
    const QSize room = size();
    decoder_.start([this, generation, index, triesLeft, fade, file, room] {
        const QImage image = Read(file, room);
        QMetaObject::invokeMethod(
            this, [=, this] { decoded(generation, index, triesLeft, fade, image); }, Qt::QueuedConnection);
    });
}

void SlideShow::decoded(std::uint64_t generation, int index, qsizetype triesLeft, bool fade,
                        const QImage& image) {
    if (generation != generation_)
        return;
    decoding_ = false;
    if (image.isNull()) {
        // Damaged or removed since the folder was read: passed over, one round at most.
        if (triesLeft > 1) {
            // Example: 3 files, starting at 1 with 3 tries: if 1 fails, 2 is tried with 2; if that
            // fails, 0 with 1; if 0 also fails, the show is cleared.
            decode(static_cast<int>((index + 1) % files_.size()), triesLeft - 1, fade);
            return;
        }
        current_ = -1;
        picture_ = original_ = previous_ = QPixmap();
        update();
        return;
    }
    current_ = index;
    // Without a fade, as after a resize, the new picture replaces the old one at once.
    previous_ = fade ? picture_ : QPixmap();
    original_ = QPixmap::fromImage(image);
    picture_ = scaled(original_);
    if (!previous_.isNull()) {
        fade_.stop();
        fade_.start();
    }
    update();
}

QImage SlideShow::Read(const QString& file, QSize room) {
    QImageReader reader(file);
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(true);
    // The header's size is that of the stored image; a quarter-turned picture is transposed to fit
    // room in its shown orientation, and the fit is transposed back for the reader. Example:
    // stored 4000x3000, turned, room 800x600: shown 3000x4000 fits as 450x600, so the reader is
    // given 600x450.
    const bool turned = reader.transformation().testFlag(QImageIOHandler::TransformationRotate90);
    QSize full = reader.size();
    if (full.isValid() && !room.isEmpty()) {
        if (turned)
            full.transpose();
        QSize fit = full.scaled(room, Qt::KeepAspectRatio);
        // Only scaled down: a picture smaller than room is decoded at full size and enlarged later
        // by scaled().
        if (fit.width() < full.width()) {
            if (turned)
                fit.transpose();
            reader.setScaledSize(fit);
        }
    }
    return reader.read();
}

QPixmap SlideShow::scaled(const QPixmap& source) const {
    if (source.isNull() || width() <= 0 || height() <= 0)
        return {};
    return source.scaled(size(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

void SlideShow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Rescaled from the original at once, so something fits the new size while the new decode
    // runs.
    picture_ = scaled(original_);
    previous_ = QPixmap();
    // The picture was decoded for the old size: decoded again for the new one, without a fade.
    if (shown_ && current_ >= 0 && current_ < files_.size())
        decode(current_, files_.size(), false);
}

void SlideShow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    if (!shown_)
        return;
    const auto centred = [this](const QPixmap& pm) {
        return QPoint((width() - pm.width()) / 2, (height() - pm.height()) / 2);
    };
    // With no previous picture t is 1, so the new picture is drawn opaque.
    const double t = previous_.isNull() ? 1.0 : fade_.currentValue().toDouble();
    if (!previous_.isNull()) {
        p.setOpacity(1.0 - t);
        p.drawPixmap(centred(previous_), previous_);
    }
    if (!picture_.isNull()) {
        p.setOpacity(t);
        p.drawPixmap(centred(picture_), picture_);
    }
}

}  // namespace vendaro::ui
