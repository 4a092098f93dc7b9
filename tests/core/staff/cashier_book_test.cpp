// Cashiers: PIN hashes, the file, rights per role and the PIN lock-out.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "core/base/clock.h"
#include "core/staff/cashier_book.h"
#include "core/staff/cashier_file.h"
#include "core/staff/pin_hash.h"
#include "core/staff/rights.h"
#include "support/test_support.h"

namespace vendaro {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono;
using testing::ReadAll;
using testing::TempDir;
using testing::WriteAll;

// A fixed instant for the test clock to start from, so lock-out durations are measured exactly.
const Clock::TimePoint kNoon = sys_days{year{2026} / 12 / 14} + hours{11};

// A PIN is 4 to 8 ASCII digits only: a leading space, a letter or non-ASCII digits such as
// Arabic-Indic ones are refused.
TEST(PinHash, ValidPinsAreFourToEightDigits) {
    const struct {
        const char* pin;
        bool valid;
    } cases[] = {{"1234", true},  {"12345678", true}, {"0000", true}, {"123", false}, {"123456789", false},
                 {"12a4", false}, {" 1234", false},   {"", false},    {"١٢٣٤", false}};
    for (const auto& c : cases) {
        EXPECT_EQ(IsValidPin(c.pin), c.valid) << c.pin;
    }
}

// Two hashes of the same PIN get different salts and so different hashes, yet both match it; a
// longer PIN, a changed digit or an empty text do not.
TEST(PinHash, MatchesOnlyItsPinAndEachHashHasItsOwnSalt) {
    const PinHash a = HashPin("4821");
    const PinHash b = HashPin("4821");
    EXPECT_TRUE(IsWellFormed(a));
    EXPECT_EQ(a.iterations, kPinIterations);
    EXPECT_NE(a.salt, b.salt);
    EXPECT_NE(a.hash, b.hash);
    EXPECT_TRUE(PinMatches(a, "4821"));
    EXPECT_TRUE(PinMatches(b, "4821"));
    EXPECT_FALSE(PinMatches(a, "4822"));
    EXPECT_FALSE(PinMatches(a, "48210"));
    EXPECT_FALSE(PinMatches(a, ""));
}

// IsWellFormed refuses a salt one character short, an uppercased hash, a hash cut to 10 characters
// and an iteration count of 1 or of kPinIterationsMax + 1. For each of these, PinMatches refuses
// even the right PIN.
TEST(PinHash, ADamagedHashMatchesNothing) {
    const PinHash good = HashPin("4821");
    PinHash shortSalt = good, upper = good, fewRounds = good, manyRounds = good, cut = good;
    shortSalt.salt.pop_back();
    for (char& c : upper.hash) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    fewRounds.iterations = 1;
    manyRounds.iterations = kPinIterationsMax + 1;
    cut.hash.resize(10);
    for (const PinHash& bad : {shortSalt, upper, fewRounds, manyRounds, cut}) {
        EXPECT_FALSE(IsWellFormed(bad));
        EXPECT_FALSE(PinMatches(bad, "4821"));
    }
}

// An owner holds all eight rights, a manager all but Settings, and a cashier none on their own.
TEST(Rights, EachRoleHasItsRights) {
    const Right all[] = {Right::Storno,     Right::CancelAccount, Right::Refund,   Right::DiscountOverLimit,
                         Right::OpenDrawer, Right::Closing,       Right::Settings, Right::Warehouse};
    for (const Right r : all) {
        EXPECT_TRUE(RoleHasRight(CashierRole::Owner, r));
        EXPECT_EQ(RoleHasRight(CashierRole::Manager, r), r != Right::Settings);
        EXPECT_FALSE(RoleHasRight(CashierRole::Cashier, r));
    }
}

// Role names are lowercase Czech and parsing is exact, so a capitalised name or an empty text
// gives no role.
TEST(Rights, RoleNamesRoundTrip) {
    for (const CashierRole role : {CashierRole::Owner, CashierRole::Manager, CashierRole::Cashier}) {
        EXPECT_EQ(ParseRole(RoleName(role)), role);
    }
    EXPECT_EQ(RoleName(CashierRole::Manager), "vedoucí");
    EXPECT_FALSE(ParseRole("Vedoucí").has_value());
    EXPECT_FALSE(ParseRole("").has_value());
}

// Amounts are in hellers and the limits are inclusive: cashier 10 %, manager 30 %, owner 100 %,
// and 1 of 10 hellers is exactly 10 %. On an amount of 0, the manager passes only a zero discount,
// while the owner may still give one.
TEST(Rights, DiscountLimits) {
    const struct {
        CashierRole role;
        std::int64_t discount, amount;  // hellers
        bool within;
    } cases[] = {
        {CashierRole::Cashier, 1000, 10000, true},   // 10 % exactly
        {CashierRole::Cashier, 1001, 10000, false},  // one heller above
        {CashierRole::Manager, 3000, 10000, true},   // 30 %
        {CashierRole::Manager, 3001, 10000, false}, {CashierRole::Owner, 10000, 10000, true},  // all of it
        {CashierRole::Cashier, 0, 0, true},                                                    // no discount
        {CashierRole::Manager, 100, 0, false},  // a discount on nothing
        {CashierRole::Owner, 100, 0, true},         {CashierRole::Cashier, 1, 10, true},  // 1 of 10 hellers
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DiscountWithinLimit(c.role, Money::fromRaw(c.discount * Money::kHeller),
                                      Money::fromRaw(c.amount * Money::kHeller)),
                  c.within)
            << RoleName(c.role) << " " << c.discount << "/" << c.amount;
    }
}

// The saved file holds neither PIN in plain text and has mode 0600 (owner read and write only).
// Loading gives back the same hash, which still matches.
TEST(CashierFile, RoundTripsWithoutThePinInTheClear) {
    TempDir dir;
    const std::vector<Cashier> cashiers = {
        {"Jana Nováková", CashierRole::Owner, HashPin("4821", kPinIterationsMin)},
        {"Petr", CashierRole::Cashier, HashPin("97310562", kPinIterationsMin)}};
    SaveCashiers(dir.path(), cashiers);
    const std::string bytes = ReadAll(dir / kCashiersFile);
    EXPECT_EQ(bytes.find("4821"), std::string::npos);
    EXPECT_EQ(bytes.find("97310562"), std::string::npos);
    struct stat st {};
    ASSERT_EQ(::stat((dir / kCashiersFile).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    const auto loaded = LoadCashiers(dir.path());
    ASSERT_TRUE(loaded) << loaded.message();
    ASSERT_EQ(loaded->size(), 2u);
    EXPECT_EQ((*loaded)[0].name, "Jana Nováková");
    EXPECT_EQ((*loaded)[1].role, CashierRole::Cashier);
    EXPECT_EQ((*loaded)[1].pin, cashiers[1].pin);
    EXPECT_TRUE(PinMatches((*loaded)[1].pin, "97310562"));
}

// A missing file is success with an empty list, not an error.
TEST(CashierFile, MissingFileMeansNoCashiers) {
    TempDir dir;
    const auto loaded = LoadCashiers(dir.path());
    ASSERT_TRUE(loaded);
    EXPECT_TRUE(loaded->empty());
}

// good is a complete section. Each damaged case must be refused with a message that names the
// section and says Pokladni.dat is damaged, while bytes without any section load as no cashiers.
TEST(CashierFile, DamagedFileIsRefusedWithItsSection) {
    const PinHash pin = HashPin("1234");
    const std::string good = "Jmeno=Jana\r\nRole=majitel\r\nPinSul=" + pin.salt +
                             "\r\nPinIterace=120000\r\nPinOtisk=" + pin.hash + "\r\n";
    const struct {
        std::string bytes;
        std::string expected;
    } cases[] = {
        {"[Pokladni1]\r\n" + good + "[Pokladni2]\r\nRole=majitel\r\n", "[Pokladni2] nemá jméno"},
        {"[Pokladni1]\r\nJmeno=Jana\r\nRole=šéf\r\n", "[Pokladni1] nemá platnou roli"},
        {"[Pokladni1]\r\nJmeno=Jana\r\nRole=majitel\r\nPinOtisk=1234\r\n",
         "[Pokladni1] nemá platný otisk PIN"},
        {"[Pokladni1]\r\nJmeno=Jana\r\nRole=majitel\r\nPinSul=" + pin.salt +
             "\r\nPinIterace=5\r\nPinOtisk=" + pin.hash + "\r\n",
         "[Pokladni1] nemá platný otisk PIN"},
        {std::string("\xff\xfe\x00\x01garbage", 11), ""},  // no section: no cashiers
    };
    for (const auto& c : cases) {
        TempDir dir;
        WriteAll(dir / kCashiersFile, c.bytes);
        const auto loaded = LoadCashiers(dir.path());
        if (c.expected.empty()) {
            ASSERT_TRUE(loaded);
            EXPECT_TRUE(loaded->empty());
            continue;
        }
        ASSERT_FALSE(loaded) << c.expected;
        EXPECT_NE(loaded.message().find(c.expected), std::string::npos) << loaded.message();
        EXPECT_NE(loaded.message().find("Pokladni.dat je poškozen"), std::string::npos);
    }
    // A folder in the file's place is refused.
    TempDir dir;
    fs::create_directory(dir / kCashiersFile);
    EXPECT_FALSE(LoadCashiers(dir.path()));
}

// Members are built in declaration order, so dir and clock exist before book is built on them.
// Each test starts with Jana as owner at index 0, Věra as manager at 1 and Petr as cashier at 2.
class CashierBookTest : public ::testing::Test {
  protected:
    TempDir dir;
    FixedClock clock{kNoon};
    CashierBook book{dir.path(), clock, kPinIterationsMin};

    void SetUp() override {
        ASSERT_TRUE(book.add("Jana", CashierRole::Owner, "1111"));
        ASSERT_TRUE(book.add("Věra", CashierRole::Manager, "2222"));
        ASSERT_TRUE(book.add("Petr", CashierRole::Cashier, "3333"));
    }
};

// Without cashiers the book is inactive: everything is allowed alone, no name is shown, and
// loading creates no file.
TEST(CashierBook, WithoutCashiersEverythingIsAllowed) {
    TempDir dir;
    FixedClock clock{kNoon};
    CashierBook book{dir.path(), clock};
    ASSERT_TRUE(book.load());
    EXPECT_FALSE(book.active());
    EXPECT_TRUE(book.mayAlone(Right::Settings));
    EXPECT_TRUE(book.mayAlone(Right::Storno));
    EXPECT_EQ(book.currentName(), "");
    EXPECT_FALSE(fs::exists(dir / kCashiersFile));
}

TEST_F(CashierBookTest, ListChangesAreCheckedAndSaved) {
    // Each refusal is made in order while the array is built, and each leaves the three cashiers
    // unchanged. Jana at 0 is the only owner, so demoting or removing her is refused.
    const struct {
        const char* what;
        Outcome<> outcome;
        const char* message;
    } refusals[] = {
        {"short PIN", book.add("Eva", CashierRole::Cashier, "123"), "PIN musí mít 4 až 8 číslic."},
        {"no name", book.add("  ", CashierRole::Cashier, "1234"), "Zadejte jméno pokladní."},
        {"same name", book.add("Petr", CashierRole::Cashier, "1234"), "Pokladní Petr už existuje."},
        {"last owner demoted", book.change(0, "Jana", CashierRole::Manager, ""),
         "Mezi pokladními musí zůstat alespoň jeden majitel."},
        {"last owner removed", book.remove(0), "Mezi pokladními musí zůstat alespoň jeden majitel."},
        {"bad new PIN", book.change(2, "Petr", CashierRole::Cashier, "12x4"), "PIN musí mít 4 až 8 číslic."},
    };
    for (const auto& r : refusals) {
        ASSERT_FALSE(r.outcome) << r.what;
        EXPECT_EQ(r.outcome.message(), r.message) << r.what;
    }
    ASSERT_EQ(book.cashiers().size(), 3u);

    // After index 1 is removed, Petr moves to index 1. A fresh book loading the folder sees his
    // new name, role and PIN, so each change was saved.
    ASSERT_TRUE(book.change(2, "Petr Malý", CashierRole::Manager, "44445555"));
    ASSERT_TRUE(book.remove(1));
    CashierBook again{dir.path(), clock, kPinIterationsMin};
    ASSERT_TRUE(again.load());
    ASSERT_EQ(again.cashiers().size(), 2u);
    EXPECT_EQ(again.cashiers()[1].name, "Petr Malý");
    EXPECT_EQ(again.cashiers()[1].role, CashierRole::Manager);
    EXPECT_TRUE(again.check(1, "44445555"));
    EXPECT_FALSE(again.check(1, "3333"));
}

TEST_F(CashierBookTest, RightsFollowTheLoggedInCashier) {
    EXPECT_FALSE(book.mayAlone(Right::Storno));  // nobody logged in
    ASSERT_TRUE(book.logIn(2, "3333"));
    EXPECT_EQ(book.currentName(), "Petr");
    EXPECT_FALSE(book.mayAlone(Right::Storno));
    // approversFor lists the indexes whose role has the right: storno has 0 and 1, settings only
    // the owner.
    EXPECT_EQ(book.approversFor(Right::Storno), (std::vector<std::size_t>{0, 1}));
    EXPECT_EQ(book.approversFor(Right::Settings), (std::vector<std::size_t>{0}));
    // approve checks the approver's own PIN, so Věra with Jana's PIN fails. With her own PIN she
    // approves storno, but not settings, which her role lacks.
    EXPECT_FALSE(book.approve(1, Right::Storno, "1111"));
    EXPECT_TRUE(book.approve(1, Right::Storno, "2222"));
    const auto notAllowed = book.approve(1, Right::Settings, "2222");
    ASSERT_FALSE(notAllowed);
    EXPECT_EQ(notAllowed.message(), "Pokladní Věra nemá právo na nastavení.");
    EXPECT_EQ(book.currentName(), "Petr");  // an approval does not log in

    ASSERT_TRUE(book.logIn(1, "2222"));
    EXPECT_TRUE(book.mayAlone(Right::Storno));
    EXPECT_FALSE(book.mayAlone(Right::Settings));
    EXPECT_FALSE(book.logIn(0, "2222"));
    EXPECT_EQ(book.currentName(), "Věra");  // a failed login keeps who was there
    book.logOut();
    EXPECT_FALSE(book.mayAlone(Right::Storno));
}

TEST_F(CashierBookTest, DiscountLimitFollowsTheLoggedInCashier) {
    // hundred is 10000 hellers, tenPercent 1000 and overTen 1001, so the cashier's 10 % limit
    // holds at exactly 1000 and fails one heller above.
    const Money hundred = Money::fromRaw(100 * 100 * Money::kHeller);
    const Money tenPercent = Money::fromRaw(10 * 100 * Money::kHeller);
    const Money overTen = Money::fromRaw(1001 * Money::kHeller);
    EXPECT_FALSE(book.discountWithinLimit(tenPercent, hundred));  // nobody logged in
    ASSERT_TRUE(book.logIn(2, "3333"));
    EXPECT_TRUE(book.discountWithinLimit(tenPercent, hundred));
    EXPECT_FALSE(book.discountWithinLimit(overTen, hundred));
    ASSERT_TRUE(book.logIn(0, "1111"));
    EXPECT_TRUE(book.discountWithinLimit(hundred, hundred));

    // A book without cashiers allows any discount, even the whole amount, with nobody logged in.
    TempDir none;
    CashierBook without{none.path(), clock};
    ASSERT_TRUE(without.load());
    EXPECT_TRUE(without.discountWithinLimit(hundred, hundred));
}

TEST_F(CashierBookTest, FiveWrongPinsLockThatCashierForAMinute) {
    // kPinTriesBeforeLock − 1 wrong PINs only report a wrong PIN and do not lock; the next wrong
    // one locks Petr.
    for (int i = 1; i < kPinTriesBeforeLock; ++i) {
        const auto wrong = book.logIn(2, "0000");
        ASSERT_FALSE(wrong);
        EXPECT_EQ(wrong.message(), "Chybný PIN.");
    }
    EXPECT_FALSE(book.locked(2));
    const auto fifth = book.logIn(2, "0000");
    ASSERT_FALSE(fifth);
    EXPECT_NE(fifth.message().find("na minutu zamčena"), std::string::npos);
    EXPECT_TRUE(book.locked(2));

    // Locked: even the right PIN is not checked, and approvals are locked as well.
    EXPECT_FALSE(book.logIn(2, "3333"));
    EXPECT_FALSE(book.locked(1));
    EXPECT_TRUE(book.logIn(1, "2222"));  // the others are not locked

    // The lock lasts 60 seconds from the locking try: at 59 the right PIN is still refused, and at
    // 60 it is accepted.
    clock.advance(seconds{59});
    EXPECT_FALSE(book.logIn(2, "3333"));
    clock.advance(seconds{1});
    EXPECT_FALSE(book.locked(2));
    ASSERT_TRUE(book.logIn(2, "3333"));

    // The count starts again after the lock and after a right PIN.
    for (int i = 1; i < kPinTriesBeforeLock; ++i) {
        EXPECT_FALSE(book.check(2, "0000"));
    }
    // check counts wrong tries as logIn does; this right PIN resets the count, so the next wrong
    // one does not lock.
    EXPECT_TRUE(book.check(2, "3333"));
    EXPECT_FALSE(book.check(2, "0000"));
    EXPECT_FALSE(book.locked(2));
}

}  // namespace
}  // namespace vendaro
