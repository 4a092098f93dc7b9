/*
 * Shows a modal, finger-sized browser that opens on the first USB stick it finds. The operator
 * steps through folders to choose either a folder or, in File mode, a file with the given suffix.
 * showFolder refills the list from folder_ and stores each row's absolute path and a folder flag
 * under two item roles. tapped either opens a folder row or selects a file row, and updateButtons
 * then enables Up and the accept button from folder_ and the current row. The caller runs exec
 * and, on acceptance, reads chosen.
 */
#include "ui/app/folder_chooser.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>
#include <utility>

#include "ui/base/touch_style.h"

namespace vendaro::ui {

namespace {

// These custom item roles sit above Qt::UserRole, so they never clash with the text and icon
// roles.
constexpr int kPathRole = Qt::UserRole + 1;
constexpr int kIsFolderRole = Qt::UserRole + 2;

// When USER is empty or unset, the name of the home folder is used instead.
QString UserName() {
    const QString user = qEnvironmentVariable("USER");
    return user.isEmpty() ? QDir::home().dirName() : user;
}

// Where desktops mount a USB stick.
QStringList MediaRoots() {
    // The roots are tried in this order: the first two are per user, and the last is shared.
    return {QStringLiteral("/run/media/") + UserName(), QStringLiteral("/media/") + UserName(),
            QStringLiteral("/media")};
}

QStringList Subfolders(const QString& folder) {
    // Returns only folders, without . and .., sorted by name with case ignored; a folder that
    // cannot be read gives an empty list.
    return QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
}

}  // namespace

FolderChooser::FolderChooser(Mode mode, const QString& title, const QString& accept, QString fileSuffix,
                             QWidget* parent)
    : QDialog(parent), mode_(mode), suffix_(std::move(fileSuffix)) {
    setObjectName(QStringLiteral("FolderChooser"));
    setWindowTitle(title);
    setModal(true);
    resize(900, 640);
    setStyleSheet(QStringLiteral(
        "#FolderChooser { background: #ECEFF1; }"
        "QLabel { font-size: 14pt; color: #263238; }"
        "#Polozky { font-size: 17pt; background: white; border: 1px solid #90A4AE; }"
        "#Polozky::item { min-height: 56px; padding: 0 10px; border-bottom: 1px solid #ECEFF1; color: "
        "#263238; }"
        "#Polozky::item:selected { background: #FFCA28; color: #263238; }"
        "QPushButton { font-size: 15pt; min-height: 52px; padding: 0 18px; background: #FAFAFA;"
        " border: 1px solid #90A4AE; border-radius: 6px; color: #263238; }"
        "QPushButton:pressed { background: #CFD8DC; }"
        "QPushButton:disabled { color: #6B7B83; background: #E0E0E0; }"
        "#VybratBut { font-weight: bold; background: #2E7D32; color: white; border-color: #1B5E20; }"
        "#VybratBut:disabled { background: #7A9E7E; color: #FFFFFF; }"));

    Cesta = new QLabel(this);
    Cesta->setObjectName(QStringLiteral("Cesta"));
    Cesta->setWordWrap(true);
    Polozky = new QListWidget(this);
    Polozky->setObjectName(QStringLiteral("Polozky"));
    Polozky->setAccessibleName(mode == Mode::File ? QStringLiteral("Složky a zálohy")
                                                  : QStringLiteral("Složky"));
    Polozky->setIconSize(QSize(32, 32));
    // A click and an activation both lead to tapped, so one tap is enough to open a folder or
    // select a file.
    connect(Polozky, &QListWidget::itemClicked, this, &FolderChooser::tapped);
    connect(Polozky, &QListWidget::itemActivated, this, &FolderChooser::tapped);

    NahoruBut = TapButton(this, "NahoruBut", QStringLiteral("Nahoru"), QStringLiteral("O složku výš"));
    MediaBut =
        TapButton(this, "MediaBut", QStringLiteral("USB disky"), QStringLiteral("Připojené výměnné disky"));
    DomuBut = TapButton(this, "DomuBut", QStringLiteral("Domů"), QStringLiteral("Domovská složka"));
    VybratBut = TapButton(this, "VybratBut", accept);
    ZrusitBut = TapButton(this, "ZrusitBut", QStringLiteral("Zrušit"));
    connect(NahoruBut, &QPushButton::clicked, this, [this] {
        // cdUp fails at the root, and the view then stays where it is.
        QDir up(folder_);
        if (up.cdUp())
            showFolder(up.absolutePath());
    });
    // Opens the first media root that exists, showing the root itself rather than a stick inside
    // it, and opens / when none exists.
    connect(MediaBut, &QPushButton::clicked, this, [this] {
        for (const QString& root : MediaRoots())
            if (QFileInfo(root).isDir()) {
                showFolder(root);
                return;
            }
        showFolder(QStringLiteral("/"));
    });
    connect(DomuBut, &QPushButton::clicked, this, [this] { showFolder(QDir::homePath()); });
    connect(VybratBut, &QPushButton::clicked, this, &QDialog::accept);
    connect(ZrusitBut, &QPushButton::clicked, this, &QDialog::reject);

    auto* places = new QHBoxLayout;
    places->setSpacing(10);
    places->addWidget(NahoruBut);
    places->addWidget(MediaBut);
    places->addWidget(DomuBut);
    places->addStretch(1);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    buttons->addStretch(1);
    buttons->addWidget(VybratBut);
    buttons->addWidget(ZrusitBut);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(10);
    column->addWidget(Cesta);
    column->addLayout(places);
    column->addWidget(Polozky, 1);
    column->addLayout(buttons);

    // Called last because showFolder fills Cesta and Polozky, and updateButtons uses the buttons,
    // all of which are made above.
    showFolder(StartFolder());
}

// Returns the alphabetically first subfolder of the first media root that has any. For example,
// with nothing under /run/media/<user> and a stick named STICK under /media/<user>, it starts in
// /media/<user>/STICK. With no stick at all it returns the home folder.
QString FolderChooser::StartFolder() {
    for (const QString& root : MediaRoots()) {
        const QStringList sticks = Subfolders(root);
        if (!sticks.isEmpty())
            return QDir(root).absoluteFilePath(sticks.front());
    }
    return QDir::homePath();
}

void FolderChooser::showFolder(const QString& folder) {
    // Stored as an absolute path, so the Up button and the root check compare full paths.
    folder_ = QDir(folder).absolutePath();
    Cesta->setText(QStringLiteral("Složka: ") + folder_);
    // Clearing drops the current row, so in File mode the accept button stays disabled until a
    // file is tapped again.
    Polozky->clear();
    for (const QString& name : Subfolders(folder_)) {
        auto* item = new QListWidgetItem(style()->standardIcon(QStyle::SP_DirIcon), name, Polozky);
        item->setData(kPathRole, QDir(folder_).absoluteFilePath(name));
        item->setData(kIsFolderRole, true);
    }
    if (mode_ == Mode::File) {
        // Folders are listed first in both modes; in File mode the matching files follow, newest
        // first, and Folder mode shows no files.
        const QStringList files = QDir(folder_).entryList({QStringLiteral("*") + suffix_}, QDir::Files,
                                                          QDir::Time);  // the newest backup first
        for (const QString& name : files) {
            auto* item = new QListWidgetItem(style()->standardIcon(QStyle::SP_FileIcon), name, Polozky);
            item->setData(kPathRole, QDir(folder_).absoluteFilePath(name));
            item->setData(kIsFolderRole, false);
        }
    }
    updateButtons();
}

// In Folder mode the folder shown is the answer, whatever row is selected. In File mode only a
// selected file row counts, and a folder row or no row gives an empty string.
QString FolderChooser::chosen() const {
    if (mode_ == Mode::Folder)
        return folder_;
    const QListWidgetItem* item = Polozky->currentItem();
    return item != nullptr && !item->data(kIsFolderRole).toBool() ? item->data(kPathRole).toString()
                                                                  : QString();
}

void FolderChooser::tapped(QListWidgetItem* item) {
    if (item == nullptr)
        return;
    if (item->data(kIsFolderRole).toBool()) {
        showFolder(item->data(kPathRole).toString());
        return;
    }
    Polozky->setCurrentItem(item);
    updateButtons();
}

void FolderChooser::updateButtons() {
    NahoruBut->setEnabled(folder_ != QStringLiteral("/"));
    // Folder mode can always accept the folder shown, while File mode needs a file row to be
    // selected.
    VybratBut->setEnabled(mode_ == Mode::Folder || !chosen().isEmpty());
}

}  // namespace vendaro::ui
