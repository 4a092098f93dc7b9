#pragma once
// The warehouse's reports: what came in and what a count found (the goods movement of the
// warehouse), the margin of what was sold, and the order of goods running short.
//
// The margin reads the goods movement report as last generated (Grid2.csv: every sold line with
// its time, quantity, amount and VAT rate). A line's takings without VAT are its amount without
// the VAT of its rate, in whole hellers; its purchase cost is its quantity times the card's
// purchase price without VAT (NakupniCena, the last delivery's), in whole hellers. Lines of a card
// without a purchase price count their takings and no cost, and their quantity is shown apart.
#include <filesystem>
#include <string>
#include <vector>

#include "core/base/money.h"
#include "core/reports/report_grid.h"

namespace vendaro {

inline constexpr const char* kStockMovementTitle = "Pohyb skladu";
inline constexpr const char* kMarginTitle = "Marže";
inline constexpr const char* kLowStockOrderTitle = "Minimální stav";

// Every kept delivery's lines ("Příjem") and every kept count's differences ("Inventura"), oldest
// first: Č.:, Datum:, Pohyb:, Doklad: (the delivery note or the count's file), EAN:, Jméno zboží:,
// Kusů:, Hodnota: (without VAT). Files that do not read are left out and named in `problems`.
struct StockMovementReport {
    Grid grid;
    std::vector<std::string> problems;
};
StockMovementReport MakeStockMovementReport(const std::filesystem::path& dataDir);

// One row of the margin by card, category or day.
struct MarginRow {
    std::string key;   // the code, the category ("-" none), the day (d.m.yyyy)
    std::string name;  // the card's name (by card)
    Money quantity;
    Money takings;  // without VAT
    Money cost;
    Money margin;                // takings - cost
    Money quantityWithoutPrice;  // sold of cards without a purchase price
    bool operator==(const MarginRow&) const = default;
};
struct MarginReport {
    std::vector<MarginRow> byCard, byCategory, byDay;
    MarginRow total;
};
MarginReport MakeMarginReport(const std::filesystem::path& dataDir, const Grid& movement);
// The three parts as one grid: Č.:, Skupina: (Karta / Kategorie / Den), Položka:, Název:, Kusů:,
// Tržba bez DPH:, Nákup:, Marže:, Bez nákupní ceny:.
Grid MarginGrid(const MarginReport& report);

// The cards at or below their minimum as an order for a supplier: Č.:, EAN:, Jméno zboží:,
// Skladem:, Minimum:, Objednat: (what brings the level back to twice the minimum, at least 1),
// Nákupní cena:, Hodnota: (to order x purchase price, empty without one).
Grid LowStockOrderGrid(const std::filesystem::path& dataDir);

}  // namespace vendaro
