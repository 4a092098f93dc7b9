#pragma once
// Quick choices: the maker's quick-choice sheet, a picture fetched from the update server each time
// the window is shown. The download runs on a worker thread; without a server, or when the
// download or the picture fails, the window says so in Czech. Its menu item stays hidden.
#include <QImage>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <filesystem>
#include <thread>
#include <utility>

class QLabel;

namespace vendaro {
struct Settings;
}

namespace vendaro::ui {

class QuickChoicesWindow : public QWidget {
    Q_OBJECT
  public:
    explicit QuickChoicesWindow(const Settings& settings, QWidget* parent = nullptr);

    // Trust anchors of the server, as for the update check; empty: the system's.
    void setCaFile(std::filesystem::path file) { caFile_ = std::move(file); }

  signals:
    // A download started by showing the window has ended (picture shown or notice set).
    void loaded(bool ok);

  protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    // The picture, or a notice while there is none.
    QLabel* Obrazek = nullptr;
    std::filesystem::path caFile_;

    void showNotice(const QString& text);
    void showPicture();
    void delivered(std::uint64_t number, const QImage& picture, const QString& problem);

    const Settings& settings_;
    QImage picture_;            // the picture shown, kept for resizing
    std::uint64_t issued_ = 0;  // downloads started; only the newest one's result counts
    std::jthread worker_;       // last: stopped and joined first when the window goes
};

}  // namespace vendaro::ui
