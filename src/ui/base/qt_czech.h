#pragma once
// Qt's own windows (the colour dialog, file dialogs, the print preview, the buttons of message
// boxes) in Czech: the system's Qt translations (Debian's qt6-translations-l10n), loaded at start.
class QApplication;
class QString;

namespace vendaro::ui {

// Installs the Czech catalogue of Qt found in folder (empty: Qt's own translations folder).
// False when it is not there: Qt's windows then stay in English, nothing else changes.
bool InstallQtCzech(QApplication& app, const QString& folder);

}  // namespace vendaro::ui
