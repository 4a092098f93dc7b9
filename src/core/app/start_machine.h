#pragma once
// The start state machine of the splash screen (`TForm1`): a text state `StavSystemu` driven by
// one timer, `SystemovyTimer`. START brings the register up, RUN idles, KONEC shows the splash
// screen, saves the last receipt and releases what the screens hold, HALT closes the splash screen,
// which ends the program. Every tick writes "timer: enter state=<state>" to the start-up trace.
//
// The machine is plain C++: the windows, the timer and the modules it starts and releases are
// reached through StartHost, so the whole sequence runs in tests without a display.
#include <filesystem>
#include <string>
#include <vector>

#include "core/app/exception_logger.h"
#include "core/app/trace_log.h"
#include "core/base/operator_seam.h"
#include "core/config/config_file.h"
#include "core/config/mail_settings.h"
#include "core/config/settings.h"

namespace vendaro {

inline constexpr const char* kStateStart = "START";
inline constexpr const char* kStateRun = "RUN";
inline constexpr const char* kStateEnd = "KONEC";
inline constexpr const char* kStateHalt = "HALT";

inline constexpr const char* kLastReceiptFileName = "LastReceipt.txt";
inline constexpr const char* kSmtpQuestion = "Není nastaven SMTP server. Chcete jej nyní nastavit?";

// What the state machine drives. The program implements it with its windows; each call is one
// step of a branch and must not assume anything about the others.
class StartHost {
  public:
    virtual ~StartHost() = default;

    // SystemovyTimer. startTimer is called while an exception may be unwinding: it must not throw.
    virtual void stopTimer() = 0;
    virtual void startTimer(int intervalMs) noexcept = 0;
    // True while the splash screen is being destroyed: its timer must not be re-armed then.
    virtual bool splashBeingDestroyed() const noexcept = 0;

    virtual void showSplash() = 0;
    virtual void hideSplash() = 0;
    // Closes the splash screen; the program ends.
    virtual void closeSplash() = 0;
    // Shows the sales screen; its FormShow runs.
    virtual void showSalesScreen() = 0;
    virtual void hideSalesScreen() = 0;
    // Hides the customer display when it exists.
    virtual void hideCustomerDisplay() = 0;

    // The screens that follow the configuration load (rate lists, sliders, customer display).
    virtual ConfigLoadObserver* configLoadObserver() = 0;
    // Ucet1ButClick: open account 1 is selected and shown.
    virtual void selectFirstAccount() = 0;
    // Kat1Click: the first category button is selected.
    virtual void selectFirstCategory() = 0;
    // The settings screen: shown, its fields redrawn from the live settings, its e-mail page chosen.
    virtual void showSettingsScreen() = 0;
    virtual void settingsChanged() = 0;
    virtual void selectSettingsEmailPage() = 0;
    // StartAutomaticUpdateCheck.
    virtual void startUpdateCheck() = 0;

    // The sales screen's hidden memo PosledniUctenka (the last receipt).
    virtual std::vector<std::string> lastReceipt() const = 0;
    virtual void setLastReceipt(std::vector<std::string> lines) = 0;
    // The sales screen's hidden category lists Kategorie and KategorieSoubory.
    virtual void clearCategoryLists() = 0;
    // The in-memory lists and memos of the other screens (nothing is written to a file).
    virtual void clearScreenLists() = 0;
    // The e-mail module's lists.
    virtual void releaseMail() = 0;
};

class StartMachine {
  public:
    // The timer's interval before the first tick, while running and while ending.
    static constexpr int kFirstTickMs = 1;
    static constexpr int kRunIntervalMs = 1000;
    static constexpr int kEndIntervalMs = 3000;

    // All references must outlive the machine. logger may be null (nothing stops the re-arming).
    StartMachine(std::filesystem::path dataDir, Settings& settings, MailSettings& mail, TraceLog& trace,
                 Operator& op, StartHost& host, const TAppExceptionLogger* logger);

    StartMachine(const StartMachine&) = delete;
    StartMachine& operator=(const StartMachine&) = delete;

    // SystemovyTimerTimer: one tick. The timer is stopped first and re-armed at the end, also when a
    // branch throws, unless the tick was HALT, the logger has counted an exception or the splash
    // screen is being destroyed. Exceptions of a branch go to the caller.
    void tick();

    const std::string& StavSystemu() const { return state_; }
    // FormClose and Konec1Click of the sales screen set "KONEC"; the next tick acts on it.
    void setStavSystemu(std::string state) { state_ = std::move(state); }
    // The interval the timer is re-armed with.
    int intervalMs() const { return intervalMs_; }

    const std::filesystem::path& dataDir() const { return dataDir_; }
    std::filesystem::path lastReceiptFile() const { return dataDir_ / kLastReceiptFileName; }

  private:
    void runStart();
    void runEnd();
    void askForSmtpServer();
    void rearm() noexcept;

    std::filesystem::path dataDir_;
    Settings& settings_;
    MailSettings& mail_;
    TraceLog& trace_;
    Operator& op_;
    StartHost& host_;
    const TAppExceptionLogger* logger_;
    std::string state_ = kStateStart;
    int intervalMs_ = kFirstTickMs;
};

}  // namespace vendaro
