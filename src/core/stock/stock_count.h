#pragma once
// Counting the goods on the shelves ("Inventura"). A count goes on over several sittings: what is
// counted so far is kept in Inventury/Rozpracovana.dat after every scan or typed quantity, so a
// closed window or a stopped till loses nothing.
//
// Sales go on while the goods are counted. Each counted item keeps the card's level at the moment
// its count last changed (StavPriPocitani). When the count is confirmed the expected quantity is
// the card's level then, and the counted quantity is taken as what was counted plus the level's
// change since it was counted (goods sold after being counted are gone from the shelf, goods
// delivered after it are on it): the difference is counted - StavPriPocitani, and the new level
// is the level at confirmation + that difference. Goods not counted keep their level.
//
//   [Inventura]  Zahajena (d.m.yyyy h:nn:ss), Polozek
//   [PolozkaN]   EAN, Napocitano, StavPriPocitani
// A confirmed count is kept as Inventury/<when>.dat:
//   [Inventura]  Zahajena, Potvrzena, Polozek, RozdilKc (the sum of the lines' RozdilKc)
//   [PolozkaN]   EAN, Jmeno, Ocekavano, Napocitano, Rozdil, NakupniCena, RozdilKc
// The confirmation itself is the ledger's (core/ledger/goods_in.h).
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/clock.h"
#include "core/base/money.h"
#include "core/base/outcome.h"

namespace vendaro {

inline constexpr std::string_view kStockCountFolder = "Inventury";
inline constexpr std::string_view kStockCountInProgress = "Rozpracovana.dat";

struct CountedItem {
    std::string code;
    Money counted;
    Money levelWhenCounted;  // the card's level when the count last changed
    bool operator==(const CountedItem&) const = default;
};

struct StockCount {
    LocalTime started;
    std::vector<CountedItem> items;  // in the order first counted
    bool operator==(const StockCount&) const = default;
};

// One line of the differences, and of a confirmed count.
struct CountDifference {
    std::string code;
    std::string name;
    Money expected;  // the card's level now
    Money counted;   // counted, with the level's change since then
    Money difference;
    std::optional<Money> purchasePrice;  // the card's, without VAT; nothing when it has none
    Money differenceValue;               // difference x purchase price, whole hellers (0 without a price)
    bool operator==(const CountDifference&) const = default;
};

struct ConfirmedCount {
    LocalTime started, confirmed;
    std::vector<CountDifference> lines;
    Money totalValue() const;
    bool operator==(const ConfirmedCount&) const = default;
};

std::filesystem::path StockCountInProgressPath(const std::filesystem::path& dataDir);

// The count in progress; nothing when none is. A damaged file is refused with a Czech message
// (and left as it is, for the shop to look at).
Outcome<std::optional<StockCount>> LoadStockCount(const std::filesystem::path& dataDir);

// A scan adds one of the goods (quantity 1), a typed quantity adds that many or, with replace,
// becomes the count of the goods. The card must exist; a typed quantity is a number not below 0.
// A count is started when none is in progress. Saved at once; refused with the Czech reason and
// nothing changed otherwise. Returns the goods' count after the change.
Outcome<Money> CountGoods(const std::filesystem::path& dataDir, std::string_view code,
                          std::string_view quantityText, bool replace, const LocalTime& now);
// Forgets the goods' count in progress (counted by mistake).
Outcome<> UncountGoods(const std::filesystem::path& dataDir, std::string_view code);
// What the count in progress holds once its count is confirmed as the file named: read as no count
// in progress, so a confirmation stopped before it removed the file leaves no count behind.
std::string ConfirmedStockCountMarker(std::string_view confirmedFileName);
// Throws the count in progress away.
void DiscardStockCount(const std::filesystem::path& dataDir);

// The differences of the count with the cards as they are now, in the order counted.
std::vector<CountDifference> CountDifferences(const std::filesystem::path& dataDir, const StockCount& count);

std::string SerializeStockCount(const StockCount& count);
Outcome<StockCount> ParseStockCount(const std::filesystem::path& file, std::string_view bytes);
std::string SerializeConfirmedCount(const ConfirmedCount& count);
Outcome<ConfirmedCount> ParseConfirmedCount(const std::filesystem::path& file, std::string_view bytes);
Outcome<ConfirmedCount> ReadConfirmedCountFile(const std::filesystem::path& file);

// The confirmed counts' files, oldest first.
std::vector<std::filesystem::path> ListConfirmedCountFiles(const std::filesystem::path& dataDir);
// Inventury/yyyymmdd-hhnnss.dat, "-2" ... added while one exists.
std::filesystem::path NewConfirmedCountPath(const std::filesystem::path& dataDir, const LocalTime& moment);

}  // namespace vendaro
