#pragma once
// The update check as the register runs it: once in the background at the end of start-up, on
// demand from the sales screen, and the start of the updater program UpDate of the data folder.
//
// The background check downloads on a worker thread and hands its result to the user interface
// thread (UpdateHost::post); the question and the start of the updater happen there. Ending the
// register stops the worker at once (its download is aborted through the stop token and a result
// that arrives later is dropped), so the program never waits for the network when it ends.
#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>
#include <thread>

#include "core/app/update_check.h"

namespace vendaro {

class Operator;
class TraceLog;
class WaitingWindow;
struct Settings;

inline constexpr std::string_view kUpdaterProgram = "UpDate";
inline constexpr const char* kUpdateWaitingTitle = "Hledám aktualizace...";
// The background check ends within this, whatever the server does (connecting, the handshake and
// the answer together); the check on demand keeps its own time-outs.
inline constexpr long kBackgroundCheckLimitMs = 5000;

// What the update check needs of the running program.
class UpdateHost {
  public:
    virtual ~UpdateHost() = default;
    // Runs task later on the user interface thread; callable from any thread.
    virtual void post(std::function<void()> task) = 0;
    // The own version text, as the about window shows it.
    virtual std::string localVersion() const = 0;
    // Starts program detached, without arguments, in the data folder; false when it did not start.
    virtual bool startDetached(const std::filesystem::path& program) = 0;
    // The register's orderly end, as the menu "Konec" does it.
    virtual void endProgram() = 0;
};

class UpdateFlow {
  public:
    // All references must outlive the flow; host may be null (no check runs, nothing starts).
    UpdateFlow(std::filesystem::path dataDir, const Settings& settings, Operator& op, TraceLog& trace,
               WaitingWindow& waiting, UpdateHost* host);
    // Stops the worker and waits for it (the download gives up at once).
    ~UpdateFlow();
    UpdateFlow(const UpdateFlow&) = delete;
    UpdateFlow& operator=(const UpdateFlow&) = delete;

    // StartAutomaticUpdateCheck: the check in the background. A failure shows nothing (the trace
    // log says why); a different published version asks the question.
    void startAutomatic();
    // The check on demand, in the foreground behind the waiting window: a failure or a missing
    // server address is told in Czech, an equal version too; a different one asks the question.
    void checkNow();
    // runUpdater: starts UpDate of the data folder and ends the register. A missing
    // updater or one that does not start is told in Czech and the register keeps running.
    // True when the updater was started.
    bool startUpdater();
    // The register ends: the background check stops and its result is dropped.
    void stop();

    // True while a background check is downloading.
    bool running() const;
    // The time-outs of both checks (bounded: zero or less means the default 5000 ms).
    void setTimeouts(long connectMs, long readMs);

  private:
    UpdateCheckRequest request() const;
    // On the user interface thread: the question of the background check (it does not take the
    // keyboard and may be answered later), and on Yes the updater.
    void offer(const UpdateCheckResult& result, const std::string& localVersion);
    void joinWorker();

    std::filesystem::path dataDir_;
    const Settings& settings_;
    Operator& op_;
    TraceLog& trace_;
    WaitingWindow& waiting_;
    UpdateHost* host_;
    long connectMs_ = 5000;
    long readMs_ = 5000;
    // User interface thread only: set once the register ends; the number of the latest check,
    // so that a background result that a check on demand overtook is dropped.
    bool stopped_ = false;
    unsigned generation_ = 0;
    // Posted results find out through this whether the flow still exists.
    std::shared_ptr<UpdateFlow*> self_;
    std::atomic<bool> busy_{false};
    std::jthread worker_;
};

}  // namespace vendaro
