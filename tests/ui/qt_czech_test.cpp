// Qt's own windows speak Czech once the system's Qt translations are installed; without them the
// program goes on in English.
#include <QApplication>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "ui/base/qt_czech.h"

using namespace vendaro::ui;

class QtCzechTest : public QObject {
    Q_OBJECT

    static QString CancelOf(QWidget& dialog) {
        // Returns an empty string when the dialog has no button box or no Cancel button, so the
        // comparison fails instead of reaching a null button. The & mnemonic marker is removed
        // before comparing.
        const auto* buttons = dialog.findChild<QDialogButtonBox*>();
        if (buttons == nullptr || buttons->button(QDialogButtonBox::Cancel) == nullptr)
            return {};
        return buttons->button(QDialogButtonBox::Cancel)->text().remove(QLatin1Char('&'));
    }

  private slots:
    void aFolderWithoutTheCatalogueChangesNothing() {
        QTemporaryDir empty;
        // An empty folder holds no catalogue, so installing reports false and the colour dialog
        // keeps its English "Cancel".
        QVERIFY(!InstallQtCzech(*qApp, empty.path()));
        QColorDialog dialog;
        // Qt's own dialog is forced, because only it has a Qt button box whose text can be read.
        dialog.setOption(QColorDialog::DontUseNativeDialog);
        QCOMPARE(CancelOf(dialog), QStringLiteral("Cancel"));
    }

    void theColourDialogInCzech() {
        // When no folder is given, the system's translations are looked for. If they are absent
        // the test is skipped, not failed.
        if (!InstallQtCzech(*qApp, {}))
            QSKIP("Qt's Czech translations are not installed (scripts/install-deps.sh installs them)");
        QColorDialog dialog;
        dialog.setOption(QColorDialog::DontUseNativeDialog);
        QCOMPARE(CancelOf(dialog), QStringLiteral("Zrušit"));
    }
};

QTEST_MAIN(QtCzechTest)
#include "qt_czech_test.moc"
