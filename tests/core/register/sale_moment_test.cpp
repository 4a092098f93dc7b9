// One moment per sale: the moment at which the EET step registered the sale (its dat_trzby) is the
// receipt's printed "Datum a čas vydání", and it names the archive entry and the journal line,
// however long the service took to answer; for a paid receipt, a storno, a refund and a sale
// issued again at start-up with the message that went out before a kill.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "core/config/receipt_numbers.h"
#include "core/eet/eet_queue.h"
#include "core/eet/interrupted_sale.h"
#include "core/register/refund.h"
#include "finishing_fixture.h"

namespace vendaro {
namespace {

namespace fs = std::filesystem;
using testing::FinishingTest;

// A service that answers three seconds after the sale was registered.
class SlowEet final : public EetStep {
  public:
    SlowEet(FixedClock& clock, fs::path dataDir) : clock_(clock), dataDir_(std::move(dataDir)) {}
    EetCodes registerSale(Settings& settings, ReceiptSums&, bool) override {
        settings.ePor = AdvanceReceiptNumber(dataDir_).issued;
        EetCodes codes{"fik", "bkp-" + std::to_string(settings.ePor), "pkp", false};
        codes.registeredAt = clock_.now();
        registered.push_back(*codes.registeredAt);
        clock_.advance(std::chrono::seconds(3));
        return codes;
    }
    std::vector<Clock::TimePoint> registered;

  private:
    FixedClock& clock_;
    fs::path dataDir_;
};

std::string PrintedTime(const LocalTime& t) {
    char text[80];
    std::snprintf(text, sizeof text, "Datum a čas vydání: %02d.%02d.%d %d:%02d:%02d", t.day, t.month, t.year,
                  t.hour, t.minute, t.second);
    return text;
}

std::string ArchiveStem(const LocalTime& t) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d%02d%02d", t.hour, t.minute, t.second);
    return text;
}

class SaleMoment : public FinishingTest {
  protected:
    SaleMoment() {
        settings.PouzivatEET = true;
        finishing.setEetStep(&eet);
    }

    // The receipt's text, its archive entry and the journal's last line all carry the moment.
    void expectOneMoment(const till::FinishOutcome& out, Clock::TimePoint moment) {
        ASSERT_TRUE(out.composed) << ::testing::PrintToString(op.log);
        ASSERT_TRUE(out.receipt && out.archived);
        const LocalTime local = Clock::ToLocal(moment);
        EXPECT_EQ(out.receipt->issuedAt, local);
        const auto& lines = out.receipt->lines;
        EXPECT_NE(std::find(lines.begin(), lines.end(), PrintedTime(local)), lines.end())
            << ::testing::PrintToString(lines);
        EXPECT_EQ(fs::path(out.archived->receipt).stem().string(), ArchiveStem(local));
        ASSERT_FALSE(journalLines().empty());
        EXPECT_NE(journalLines().back().find(ArchiveStem(local) + ".dat"), std::string::npos)
            << journalLines().back();
    }

    SlowEet eet{clock, dir.path()};
};

TEST_F(SaleMoment, APaidReceiptAStornoAndARefundCarryTheRegisteredMoment) {
    sell("2");
    const till::FinishOutcome paid = finishing.payAccount();
    ASSERT_EQ(eet.registered.size(), 1u);
    expectOneMoment(paid, eet.registered[0]);

    sell("1");
    const till::FinishOutcome storno = finishing.stornoAccount();
    ASSERT_EQ(eet.registered.size(), 2u);
    expectOneMoment(storno, eet.registered[1]);

    const till::RefundChoice refund{fs::path(paid.archived->account).replace_extension(),
                                    {{1, Money::fromDouble(1)}}};
    const till::FinishOutcome refunded = finishing.issue(refund);
    ASSERT_EQ(eet.registered.size(), 3u);
    expectOneMoment(refunded, eet.registered[2]);
}

// Issued again at start-up after a kill: the moment of the message that went out, not the start's.
TEST_F(SaleMoment, ASaleIssuedAgainKeepsTheMomentOfItsMessage) {
    sell("1");
    QueuedSale sale;
    sale.data.porad_cis = "57";
    sale.datTrzby = "2024-03-15T10:29:55+01:00";
    sale.codes = {"pkp", "bkp"};
    RecordedEetStep recorded(sale);
    finishing.setEetStep(&recorded);
    clock.advance(std::chrono::minutes(5));
    const till::FinishOutcome out = finishing.payAccount();
    const std::optional<EetTime> moment = ParseEetDateTime(sale.datTrzby);
    ASSERT_TRUE(moment);
    expectOneMoment(out, *moment);
    EXPECT_EQ(ArchiveStem(out.receipt->issuedAt), "102955");
}

// An account without lines is no sale: ZAPLACENO issues its empty receipt under a number of its
// own and registers nothing.
TEST_F(SaleMoment, AnEmptyAccountRegistersNothing) {
    const till::FinishOutcome out = finishing.payAccount();
    ASSERT_TRUE(out.composed) << ::testing::PrintToString(op.log);
    EXPECT_TRUE(eet.registered.empty());
    EXPECT_EQ(receiptNumberLine(out.receipt->lines), "Číslo účtenky: 57");
    EXPECT_EQ(storedReceiptNumber(), 58);
    EXPECT_FALSE(out.receipt->eet.has_value());

    // The next sale is registered under the next number.
    sell("1");
    const till::FinishOutcome next = finishing.payAccount();
    ASSERT_EQ(eet.registered.size(), 1u);
    EXPECT_EQ(receiptNumberLine(next.receipt->lines), "Číslo účtenky: 58");
    EXPECT_EQ(storedReceiptNumber(), 59);
}

}  // namespace
}  // namespace vendaro
