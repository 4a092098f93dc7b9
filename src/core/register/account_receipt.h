#pragma once
// The receipt side of the sales session: the lines of an account file as the receipt reads them,
// and the receipt of the session's selected account composed, printed and archived.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/ledger/archive.h"
#include "core/receipt/receipt_output.h"
#include "core/receipt/receipt_text.h"
#include "core/receipt/text_printer.h"
#include "core/register/refund.h"

namespace vendaro {

class Clock;
class Operator;
class ProfileFile;
struct Settings;

namespace till {
class SalesSession;
}

// The lines of an account file as the receipt reads them: quantity and price as the receipt
// list takes them (ReadLineAmounts; the price as its number text), Jmeno "?" and DPH 0 when
// missing; a missing file has none.
std::vector<ReceiptItem> ReadReceiptItems(const std::filesystem::path& accountFile);
std::vector<ReceiptItem> ReadReceiptItems(const ProfileFile& account);

// The receipt of the session's selected account, as its screen shows it (the total), composed
// under number (nothing: the EET step takes it). Nothing is written: the finishing of the sale
// keeps the value. Nothing is returned when the composition stops, nor when the account file
// exists but cannot be read or holds a damaged line (the operator is told).
std::optional<Receipt> ComposeAccountReceipt(const till::SalesSession& session, ReceiptKind kind,
                                             std::optional<int> number, Settings& settings, EetStep& eet,
                                             const Clock& clock, Operator& op,
                                             const std::optional<Payment>& payment = std::nullopt,
                                             const std::string& cashier = {});

// The refund receipt of a checked refund: its lines as sold, the quantities refunded, the
// amounts negative, the refunded receipt named. Composed like the account's receipt.
std::optional<Receipt> ComposeRefundReceipt(const till::RefundPlan& plan, std::optional<int> number,
                                            Settings& settings, EetStep& eet, const Clock& clock,
                                            Operator& op,
                                            const std::optional<Payment>& payment = std::nullopt,
                                            const std::string& cashier = {});

// TiskButClick: the lines become the session's last printed text (lastReceiptLines), whatever the
// outcome, and are printed by PrintOnReceiptPrinter (for a text printer PrintReceipt at
// settings.CharsPerLine) on the chosen receipt printer (the default printer while none is chosen).
bool PrintReceipt(till::SalesSession& session, TextPrinter& printer, Operator& op,
                  const std::vector<std::string>& lines, const Settings& settings,
                  const PrintExtras& extras = {});
// TiskPosledniUctenkyButClick: prints the session's last printed text again (with the logo, no
// drawer pulse: no money moves).
bool PrintLastReceipt(till::SalesSession& session, TextPrinter& printer, Operator& op,
                      const Settings& settings);

// UzavritUcet of the session's selected account, then the account is shown again (showSelectedAccount)
// whatever the outcome.
std::optional<ArchivedAccount> CloseSelectedAccount(till::SalesSession& session,
                                                    const std::vector<std::string>& receiptLines,
                                                    const Clock& clock, Operator& op);

}  // namespace vendaro
