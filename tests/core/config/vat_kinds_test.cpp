/*
 * Tests how the five VAT rate slots of Settings get their kinds, which are derived from the rate
 * texts, loaded from the config file, or checked for conflicts. The helpers below fill the five
 * DPHSazba fields, read all five kinds through vatKind, and write them through vatKindField, so
 * every case is a pair of five-element arrays. The tables show the rule: distinct positive rates
 * get 1, 2 and 3 from highest to lowest, and everything else gets 0.
 */
#include "core/config/vat_kinds.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>

#include "core/base/profile_file.h"
#include "core/config/config_file.h"
#include "core/config/settings.h"
#include "support/test_support.h"

namespace vendaro {
namespace {

using testing::TempDir;
using testing::WriteAll;

using Rates = std::array<const char*, 5>;
using Kinds = std::array<int, 5>;

// Only the five rate texts are set; every other field keeps its Settings default.
Settings WithRates(const Rates& rates) {
    Settings s;
    s.DPHSazba1 = rates[0];
    s.DPHSazba2 = rates[1];
    s.DPHSazba3 = rates[2];
    s.DPHSazba4 = rates[3];
    s.DPHSazba5 = rates[4];
    return s;
}

Kinds KindsOf(const Settings& s) {
    return {s.vatKind(1), s.vatKind(2), s.vatKind(3), s.vatKind(4), s.vatKind(5)};
}

void SetKinds(Settings& s, const Kinds& kinds) {
    // Slots are numbered from 1, while the array is indexed from 0.
    for (int n = 1; n <= 5; ++n) *s.vatKindField(n) = kinds[static_cast<std::size_t>(n - 1)];
}

// 1 basic, 2 first reduced, 3 second reduced, 0 none.
TEST(VatKinds, TheRatesGiveTheirKindsHighestFirst) {
    struct Case {
        const char* name;
        Rates rates;
        Kinds kinds;
    };
    // Equal rates share a kind, so {21, 12, 21, 0, 12} needs only kinds 1 and 2. A fourth distinct
    // rate gets 0. " 10,5 " is read as 10.5 after trimming and ranks below 21. Zero, empty text,
    // non-numbers and negative rates get 0.
    const Case cases[] = {
        {"the empty folder's 15 and 21", {"15", "21", "0", "0", "0"}, {2, 1, 0, 0, 0}},
        {"the demo shop's 12 and 21", {"12", "21", "0", "0", "0"}, {2, 1, 0, 0, 0}},
        {"three rates in any order", {"10", "21", "15", "0", "0"}, {3, 1, 2, 0, 0}},
        {"one rate in two slots shares its kind", {"21", "12", "21", "0", "12"}, {1, 2, 1, 0, 2}},
        {"a fourth rate has no kind", {"21", "15", "10", "5", "0"}, {1, 2, 3, 0, 0}},
        {"a decimal comma and blanks", {" 10,5 ", "21", "0", "0", "0"}, {2, 1, 0, 0, 0}},
        {"zero, empty and no number have none", {"0", "", "x", "21", "-5"}, {0, 0, 0, 1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Settings s = WithRates(c.rates);
        // Every slot is preset to 3, so a slot the derivation failed to overwrite would show up as
        // a wrong 3.
        SetKinds(s, {3, 3, 3, 3, 3});
        SetVatKindsFromRates(s);
        EXPECT_EQ(KindsOf(s), c.kinds);
    }
}

// The defaults of a missing file agree with what its rates give.
TEST(VatKinds, TheDefaultKindsAreThoseOfTheDefaultRates) {
    Settings s;
    const Kinds defaults = KindsOf(s);
    SetVatKindsFromRates(s);
    // Deriving from the default rates must not change the default kinds.
    EXPECT_EQ(KindsOf(s), defaults);
}

TEST(VatKinds, AFileWithoutKindsTakesThemFromItsRatesAndOneWithKindsKeepsThem) {
    struct Case {
        const char* name;
        std::string file;
        Kinds kinds;
    };
    // With no DPHDruh key, the kinds come from the rates 12 and 21. Stored kinds are kept even
    // when they disagree with the rates. Out-of-range values are clamped, so 7 becomes 3 and -1
    // becomes 0.
    const Case cases[] = {
        {"no kind stored", "DPHSazba1=12\r\nDPHSazba2=21\r\n", {2, 1, 0, 0, 0}},
        {"kinds stored", "DPHSazba1=12\r\nDPHSazba2=21\r\nDPHDruh1=0\r\nDPHDruh2=3\r\n", {0, 3, 0, 0, 0}},
        {"a kind out of range is brought into it",
         "DPHSazba1=21\r\nDPHDruh1=7\r\nDPHDruh2=-1\r\n",
         {3, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        WriteAll(ConfigFilePath(dir.path()), "[Global]\r\n" + c.file);
        // The rates come from these Settings; LoadVatKinds is given them alongside the file.
        Settings s = WithRates({"12", "21", "0", "0", "0"});
        LoadVatKinds(ProfileFile(ConfigFilePath(dir.path())), s);
        EXPECT_EQ(KindsOf(s), c.kinds);
    }
}

// The demo shop is stored with the kinds its rates give (12 % first reduced, 21 % basic).
TEST(VatKinds, TheDemoShopStoresTheKindsOfItsRates) {
    TempDir dir;
    std::filesystem::copy_file(std::filesystem::path(VENDARO_TEST_FIXTURES) / "../../data/demo/Kasomat.cfg",
                               ConfigFilePath(dir.path()));
    const ProfileFile demo(ConfigFilePath(dir.path()));
    // The demo file must really store its kinds; otherwise the comparison below would only compare
    // the derivation with itself.
    ASSERT_EQ(demo.readString(kConfigSection, "DPHDruh1", ""), "2");
    Settings s;
    s.DPHSazba1 = demo.readString(kConfigSection, "DPHSazba1", "");
    s.DPHSazba2 = demo.readString(kConfigSection, "DPHSazba2", "");
    s.DPHSazba3 = demo.readString(kConfigSection, "DPHSazba3", "");
    LoadVatKinds(demo, s);
    const Kinds stored = KindsOf(s);
    SetVatKindsFromRates(s);
    EXPECT_EQ(stored, KindsOf(s));
    EXPECT_EQ(stored, (Kinds{2, 1, 0, 0, 0}));
    EXPECT_EQ(VatKindConflict(s), "");
}

TEST(VatKinds, TwoRatesOfOneKindMustBeOneRate) {
    struct Case {
        const char* name;
        Rates rates;
        Kinds kinds;
        std::string message;  // its start; empty: accepted
    };
    // Kinds conflict only when two slots share a non-zero kind but hold different values. "21" and
    // "21,0" count as one value, and slots of kind 0 may differ freely. The message names the
    // first pair found, by slot number and rate.
    const Case cases[] = {
        {"every kind once", {"12", "21", "10", "0", "0"}, {2, 1, 3, 0, 0}, ""},
        {"one rate in two slots", {"21", "21", "0", "0", "0"}, {1, 1, 0, 0, 0}, ""},
        {"the same rate written otherwise", {"21", "21,0", "0", "0", "0"}, {1, 1, 0, 0, 0}, ""},
        {"rates without a kind may differ", {"12", "21", "10", "5", "0"}, {2, 1, 0, 0, 0}, ""},
        {"basic twice",
         {"12", "21", "0", "0", "0"},
         {1, 1, 0, 0, 0},
         "Sazba 1. (12 %) a sazba 2. (21 %) mají stejný druh „základní“, ale různou hodnotu."},
        {"second reduced twice, far apart",
         {"21", "15", "10", "0", "5"},
         {1, 2, 3, 0, 3},
         "Sazba 3. (10 %) a sazba 5. (5 %) mají stejný druh „druhá snížená“"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Settings s = WithRates(c.rates);
        SetKinds(s, c.kinds);
        const std::string conflict = VatKindConflict(s);
        if (c.message.empty()) {
            EXPECT_EQ(conflict, "");
        } else {
            // rfind with position 0 can only match at the start, so this is a prefix test.
            EXPECT_EQ(conflict.rfind(c.message, 0), 0u) << conflict;
            EXPECT_NE(conflict.find("Nastavení nebylo uloženo."), std::string::npos);
        }
    }
}

}  // namespace
}  // namespace vendaro
