#pragma once
// How a screen shows another one without holding it: the shell keeps the windows and carries out
// the request (a lazy window is made on first use, a screen shown instead of the sales screen
// brings it back when closed).
namespace vendaro::ui {

enum class Screen {
    Splash,  // also the about window
    Sales,
    DirectSale,
    Warehouse,
    Settings,
    Calculator,  // beside the sales screen
    Closing,
    GoodsReport,
    CustomerDisplay,  // made on first use, placed from the settings
    GoodsSearch,      // over the sales screen, made on first use
    Refund,           // "Vrácení zboží", over the sales screen, made on first use
    Help,             // the manual ("Nápověda"), made on first use; a manual that cannot be read is told
    Backup,           // "Záloha dat…": the backup's folder chosen by touch, then the backup
    Restore,          // "Obnova ze zálohy…": confirmed, the register ends and starts on the restored data
};

class Navigator {
  public:
    virtual ~Navigator() = default;
    // False when the screen does not exist (nothing is shown).
    virtual bool show(Screen screen) = 0;
    // Menu "Konec" of the sales screen: the register ends through the KONEC state.
    virtual void endRegister() = 0;
};

}  // namespace vendaro::ui
