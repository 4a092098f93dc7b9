#include "ui/display/slide_show.h"

#include <QDir>
#include <QImageReader>
#include <QPainter>

namespace vendaro::ui {

SlideShow::SlideShow(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("SlideShow"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    rotation_.setInterval(kPictureMs);
    connect(&rotation_, &QTimer::timeout, this, &SlideShow::next);
    fade_.setStartValue(0.0);
    fade_.setEndValue(1.0);
    fade_.setDuration(kFadeMs);
    connect(&fade_, &QVariantAnimation::valueChanged, this, [this] { update(); });
    connect(&fade_, &QVariantAnimation::finished, this, [this] {
        previous_ = QPixmap();
        update();
    });
}

void SlideShow::load(const QString& folder) {
    rotation_.stop();
    fade_.stop();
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
    // A picture that does not load (damaged, removed since) is passed over; one round at most.
    for (qsizetype tried = 0; tried < files_.size(); ++tried) {
        const int candidate = static_cast<int>((current_ + 1) % files_.size());
        current_ = candidate;
        QImageReader reader(files_[candidate]);
        reader.setDecideFormatFromContent(true);
        reader.setAutoTransform(true);
        const QImage image = reader.read();
        if (image.isNull())
            continue;
        previous_ = picture_;
        original_ = QPixmap::fromImage(image);
        picture_ = scaled(original_);
        if (!previous_.isNull()) {
            fade_.stop();
            fade_.start();
        }
        update();
        return;
    }
    current_ = -1;
    picture_ = original_ = QPixmap();
    update();
}

QPixmap SlideShow::scaled(const QPixmap& source) const {
    if (source.isNull() || width() <= 0 || height() <= 0)
        return {};
    return source.scaled(size(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

void SlideShow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    picture_ = scaled(original_);
    previous_ = QPixmap();
}

void SlideShow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    if (!shown_)
        return;
    const auto centred = [this](const QPixmap& pm) {
        return QPoint((width() - pm.width()) / 2, (height() - pm.height()) / 2);
    };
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
