#pragma once
// The sender of the EET queue (eet_queue.h): a worker thread that sends every queued sale again
// as a repeated sending (prvni_zaslani false, the same data, PKP and BKP, a new uuid_zpravy and
// dat_odesl) until the service confirms it. On a FIK it writes the FIK into the receipt's archive
// entry and removes the entry; an error answer or a failure keeps the entry with its message and
// waits longer after every failure. A sale never waits for it: it has its own EET component, made
// here on the owner's thread and used only by the worker. Ending the register stops it at once
// (the call under way is ended through the stop token).
//
// Every attempt writes one line to the trace, every failed one also one to the error log.
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <stop_token>
#include <string>
#include <thread>

#include "core/eet/eet_comp.h"
#include "core/eet/eet_queue.h"

namespace vendaro {

class Clock;
class TraceLog;
struct Settings;

// What the sender needs of the live settings; a copy, so the worker never reads the settings.
struct EetResendSettings {
    bool enabled = false;  // EET in use
    std::string url;
    std::string rootCertFile;
    std::string trustedCertFile;
    std::string serverCAFile;
    std::string userCertFile;
    std::string userCertPassword;
    std::string dic;
    std::int32_t idProvoz = 0;
    std::string idPokladny;

    bool operator==(const EetResendSettings&) const = default;
};
EetResendSettings ResendSettingsFrom(const Settings& settings, const std::filesystem::path& dataDir);

class EetResender {
  public:
    // The libcurl transport unless another is given. trace and clock must outlive the sender.
    EetResender(std::filesystem::path dataDir, TraceLog& trace, const Clock& clock,
                std::unique_ptr<EetTransport> transport = nullptr);
    // Stops the worker and waits for it.
    ~EetResender();
    EetResender(const EetResender&) = delete;
    EetResender& operator=(const EetResender&) = delete;

    // Called on the worker thread after an entry changed or went; set before start().
    std::function<void()> changed;
    // A line for the error log (a failed attempt, a warning of the service); worker thread.
    std::function<void(const std::string&)> errorLog;
    // Called on the worker thread when the service has confirmed a sale, before its FIK is
    // written into the archive; set before start(). Tests hold the sender here.
    std::function<void(const QueuedSale&)> beforeFikWrite;

    // The settings to send with; any thread, any time.
    void configure(const EetResendSettings& settings);
    // Starts the worker (once): the entries found now are sent at once.
    void start();
    // Stops the worker at once and waits for it; nothing is sent afterwards.
    void stop();
    // "Odeslat nyní": every entry is tried now, whatever it waited for.
    void sendNow();
    // A sale was queued during the run: it is tried after the first delay (its own sending has
    // just failed).
    void queued();
    // The first sending of a sale is under way under this entry: the worker leaves it alone until
    // it is released.
    void hold(const std::filesystem::path& entry);
    void release(const std::filesystem::path& entry);

    // The wait after the first failure and its bound; each further failure doubles it.
    void setDelays(std::chrono::milliseconds first, std::chrono::milliseconds most);
    // The component's time-outs (milliseconds) for the sendings to come; call before start().
    void setTimeouts(int connectMs, int sendMs, int receiveMs);
    // Rounds over the queue finished so far (a round ends when every due entry was tried).
    unsigned rounds() const;
    bool running() const;

  private:
    struct EntryState {
        std::chrono::steady_clock::time_point next;
        int failures = 0;
    };
    void run(std::stop_token stop);
    // False when the round must end (the service cannot be reached).
    bool attempt(const QueueEntry& entry, const EetResendSettings& settings, std::stop_token stop);
    bool initialise(const EetResendSettings& settings);
    std::chrono::milliseconds delayAfter(int failures) const;
    void failed(const std::string& name, bool wholeQueue);
    void tell(const std::string& traceLine, const std::string& errorLine);

    std::filesystem::path dataDir_;
    TraceLog& trace_;
    const Clock& clock_;
    TEET_Comp eet_;  // the worker's own; made and destroyed on the owner's thread

    mutable std::mutex mutex_;
    std::condition_variable_any wake_;
    bool woken_ = false;
    bool sendAllNow_ = false;
    EetResendSettings settings_;
    std::set<std::string> held_;
    std::chrono::milliseconds first_{30000};
    std::chrono::milliseconds most_{15 * 60 * 1000};
    unsigned rounds_ = 0;
    bool started_ = false;

    // Worker only.
    std::map<std::string, EntryState> states_;
    std::chrono::steady_clock::time_point notBefore_{};
    EetResendSettings initialisedWith_;
    bool initialised_ = false;

    std::jthread worker_;  // last: stopped and joined first
};

}  // namespace vendaro
