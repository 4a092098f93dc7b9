#pragma once
// The one way core reports a refusal or an expected failure: a missing card, a text that is no
// number, a file the shop must mend. The refusal carries the operator's message (Czech, ready to
// show); the caller decides whether and where to show it. Faults (a broken invariant, a bug) stay
// exceptions (core/base/errors.h).
//
//     Outcome<Card> ReadCard(const std::string& code);   // a value or the refusal
//     Outcome<> SaveCard(const Card& card);              // done or the refusal
//     if (auto card = ReadCard(code); !card) op.inform(card.message());
//     return Refusal{"Karta " + code + " neexistuje."};  // refusing
//     return {};                                         // Outcome<>: done
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace vendaro {

// Why an operation was refused, in the operator's words.
struct Refusal {
    std::string message;
};

template <class T = void>
class Outcome;

// What an Outcome<T> takes as its value: anything T is made from, except a refusal or an outcome.
template <class U, class T>
concept OutcomeValue = std::is_constructible_v<T, U&&> && !std::is_same_v<std::remove_cvref_t<U>, Refusal> &&
                       !std::is_same_v<std::remove_cvref_t<U>, Outcome<T>>;

template <class T>
class [[nodiscard]] Outcome {
  public:
    // A value of T or a refusal, each converts implicitly so that `return value;` and
    // `return Refusal{...};` both read naturally.
    template <OutcomeValue<T> U = T>
    Outcome(U&& value) : state_(std::in_place_index<0>, std::forward<U>(value)) {}    // NOLINT
    Outcome(Refusal refusal) : state_(std::in_place_index<1>, std::move(refusal)) {}  // NOLINT

    bool ok() const noexcept { return state_.index() == 0; }
    explicit operator bool() const noexcept { return ok(); }

    // The value; only when ok().
    T& value() & { return std::get<0>(state_); }
    const T& value() const& { return std::get<0>(state_); }
    T&& value() && { return std::get<0>(std::move(state_)); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }

    // The refusal; only when !ok().
    const Refusal& refusal() const { return std::get<1>(state_); }
    const std::string& message() const { return refusal().message; }

  private:
    std::variant<T, Refusal> state_;
};

template <>
class [[nodiscard]] Outcome<void> {
  public:
    Outcome() = default;                                        // done
    Outcome(Refusal refusal) : refusal_(std::move(refusal)) {}  // NOLINT

    bool ok() const noexcept { return !refusal_.has_value(); }
    explicit operator bool() const noexcept { return ok(); }

    // The refusal; only when !ok().
    const Refusal& refusal() const { return refusal_.value(); }
    const std::string& message() const { return refusal().message; }

  private:
    std::optional<Refusal> refusal_;
};

}  // namespace vendaro
