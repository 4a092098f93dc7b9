/*
 * Runs the update check in two ways and starts the updater when the operator agrees.
 * startAutomatic downloads on a jthread and posts the question to the user interface thread only
 * for an offered update that was not stopped. checkNow blocks its caller behind the waiting window
 * and answers every outcome with a message. Both first stop and join any earlier worker and raise
 * generation_, so a result posted by an overtaken background check is dropped. stopped_ and the
 * self_ pointer, seen through weak_ptr, keep late callbacks away from a stopped or destroyed flow.
 */
#include "core/app/update_flow.h"

#include <system_error>

#include "core/base/operator_seam.h"
#include "core/base/trace_log.h"
#include "core/base/waiting_window.h"
#include "core/config/settings.h"

namespace vendaro {

UpdateFlow::UpdateFlow(std::filesystem::path dataDir, const Settings& settings, Operator& op, TraceLog& trace,
                       WaitingWindow& waiting, UpdateHost* host)
    : dataDir_(std::move(dataDir)),
      settings_(settings),
      op_(op),
      trace_(trace),
      waiting_(waiting),
      host_(host),
      self_(std::make_shared<UpdateFlow*>(this)) {}

UpdateFlow::~UpdateFlow() {
    // The stop token aborts the download, so this join does not wait for the network.
    joinWorker();
}

void UpdateFlow::setTimeouts(long connectMs, long readMs) {
    // A non-positive value falls back to the default: setTimeouts(0, 2000) gives 5000 and 2000 ms.
    connectMs_ = connectMs > 0 ? connectMs : 5000;
    readMs_ = readMs > 0 ? readMs : 5000;
}

bool UpdateFlow::running() const {
    return busy_.load();
}

UpdateCheckRequest UpdateFlow::request() const {
    UpdateCheckRequest r;
    r.serverAddress = settings_.AdresaAktualizaci;
    // Without a host the version text is empty; callers return early in that case anyway.
    r.localVersion = host_ != nullptr ? host_->localVersion() : std::string();
    r.dataDir = dataDir_;
    r.caFile = UpdateServerTrustFile();
    r.connectTimeoutMs = connectMs_;
    r.readTimeoutMs = readMs_;
    return r;
}

void UpdateFlow::joinWorker() {
    if (worker_.joinable()) {
        worker_.request_stop();
        worker_.join();
    }
}

void UpdateFlow::startAutomatic() {
    if (host_ == nullptr || stopped_)
        return;
    // Only one worker at a time: a previous one is stopped and joined before the jthread is
    // reassigned.
    joinWorker();
    const unsigned generation = ++generation_;
    // Set before the thread starts, so running() is already true when this returns.
    busy_ = true;
    // It runs unasked: whatever the server does, it ends within its limit.
    UpdateCheckRequest req = request();
    req.totalTimeoutMs = kBackgroundCheckLimitMs;
    // The worker copies everything it reads; only the download and the file run there.
    worker_ = std::jthread([this, req = std::move(req), generation](std::stop_token stop) {
        const UpdateCheckResult result = CheckForUpdate(req, trace_, stop);
        // A stopped check posts nothing, and failures show nothing here.
        if (result.status == UpdateStatus::UpdateOffered && !stop.stop_requested()) {
            std::weak_ptr<UpdateFlow*> flow = self_;
            host_->post([flow, result, local = req.localVersion, generation] {
                const auto alive = flow.lock();
                if (!alive)
                    return;
                UpdateFlow& self = **alive;
                // Checked on the user interface thread, where stopped_ and generation_ are
                // written.
                if (self.stopped_ || generation != self.generation_)
                    return;
                self.offer(result, local);
            });
        }
        // Reached for every outcome, so running() turns false after a failure or cancellation too.
        busy_ = false;
    });
}

void UpdateFlow::checkNow() {
    if (host_ == nullptr || stopped_)
        return;
    // A background check still under way gives way to this one.
    joinWorker();
    // A result that the joined worker had already posted now carries an older generation and is
    // dropped.
    ++generation_;
    const UpdateCheckRequest req = request();
    UpdateCheckResult result;
    if (!req.serverAddress.empty()) {
        waiting_.show(kUpdateWaitingTitle);
        result = CheckForUpdate(req, trace_);
        waiting_.close();
    } else {
        // An empty address returns NotConfigured without a download, so no waiting window is
        // shown.
        result = CheckForUpdate(req, trace_);
    }
    switch (result.status) {
        case UpdateStatus::NotConfigured:
            op_.information(
                "Adresa serveru aktualizací není nastavena, aktualizace nelze zkontrolovat.\r"
                "Zadejte ji v Nastavení.");
            break;
        case UpdateStatus::Failed:
            op_.error(result.message);
            break;
        case UpdateStatus::UpToDate:
            op_.information("Používáte aktuální verzi " + req.localVersion + ".");
            break;
        case UpdateStatus::UpdateOffered:
            // Asked for: the answer is awaited.
            if (op_.confirm(UpdateQuestion(req.localVersion, result.remoteVersion)))
                startUpdater();
            break;
        case UpdateStatus::Cancelled:
            // The foreground check has no stop token, so this case is only kept for completeness
            // of the switch.
            break;
    }
}

// The question comes up on its own, in the middle of a sale perhaps: it must not take the
// scanner's keys, and it may be answered long after, when the register is ending already.
void UpdateFlow::offer(const UpdateCheckResult& result, const std::string& localVersion) {
    std::weak_ptr<UpdateFlow*> flow = self_;
    // The answer may arrive after the flow is gone or the register has stopped; then Yes does
    // nothing.
    op_.ask(UpdateQuestion(localVersion, result.remoteVersion), [flow](bool yes) {
        const auto alive = flow.lock();
        if (yes && alive && !(*alive)->stopped_)
            (*alive)->startUpdater();
    });
}

bool UpdateFlow::startUpdater() {
    const std::filesystem::path program = dataDir_ / kUpdaterProgram;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(program, ec)) {
        trace_.write("Update: updater " + program.string() + " missing");
        op_.error("Program pro aktualizaci " + program.string() +
                  " nebyl nalezen.\rAktualizace neproběhla, pokladna pracuje dál.");
        return false;
    }
    // A null host is reported as an updater that did not start.
    if (host_ == nullptr || !host_->startDetached(program)) {
        trace_.write("Update: updater " + program.string() + " did not start");
        op_.error("Program pro aktualizaci " + program.string() +
                  " nelze spustit.\rAktualizace neproběhla, pokladna pracuje dál.");
        return false;
    }
    trace_.write("Update: updater started, the register ends");
    host_->endProgram();
    return true;
}

void UpdateFlow::stop() {
    stopped_ = true;
    // Does not join; the worker ends on its own and the destructor joins it.
    worker_.request_stop();
}

}  // namespace vendaro
