// A storno naming the receipt whose goods it returns: a refund of that receipt never pays for
// the same goods again; goods a storno naming no receipt returned today are refunded only after
// the cashier confirms.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/register/refund.h"
#include "core/register/storno_link.h"
#include "finishing_fixture.h"

namespace vendaro {
namespace {

namespace fs = std::filesystem;

// Receipt 57: 3 rolls (code 111).
class StornoLink : public testing::FinishingTest {
  protected:
    fs::path original;

    StornoLink() {
        sell("3");
        const till::FinishOutcome paid = finishing.payAccount();
        EXPECT_TRUE(paid.archived);
        original = fs::path(paid.archived->account).replace_extension();
        clock.advance(std::chrono::minutes(1));
        op.log.clear();
    }

    // A storno of rolls, naming receipt `typed` when given.
    void storno(const std::string& quantity, const std::optional<std::string>& typed) {
        sell(quantity);
        if (typed) {
            const Outcome<int> linked = till::LinkStorno(dir.path(), account(1), *typed);
            ASSERT_TRUE(linked.ok()) << linked.message();
            EXPECT_EQ(*linked, 57);
            EXPECT_EQ(till::LinkedReceipt(account(1)), 57);
        }
        ASSERT_TRUE(finishing.stornoAccount().composed);
        EXPECT_FALSE(till::LinkedReceipt(account(1)));  // the emptied account names nothing
        clock.advance(std::chrono::minutes(1));
    }

    till::FinishOutcome refund(double rolls) {
        return finishing.issue(till::RefundChoice{original, {{1, Money::fromDouble(rolls)}}});
    }
};

TEST_F(StornoLink, ARefundOfGoodsALinkedStornoReturnedIsRefused) {
    storno("1", "57");
    EXPECT_EQ(till::StornoReturns(dir.path(), original),
              (std::map<std::string, Money>{{"111", Money::fromUnits(1)}}));
    const auto before = files();
    EXPECT_FALSE(refund(3).composed);
    ASSERT_EQ(op.log.size(), 1u);
    EXPECT_EQ(
        op.log[0],
        "error: Položku „Rohlík“ účtenky č. 57 už zákazník vrátil stornem k této účtence (1). Vrátit lze "
        "nejvýše 2.\rNic nebylo vráceno.");
    EXPECT_EQ(files(), before);

    // The rest is refunded without a question; then nothing is left.
    op.log.clear();
    EXPECT_TRUE(refund(2).composed);
    EXPECT_TRUE(op.log.empty()) << ::testing::PrintToString(op.log);
    EXPECT_FALSE(refund(1).composed);
}

TEST_F(StornoLink, AReceiptThatCannotBeNamedIsRefusedAndNothingIsWritten) {
    sell("1");
    const auto before = files();
    for (const char* typed : {"", "abc", "99"}) {
        SCOPED_TRACE(typed);
        EXPECT_FALSE(till::LinkStorno(dir.path(), account(1), typed).ok());
        EXPECT_EQ(files(), before);
    }
}

TEST_F(StornoLink, AnUnlinkedStornoOfTheSameGoodsAsksBeforeTheRefund) {
    storno("1", std::nullopt);
    EXPECT_TRUE(till::StornoReturns(dir.path(), original).empty());

    // No: nothing is refunded.
    op.confirmAnswers = {false};
    const auto before = files();
    EXPECT_FALSE(refund(1).composed);
    ASSERT_EQ(op.log.size(), 1u);
    EXPECT_EQ(op.log[0],
              "confirm: Zboží s kódem „111“ už dnes vrátilo storno, které neuvádí účtenku.\rOpravdu vrátit "
              "peníze za zboží účtenky č. 57?");
    EXPECT_EQ(files(), before);

    // Yes: refunded, and all three rolls may still go (the storno named no receipt).
    op.log.clear();
    op.confirmAnswers = {true};
    EXPECT_TRUE(refund(3).composed);
}

}  // namespace
}  // namespace vendaro
