#pragma once
// The receipt text: header, goods lines, total, rounded total, VAT breakdown, EET block, number
// and time, footer. Composing it also makes the receipt's money, which the EET step sends.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/receipt/eet_step.h"
#include "core/receipt/payment.h"
#include "core/receipt/receipt.h"
#include "core/receipt/receipt_sums.h"

namespace vendaro {

class Clock;
class Operator;
class ProfileFile;
struct Settings;

inline constexpr const char* kStornoBanner = "*** !!! STORNO ÚČET !!! ***";
// A refund receipt's line in the storno banner's place, followed by the refunded receipt's number.
inline constexpr const char* kRefundBanner = "Vráceno k účtence č. ";

struct ReceiptInput {
    std::vector<ReceiptItem> items;
    bool storno = false;
    std::string CelkovaCena;  // caption of the total label (the receipt prints its own total)
    // The number taken for this receipt; nothing: the one the settings show after the EET step
    // (which takes the number itself).
    std::optional<int> number;
    // How it was paid, when the cashier entered it: its lines follow the total (in place of the
    // rounded total) and a cash rounding goes to EET with the sale. Nothing: paid in cash, exactly.
    std::optional<Payment> payment = std::nullopt;
    // A refund of goods of the receipt of this number: negative like a storno, with kRefundBanner.
    std::optional<int> refundOf = std::nullopt;
    // The receipt's discount (key Sleva of [Data]), printed above the total.
    std::optional<Discount> discount = std::nullopt;
    // The cashier who issues it; printed under the time with PokladniNaUctence.
    std::string cashier = {};
};

// Composes the receipt value: its money (ReceiptMoney, made here once from the items and the
// payment's kind), its text, the EET step's sums, its number and time, the EET codes. Every amount
// printed is read from the money; current is not read (the total is the items'). With PouzivatEET
// on, eet runs in the middle (after the VAT breakdown). A number that cannot be converted (a price
// of the account, a VAT rate or coefficient of the settings) or a sum beyond the money range stops
// the composition before the EET step: the operator is told which one, and nothing is returned.
std::optional<Receipt> ComposeReceipt(const ReceiptInput& input, const ReceiptSums& current,
                                      Settings& settings, EetStep& eet, const Clock& clock, Operator& op);

// The receipt lines as one text ("\n" after each line), and back.
std::string ReceiptText(const std::vector<std::string>& lines);
std::vector<std::string> ReceiptLines(const std::string& text);

}  // namespace vendaro
