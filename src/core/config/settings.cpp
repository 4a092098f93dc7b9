/*
 * Maps a rate number 1 to 5 onto the matching numbered VAT fields of Settings, works out the EET
 * endpoint, the receipt printer's name and the till's name from stored values, builds the defaults
 * for a data folder and parses integer text the way the save does. Every numbered lookup follows
 * one pattern: 1 to 5 picks a field, and any other number gives an empty string, false, zero or
 * null, so callers can loop over 1..5 without checking bounds themselves.
 */
#include "core/config/settings.h"

#include <cctype>
#include <climits>

#include "core/base/errors.h"

namespace vendaro {

namespace {
// The shared empty result of the string lookups lives for the whole program, so a reference
// returned for an unknown number never dangles.
const std::string kNone;
}

const std::string& Settings::vatRate(int n) const {
    switch (n) {
        case 1:
            return DPHSazba1;
        case 2:
            return DPHSazba2;
        case 3:
            return DPHSazba3;
        case 4:
            return DPHSazba4;
        case 5:
            return DPHSazba5;
        default:
            return kNone;
    }
}

const std::string& Settings::vatCoefficient(int n) const {
    switch (n) {
        case 1:
            return Koef1;
        case 2:
            return Koef2;
        case 3:
            return Koef3;
        case 4:
            return Koef4;
        case 5:
            return Koef5;
        default:
            return kNone;
    }
}

bool Settings::usesCoefficient(int n) const {
    switch (n) {
        case 1:
            return K1;
        case 2:
            return K2;
        case 3:
            return K3;
        case 4:
            return K4;
        case 5:
            return K5;
        default:
            return false;
    }
}

int Settings::vatKind(int n) const {
    // This reuses the single switch of vatKindField. The const_cast only lets the pointer be
    // found; the value is only read, and an unknown number reads as 0.
    const int* kind = const_cast<Settings*>(this)->vatKindField(n);
    return kind != nullptr ? *kind : 0;
}

int* Settings::vatKindField(int n) {
    switch (n) {
        case 1:
            return &DPHDruh1;
        case 2:
            return &DPHDruh2;
        case 3:
            return &DPHDruh3;
        case 4:
            return &DPHDruh4;
        case 5:
            return &DPHDruh5;
        default:
            return nullptr;
    }
}

bool Settings::vatRateInUse(int n) const {
    switch (n) {
        case 1:
            return UseD1;
        case 2:
            return UseD2;
        case 3:
            return UseD3;
        case 4:
            return UseD4;
        case 5:
            return UseD5;
        default:
            return false;
    }
}

std::string Settings::eetEndpoint() const {
    // Testovaci is checked first, so if both flags were set the test endpoint would win.
    if (Testovaci)
        return EETAdresaTestovaci;
    if (Ostry)
        return EETAdresaOstry;
    return {};
}

std::string Settings::receiptPrinterName() const {
    // This covers both -1 (nothing selected) and an index beyond a shorter printer list: Tiskarna
    // 3 with two printers gives an empty name.
    if (Tiskarna < 0 || static_cast<std::size_t>(Tiskarna) >= tiskarny.size())
        return {};
    return tiskarny[static_cast<std::size_t>(Tiskarna)];
}

Settings DefaultSettings(const std::filesystem::path& dataDir) {
    Settings s;
    // Only the slide-show folder depends on the data folder; every other field keeps its member
    // default.
    s.ZakaznickyDisplejSlozka = (dataDir / "SlideShow").string();
    return s;
}

int ParseIntegerField(std::string_view text) {
    const auto fail = [&]() -> int {
        throw ConversionError("'" + std::string(text) + "' is not a valid integer value");
    };
    std::string_view t = text;
    while (!t.empty() && (t.front() == ' ' || t.front() == '\t')) t.remove_prefix(1);
    while (!t.empty() && (t.back() == ' ' || t.back() == '\t')) t.remove_suffix(1);
    bool negative = false;
    if (!t.empty() && (t.front() == '+' || t.front() == '-')) {
        negative = t.front() == '-';
        t.remove_prefix(1);
    }
    int base = 10;
    if (!t.empty() && t.front() == '$') {
        base = 16;
        t.remove_prefix(1);
    }
    if (t.empty())
        return fail();
    long long value = 0;
    for (char c : t) {
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (base == 16 && std::isxdigit(static_cast<unsigned char>(c)))
            digit = std::tolower(static_cast<unsigned char>(c)) - 'a' + 10;
        else
            return fail();
        value = value * base + digit;
        // The magnitude may reach INT_MAX + 1 so that "-2147483648" still parses. "2147483648"
        // also gets through the loop, but the final range check refuses it. "$1F" gives 31, and a
        // lone "$" or sign leaves nothing and fails.
        if (value > static_cast<long long>(INT_MAX) + 1)
            return fail();
    }
    if (negative)
        value = -value;
    if (value < INT_MIN || value > INT_MAX)
        return fail();
    return static_cast<int>(value);
}

std::string Settings::tillName() const {
    return NazevPokladny.empty() ? EETIDPokladny : NazevPokladny;
}

}  // namespace vendaro
