#pragma once
// The start state machine of the splash screen (`SplashScreen`): a text state `StavSystemu` driven by
// one timer, `SystemovyTimer`. START brings the register up, RUN idles, KONEC shows the splash
// screen, saves the last receipt and releases what the screens hold, HALT closes the splash screen,
// which ends the program. Every tick writes "timer: enter state=<state>" to the start-up trace.
//
// The machine is plain C++: it works on the register's session, settings and mail module itself;
// the windows and the timer are reached through StartHost and the screens learn what changed
// through RegisterChanges, so the whole sequence runs in tests without a display.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/app/exception_logger.h"
#include "core/app/register_changes.h"
#include "core/base/operator_seam.h"
#include "core/base/trace_log.h"
#include "core/config/config_file.h"
#include "core/config/mail_settings.h"
#include "core/config/settings.h"
#include "core/ledger/last_receipt.h"
#include "core/mail/email_module.h"
#include "core/receipt/receipt_text.h"
#include "core/register/sales_session.h"

namespace vendaro {

inline constexpr const char* kStateStart = "START";
inline constexpr const char* kStateRun = "RUN";
inline constexpr const char* kStateEnd = "KONEC";
inline constexpr const char* kStateHalt = "HALT";

inline constexpr const char* kSmtpQuestion = "Není nastaven SMTP server. Chcete jej nyní nastavit?";

// The windows the machine shows and hides.
enum class StartWindow { Splash, Sales, CustomerDisplay, Settings };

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

    // Shows a window (the sales screen's FormShow runs; the settings screen comes to the front);
    // hide leaves a window that does not exist yet alone.
    virtual void show(StartWindow window) = 0;
    virtual void hide(StartWindow window) = 0;
    // Closes the splash screen; the program ends.
    virtual void closeSplash() = 0;
    // The settings screen's e-mail page is chosen.
    virtual void selectSettingsEmailPage() = 0;
    // StartAutomaticUpdateCheck.
    virtual void startUpdateCheck() = 0;
    // The set-up of a new shop (core/config/first_run.h), before anything else of the start on a
    // data folder without Kasomat.cfg. It returns once the owner finished or skipped it (either
    // writes the file) or closed it (nothing written: it comes again at the next start). A host
    // without windows leaves the folder as it is.
    virtual void runFirstRun() {}
};

class StartMachine {
  public:
    // The timer's interval before the first tick, while running and while ending.
    static constexpr int kFirstTickMs = 1;
    static constexpr int kRunIntervalMs = 1000;
    static constexpr int kEndIntervalMs = 3000;

    // All references must outlive the machine. logger may be null (nothing stops the re-arming).
    StartMachine(std::filesystem::path dataDir, Settings& settings, EmailModule& email,
                 till::SalesSession& session, TraceLog& trace, Operator& op, StartHost& host,
                 RegisterChanges& changes, const TAppExceptionLogger* logger);

    StartMachine(const StartMachine&) = delete;
    StartMachine& operator=(const StartMachine&) = delete;

    // SystemovyTimerTimer: one tick. The timer is stopped first and re-armed at the end, also when a
    // branch throws, unless the tick was HALT, the logger has counted an exception or the splash
    // screen is being destroyed. Exceptions of a branch go to the caller.
    void tick();

    const std::string& systemState() const { return state_; }
    // FormClose and quit of the sales screen set "KONEC"; the next tick acts on it.
    void setSystemState(std::string state) { state_ = std::move(state); }
    // The interval the timer is re-armed with.
    int intervalMs() const { return intervalMs_; }

    // Open account 1 is selected and shown (Ucet1ButClick), then the first category button of
    // the page (clickFirstCategory).
    void selectFirstAccount();

    // Runs in START right after the repair of the data folder, before anything is shown.
    std::function<void()> afterRepair;
    void selectFirstCategory();

    const std::filesystem::path& dataDir() const { return dataDir_; }
    std::filesystem::path lastReceiptFile() const { return dataDir_ / kLastReceiptFile; }

  private:
    void runStart();
    void runEnd();
    void askForSmtpServer();
    void rearm() noexcept;

    std::filesystem::path dataDir_;
    Settings& settings_;
    EmailModule& email_;
    till::SalesSession& session_;
    TraceLog& trace_;
    Operator& op_;
    StartHost& host_;
    RegisterChanges& changes_;
    const TAppExceptionLogger* logger_;
    std::string state_ = kStateStart;
    int intervalMs_ = kFirstTickMs;
};

}  // namespace vendaro
