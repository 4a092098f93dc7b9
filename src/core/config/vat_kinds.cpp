/*
 * Turns the rate texts of Settings into VAT kinds and checks them. Rates are parsed as per cent
 * numbers. The load either reads the stored kinds or derives them from the order of the rates, and
 * the check before saving finds two slots that share a kind but differ in value. Everything goes
 * through the Settings accessors for slots 1 to 5.
 */
#include "core/config/vat_kinds.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <vector>

#include "core/base/profile_file.h"
#include "core/config/config_file.h"
#include "core/config/settings.h"

namespace vendaro {

namespace {

// A rate text as a number of per cent ("21", "10,5"); nothing for a text that is not one.
std::optional<double> RatePercent(const std::string& text) {
    // Blanks are dropped and a decimal comma becomes a dot, so "10,5" parses as 10.5. from_chars
    // must consume the whole text, so "10 %" fails.
    std::string t;
    for (const char c : text)
        if (c != ' ' && c != '\t')
            t += c == ',' ? '.' : c;
    double value = 0;
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
    if (t.empty() || ec != std::errc() || end != t.data() + t.size())
        return std::nullopt;
    return value;
}

std::string Shown(const std::string& rate) {
    return rate.empty() ? std::string("0") : rate;
}

}  // namespace

const char* VatKindName(int kind) {
    switch (kind) {
        case kVatKindBasic:
            return "základní";
        case kVatKindFirstReduced:
            return "první snížená";
        case kVatKindSecondReduced:
            return "druhá snížená";
        default:
            return "";
    }
}

void SetVatKindsFromRates(Settings& s) {
    std::vector<double> distinct;
    for (int n = 1; n <= 5; ++n)
        if (const auto rate = RatePercent(s.vatRate(n)); rate && *rate > 0)
            distinct.push_back(*rate);
    // Sorting in descending order and then unique leaves each positive rate once, highest first.
    // For example, rates 21, 15, 0, 15, 10 give 21, 15, 10, and the slots get kinds 1, 2, 0, 2, 3.
    std::sort(distinct.begin(), distinct.end(), std::greater<>());
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    for (int n = 1; n <= 5; ++n) {
        int kind = kVatKindNone;
        if (const auto rate = RatePercent(s.vatRate(n)); rate && *rate > 0) {
            const auto at = std::find(distinct.begin(), distinct.end(), *rate) - distinct.begin();
            // Position 0 is basic, 1 first reduced and 2 second reduced; a fourth, lower distinct
            // rate gets none.
            kind = at < kVatKindSecondReduced ? static_cast<int>(at) + 1 : kVatKindNone;
        }
        *s.vatKindField(n) = kind;
    }
}

void LoadVatKinds(const ProfileFile& f, Settings& s) {
    // The -1 only probes whether a key exists. Once any key is present, missing ones read as 0
    // (none) and out-of-range values are clamped, so 7 becomes 3.
    constexpr std::int64_t kMissing = -1;
    bool any = false;
    for (int n = 1; n <= 5; ++n)
        any = any || f.readInteger(kConfigSection, "DPHDruh" + std::to_string(n), kMissing) != kMissing;
    if (!any) {
        SetVatKindsFromRates(s);
        return;
    }
    for (int n = 1; n <= 5; ++n)
        *s.vatKindField(n) =
            ranges::DPHDruh.clamp(f.readInteger(kConfigSection, "DPHDruh" + std::to_string(n), 0));
}

std::string VatKindConflict(const Settings& s) {
    for (int a = 1; a <= 5; ++a) {
        for (int b = a + 1; b <= 5; ++b) {
            const int kind = s.vatKind(a);
            if (kind == kVatKindNone || s.vatKind(b) != kind)
                continue;
            const auto ra = RatePercent(s.vatRate(a));
            const auto rb = RatePercent(s.vatRate(b));
            // Numbers are compared when both texts parse, so "15" and "15,0" agree; otherwise the
            // raw texts must match.
            const bool same = ra && rb ? *ra == *rb : s.vatRate(a) == s.vatRate(b);
            if (!same)
                return "Sazba " + std::to_string(a) + ". (" + Shown(s.vatRate(a)) + " %) a sazba " +
                       std::to_string(b) + ". (" + Shown(s.vatRate(b)) + " %) mají stejný druh „" +
                       VatKindName(kind) + "“, ale různou hodnotu.\rKaždý druh sazby DPH má jednu hodnotu: " +
                       "opravte druh nebo hodnotu sazby.\rNastavení nebylo uloženo.";
        }
    }
    return {};
}

}  // namespace vendaro
