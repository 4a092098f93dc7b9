/*
 * Shows a picture downloaded from the address in settings each time the window is shown, with a
 * text notice while loading or when there is none. showEvent starts the download on a jthread,
 * which posts its result back to the GUI thread through a queued call to delivered(). delivered()
 * drops any result whose number is not the latest in issued_. picture_ keeps the full picture, so
 * showPicture can rescale it on every resize.
 */
#include "ui/register/quick_choices_window.h"

#include <QImage>
#include <QLabel>
#include <QMetaObject>
#include <QPixmap>
#include <QVBoxLayout>

#include "core/app/update_check.h"
#include "core/config/settings.h"

namespace vendaro::ui {

// The trust file is set here. setCaFile can replace it, and each showing copies the current value
// into its worker.
QuickChoicesWindow::QuickChoicesWindow(const Settings& settings, QWidget* parent)
    : QWidget(parent, Qt::Window), caFile_(UpdateServerTrustFile()), settings_(settings) {
    setObjectName(QStringLiteral("Form3"));
    setWindowTitle(QStringLiteral("Rychlé volby"));
    resize(800, 600);
    auto* column = new QVBoxLayout(this);
    Obrazek = new QLabel(this);
    Obrazek->setObjectName(QStringLiteral("Obrazek"));
    Obrazek->setAccessibleName(QStringLiteral("Rychlé volby"));
    Obrazek->setAlignment(Qt::AlignCenter);
    // A minimum of one pixel lets the label shrink below the pixmap's size, so the window can be
    // made smaller and the picture scaled down.
    Obrazek->setMinimumSize(1, 1);
    Obrazek->setStyleSheet(QStringLiteral("font-size: 18pt; color: #37474F;"));
    column->addWidget(Obrazek);
}

void QuickChoicesWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    const std::string address = settings_.AdresaAktualizaci;
    // Every showing takes a new number, even without a server, so a result still coming from an
    // earlier showing is dropped.
    const std::uint64_t number = ++issued_;
    if (address.empty()) {
        showNotice(
            QStringLiteral("Obrázek rychlých voleb není k dispozici: "
                           "server, odkud se načítá, není v této pokladně nastaven."));
        return;
    }
    showNotice(QStringLiteral("Načítám obrázek rychlých voleb…"));
    // A new showing replaces a download still under way.
    worker_ = std::jthread([this, number, address, ca = caFile_](std::stop_token stop) {
        const Outcome<std::string> got = DownloadQuickChoices(address, ca, stop);
        QImage picture;
        QString problem = got ? QString() : QString::fromStdString(got.message());
        if (got && !picture.loadFromData(reinterpret_cast<const uchar*>(got->data()),
                                         static_cast<int>(got->size()))) {
            problem = QStringLiteral("Obrázek rychlých voleb nelze načíst: server neposlal obrázek.");
        }
        // A stopped download posts nothing back.
        if (stop.stop_requested())
            return;
        QMetaObject::invokeMethod(
            this, [this, number, picture, problem] { delivered(number, picture, problem); },
            Qt::QueuedConnection);
    });
}

void QuickChoicesWindow::delivered(std::uint64_t number, const QImage& picture, const QString& problem) {
    // A result from an older showing is ignored.
    if (number != issued_)
        return;
    if (picture.isNull()) {
        showNotice(problem);
        emit loaded(false);
        return;
    }
    picture_ = picture;
    showPicture();
    emit loaded(true);
}

void QuickChoicesWindow::showNotice(const QString& text) {
    picture_ = QImage();
    Obrazek->setPixmap(QPixmap());
    Obrazek->setWordWrap(true);
    Obrazek->setText(text);
}

void QuickChoicesWindow::showPicture() {
    Obrazek->setWordWrap(false);
    Obrazek->setPixmap(
        QPixmap::fromImage(picture_.scaled(Obrazek->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

void QuickChoicesWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (!picture_.isNull())
        showPicture();
}

}  // namespace vendaro::ui
