#pragma once
// Backup and restore from the menu "Program", by touch: the folder of the backup (a USB stick)
// and the backup to restore are chosen in a chooser with large rows.
#include <filesystem>

class QWidget;

namespace vendaro {
class Clock;
class Operator;
}  // namespace vendaro

namespace vendaro::ui {

// "Záloha dat…": the data folder into vendaro-zaloha-<date>-<time>.tar.gz in the folder chosen;
// the outcome is told.
void BackupByTouch(QWidget* parent, const std::filesystem::path& dataDir, Operator& op, const Clock& clock);

// "Obnova ze zálohy…": the backup chosen is restored beside the data folder (which checks it
// whole; a damaged one is told and changes nothing), the operator is asked, and on Yes a restart
// is requested (see restart.h). True when the register is to end now.
bool RestoreByTouch(QWidget* parent, const std::filesystem::path& dataDir, Operator& op);

}  // namespace vendaro::ui
