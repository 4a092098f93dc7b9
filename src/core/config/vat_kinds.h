#pragma once
// The kind of each VAT rate of the settings: the tax office reads a sale's VAT by kind (basic in
// zakl_dan1/dan1, first reduced in zakl_dan2/dan2, second reduced in zakl_dan3/dan3), whatever
// slot of the settings holds the rate.
#include <string>

namespace vendaro {

class ProfileFile;
struct Settings;

enum VatKind : int {
    kVatKindNone = 0,
    kVatKindBasic = 1,
    kVatKindFirstReduced = 2,
    kVatKindSecondReduced = 3
};

// "základní", "první snížená", "druhá snížená"; "" for none or a value outside.
const char* VatKindName(int kind);

// The kinds as the rates give them: the highest rate above zero is basic, the next lower first
// reduced, the next second reduced; slots of one rate share its kind, a zero rate, a lower one
// or a text that is no number has none.
void SetVatKindsFromRates(Settings& settings);

// The load's rule: the kinds stored in section Global, or those of the rates when the file has
// none of the keys.
void LoadVatKinds(const ProfileFile& config, Settings& settings);

// Why the settings cannot be saved: two rates of one kind that differ (a Czech message); empty
// when every kind has one rate.
std::string VatKindConflict(const Settings& settings);

}  // namespace vendaro
