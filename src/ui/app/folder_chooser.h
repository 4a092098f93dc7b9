#pragma once
// A folder or file chooser for a finger: large rows, one tap enters a folder, shortcuts to the
// removable media and the home folder. Used for backups to and from a USB stick. Hidden folders
// are not listed; in file mode only files with the given suffix are.
#include <QDialog>
#include <QString>

class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;

namespace vendaro::ui {

class FolderChooser : public QDialog {
    Q_OBJECT
  public:
    enum class Mode { Folder, File };
    // accept: the caption of the button that takes the choice.
    FolderChooser(Mode mode, const QString& title, const QString& accept, QString fileSuffix = {},
                  QWidget* parent = nullptr);

    // The folder shown first: the first removable medium mounted (/media/<user>/..., /run/media/
    // <user>/...), else the home folder.
    static QString StartFolder();
    void showFolder(const QString& folder);
    const QString& folder() const { return folder_; }
    // The file chosen (file mode) or the folder shown (folder mode).
    QString chosen() const;

  private:
    QLabel* Cesta = nullptr;
    QListWidget* Polozky = nullptr;
    QPushButton* NahoruBut = nullptr;
    QPushButton* MediaBut = nullptr;
    QPushButton* DomuBut = nullptr;
    QPushButton* VybratBut = nullptr;
    QPushButton* ZrusitBut = nullptr;

    void tapped(QListWidgetItem* item);
    void updateButtons();

    Mode mode_;
    QString suffix_;
    QString folder_;
};

}  // namespace vendaro::ui
