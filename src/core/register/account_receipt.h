#pragma once
// The receipt side of the sales session: the lines of an account file as the receipt reads them,
// and the receipt of the session's selected account composed, printed and archived.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/receipt/receipt_output.h"
#include "core/receipt/receipt_text.h"
#include "core/receipt/text_printer.h"
#include "core/reports/archive.h"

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

// VygenerujButClick for the session's selected account: composes the receipt (storno when
// session.storno is set), then stores the sums, the EET codes and the text in the session
// (PosledniUctenka) and saves the text as LastReceipt.txt. Nothing changes when the composition
// stops, nor when the account file exists but cannot be read or holds a damaged line (the
// operator is told). A
// LastReceipt.txt that cannot be written is reported to the operator; the receipt is returned all
// the same (the sale is already registered), with savedAsLastReceipt false.
std::optional<Receipt> VygenerujUctenku(till::SalesSession& session, Settings& settings, EetStep& eet,
                                        const Clock& clock, Operator& op);

// TiskButClick: the lines become the session's last printed text (PosledniUctenka), whatever the
// outcome, and are printed by PrintOnReceiptPrinter (for a text printer PrintReceipt at
// settings.CharsPerLine) on the chosen receipt printer (the default printer while none is chosen).
bool TiskUctenky(till::SalesSession& session, TextPrinter& printer, Operator& op,
                 const std::vector<std::string>& lines, const Settings& settings,
                 const PrintExtras& extras = {});
// TiskPosledniUctenkyButClick: prints the session's last printed text again (with the logo, no
// drawer pulse: no money moves).
bool TiskPosledniUctenky(till::SalesSession& session, TextPrinter& printer, Operator& op,
                         const Settings& settings);

// UzavritUcet of the session's selected account, then the account is shown again (NacistUcet)
// whatever the outcome.
std::optional<ArchivedAccount> CloseSelectedAccount(till::SalesSession& session,
                                                    const std::vector<std::string>& receiptLines,
                                                    const Clock& clock, Operator& op);

}  // namespace vendaro
