#pragma once
// The windows' part of a configuration load: they show the settings as loaded.
#include "core/config/config_file.h"

namespace vendaro::ui {

struct Screens;

class ScreensConfigObserver : public ConfigLoadObserver {
public:
    explicit ScreensConfigObserver(Screens& screens) : screens_(screens) {}

    void ratesLoaded(const Settings& settings) override;
    void loaded(const Settings& settings) override;

private:
    Screens& screens_;
};

}  // namespace vendaro::ui
