#include "ui/app/start_host.h"

#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTimer>

#include "core/base/text_file.h"
#include "ui/app/shell.h"
#include "ui/app/splash_screen.h"
#include "ui/config/settings_screen.h"
#include "ui/display/customer_display.h"
#include "ui/receipt/receipt_window.h"
#include "ui/register/sales_screen.h"

namespace vendaro::ui {

void QtStartHost::stopTimer() {
    splash_.SystemovyTimer->stop();
}

void QtStartHost::startTimer(int intervalMs) noexcept {
    splash_.SystemovyTimer->start(intervalMs);
}

bool QtStartHost::splashBeingDestroyed() const noexcept {
    return splash_.beingDestroyed();
}

void QtStartHost::showSplash() {
    splash_.show();
}

void QtStartHost::hideSplash() {
    splash_.hide();
}

void QtStartHost::closeSplash() {
    splash_.closeByMachine();
}

// show() leaves a window that is already up where it is, so a settings screen opened on top of
// the sales screen stays in front.
void QtStartHost::showSalesScreen() {
    shell_.screens().Form2->show();
}

void QtStartHost::hideSalesScreen() {
    shell_.screens().Form2->hide();
}

void QtStartHost::hideCustomerDisplay() {
    if (TForm15* display = shell_.screens().Form15)
        display->hide();
}

ConfigLoadObserver* QtStartHost::configLoadObserver() {
    return &shell_.configObserver();
}

void QtStartHost::selectFirstAccount() {
    shell_.screens().Form2->Ucet1ButClick();
}

void QtStartHost::selectFirstCategory() {
    shell_.screens().Form2->Kat1Click();
}

void QtStartHost::showSettingsScreen() {
    TForm6* settings = shell_.screens().Form6;
    settings->show();
    settings->raise();
    settings->activateWindow();
}

void QtStartHost::settingsChanged() {
    shell_.screens().Form6->showSettings();
}

void QtStartHost::selectSettingsEmailPage() {
    TForm6* settings = shell_.screens().Form6;
    settings->TABPager->setCurrentWidget(settings->EmailTAB);
}

// The update check is not part of the program yet: nothing is started.
void QtStartHost::startUpdateCheck() {}

std::vector<std::string> QtStartHost::lastReceipt() const {
    return SplitLines(shell_.session().PosledniUctenka);
}

void QtStartHost::setLastReceipt(std::vector<std::string> lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    shell_.session().PosledniUctenka = std::move(text);
}

// The session rebuilds its category lists from the files at every showing; they hold no state
// that must be given up before the end.
void QtStartHost::clearCategoryLists() {}

void QtStartHost::clearScreenLists() {
    Screens& s = shell_.screens();
    if (s.Form6 != nullptr)
        s.Form6->mInfo->clear();
    if (s.Form9 != nullptr)
        s.Form9->Ucet->clear();
}

void QtStartHost::releaseMail() {
    EmailModule& email = shell_.email();
    email.EmailAdresy.clear();
    email.EmailJmena.clear();
    email.EmailPrilohy.clear();
}

}  // namespace vendaro::ui
