#pragma once
// Goods delivered ("Příjem zboží"): a delivery note of a supplier, its lines with the quantity and
// the purchase price per unit, and the file each saved delivery is kept in, Prijemky/<when>.dat, a
// profile file:
//   [Prijemka]  Dodavatel, DodaciList, Datum (d.m.yyyy h:nn:ss), CenySDPH (1: prices typed with
//               VAT), Polozek (the line count), Celkem (the sum of the lines' Castka)
//   [PolozkaN]  EAN, Jmeno, Kusu, NakupniCena (per unit as typed), NakupniCenaBezDPH (per unit
//               without VAT), Sazba (the VAT rate in per cent), Castka (Kusu x NakupniCena)
// Every amount is whole hellers. A card keeps the last purchase price without VAT it was
// delivered at as NakupniCena.
//
// The saving itself (cards and file in one operation of the transaction record) is the ledger's
// (core/ledger/goods_in.h).
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/clock.h"
#include "core/base/money.h"
#include "core/base/outcome.h"

namespace vendaro {

class ProfileFile;

inline constexpr std::string_view kDeliveryFolder = "Prijemky";
// The card's key of its last purchase price per unit, without VAT.
inline constexpr std::string_view kPurchasePriceKey = "NakupniCena";

struct DeliveryLine {
    std::string code;
    std::string name;        // the card's name when the line was made
    Money quantity;          // in the card's unit, above zero
    Money price;             // per unit, whole hellers, with or without VAT as the delivery says
    Money priceWithoutVat;   // per unit, whole hellers
    std::string vatPercent;  // the rate of the card, in per cent ("21")
    Money amount;            // quantity x price in whole hellers
    bool operator==(const DeliveryLine&) const = default;
};

struct Delivery {
    std::string supplier;
    std::string note;  // the delivery note's number
    bool pricesWithVat = false;
    LocalTime moment;  // when it was saved
    std::vector<DeliveryLine> lines;
    bool operator==(const Delivery&) const = default;
    Money total() const;
};

// The price without VAT of a price with VAT at that rate (in per cent, Czech number text),
// rounded once to whole hellers, halves away from zero. The rate text that is not a number counts
// as 0 %.
Money PriceWithoutVat(Money priceWithVat, std::string_view vatPercent);

// A line of the delivery: the card of the code must exist; the quantity above zero; the price
// zero or above in whole hellers. Refused with the Czech reason, nothing changes. ratePercents
// are the till's five VAT rates (DPHSazba1..5), for the price without VAT.
Outcome<DeliveryLine> MakeDeliveryLine(const std::filesystem::path& dataDir, std::string_view code,
                                       std::string_view quantityText, std::string_view priceText,
                                       bool pricesWithVat, const std::vector<std::string>& ratePercents);

// The same line again when the delivery's choice of VAT changes: its price stays as typed, the
// price without VAT follows.
DeliveryLine RepriceDeliveryLine(DeliveryLine line, bool pricesWithVat);

// The delivery's file as it is written, and read back. A file that is not a whole delivery (a
// missing key, a number that does not read, a line count or total that does not match) is
// refused with a Czech message naming the file.
std::string SerializeDelivery(const Delivery& delivery);
Outcome<Delivery> ParseDelivery(const std::filesystem::path& file, std::string_view bytes);
Outcome<Delivery> ReadDeliveryFile(const std::filesystem::path& file);

// The saved deliveries' files, oldest first (by name, which is the moment).
std::vector<std::filesystem::path> ListDeliveryFiles(const std::filesystem::path& dataDir);
// A free file name for a delivery saved at the moment: Prijemky/yyyymmdd-hhnnss.dat, "-2", "-3"
// ... added while one exists.
std::filesystem::path NewDeliveryPath(const std::filesystem::path& dataDir, const LocalTime& moment);
// folder/yyyymmdd-hhnnss.dat, "-2", "-3" ... added while one exists.
std::filesystem::path NewStampedPath(const std::filesystem::path& folder, const LocalTime& moment);

// The purchase price without VAT the card was last delivered at; nothing when it has none.
std::optional<Money> ReadPurchasePrice(const ProfileFile& card);

// "14.12.2026 9:05:00" and back (nothing for another form).
std::string DeliveryMomentText(const LocalTime& moment);
std::optional<LocalTime> ParseDeliveryMoment(std::string_view text);

}  // namespace vendaro
