#pragma once
// What the register tells the screens after it changed something they show. A screen subscribes
// to the register's ChangeSubscribers for the events it redraws on and unsubscribes when it goes
// (ChangeSubscription); a screen never redraws another screen's parts itself. The configuration
// load's steps (rate lists, sliders, the settings fields) come through the same interface.
#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "core/config/config_file.h"

namespace vendaro {

class RegisterEetStep;

class RegisterChanges : public ConfigLoadObserver {
  public:
    // The selected account, its lines, its total or the account buttons changed.
    virtual void accountChanged() {}
    // The selected account was shown again (read, switched, or a line added or removed): the
    // customer display mirrors it. Comes at every showing, also inside an operation that then
    // reports accountChanged.
    virtual void accountShown() {}
    // The category page or the goods page changed.
    virtual void goodsChanged() {}
    // The live settings changed outside the settings screen.
    virtual void settingsChanged() {}
    // The receipt e-mail after a sale was sent (or not).
    virtual void receiptMailed(bool /*sent*/) {}
    // The EET step's progress, diagnostics or codes changed.
    virtual void eetProgress(const RegisterEetStep& /*step*/) {}
    // A payment by QR code is asked for: the customer display shows the code (a picture file;
    // empty when there is none) under the caption, until paymentCodeEnded.
    virtual void paymentCodeShown(const std::filesystem::path& /*picture*/, const std::string& /*caption*/) {}
    virtual void paymentCodeEnded() {}
    // The run ends (KONEC): the lists that hold the run's texts (the EET working memo, the
    // receipt window) are emptied.
    virtual void runEnded() {}
    // The queue of unsent EET sales changed (a repeat was sent, confirmed or refused).
    virtual void eetQueueChanged() {}
    // The shop database's outbox changed or its connection came or went.
    virtual void shopQueueChanged() {}
};

// The register's change events, told to every subscriber in the order they subscribed. A
// subscriber may unsubscribe (a screen that goes) or another subscribe (a window made on first
// use) while an event is being told: one that left is not told any more, one that came is told
// from the next event on. The printer list is a question, not a change: the register answers it.
class ChangeSubscribers : public RegisterChanges {
  public:
    ChangeSubscribers() = default;
    ChangeSubscribers(const ChangeSubscribers&) = delete;
    ChangeSubscribers& operator=(const ChangeSubscribers&) = delete;

    // A subscriber subscribed twice is told once.
    void subscribe(RegisterChanges& subscriber);
    void unsubscribe(RegisterChanges& subscriber);
    std::size_t size() const;

    void accountChanged() override;
    void accountShown() override;
    void goodsChanged() override;
    void settingsChanged() override;
    void receiptMailed(bool sent) override;
    void eetProgress(const RegisterEetStep& step) override;
    void runEnded() override;
    void eetQueueChanged() override;
    void shopQueueChanged() override;
    void paymentCodeShown(const std::filesystem::path& picture, const std::string& caption) override;
    void paymentCodeEnded() override;
    void ratesLoaded(const Settings& settings) override;
    void coefficientRule(const Settings& settings) override;
    void qrRule(const Settings& settings) override;
    void customerDisplayRule(const Settings& settings) override;
    void loaded(const Settings& settings) override;

  private:
    template <class Tell>
    void tell(Tell tellOne);

    std::vector<RegisterChanges*> subscribers_;  // null: left while an event was being told
    int telling_ = 0;                            // events being told (one may cause another)
};

// A subscription for the subscriber's lifetime: a member of the screen, made in its constructor.
class ChangeSubscription {
  public:
    ChangeSubscription(ChangeSubscribers& subscribers, RegisterChanges& subscriber)
        : subscribers_(subscribers), subscriber_(subscriber) {
        subscribers_.subscribe(subscriber_);
    }
    ~ChangeSubscription() { subscribers_.unsubscribe(subscriber_); }
    ChangeSubscription(const ChangeSubscription&) = delete;
    ChangeSubscription& operator=(const ChangeSubscription&) = delete;

  private:
    ChangeSubscribers& subscribers_;
    RegisterChanges& subscriber_;
};

}  // namespace vendaro
