/*
 * Tests how ChangeSubscribers passes register change events to subscribed screens. Screen records
 * each event it receives as "name:event" in a list shared by all screens, so the list shows who
 * was told and in what order. Its onAccountChanged hook lets a test subscribe, unsubscribe or
 * raise another event from inside a delivery. The tests cover order and duplicate subscriptions,
 * the scoped ChangeSubscription, changes to the list during a delivery and nested deliveries.
 */
#include "core/app/register_changes.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace vendaro {
namespace {

// Writes "<name>:<event>" into a shared list, then runs what the test wants to happen inside.
class Screen : public RegisterChanges {
  public:
    // told_ is a reference, so the list must outlive every Screen that writes to it.
    Screen(std::string name, std::vector<std::string>& told) : name_(std::move(name)), told_(told) {}
    // Runs after the event is recorded, so whatever the hook causes appears after this screen's
    // own entry.
    std::function<void()> onAccountChanged;

    void accountChanged() override {
        told_.push_back(name_ + ":account");
        if (onAccountChanged)
            onAccountChanged();
    }
    void goodsChanged() override { told_.push_back(name_ + ":goods"); }
    void receiptMailed(bool sent) override { told_.push_back(name_ + (sent ? ":mailed" : ":not mailed")); }
    void loaded(const Settings&) override { told_.push_back(name_ + ":loaded"); }

  private:
    std::string name_;
    std::vector<std::string>& told_;
};

using Told = std::vector<std::string>;

TEST(ChangeSubscribers, TellsEverySubscriberInTheOrderTheySubscribedOnce) {
    Told told;
    ChangeSubscribers changes;
    Screen sales("sales", told), settings("settings", told);
    changes.subscribe(sales);
    changes.subscribe(settings);
    // The duplicate subscription adds no second entry: each screen hears each event once, in the
    // order of its first subscription.
    changes.subscribe(sales);
    changes.accountChanged();
    changes.receiptMailed(false);
    changes.loaded(Settings{});
    EXPECT_EQ(told, (Told{"sales:account", "settings:account", "sales:not mailed", "settings:not mailed",
                          "sales:loaded", "settings:loaded"}));
}

TEST(ChangeSubscribers, ASubscriptionEndsWithItsOwner) {
    Told told;
    ChangeSubscribers changes;
    Screen sales("sales", told);
    {
        Screen display("display", told);
        // The subscription is destroyed before display at the closing brace, which drops display
        // from the list before display itself is gone.
        ChangeSubscription subscription(changes, display);
        changes.goodsChanged();
    }
    changes.subscribe(sales);
    changes.goodsChanged();
    EXPECT_EQ(told, (Told{"display:goods", "sales:goods"}));
    // Only sales is left after display's subscription ended.
    EXPECT_EQ(changes.size(), 1u);
}

// A window goes or comes while an event is being told: one that left is not told any more (it
// may be gone), one that came hears from the next event on.
TEST(ChangeSubscribers, SubscribersThatLeaveOrComeWhileTelling) {
    Told told;
    ChangeSubscribers changes;
    Screen first("first", told);
    auto second = std::make_unique<Screen>("second", told);
    Screen third("third", told), late("late", told);
    changes.subscribe(first);
    changes.subscribe(*second);
    changes.subscribe(third);
    // While first is being told, second is unsubscribed and destroyed, first removes itself and
    // late subscribes. The delivery in progress must skip the destroyed second and not reach late;
    // the next event reaches only third and late.
    first.onAccountChanged = [&] {
        changes.unsubscribe(*second);
        second.reset();
        changes.unsubscribe(first);
        changes.subscribe(late);
    };
    changes.accountChanged();
    EXPECT_EQ(told, (Told{"first:account", "third:account"}));

    told.clear();
    changes.accountChanged();
    EXPECT_EQ(told, (Told{"third:account", "late:account"}));
    EXPECT_EQ(changes.size(), 2u);
}

TEST(ChangeSubscribers, AnEventToldInsideAnotherKeepsTheListWhole) {
    Told told;
    ChangeSubscribers changes;
    Screen outer("outer", told), inner("inner", told);
    changes.subscribe(outer);
    changes.subscribe(inner);
    bool once = true;
    // std::exchange makes the hook act on the first account delivery only.
    outer.onAccountChanged = [&] {
        if (!std::exchange(once, false))
            return;
        // inner is removed and goodsChanged is raised inside the account delivery. That nested
        // delivery tells only outer, and the outer loop then resumes without telling inner. The
        // later goodsChanged tells outer again, which gives the two outer:goods entries.
        changes.unsubscribe(inner);
        changes.goodsChanged();  // the inner telling ends first; the place of inner must stay
    };
    changes.accountChanged();
    changes.goodsChanged();
    EXPECT_EQ(told, (Told{"outer:account", "outer:goods", "outer:goods"}));
    EXPECT_EQ(changes.size(), 1u);
}

}  // namespace
}  // namespace vendaro
