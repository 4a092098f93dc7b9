/*
 * Runs a backup or prepares a restore from the touch menu: the operator picks a place in
 * FolderChooser, and a wait cursor shows while the archive is written or read. A backup finishes
 * at once and is only reported through the Operator. A restore is prepared beside the data folder,
 * confirmed by the operator and then handed to RequestRestart; main swaps it in only after the
 * register has ended with code 0.
 */
#include "ui/app/data_backup.h"

#include <QApplication>
#include <QCursor>
#include <QDir>

#include <cstdio>

#include "core/app/backup.h"
#include "core/app/restore_in_place.h"
#include "core/base/clock.h"
#include "core/base/operator_seam.h"
#include "ui/app/folder_chooser.h"
#include "ui/app/restart.h"

namespace vendaro::ui {

namespace {

constexpr const char* kSuffix = ".tar.gz";

// The wait cursor while a long step runs on the screen's thread.
class Busy {
  public:
    // The destructor restores the cursor, so it comes back even if the step throws; copying is
    // forbidden so that each override is undone exactly once.
    Busy() { QApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); }
    ~Busy() { QApplication::restoreOverrideCursor(); }
    Busy(const Busy&) = delete;
    Busy& operator=(const Busy&) = delete;
};

// Trailing line ends are cut so that the text shown ends with its last words.
std::string WithoutLineEnd(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
}

}  // namespace

void BackupByTouch(QWidget* parent, const std::filesystem::path& dataDir, Operator& op, const Clock& clock) {
    FolderChooser chooser(FolderChooser::Mode::Folder, QStringLiteral("Záloha dat – kam uložit"),
                          QStringLiteral("Zálohovat sem"), {}, parent);
    if (chooser.exec() != QDialog::Accepted)
        return;
    const LocalTime t = clock.localNow();
    // Each field is zero-padded, so month 3 gives 03 and a time of 9:05:07 gives 090507; with
    // four-digit years the names sort in time order.
    char name[64];
    std::snprintf(name, sizeof name, "vendaro-zaloha-%04d-%02d-%02d-%02d%02d%02d%s", t.year, t.month, t.day,
                  t.hour, t.minute, t.second, kSuffix);
    const std::filesystem::path file = std::filesystem::path(chooser.chosen().toStdString()) / name;
    BackupRun run;
    {
        const Busy busy;
        // The register itself holds the folder's lock and goes on writing: the backup takes the
        // folder as it stood at one moment.
        run = BackupCommand(dataDir, file, false);
    }
    if (run.exitCode != 0) {
        op.error("Záloha se nezdařila.\r" + WithoutLineEnd(run.err));
        return;
    }
    op.information(WithoutLineEnd(run.out));
}

bool RestoreByTouch(QWidget* parent, const std::filesystem::path& dataDir, Operator& op) {
    FolderChooser chooser(FolderChooser::Mode::File, QStringLiteral("Obnova ze zálohy – vyberte zálohu"),
                          QStringLiteral("Obnovit z této zálohy"), QString::fromLatin1(kSuffix), parent);
    if (chooser.exec() != QDialog::Accepted || chooser.chosen().isEmpty())
        return false;
    const std::filesystem::path archive = chooser.chosen().toStdString();
    // Starts as a refusal and is replaced inside the busy scope below.
    Outcome<PreparedRestore> prepared = Refusal{};
    {
        const Busy busy;
        prepared = PrepareRestore(dataDir, archive);
    }
    if (!prepared) {
        op.error("Zálohu nelze obnovit.\r" + prepared.message());
        return false;
    }
    const std::string question =
        "Obnovit data ze zálohy " + archive.filename().string() + "?\r" + prepared->summary +
        "\r\rSoučasná data se nesmažou: datová složka se odloží vedle pod názvem s „.pred-obnovou“ a datem. "
        "Pokladna se ukončí a spustí znovu nad obnovenými daty.";
    // On No, the prepared copy is passed to DiscardRestore and the data folder is left as it was.
    if (!op.confirm(question)) {
        DiscardRestore(*prepared);
        return false;
    }
    // After the event loop ends with code 0, main takes this request, swaps the prepared folder
    // into the data folder's place and starts the program again.
    RequestRestart({prepared->folder});
    return true;
}

}  // namespace vendaro::ui
