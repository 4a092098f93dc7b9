/*
 * Fans each RegisterChanges event out to the subscribed objects, which are held as raw pointers in
 * subscription order and are not owned. Every override goes through tell, which walks the list by
 * index. telling_ counts the tells in progress, nested ones included. An unsubscribe during a tell
 * therefore only empties the slot, and the emptied slots are erased once the outermost tell ends.
 */
#include "core/app/register_changes.h"

#include <algorithm>

namespace vendaro {

void ChangeSubscribers::subscribe(RegisterChanges& subscriber) {
    // This linear search means a repeated subscribe leaves the list unchanged.
    if (std::find(subscribers_.begin(), subscribers_.end(), &subscriber) == subscribers_.end())
        subscribers_.push_back(&subscriber);
}

void ChangeSubscribers::unsubscribe(RegisterChanges& subscriber) {
    const auto found = std::find(subscribers_.begin(), subscribers_.end(), &subscriber);
    // An object that is not subscribed is ignored.
    if (found == subscribers_.end())
        return;
    // While an event is being told the list is walked by position: the place stays, emptied.
    if (telling_ > 0)
        *found = nullptr;
    else
        subscribers_.erase(found);
}

// Counts only the live slots, so an object that left during a tell is not counted.
std::size_t ChangeSubscribers::size() const {
    return static_cast<std::size_t>(std::count_if(subscribers_.begin(), subscribers_.end(),
                                                  [](const RegisterChanges* s) { return s != nullptr; }));
}

template <class Tell>
void ChangeSubscribers::tell(Tell tellOne) {
    // The guard's destructor also runs when a subscriber throws, so telling_ always returns to its
    // old value. Only the outermost tell erases the emptied slots, because any outer loop is still
    // walking by index.
    struct Telling {
        ChangeSubscribers& owner;
        explicit Telling(ChangeSubscribers& o) : owner(o) { ++owner.telling_; }
        ~Telling() {
            if (--owner.telling_ == 0)
                std::erase(owner.subscribers_, nullptr);
        }
    } telling(*this);
    // Subscribers that come while telling are told from the next event on.
    const std::size_t count = subscribers_.size();
    // Indexes are used, not iterators, because a subscribe during the loop may reallocate the
    // vector. With [A, B, C] and A unsubscribing B, slot 1 becomes null, B is skipped, C is told,
    // and the list ends as [A, C].
    for (std::size_t i = 0; i < count; ++i)
        if (RegisterChanges* subscriber = subscribers_[i])
            tellOne(*subscriber);
}

void ChangeSubscribers::accountChanged() {
    tell([](RegisterChanges& s) { s.accountChanged(); });
}
void ChangeSubscribers::accountShown() {
    tell([](RegisterChanges& s) { s.accountShown(); });
}
void ChangeSubscribers::goodsChanged() {
    tell([](RegisterChanges& s) { s.goodsChanged(); });
}
void ChangeSubscribers::settingsChanged() {
    tell([](RegisterChanges& s) { s.settingsChanged(); });
}
void ChangeSubscribers::receiptMailed(bool sent) {
    tell([sent](RegisterChanges& s) { s.receiptMailed(sent); });
}
void ChangeSubscribers::eetProgress(const RegisterEetStep& step) {
    tell([&step](RegisterChanges& s) { s.eetProgress(step); });
}
void ChangeSubscribers::runEnded() {
    tell([](RegisterChanges& s) { s.runEnded(); });
}
void ChangeSubscribers::eetQueueChanged() {
    tell([](RegisterChanges& s) { s.eetQueueChanged(); });
}
void ChangeSubscribers::shopQueueChanged() {
    tell([](RegisterChanges& s) { s.shopQueueChanged(); });
}
void ChangeSubscribers::paymentCodeShown(const std::filesystem::path& picture, const std::string& caption) {
    tell([&](RegisterChanges& s) { s.paymentCodeShown(picture, caption); });
}
void ChangeSubscribers::paymentCodeEnded() {
    tell([](RegisterChanges& s) { s.paymentCodeEnded(); });
}
void ChangeSubscribers::ratesLoaded(const Settings& settings) {
    tell([&settings](RegisterChanges& s) { s.ratesLoaded(settings); });
}
void ChangeSubscribers::coefficientRule(const Settings& settings) {
    tell([&settings](RegisterChanges& s) { s.coefficientRule(settings); });
}
void ChangeSubscribers::qrRule(const Settings& settings) {
    tell([&settings](RegisterChanges& s) { s.qrRule(settings); });
}
void ChangeSubscribers::customerDisplayRule(const Settings& settings) {
    tell([&settings](RegisterChanges& s) { s.customerDisplayRule(settings); });
}
void ChangeSubscribers::loaded(const Settings& settings) {
    tell([&settings](RegisterChanges& s) { s.loaded(settings); });
}

}  // namespace vendaro
