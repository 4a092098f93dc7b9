#include "ui/base/qt_czech.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QString>
#include <QTranslator>

namespace vendaro::ui {

bool InstallQtCzech(QApplication& app, const QString& folder) {
    auto* translator = new QTranslator(&app);
    const QString where = folder.isEmpty() ? QLibraryInfo::path(QLibraryInfo::TranslationsPath) : folder;
    // "qt_cs" pulls in the catalogues of the Qt modules (qtbase_cs among them).
    if (!translator->load(QLocale(QLocale::Czech, QLocale::CzechRepublic), QStringLiteral("qt"),
                          QStringLiteral("_"), where)) {
        delete translator;
        return false;
    }
    return QApplication::installTranslator(translator);
}

}  // namespace vendaro::ui
