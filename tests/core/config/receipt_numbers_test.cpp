/*
 * Tests ReceiptNumbers against a temporary data folder whose Kasomat.cfg holds the stored ePor
 * number and whose live Settings start at -7, so any change to the shown number can be seen. Each
 * test writes the file through store() and calls next, take, giveBack, the show methods or
 * chooseForSave. It then reads the file back through stored() and compares settings.ePor. The
 * cases are table-driven and share one fixture, so each loop resets whatever an earlier case may
 * have left: the folder, write refusal or the shown number.
 */
#include "core/config/receipt_numbers.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <optional>
#include <string>

#include "core/base/atomic_file.h"
#include "core/base/errors.h"
#include "core/base/profile_file.h"
#include "core/config/settings.h"
#include "support/test_support.h"

namespace vendaro {
namespace {

using testing::TempDir;
using testing::WriteAll;
namespace fs = std::filesystem;

// A data folder whose Kasomat.cfg holds ePor as given (nullopt: no key), the live settings showing
// some other number, and the class working on both.
struct ReceiptNumbersTest : ::testing::Test {
    // Members initialize in declaration order: settings needs dir's path, and numbers is built
    // from both, so this order must stay.
    TempDir dir;
    Settings settings = DefaultSettings(dir.path());
    ReceiptNumbers numbers{dir.path(), settings};

    // No case stores -7, so a test can tell whether a call changed the shown number; the failure
    // cases expect it still at -7.
    ReceiptNumbersTest() { settings.ePor = -7; }
    // The destructor body runs before the members are destroyed, so writes are allowed again
    // before dir's folder is removed, even after a case that refused them.
    ~ReceiptNumbersTest() override { AllowWritesBelow(dir.path()); }

    fs::path cfg() const { return dir / "Kasomat.cfg"; }
    void store(const std::optional<std::string>& ePor) {
        // Rewrites the whole file with a CRLF [Global] section and a second key, so tests can
        // check that take() keeps other keys; nullopt leaves the ePor line out.
        WriteAll(cfg(), "[Global]\r\nNazevFirmy=Pekárna\r\n" + (ePor ? "ePor=" + *ePor + "\r\n" : ""));
    }
    std::string stored() const { return ReadProfileString(cfg(), "Global", "ePor", "<none>"); }
    // Receipts the data folder keeps: the numbering goes on after the highest of them.
    void keepReceiptsUpTo13() {
        // The highest kept receipt is 13, so every damaged case with receipts kept expects 14 to
        // be issued.
        WriteAll(dir / "Archiv/2024/03/15/093000.txt", "Číslo účtenky: 12\r\n");
        WriteAll(dir / "Nearchivovano/20240315-100000.txt", "Číslo účtenky: 13\r\n");
    }
};

TEST_F(ReceiptNumbersTest, TakeStoresTheSuccessorAndShowsTheNumberTaken) {
    struct Case {
        const char* what;
        std::optional<std::string> ePor;
        bool receiptsKept;
        int issued;
        bool repaired;
    };
    // "$10" is read as hex 16. Any value that is empty, not a number, zero, negative or beyond int
    // counts as damaged. INT_MAX also counts as damaged, because INT_MAX + 1 cannot be stored. A
    // damaged value is repaired to one past the highest kept receipt, or to 1 when there is none.
    const Case cases[] = {
        {"a good number", "57", false, 57, false},
        {"no key: the numbering starts", std::nullopt, false, 1, false},
        {"hex, as the old program wrote it", "$10", false, 16, false},
        {"not a number, receipts kept", "abc", true, 14, true},
        {"empty, receipts kept", "", true, 14, true},
        {"zero, receipts kept", "0", true, 14, true},
        {"negative, receipts kept", "-5", true, 14, true},
        {"beyond the integers, receipts kept", "99999999999", true, 14, true},
        {"the largest integer has no successor to store", "2147483647", true, 14, true},
        {"damaged, nothing kept", "abc", false, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from an empty folder, so receipts kept by an earlier case do not raise
        // this one's number.
        fs::remove_all(dir.path());
        fs::create_directories(dir.path());
        if (c.receiptsKept)
            keepReceiptsUpTo13();
        store(c.ePor);
        EXPECT_EQ(numbers.next(), c.issued);
        // The file must still hold exactly what store() wrote, even for damaged values.
        EXPECT_EQ(stored(), c.ePor.value_or("<none>")) << "next() only reads";

        const ReceiptNumberStep step = numbers.take();
        EXPECT_EQ(step.issued, c.issued);
        EXPECT_EQ(step.next, c.issued + 1);
        // A non-empty repair text is the notice about the damage; it is printed when the check
        // fails.
        EXPECT_EQ(step.repair.empty(), !c.repaired) << step.repair;
        EXPECT_EQ(stored(), std::to_string(c.issued + 1));
        // After a take, the live settings show the number just issued, not the one stored.
        EXPECT_EQ(settings.ePor, c.issued);
        EXPECT_EQ(ReadProfileString(cfg(), "Global", "NazevFirmy", ""), "Pekárna") << "other keys stay";
        // The repaired number is stored: the next take is ordinary.
        EXPECT_EQ(numbers.take().issued, c.issued + 1);
    }
}

TEST_F(ReceiptNumbersTest, ATakeThatCannotBeStoredTakesNothing) {
    store("57");
    // The disk refuses every write, so the stored successor 58 cannot be written and the take must
    // undo itself.
    RefuseWritesBelow(dir.path(), "plný disk");
    EXPECT_THROW(numbers.take(), WriteError);
    EXPECT_EQ(stored(), "57");
    EXPECT_EQ(settings.ePor, -7);
    AllowWritesBelow(dir.path());
    EXPECT_EQ(numbers.take().issued, 57);

    // Damaged, and the highest receipt kept has no successor: no number at all.
    WriteAll(dir / "Archiv/2024/03/16/080000.txt", "Číslo účtenky: 2147483646\r\n");
    store("abc");
    // The successful take above set the shown number to 57; resetting it lets the check below show
    // that the failed take left it alone.
    settings.ePor = -7;
    // The highest kept receipt is 2147483646, so the repaired number is INT_MAX; next() can name
    // it, but take() cannot store INT_MAX + 1 and throws.
    EXPECT_EQ(numbers.next(), INT_MAX);
    EXPECT_THROW(numbers.take(), ReceiptNumbersExhausted);
    EXPECT_EQ(stored(), "abc");
    EXPECT_EQ(settings.ePor, -7);
}

// The number goes back only while it is still the one the take stored; anything that moved it
// since (another receipt, the settings screen, a hand edit) wins, and a failed write leaves a gap.
TEST_F(ReceiptNumbersTest, GiveBackOnlyWhenNothingElseMovedTheNumber) {
    struct Case {
        const char* what;
        // Runs between the take and the giveBack, to move or damage the stored number in the
        // meantime.
        std::function<void(ReceiptNumbersTest&)> meanwhile;
        std::string storedAfter;
    };
    // After taking 57 the file holds 58. giveBack writes 57 only while it still finds 58. A second
    // take leaves 59, and a refused write leaves 58 with 57 skipped.
    const Case cases[] = {
        {"nothing moved it", [](ReceiptNumbersTest&) {}, "57"},
        {"another receipt took the next number", [](ReceiptNumbersTest& t) { t.numbers.take(); }, "59"},
        {"the settings screen saved a higher number", [](ReceiptNumbersTest& t) { t.store("100"); }, "100"},
        {"the stored value was damaged by hand", [](ReceiptNumbersTest& t) { t.store("abc"); }, "abc"},
        {"the key was removed", [](ReceiptNumbersTest& t) { t.store(std::nullopt); }, "<none>"},
        {"the write fails", [](ReceiptNumbersTest& t) { RefuseWritesBelow(t.dir.path(), "plný disk"); },
         "58"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case starts with writes allowed again, because a refusing case would otherwise
        // block the store() below.
        AllowWritesBelow(dir.path());
        store("57");
        const ReceiptNumberStep step = numbers.take();
        c.meanwhile(*this);
        // giveBack reports nothing by throwing, even when its write fails or another change wins.
        EXPECT_NO_THROW(numbers.giveBack(step));
        EXPECT_EQ(stored(), c.storedAfter);
    }
}

TEST_F(ReceiptNumbersTest, AGivenBackRepairStoresTheRepairedNumberNotTheDamage) {
    keepReceiptsUpTo13();
    store("abc");
    const ReceiptNumberStep step = numbers.take();
    ASSERT_EQ(step.issued, 14);
    numbers.giveBack(step);
    // The take repaired "abc" to 14 and stored 15; giving back writes 14, so the damaged text
    // never returns.
    EXPECT_EQ(stored(), "14");
    const ReceiptNumberStep again = numbers.take();
    EXPECT_EQ(again.issued, 14);
    EXPECT_EQ(again.repair, "") << "the damage is not told twice";
}

TEST_F(ReceiptNumbersTest, WhatTheSettingsShow) {
    struct Case {
        const char* what;
        bool eet;
        int shown;
        std::function<void(ReceiptNumbers&)> call;
        int shownAfter;
    };
    // A step that issued 41 and stored 42, with no repair.
    const ReceiptNumberStep taken{41, 42, ""};
    // With EET, the shown number stays at what the EET step issued. Without EET, it moves to the
    // next number. With no step, it moves to the shown number plus one, except that INT_MAX and
    // numbers below 1 are left as they are. show() takes the stored 57 only without EET;
    // showStored() always takes it.
    const Case cases[] = {
        {"after a receipt without EET: the next number", false, 41,
         [&](ReceiptNumbers& n) { n.showAfterIssue(taken); }, 42},
        {"after a receipt with EET: the number the EET step issued", true, 41,
         [&](ReceiptNumbers& n) { n.showAfterIssue(taken); }, 41},
        {"after a receipt whose number was not stored: the run goes on from it", false, 41,
         [](ReceiptNumbers& n) { n.showAfterIssue(std::nullopt); }, 42},
        {"never past the largest integer", false, INT_MAX,
         [](ReceiptNumbers& n) { n.showAfterIssue(std::nullopt); }, INT_MAX},
        {"never from a number below 1", false, 0, [](ReceiptNumbers& n) { n.showAfterIssue(std::nullopt); },
         0},
        {"the sales screen without EET: the stored number", false, 3, [](ReceiptNumbers& n) { n.show(); },
         57},
        {"the sales screen with EET: the number issued last stays", true, 3,
         [](ReceiptNumbers& n) { n.show(); }, 3},
        {"the stored number, EET or not", true, 3, [](ReceiptNumbers& n) { n.showStored(); }, 57},
    };
    // Stored once for all cases, because none of these calls writes the file.
    store("57");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        settings.PouzivatEET = c.eet;
        settings.ePor = c.shown;
        c.call(numbers);
        EXPECT_EQ(settings.ePor, c.shownAfter);
        EXPECT_EQ(stored(), "57") << "showing writes nothing";
    }
}

TEST_F(ReceiptNumbersTest, TheNumberTypedOnTheSettingsScreen) {
    struct Case {
        std::optional<std::string> typed;
        std::optional<int> chosen;  // nullopt: refused
        const char* refusal;
    };
    // Typed values below the stored 57, or not above zero, or not an integer, are refused. Each
    // refusal gets its own Czech text followed by a shared trailer.
    const Case cases[] = {
        {std::nullopt, 57, ""},  // not edited: the stored number, not the one shown
        {"57", 57, ""},
        {"100", 100, ""},
        {"56", std::nullopt, "Účtenka číslo 56 už byla vydána; další číslo je 57 nebo vyšší."},
        {"0", std::nullopt, "Pořadové číslo účtenky musí být větší než nula."},
        {"-3", std::nullopt, "Pořadové číslo účtenky musí být větší než nula."},
        {"12a", std::nullopt, "Pořadové číslo účtenky „12a“ není celé číslo."},
        {"", std::nullopt, "Pořadové číslo účtenky „“ není celé číslo."},
    };
    store("57");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.value_or("<not edited>"));
        // The shown number is reset to 3 each time, so an accepted choice must set it and a
        // refusal must leave it at 3.
        settings.ePor = 3;
        const Outcome<int> choice = numbers.chooseForSave(c.typed);
        ASSERT_EQ(choice.ok(), c.chosen.has_value()) << (choice ? "" : choice.message());
        if (c.chosen) {
            EXPECT_EQ(*choice, *c.chosen);
            EXPECT_EQ(settings.ePor, *c.chosen);
        } else {
            // The refusal and the trailer are joined by a bare carriage return.
            EXPECT_EQ(choice.message(), std::string(c.refusal) + "\rNastavení nebylo uloženo.");
            EXPECT_EQ(settings.ePor, 3);
        }
        EXPECT_EQ(stored(), "57") << "the save writes it, not the choice";
    }
}

}  // namespace
}  // namespace vendaro
