#pragma once
// What the end-to-end tests of the register's windows share: a two-goods shop, the windows brought
// up as the program entry does (through the start machine's first tick), and the cashier's hands
// (a code typed into the code field, a key pressed on the sales screen).
#include <filesystem>
#include <string>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QString>
#include <QTest>

#include "support/test_support.h"
#include "support/widget_lookup.h"
#include "ui/app/shell.h"
#include "ui/app/splash_screen.h"
#include "ui/register/money_edit.h"
#include "ui/register/sales_panel.h"
#include "ui/register/sales_screen.h"

namespace vendaro::testing {

inline const std::string kRohlik = "8590001";
inline const std::string kMleko = "8590002";

// Two stock cards (3,50 and 21,90, VAT rate 1) in one category.
inline void WriteTwoGoodsShop(const std::filesystem::path& data) {
    WriteAll(data / ("SkladoveKarty/" + kRohlik + ".dat"),
             "[Global]\r\nJmeno=Rohlík\r\nCena=3,5\r\nSazbaDPH=1\r\nSkladem=10\r\n");
    WriteAll(data / ("SkladoveKarty/" + kMleko + ".dat"),
             "[Global]\r\nJmeno=Mléko\r\nCena=21,9\r\nSazbaDPH=1\r\nSkladem=5\r\n");
    WriteAll(data / "Kategorie/Potraviny.dat", kRohlik + "\r\n" + kMleko + "\r\n");
}

// Creates the windows, runs the START tick and makes the sales screen the active window.
// False (with the test marked failed) when a step does not happen.
inline bool BringUpAsMainDoes(ui::Shell& shell) {
    if (!shell.CreateScreens()) {
        QTest::qFail("the windows were not created", __FILE__, __LINE__);
        return false;
    }
    shell.screens().splashScreen.get()->SystemovyTimerTimer();
    ui::SalesScreen* form = shell.screens().salesScreen.get();
    if (!form->isVisible()) {
        QTest::qFail("START did not show the sales screen", __FILE__, __LINE__);
        return false;
    }
    form->setWindowState(Qt::WindowNoState);
    form->resize(1280, 800);
    form->activateWindow();
    return QTest::qWaitForWindowActive(form);
}

// A code typed into the code field and Enter, optionally after a quantity.
inline void SellByCode(ui::SalesPanel* panel, const std::string& code, const QString& quantity = {}) {
    if (!quantity.isEmpty()) {
        WidgetNamed<QLineEdit>(panel, "ProdejKusu")->selectAll();
        QTest::keyClicks(WidgetNamed<QLineEdit>(panel, "ProdejKusu"), quantity);
    }
    // The keys go where a keyboard's go: to the widget Qt holds as the focus widget.
    panel->window()->activateWindow();
    if (!QTest::qWaitForWindowActive(panel->window())) {
        QTest::qFail("the sales screen did not become the active window", __FILE__, __LINE__);
        return;
    }
    WidgetNamed<QComboBox>(panel, "EAN")->setFocus();
    QWidget* focus = QApplication::focusWidget();
    if (focus == nullptr) {
        QTest::qFail("no widget holds the keyboard focus", __FILE__, __LINE__);
        return;
    }
    QTest::keyClicks(focus, QString::fromStdString(code));
    QTest::keyClick(focus, Qt::Key_Return);
}

// Keys go to the sales screen as the cashier presses them: its menu's shortcuts act.
inline bool PressOnSalesScreen(ui::SalesScreen* form, int key,
                               Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    form->activateWindow();
    if (!QTest::qWaitForWindowActive(form))
        return false;
    QTest::keyClick(form, static_cast<Qt::Key>(key), modifiers);
    return true;
}

}  // namespace vendaro::testing
