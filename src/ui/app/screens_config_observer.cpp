/*
 * Passes configuration-load notices on to the screens: rates go to Form4's fillRates, and a
 * finished load goes to Form2's showSliders and Form6's showSettings, each skipped while that
 * pointer is null.
 */
#include "ui/app/screens_config_observer.h"

#include "ui/app/shell.h"
#include "ui/config/settings_screen.h"
#include "ui/register/direct_sale_dialog.h"
#include "ui/register/sales_screen.h"

namespace vendaro::ui {

void ScreensConfigObserver::ratesLoaded(const Settings& settings) {
    if (screens_.Form4 != nullptr) screens_.Form4->fillRates(settings);
}

void ScreensConfigObserver::loaded(const Settings&) {
    if (screens_.Form2 != nullptr) screens_.Form2->showSliders();
    if (screens_.Form6 != nullptr) screens_.Form6->showSettings();
}

}  // namespace vendaro::ui
