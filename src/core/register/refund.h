#pragma once
// "Vrácení zboží": goods of an issued receipt brought back. This file finds the receipt and checks
// a refund against it; SaleFinishing issues the refund receipt like any other receipt.
//
// Where things are kept:
// - The refunded lines come from the original receipt's archived account (Archiv/.../hhnnss.dat):
//   code, name, price and rate exactly as sold. The open accounts are never touched, so a refund
//   can be made while customers wait on them.
// - How much of a line has been refunded so far is the key Vraceno of that line's section in the
//   same archived account (a key added; nothing else of the file changes, and readers that do not
//   know it read the sale as before). It rises through the refund receipt's transaction record,
//   together with the goods going back to stock and the refund's own archive entry, so a kill
//   leaves either all of them or none.
// - The refund receipt's archived account holds the refunded lines with their quantities negated,
//   as a storno's, so the reports and the closing count it as negative takings and VAT. Its [Data]
//   names the receipt it refunds (VracenoKUctence, VracenoZArchivu) and each line the original
//   line (PuvodniPolozka).
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/account/account_file.h"
#include "core/base/clock.h"
#include "core/base/money.h"
#include "core/base/outcome.h"
#include "core/ledger/archived_account_update.h"

namespace vendaro {
class ProfileFile;
}

namespace vendaro::till {

inline constexpr const char* kRefundedKey = "Vraceno";
inline constexpr const char* kRefundOfKey = "VracenoKUctence";
inline constexpr const char* kRefundSourceKey = "VracenoZArchivu";
inline constexpr const char* kOriginalLineKey = "PuvodniPolozka";

// One line of an issued receipt as the refund shows it.
struct RefundableLine {
    std::int64_t line = 0;  // its section Data<line> in the archived account
    std::string code;       // EAN
    std::string name;       // Jmeno
    Money price;
    Money sold;
    Money refunded;      // by earlier refunds
    std::string damage;  // why it cannot be refunded (Czech); empty when it can
    Money left() const { return sold - refunded; }
};

// The lines of an archived account as a refund reads them: a line whose quantity or price cannot
// be read, whose quantity is not above zero, or whose refunded quantity (Vraceno) is no number,
// below zero or beyond the sale carries the damage and cannot be refunded.
std::vector<RefundableLine> RefundableLines(const ProfileFile& account);

// A paid receipt found in the archive.
struct IssuedReceipt {
    int number = 0;
    std::filesystem::path archiveName;  // the archive entry without extension (full path)
    std::string issuedAt;               // "Datum a čas vydání" as printed ("" when the text has none)
    std::string total;                  // the total as printed ("73,7Kč")
    std::vector<RefundableLine> lines;
};

// The paid receipt of the number typed: the newest archive entry whose text carries that number
// (receipt numbers may repeat across a reset of the numbering; a storno may share the number of a
// paid receipt of older versions). Refused with the reason: a text that is no receipt number, no
// such receipt, only a storno or a refund receipt of that number, an archive entry that cannot be
// read.
Outcome<IssuedReceipt> FindIssuedReceipt(const std::filesystem::path& dataDir, std::string_view typed);

// The receipt archived under name (without extension), as FindIssuedReceipt reads it.
Outcome<IssuedReceipt> ReadIssuedReceipt(const std::filesystem::path& archiveName);

// A receipt of the open day for the refund window's list.
struct ReceiptSummary {
    int number = 0;
    std::string time;   // hh:nn:ss of the archive entry
    std::string total;  // as printed
    std::filesystem::path archiveName;
};
// The paid receipts journalled since the last closing, the newest first. Stornos, refunds and
// entries that cannot be read are left out.
std::vector<ReceiptSummary> OpenDayReceipts(const std::filesystem::path& dataDir);

// What the cashier chose: the receipt and the quantity of each line to refund (lines not named or
// named with 0 are not refunded).
struct RefundChoice {
    std::filesystem::path archiveName;
    std::vector<std::pair<std::int64_t, Money>> quantities;  // (line, quantity)
};

// A refund checked against the archive as it stands.
struct RefundPlan {
    int number = 0;                         // the refunded receipt's
    std::filesystem::path originalAccount;  // its archived account file
    std::vector<ArchivedKey> refunded;      // Vraceno of each line refunded, as it becomes
    // The refund as an account: the refunded lines with their quantities positive (what the
    // receipt reads), the refunded receipt named; archived with the quantities negated.
    std::string refundAccount;
    std::vector<RestockLine> restock;      // what goes back to stock, once
    std::vector<std::string> withoutCard;  // codes of refunded lines that have no stock card
};

// The choice a refund was made of, from its record: the refunded receipt's archived account
// (relative to the data folder) and the refund's lines (each names its original line).
RefundChoice RefundChoiceOf(const std::filesystem::path& dataDir, const std::string& originalAccount,
                            const std::string& refundAccount);

// What the discounts of the sale took off quantity of line, as the refund gives it back less:
// the line's part of them (its own and its share of the receipt's) in proportion to the quantity,
// so that all refunds of the whole line give back exactly what was paid for it.
Money RefundedDiscount(const ProfileFile& original, const RefundableLine& line, Money quantity);

// Reads the receipt again and checks every quantity: nothing chosen, a line refunded already, more
// than is left, a damaged line are refused with the reason and nothing changes. dateTime stamps
// the refund's lines (the goods movement shows when the goods came back).
Outcome<RefundPlan> PlanRefund(const std::filesystem::path& dataDir, const RefundChoice& choice,
                               std::int64_t dateTime);

}  // namespace vendaro::till
