#pragma once
// A receipt as one value: made once, when the receipt is composed, and then handed as it is to
// the printing, the mail, the ledger (archive, journal, last receipt), the EET block and the
// screens. Nothing of a receipt lives anywhere else.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/base/clock.h"
#include "core/receipt/eet_step.h"
#include "core/receipt/payment.h"
#include "core/receipt/receipt_money.h"
#include "core/receipt/receipt_sums.h"

namespace vendaro {

// A paid receipt (ZAPLACENO), the storno of an account (STORNO) or the refund of goods of an
// issued receipt ("Vrácení zboží"): the amounts of a storno and of a refund are negative; the
// storno's text carries the storno banner, the refund's names the receipt it refunds.
enum class ReceiptKind { Paid, Storno, Refund };

// The operation's name as the transaction record and the messages use it.
inline const char* ReceiptOperation(ReceiptKind kind) {
    switch (kind) {
        case ReceiptKind::Storno:
            return "STORNO";
        case ReceiptKind::Refund:
            return "VRÁCENÍ";
        case ReceiptKind::Paid:
            break;
    }
    return "ZAPLACENO";
}

// One account line as the receipt reads it.
struct ReceiptItem {
    double Kusu = 0;          // quantity
    std::string Jmeno = "?";  // name
    std::int64_t DPH = 0;     // VAT rate number; outside 1..5 the line has no rate
    std::string Cena = "0";   // the price text as stored
    // The card's unit ("kg", "l" …) when it is not "ks": the line prints as weighed goods.
    std::string unit = {};
    // The line's own discount (key Sleva of its section), printed under it.
    std::optional<Discount> discount = std::nullopt;
};

// The key of section Data of an archived account naming the cashier who issued the receipt.
inline constexpr const char* kArchivedCashierKey = "Pokladni";

struct Receipt {
    int number = 0;  // "Číslo účtenky"
    ReceiptKind kind = ReceiptKind::Paid;
    std::vector<ReceiptItem> items;  // the goods lines, in the account's order
    // The EET step's view of the money: Dan1..Dan5 and Zakl_dan1..Zakl_dan5 (VAT and gross per
    // rate, negative for a storno or refund, as the step left them); Celk_trzba: the total.
    ReceiptSums sums;
    // The receipt's money in whole hellers: every amount printed, registered, archived and counted.
    ReceiptMoney money;
    // The total label's caption afterwards: with a leading "-" on a storno receipt.
    std::string CelkovaCena;
    LocalTime issuedAt;  // "Datum a čas vydání"
    // The EET step's codes; nothing when PouzivatEET is off.
    std::optional<EetCodes> eet;
    // What the operator was told about this receipt on the way (a repaired receipt number, an
    // unconfirmed EET registration, a last receipt that could not be kept), in order.
    std::vector<std::string> warnings;
    // The text, one receipt line per entry: what is printed, mailed, archived and shown.
    std::vector<std::string> lines;
    // Who issued it ("Pokladní: ..." on the receipt, a key of the archived account); empty on a
    // register without cashiers.
    std::string cashier;
    // Index in lines of "CELKEM K ÚHRADĚ", which a receipt printer may print larger.
    std::optional<std::size_t> totalLine;
    // LastReceipt.txt holds this receipt (set once the ledger kept it).
    bool savedAsLastReceipt = false;

    // ---- Payment ----
    // How the receipt was paid, when the cashier entered it (the kind, the amount due with the
    // cash rounding, the amount received); nothing: paid in cash, exactly as shown.
    std::optional<Payment> payment;
    // What the customer paid with: the cash drawer opens for cash only.
    PaymentKind paidIn() const { return payment ? payment->kind : PaymentKind::Cash; }

    bool storno() const { return kind == ReceiptKind::Storno; }
    // Money goes back to the customer: the sums are negative, EET registers a negative sale.
    bool negative() const { return kind != ReceiptKind::Paid; }
};

}  // namespace vendaro
