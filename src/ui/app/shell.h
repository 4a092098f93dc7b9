#pragma once
// The program's windows and the register they show. The shell builds the register first (before
// any window), then the windows in a fixed order, and keeps both for the whole run. It carries out
// what the register asks of the windows (StartHost, the waiting and receipt windows, the changes
// to redraw) and what a screen asks of another (Navigator). No screen holds the shell.
#include <filesystem>
#include <memory>

#include "core/app/cash_register.h"
#include "core/base/clock.h"
#include "core/base/operator_seam.h"
#include "core/base/trace_log.h"
#include "ui/base/navigator.h"

class QTimer;
class QWidget;

namespace vendaro::ui {

class SplashScreen;
class SalesScreen;
class QuickChoicesWindow;
class DirectSaleDialog;
class WarehouseScreen;
class SettingsScreen;
class CalculatorWindow;
class SystemComponentsWindow;
class ReceiptTextWindow;
class WaitingPopup;
class ClosingScreen;
class GoodsReportScreen;
class AuxiliaryWindow;
class CustomerDisplay;
class GoodsSearchWindow;
class RefundWindow;
class ScreenKeyboard;
class HelpWindow;

// The windows, created at start in a fixed order and kept for the whole run. The warehouse, the
// closing, the goods report and the customer display are made on first use: null until then.
struct Screens {
    Screens();
    ~Screens();
    std::unique_ptr<SplashScreen> splashScreen;  // splash screen, timer of the start machine, about window
    std::unique_ptr<SalesScreen> salesScreen;    // sales screen
    std::unique_ptr<QuickChoicesWindow> quickChoicesWindow;          // quick choices
    std::unique_ptr<DirectSaleDialog> directSaleDialog;              // direct sale
    std::unique_ptr<WarehouseScreen> warehouseScreen;                // warehouse (lazy)
    std::unique_ptr<SettingsScreen> settingsScreen;                  // settings
    std::unique_ptr<CalculatorWindow> calculatorWindow;              // calculator
    std::unique_ptr<SystemComponentsWindow> systemComponentsWindow;  // network components, never shown
    std::unique_ptr<ReceiptTextWindow> receiptTextWindow;            // receipt window
    std::unique_ptr<WaitingPopup> waitingPopup;                      // waiting window
    std::unique_ptr<ClosingScreen> closingScreen;                    // closing (lazy)
    std::unique_ptr<GoodsReportScreen> goodsReportScreen;            // goods report (lazy)
    std::unique_ptr<AuxiliaryWindow> auxiliaryWindow;                // empty, never shown
    std::unique_ptr<CustomerDisplay> customerDisplay;                // customer display (lazy)
    // goods search (lazy)
    std::unique_ptr<GoodsSearchWindow> Hledat;
    // "Vrácení zboží" (lazy)
    std::unique_ptr<RefundWindow> Vraceni;
    // the manual (lazy)
    std::unique_ptr<HelpWindow> Napoveda;
};

class Shell final : public Navigator {
  public:
    // dataDir is the prepared data folder. op, trace and clock must outlive the shell. The
    // register is built here; no window exists until CreateScreens.
    Shell(std::filesystem::path dataDir, Operator& op, TraceLog& trace, const Clock& clock);
    // Deletes the windows, the last created first, then the register.
    ~Shell() override;
    Shell(const Shell&) = delete;
    Shell& operator=(const Shell&) = delete;

    // The screen creation step: every eager window in order, with its trace lines. False when a
    // window failed (an exception, or one that the exception logger counted meanwhile); the
    // exception is handed to the logger.
    bool CreateScreens();

    CashRegister& cashRegister() { return *register_; }
    Screens& screens() { return screens_; }

    // Navigator.
    bool show(Screen screen) override;
    void endRegister() override;

  private:
    class Seams;
    bool created(int number);
    // Shows the sales screen again when the window is closed, so that the register is never
    // left without a window of its own.
    void returnToSalesWhenClosed(QWidget* window);
    bool showReportScreen(Screen screen);
    bool showWarehouse();
    bool showHelp();

    TraceLog& trace_;
    Screens screens_;
    std::unique_ptr<Seams> seams_;
    std::unique_ptr<CashRegister> register_;
    // Flushes, a moment after a sale or a removal, the files it wrote without a flush (its record
    // was flushed); the rest is flushed when the shell ends.
    std::unique_ptr<QTimer> flushTimer_;
    // The on-screen keyboard of every window's fields, as the settings choose.
    std::unique_ptr<ScreenKeyboard> keyboard_;
};

}  // namespace vendaro::ui
