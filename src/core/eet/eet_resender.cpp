/*
 * Runs a background worker that resends queued EET sales until each is confirmed and its FIK
 * reaches the archive. Callers configure and start it, then nudge it through queued, sendNow or
 * release; each nudge sets woken_ under mutex_ and notifies wake_. At the start of each round the
 * worker copies the settings, the held names and the send-all flag under that lock. Per-entry
 * backoff in states_ and the queue-wide pause in notBefore_ are touched only by the worker thread.
 * A round rereads the queue, tries each due, unheld entry and stops early when the service is
 * unreachable, then sleeps until the earliest due time, a wake-up, a stop or ten minutes.
 */
#include "core/eet/eet_resender.h"

#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

#include "core/base/clock.h"
#include "core/base/trace_log.h"
#include "core/config/settings.h"
#include "core/eet/register_eet_step.h"

namespace vendaro {

namespace {

// Local time as dd.mm.yyyy hh:mm:ss, the form stored in lastAttempt.
std::string TimeText(const LocalTime& t) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%02d.%02d.%04d %02d:%02d:%02d", t.day, t.month, t.year, t.hour, t.minute,
                  t.second);
    return buf;
}

// The service's warnings come one per line.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    // Empty lines are dropped, so "a\n\nb" gives two lines; carriage returns are kept.
    while (start < text.size()) {
        std::size_t stop = text.find('\n', start);
        if (stop == std::string::npos)
            stop = text.size();
        if (stop > start)
            lines.push_back(text.substr(start, stop - start));
        start = stop + 1;
    }
    return lines;
}

}  // namespace

// Copies the EET options; the two certificate files are resolved inside the data folder, and the
// others are used as configured.
EetResendSettings ResendSettingsFrom(const Settings& settings, const std::filesystem::path& dataDir) {
    EetResendSettings s;
    s.enabled = settings.PouzivatEET;
    s.url = settings.eetEndpoint();
    s.rootCertFile = (dataDir / kEetRootCertFile).string();
    s.trustedCertFile = (dataDir / kEetTrustedCertFile).string();
    s.serverCAFile = settings.EETCertifikatServeru;
    s.userCertFile = settings.EETCertUser;
    s.userCertPassword = settings.EETCertUserPass;
    s.dic = settings.EETDic;
    s.idProvoz = settings.EETIDProvozovny;
    s.idPokladny = settings.EETIDPokladny;
    return s;
}

EetResender::EetResender(std::filesystem::path dataDir, TraceLog& trace, const Clock& clock,
                         std::unique_ptr<EetTransport> transport)
    : dataDir_(std::move(dataDir)), trace_(trace), clock_(clock), eet_(std::move(transport)) {
    // The clock is handed to eet_, so sending uses the same time source as the attempt stamps.
    eet_.SetClock(clock_);
}

EetResender::~EetResender() {
    // Stops and joins the worker first, so that run never uses members that are being destroyed.
    stop();
}

void EetResender::configure(const EetResendSettings& settings) {
    {
        const std::lock_guard lock(mutex_);
        // Unchanged settings do not wake the worker; changed ones force a round, and the next send
        // reinitialises with them.
        if (settings_ == settings)
            return;
        settings_ = settings;
        woken_ = true;
    }
    wake_.notify_all();
}

void EetResender::start() {
    const std::lock_guard lock(mutex_);
    // started_ stays true after stop, so the worker starts at most once per object.
    if (started_)
        return;
    started_ = true;
    worker_ = std::jthread([this](std::stop_token stop) { run(stop); });
}

void EetResender::stop() {
    if (worker_.joinable()) {
        // The stop request also ends the worker's wait_until and reaches eet_ through StopToken,
        // so a sending in progress can be cut short.
        worker_.request_stop();
        worker_.join();
    }
}

void EetResender::sendNow() {
    {
        const std::lock_guard lock(mutex_);
        // Consumed by the next round, which makes every entry due and lifts the queue-wide pause.
        sendAllNow_ = true;
        woken_ = true;
    }
    wake_.notify_all();
}

void EetResender::queued() {
    {
        const std::lock_guard lock(mutex_);
        woken_ = true;
    }
    wake_.notify_all();
}

void EetResender::hold(const std::filesystem::path& entry) {
    const std::lock_guard lock(mutex_);
    // Keyed by file name, as run and states_ name entries; a held entry is skipped and plays no
    // part in the wake-up deadline.
    held_.insert(entry.filename().string());
}

void EetResender::release(const std::filesystem::path& entry) {
    {
        const std::lock_guard lock(mutex_);
        held_.erase(entry.filename().string());
        // Wakes the worker so that the released entry is considered without waiting for the
        // deadline.
        woken_ = true;
    }
    wake_.notify_all();
}

void EetResender::setDelays(std::chrono::milliseconds first, std::chrono::milliseconds most) {
    const std::lock_guard lock(mutex_);
    // first is at least 1 ms, and most is never below first.
    first_ = std::max(first, std::chrono::milliseconds(1));
    most_ = std::max(most, first_);
}

void EetResender::setTimeouts(int connectMs, int sendMs, int receiveMs) {
    eet_.ConnectTimeout = connectMs;
    eet_.SendTimeout = sendMs;
    eet_.ReceiveTimeout = receiveMs;
}

unsigned EetResender::rounds() const {
    const std::lock_guard lock(mutex_);
    return rounds_;
}

bool EetResender::running() const {
    const std::lock_guard lock(mutex_);
    return started_ && worker_.joinable();
}

// Doubles the first delay for each failure after the first, capped at most. With first 1000 ms and
// most 5000 ms, one to four failures give 1000, 2000, 4000 and 5000 ms. It takes mutex_ itself, so
// the caller must not hold it.
std::chrono::milliseconds EetResender::delayAfter(int failures) const {
    const std::lock_guard lock(mutex_);
    auto delay = first_;
    for (int i = 1; i < failures && delay < most_; ++i) delay *= 2;
    return std::min(delay, most_);
}

void EetResender::failed(const std::string& name, bool wholeQueue) {
    EntryState& state = states_[name];
    ++state.failures;
    // Measured on the steady clock, so wall-clock changes do not move the retry.
    state.next = std::chrono::steady_clock::now() + delayAfter(state.failures);
    // The service could not be reached: nobody else gets through either.
    if (wholeQueue)
        notBefore_ = state.next;
}

void EetResender::tell(const std::string& traceLine, const std::string& errorLine) {
    // Every line goes to the trace; errorLine reaches errorLog only when it is non-empty and a
    // callback is set.
    trace_.write(traceLine);
    if (!errorLine.empty() && errorLog)
        errorLog(errorLine);
}

bool EetResender::initialise(const EetResendSettings& s) {
    // Reinitialises only when the settings differ from the last ones that succeeded.
    if (initialised_ && s == initialisedWith_)
        return true;
    // Cleared first, so a failed reinitialisation never leaves the previous setup counted as good.
    initialised_ = false;
    eet_.URL = s.url;
    eet_.RootCertFile = s.rootCertFile;
    eet_.TrustedCertFile = s.trustedCertFile;
    eet_.ServerCAFile = s.serverCAFile;
    TEET_Poplatnik& p = eet_.Poplatnik;
    p.ResetValues();
    p.UserCertFile = s.userCertFile;
    p.UserCertPassword = s.userCertPassword;
    p.DIC_Popl = s.dic;
    p.Id_Provoz = s.idProvoz;
    p.Id_Pokladny = s.idPokladny;
    std::string problem;
    // A false return and an exception both count as failure; the reason comes from ResultData or
    // from the exception text.
    try {
        if (eet_.InitPoplatnik())
            initialised_ = true;
        else
            problem = eet_.ResultData().ChybaPopis;
    } catch (const std::exception& e) {
        problem = e.what();
    }
    if (!initialised_) {
        const std::string line = "EET: neodeslané tržby nelze odeslat, EET nelze inicializovat: " + problem;
        tell(line, line);
        return false;
    }
    initialisedWith_ = s;
    return true;
}

// Returning true lets the round go on to the next entry; returning false marks the service as
// unreachable and ends the round.
bool EetResender::attempt(const QueueEntry& entry, const EetResendSettings& settings, std::stop_token stop) {
    // A copy that is updated and written back, while the entry itself stays as read.
    QueuedSale sale = *entry.sale;
    const std::string name = entry.file.filename().string();
    const std::string receipt = "účtenka " + sale.data.porad_cis;

    if (!sale.fik.empty()) {
        // Confirmed before: only its archive entry is still to get the FIK.
        try {
            // The queue entry is removed only after the archive holds the FIK; if either step
            // fails, the entry stays and gets a per-entry delay.
            if (WriteFikToArchive(dataDir_, sale, sale.fik) && RemoveQueueEntry(entry.file)) {
                states_.erase(name);
                tell("EET: " + receipt + ", FIK " + sale.fik + " zapsán do archivu", "");
                if (changed)
                    changed();
                return true;
            }
        } catch (const WriteError& e) {
            tell("EET: " + receipt + ", FIK nelze zapsat do archivu: " + e.what(), "");
        }
        failed(name, false);
        return true;
    }

    // Without a working setup no entry can go out, so the whole queue pauses.
    if (!initialise(settings)) {
        failed(name, true);
        return false;
    }
    // Built from the stored data, time text and codes, so the repeat carries what the entry
    // recorded.
    Trzba message = eet_.BuildRepeat(sale.data, sale.datTrzby, sale.codes);
    const bool confirmed = eet_.SendRepeat(message);
    if (stop.stop_requested())
        return false;  // the register is ending: this attempt was cut short and does not count
    const TEET_ResultData& r = eet_.ResultData();
    // Counted only for an attempt that ran to its end.
    ++sale.attempts;
    sale.firstPending = false;
    sale.lastAttempt = TimeText(clock_.localNow());
    const std::string attemptText = " (pokus " + std::to_string(sale.attempts) + ")";

    if (confirmed && !r.FIK.empty()) {
        tell("EET: " + receipt + " odeslána znovu" + attemptText + ", FIK " + r.FIK, "");
        for (const std::string& warning : Lines(r.Varovani)) {
            const std::string line = "EET: " + receipt + ", varování: " + warning;
            tell(line, line);
        }
        if (beforeFikWrite)
            beforeFikWrite(sale);
        bool archived = false;
        try {
            archived = WriteFikToArchive(dataDir_, sale, r.FIK);
        } catch (const WriteError& e) {
            tell("EET: " + receipt + ", FIK nelze zapsat do archivu: " + e.what(), "");
        }
        // When archiving or removal fails, the confirmed FIK is written into the entry, so the
        // next round takes the FIK-only branch instead of sending again.
        if (archived && RemoveQueueEntry(entry.file)) {
            states_.erase(name);
        } else {
            // The FIK is kept with the entry until the archive takes it; nothing is sent again.
            sale.fik = r.FIK;
            sale.lastMessage = "Potvrzeno, FIK " + r.FIK + " čeká na zápis do archivu.";
            try {
                WriteQueueEntry(dataDir_, sale);
            } catch (const WriteError&) {
                // Stays as it was: sending it again gives the service a repeat it accepts.
            }
            failed(name, false);
        }
        if (changed)
            changed();
        return true;
    }

    // Uses the service's error text when there is one, else a fixed text for an answer without a
    // FIK.
    sale.lastMessage = !r.ChybaPopis.empty() ? r.ChybaPopis : "Tržba nebyla potvrzena (bez FIK).";
    try {
        WriteQueueEntry(dataDir_, sale);
    } catch (const WriteError&) {
        // The attempt is in the logs; the entry keeps its former state.
    }
    const std::string line = "EET: " + receipt + " neodeslána" + attemptText + ": " + sale.lastMessage;
    tell(line, line);
    // An error answer concerns this sale alone; anything else (no connection, no valid answer)
    // concerns the whole queue.
    const bool serviceAnswered = r.ErrorCode > 0;
    // An answer from the service gives only this entry a delay and returns true; no answer pauses
    // the whole queue and returns false, ending the round.
    failed(name, !serviceAnswered);
    if (changed)
        changed();
    return serviceAnswered;
}

void EetResender::run(std::stop_token stop) {
    using SteadyClock = std::chrono::steady_clock;
    // Lets a stop request interrupt a sending in progress.
    eet_.StopToken = stop;
    bool firstRound = true;
    while (!stop.stop_requested()) {
        EetResendSettings settings;
        std::set<std::string> held;
        bool all = false;
        std::chrono::milliseconds first{};
        {
            // Everything the round needs from other threads is copied under one lock. woken_ is
            // cleared here, so a nudge that arrives during the round makes the next wait return at
            // once.
            const std::lock_guard lock(mutex_);
            settings = settings_;
            held = held_;
            all = sendAllNow_;
            sendAllNow_ = false;
            woken_ = false;
            first = first_;
        }
        const auto roundStart = SteadyClock::now();
        // Send-all clears the queue-wide pause and every entry's backoff.
        if (all) {
            notBefore_ = roundStart;
            for (auto& [name, state] : states_) state.next = roundStart;
        }
        std::vector<QueueEntry> entries;
        // With EET disabled the list stays empty, so the cleanup below drops every state.
        if (settings.enabled)
            entries = ReadEetQueue(dataDir_);
        // Entries found at the start are due at once; those queued later wait the first delay
        // (their own sending has just failed). "Odeslat nyní" makes every one due.
        std::set<std::string> present;
        for (const QueueEntry& e : entries) {
            const std::string name = e.file.filename().string();
            present.insert(name);
            const auto [it, inserted] = states_.try_emplace(name);
            // Entries present in the first round or on send-all are due at once; entries that
            // appear later wait the first delay.
            if (inserted)
                it->second.next = firstRound || all ? roundStart : roundStart + first;
        }
        // States of files no longer in the queue are dropped, so a name seen again starts fresh.
        std::erase_if(states_, [&](const auto& item) { return present.count(item.first) == 0; });

        bool reachable = true;
        for (const QueueEntry& e : entries) {
            if (stop.stop_requested() || !reachable)
                break;
            const std::string name = e.file.filename().string();
            // Damaged and held entries are never sent.
            if (!e.sale || held.count(name) != 0)
                continue;
            const auto now = SteadyClock::now();
            if (states_[name].next > now || notBefore_ > now)
                continue;
            {
                // EET switched off during the round: nothing more goes out.
                const std::lock_guard lock(mutex_);
                // Checked under the lock because configure may switch EET off during the round;
                // sending still uses the copied settings.
                if (!settings_.enabled)
                    break;
            }
            // A false result ends the round, because the check at the top of the loop breaks
            // before the next entry.
            reachable = attempt(e, settings, stop);
        }
        firstRound = false;

        // Sleeps at most ten minutes, otherwise until the earliest unheld entry is due, but not
        // before the queue-wide pause ends; held entries rely on release to wake the worker.
        auto deadline = SteadyClock::now() + std::chrono::minutes(10);
        for (const auto& [name, state] : states_)
            if (held.count(name) == 0)
                deadline = std::min(deadline, std::max(state.next, notBefore_));
        std::unique_lock lock(mutex_);
        // Counted under the lock before waiting, so rounds() reports finished rounds.
        ++rounds_;
        // Returns on woken_, a stop request or the deadline; on stop the while condition then ends
        // the loop.
        wake_.wait_until(lock, stop, deadline, [this] { return woken_; });
    }
}

}  // namespace vendaro
