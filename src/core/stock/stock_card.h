#pragma once
// Stock cards: one profile file per goods code, SkladoveKarty/<code>.dat, section [Global].
//
// Every reader of a card has its own defaults for missing or unreadable keys; the readers below
// carry them. A colour that is not six hexadecimal digits reads as the reader's default colour.
// Writers commit a whole card as one atomic replace.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/common_routines.h"
#include "core/base/money.h"
#include "core/base/outcome.h"
#include "core/base/profile_file.h"

namespace vendaro {

class ProfileFile;
class Operator;

inline constexpr std::string_view kCardSection = "Global";
inline constexpr std::string_view kNoCategory = "-";

// The card as the warehouse card editor shows it: decimal texts in the money fields, the rate as
// an index of the rate list, the colours of the two colour panels.
struct CardEditorFields {
    std::string Jmeno;
    std::string CenaPolozky = "0";  // Cena
    std::string DefaultKusu = "1";
    std::string Skladem = "1";
    int DPHSazbaPolozky = 0;         // SazbaDPH - 1; -1 when no rate is selected
    Color BarvaTextu = 0xFFFFFF;     // Pismo
    Color BarvaTlacitka = 0xFF0000;  // Barva, blue
    std::string JednotkaProdej = "ks";
    bool PozadovatMnozstvi = false;
    std::string KategorieVyber = std::string(kNoCategory);
    std::string MinimalniStav;  // empty: no minimum
};

// The keys a sale and a stock movement read, with their defaults.
struct SaleCard {
    bool PozadovatMnozstvi = false;
    std::string Jmeno = "beze jména";
    Money Cena;
    Money DefaultKusu = Money::fromUnits(1);
    std::int64_t SazbaDPH = 1;
    Money Skladem;
    std::string Jednotka = "ks";  // the unit the price and the stock are counted in
};

// The keys a goods button shows. Cena is the stored text, shown unformatted.
struct GoodsButtonCard {
    std::string Jmeno = "?";
    std::string Cena = "0";
    double Skladem = 0;
    Color Barva = 0x00FFFF;  // yellow; blue on the first button of a page
    Color Pismo = 0;         // black
    bool lowStock = false;   // at or below the card's minimum (IsLowStock)
};

// The keys the reports, the warehouse lists and the category operations read.
struct ReportCard {
    std::string Jmeno = "beze jména";
    Money Cena;
    std::int64_t SazbaDPH = 1;
    Money Skladem;
    std::string KategorieVyber = std::string(kNoCategory);
};

CardEditorFields ReadCardForEditor(const ProfileFile& card);
SaleCard ReadCardForSale(const ProfileFile& card);
// firstButton: the card is on the first goods button of the page (its default colour is blue).
GoodsButtonCard ReadCardForButton(const ProfileFile& card, bool firstButton);
ReportCard ReadCardForReports(const ProfileFile& card);
// MinimalniStav: the level at or below which the goods run short; nothing when the key is missing,
// empty or not a number (no minimum).
std::optional<Money> ReadMinimalniStav(const ProfileFile& card);
// Skladem (default 0) at or below the card's minimum.
bool IsLowStock(const ProfileFile& card);
// The codes of the cards that are low on stock, by name in Czech order (by code for equal names).
std::vector<std::string> LowStockCodes(const std::filesystem::path& dataDir);

// The name of a card in a category's goods list of the warehouse screen.
std::string ReadCardNameForCategoryList(const ProfileFile& card);

// How a stock movement ended: Clamped when the level would have passed an end of the money range
// and stopped there instead (a sale below the smallest level, a return above the largest).
enum class StockMove { Moved, Clamped };
// Skladem := Skladem + delta (both money values); not saved. Never wraps: a level beyond the
// range is written as the end it passed, and so is a level that a clamped delta (a quantity
// summed beyond the range) brings to that end.
StockMove MoveStock(ProfileFile& card, Money delta);
// The same, telling the operator in Czech when the level stopped at an end of the range.
StockMove MoveStock(ProfileFile& card, Money delta, Operator& op);
// The message of a clamped movement of the card (its code is the file name without ".dat").
std::string StockClampMessage(const ProfileFile& card);

// The codes of all card files, in file system order.
std::vector<std::string> ListStockCards(const std::filesystem::path& dataDir);

// LoadCard: the card of the code for the editor. Does nothing for an empty code; refuses a code
// that cannot be a file name. For a missing card it asks the operator "Zboží nebylo nalezeno!" /
// "Přejete si založit novou skladovou kartu?" and creates the card on Yes.
struct CardLoad {
    enum class Kind { Nothing, Created, Loaded };
    Kind kind = Kind::Nothing;
    CardEditorFields fields;  // when Loaded
};
Outcome<CardLoad> LoadCard(const std::filesystem::path& dataDir, std::string_view code, Operator& op);

// SaveCard: writes all ten keys of the card in one replace and files the code in its preferred
// category. MinimalniStav is written after them when the field holds a value or the card already
// has the key (an emptied field then removes the minimum). An empty code, a code or category that
// cannot be a file name, and a price, quantity or stock text that cannot be converted are refused
// and nothing is written. The stock keeps a leading minus sign.
Outcome<> SaveCard(const std::filesystem::path& dataDir, std::string_view code,
                   const CardEditorFields& fields);
// The card SaveCard saves, composed in memory with the same refusals; nothing is written (the
// category filing is the caller's).
Outcome<ProfileFile> ComposeCard(const std::filesystem::path& dataDir, std::string_view code,
                                 const CardEditorFields& fields);

// Creates the card holding Jmeno = code; refused with "Skladová karta již existuje!" when it
// exists.
Outcome<> CreateCard(const std::filesystem::path& dataDir, std::string_view code);
// Asks the operator "Opravdu chcete smazat vybranou skladovou kartu?" and deletes the card on Yes;
// then, when categories list its code, offers to take it out of them (or their buttons would stand
// for goods without a card). True when deleted; false for an empty code or a No. A code that
// cannot name a file is refused.
Outcome<bool> DeleteCard(const std::filesystem::path& dataDir, std::string_view code, Operator& op);

}  // namespace vendaro
