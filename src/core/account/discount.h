#pragma once
// Discounts: of one line or of the whole receipt, in percent or in an amount (Kč), taken in whole
// hellers off the receipt's heller value when the receipt's money is made (receipt_money.h).
//
// Stored in the account file as added keys, so an account without them reads as before: key
// Sleva of a line's section Data<i> (that line's discount), key Sleva of section [Data] (the
// receipt's). The stored text is the number with "%" for a percent ("10%", "12,5%") and the number
// alone for an amount ("20", "4,5").
#include <optional>
#include <string>
#include <string_view>

#include "core/base/money.h"
#include "core/base/outcome.h"

namespace vendaro {

class ProfileFile;

enum class DiscountKind { Percent, Amount };

struct Discount {
    DiscountKind kind = DiscountKind::Percent;
    Money value;  // the percent (10 = 10 %) or the amount in whole hellers; above zero
    bool operator==(const Discount&) const = default;
};

inline constexpr const char* kDiscountKey = "Sleva";

// The stored text and back; nothing for a text that is no discount (a damaged key reads as none).
std::string DiscountStoredText(const Discount& discount);
std::optional<Discount> ParseStoredDiscount(std::string_view text);

// A discount typed by the cashier, or refused with the Czech reason: no number, zero or below, a
// percent above 100, an amount with parts of a heller.
Outcome<Discount> ReadTypedDiscount(std::string_view text, DiscountKind kind);

// What the discount takes off amount, in whole hellers (a percent rounded halves away from zero),
// never more than the amount; of a negative amount the negative of what it takes off the positive.
Money DiscountOf(Money amount, const Discount& discount);

// The printed and shown name of the discount: "Sleva 10 %" or "Sleva".
std::string DiscountCaption(const Discount& discount);
// "Sleva 10 %: −4,50 Kč": the caption and the amount taken off (given as a positive amount for
// a sale), with the currency text.
std::string DiscountLine(const Discount& discount, Money taken, std::string_view currency);

// The discount of line i of an account, and the receipt's; nothing when there is none.
std::optional<Discount> StoredLineDiscount(const ProfileFile& account, std::int64_t line);
std::optional<Discount> StoredReceiptDiscount(const ProfileFile& account);
// Writes or (nothing) erases them; not saved.
void WriteLineDiscount(ProfileFile& account, std::int64_t line, const std::optional<Discount>& discount);
void WriteReceiptDiscount(ProfileFile& account, const std::optional<Discount>& discount);

}  // namespace vendaro
