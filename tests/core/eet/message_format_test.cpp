// Text forms of the message values: amounts, date-times with the local offset, message ids.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <regex>
#include <set>
#include <string>

#include "comp_fixture.h"
#include "core/eet/eet_message.h"

namespace vendaro {
namespace {

using testing::eet::Utc;

struct AmountCase {
    double value;
    const char* text;
};

TEST(FormatEetAmount, TwoDecimalsRoundedHalfAwayFromZeroOnTheExactValue) {
    const AmountCase cases[] = {
        {0, "0.00"},
        {1234.5, "1234.50"},
        {-12, "-12.00"},
        {1234567.891, "1234567.89"},
        {0.125, "0.13"},    // an exact tie: printf would give 0.12
        {-0.125, "-0.13"},  // away from zero on the negative side too
        {2.675, "2.67"},    // stored as 2.67499999...
        {1.005, "1.00"},    // stored as 1.00499999...
        {0.005, "0.01"},    // stored as 0.00500000000000000010...
        {0.015, "0.01"},    // stored as 0.01499999...
        {0.1 + 0.2, "0.30"},
        {4.305, "4.30"},   // stored as 4.30499999...
        {-0.001, "0.00"},  // no "-0.00": the schema refuses it
        {-0.0, "0.00"},
        {-0.005, "-0.01"},
        {99999999.99, "99999999.99"},
        {-99999999.99, "-99999999.99"},
        {1e16, "10000000000000000.00"},
        {std::numeric_limits<double>::denorm_min(), "0.00"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FormatEetAmount(c.value), c.text) << "value " << c.value;
    }
}

TEST(FormatEetAmount, RefusesValuesThatAreNotNumbers) {
    EXPECT_THROW(FormatEetAmount(std::nan("")), RangeError);
    EXPECT_THROW(FormatEetAmount(std::numeric_limits<double>::infinity()), RangeError);
}

// Switches the process's zone for one test and back.
class ZoneGuard {
  public:
    explicit ZoneGuard(const char* zone) {
        const char* old = std::getenv("TZ");
        had_ = old != nullptr;
        if (had_)
            old_ = old;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~ZoneGuard() {
        if (had_)
            setenv("TZ", old_.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

  private:
    bool had_ = false;
    std::string old_;
};

struct DateCase {
    EetTime when;
    const char* text;
};

TEST(FormatEetDateTime, PragueOffsetFollowsTheInstantAcrossDaylightSaving) {
    ZoneGuard zone("Europe/Prague");
    const DateCase cases[] = {
        {Utc(2017, 3, 1, 9, 20, 30), "2017-03-01T10:20:30+01:00"},
        {Utc(2017, 7, 1, 8, 20, 30), "2017-07-01T10:20:30+02:00"},
        // Spring forward at 02:00 local: the last winter second, then summer time.
        {Utc(2017, 3, 26, 0, 59, 59), "2017-03-26T01:59:59+01:00"},
        {Utc(2017, 3, 26, 1, 0, 0), "2017-03-26T03:00:00+02:00"},
        // Fall back at 03:00 local: the hour 02:xx happens twice, told apart by the offset.
        {Utc(2017, 10, 29, 0, 30, 0), "2017-10-29T02:30:00+02:00"},
        {Utc(2017, 10, 29, 1, 30, 0), "2017-10-29T02:30:00+01:00"},
        {Utc(2016, 12, 31, 23, 0, 0), "2017-01-01T00:00:00+01:00"},
        // No fraction of a second, and no rounding up into the next second.
        {Utc(2017, 3, 1, 9, 20, 30) + std::chrono::milliseconds(999), "2017-03-01T10:20:30+01:00"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FormatEetDateTime(c.when), c.text);
    }
}

TEST(FormatEetDateTime, OtherZonesWriteTheirOwnOffset) {
    const EetTime when = Utc(2017, 3, 1, 9, 20, 30);
    struct ZoneCase {
        const char* zone;
        const char* text;
    };
    const ZoneCase cases[] = {
        // A zero offset is written as such: a date-time without offset fails the schema.
        {"UTC", "2017-03-01T09:20:30+00:00"},
        {"America/New_York", "2017-03-01T04:20:30-05:00"},
        {"Asia/Kolkata", "2017-03-01T14:50:30+05:30"},
    };
    for (const auto& c : cases) {
        ZoneGuard zone(c.zone);
        EXPECT_EQ(FormatEetDateTime(when), c.text) << c.zone;
    }
}

TEST(NewUuidV4, LowerCaseVersion4IdsThatDiffer) {
    const std::regex shape("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i) {
        const std::string id = NewUuidV4();
        EXPECT_TRUE(std::regex_match(id, shape)) << id;
        seen.insert(id);
    }
    EXPECT_EQ(seen.size(), 200u);
}

}  // namespace
}  // namespace vendaro
