/*
 * Tests Outcome, which carries either a value or a Refusal with a message. nameOf and save produce
 * each kind for a typed outcome and for the empty Outcome<>. Accessing the side that is absent
 * throws the standard variant or optional exception.
 */
#include "core/base/outcome.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <variant>

namespace vendaro {
namespace {

// A negative code gives a refusal; any other code gives a value.
Outcome<std::string> nameOf(int code) {
    if (code < 0)
        return Refusal{"Kód " + std::to_string(code) + " není platný."};
    return "zboží " + std::to_string(code);  // converts from a text that is not yet a std::string
}

Outcome<> save(bool full) {
    if (full)
        return Refusal{"Disk je plný."};
    return {};
}

TEST(OutcomeTest, CarriesTheValueOrTheRefusalButNeverBoth) {
    const auto good = nameOf(7);
    ASSERT_TRUE(good);
    EXPECT_EQ(*good, "zboží 7");
    EXPECT_EQ(good->size(), std::string("zboží 7").size());
    // A typed outcome throws std::bad_variant_access from the accessor of the side it does not
    // hold.
    EXPECT_THROW((void)good.refusal(), std::bad_variant_access);

    const auto bad = nameOf(-1);
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.message(), "Kód -1 není platný.");
    EXPECT_THROW((void)bad.value(), std::bad_variant_access);
}

TEST(OutcomeTest, AStringValueIsNeverTakenForARefusal) {
    // A refusal's message is a text, and so is this value: only Refusal{} makes a refusal.
    Outcome<std::string> value = std::string("Disk je plný.");
    EXPECT_TRUE(value.ok());
    Outcome<std::string> refused = Refusal{"Disk je plný."};
    EXPECT_FALSE(refused.ok());
}

TEST(OutcomeTest, MovesOutAValueThatCannotBeCopied) {
    Outcome<std::unique_ptr<int>> made = std::make_unique<int>(5);
    ASSERT_TRUE(made);
    // value() on an rvalue outcome hands out the move-only pointer.
    std::unique_ptr<int> owned = std::move(made).value();
    EXPECT_EQ(*owned, 5);
}

TEST(OutcomeTest, VoidOutcomeIsDoneByDefaultAndRefusedWithAMessage) {
    EXPECT_TRUE(save(false).ok());
    const auto refused = save(true);
    EXPECT_FALSE(refused);
    EXPECT_EQ(refused.message(), "Disk je plný.");
    // The void form throws std::bad_optional_access instead, because it has no value side.
    EXPECT_THROW((void)save(false).refusal(), std::bad_optional_access);
}

}  // namespace
}  // namespace vendaro
