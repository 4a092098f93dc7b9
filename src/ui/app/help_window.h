#pragma once
// The manual inside the program ("Nápověda", F1): its chapters in a list with large rows, the
// chapter chosen beside it, so that no outside viewer is needed. The manual is the one the
// manual build makes (manual.html with its pictures in obrazky/) when it lies beside the program
// or in the installed share folder; else the copy built into the program, without pictures.
#include <QString>
#include <QStringList>
#include <QWidget>

class QLabel;
class QListWidget;
class QPushButton;
class QTextBrowser;

namespace vendaro::ui {

struct ManualChapter {
    QString title;
    QString html;  // the chapter's part of the body, from its h1 to the next
};

struct Manual {
    QList<ManualChapter> chapters;
    QString folder;   // where its pictures are (empty: none)
    QString problem;  // why no manual could be read (Czech); empty when it was
};

// The chapters of a manual's HTML: split at every h1, each titled by its h1's text.
QList<ManualChapter> SplitManual(const QString& html);
// Reads the first manual.html found in folders (with its pictures), else the built-in copy at
// resource (figures left out). problem says why when neither can be read.
Manual ReadManual(const QStringList& folders, const QString& resource);
// The folders a manual is looked for in: beside the program ("manual"), the installed share
// folder.
QStringList ManualFolders();

class HelpWindow : public QWidget {
    Q_OBJECT
  public:
    explicit HelpWindow(Manual manual, QWidget* parent = nullptr);

    void showChapter(int index);
    int chapter() const { return current_; }

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    QListWidget* Kapitoly = nullptr;
    QTextBrowser* Text = nullptr;
    QLabel* Obrazky = nullptr;  // says that the pictures are missing, when they are
    QPushButton* PredchoziBut = nullptr;
    QPushButton* DalsiBut = nullptr;
    QPushButton* ZavritBut = nullptr;

    Manual manual_;
    int current_ = -1;
};

}  // namespace vendaro::ui
