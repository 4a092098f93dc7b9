/*
 * Adapts the windows to the start machine's StartHost interface by forwarding each of the
 * machine's requests to the shell's screens and session or to the splash window and its timer. It
 * stores only references and owns nothing.
 */
#pragma once
// The start state machine's view of the windows.
#include "core/app/start_machine.h"

namespace vendaro::ui {

class Shell;
class TForm1;

class QtStartHost : public StartHost {
  public:
    // The shell and the splash window must outlive this host, because it keeps references to both.
    QtStartHost(Shell& shell, TForm1& splash) : shell_(shell), splash_(splash) {}

    void stopTimer() override;
    void startTimer(int intervalMs) noexcept override;
    bool splashBeingDestroyed() const noexcept override;

    void showSplash() override;
    void hideSplash() override;
    void closeSplash() override;
    void showSalesScreen() override;
    void hideSalesScreen() override;
    void hideCustomerDisplay() override;

    ConfigLoadObserver* configLoadObserver() override;
    void selectFirstAccount() override;
    void selectFirstCategory() override;
    void showSettingsScreen() override;
    void settingsChanged() override;
    void selectSettingsEmailPage() override;
    void startUpdateCheck() override;

    std::vector<std::string> lastReceipt() const override;
    void setLastReceipt(std::vector<std::string> lines) override;
    void clearCategoryLists() override;
    void clearScreenLists() override;
    void releaseMail() override;

  private:
    Shell& shell_;
    TForm1& splash_;
};

}  // namespace vendaro::ui
