#pragma once
// The receipt text: header, goods lines, total, rounded total, VAT breakdown, EET block, number
// and time, footer. Composing it also computes the receipt's VAT sums, which the EET step sends.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/receipt/eet_step.h"
#include "core/receipt/payment.h"
#include "core/receipt/receipt_sums.h"

namespace vendaro {

class Clock;
class Operator;
class ProfileFile;
struct Settings;

// The name of the last receipt's text in the data folder.
inline constexpr const char* kLastReceiptFile = "LastReceipt.txt";
inline constexpr const char* kStornoBanner = "*** !!! STORNO ÚČET !!! ***";

// One account line as the receipt reads it.
struct ReceiptItem {
    double Kusu = 0;          // quantity
    std::string Jmeno = "?";  // name
    std::int64_t DPH = 0;     // VAT rate number; outside 1..5 the line has no rate
    std::string Cena = "0";   // the price text as stored
};

struct ReceiptInput {
    std::vector<ReceiptItem> items;
    bool storno = false;
    std::string CelkovaCena;  // caption of the total label: the total followed by the currency
    // How it was paid, when the cashier entered it: its lines follow the total (in place of the
    // rounded total) and a cash rounding goes to EET with the sale. Nothing: paid in cash, exactly.
    std::optional<Payment> payment = std::nullopt;
};

struct Receipt {
    std::vector<std::string> lines;
    // The total label's caption afterwards: with a leading "-" on a storno receipt.
    std::string CelkovaCena;
    // Dan1..Dan5 and Zakl_dan1..Zakl_dan5 of this receipt (negative for a storno, VAT rounded to
    // hundredths when the breakdown was printed, as the EET step left them); Celk_trzba as given.
    ReceiptSums sums;
    // The payment entered (see ReceiptInput); nothing: paid in cash, exactly.
    std::optional<Payment> payment;
    // What the customer paid with: the drawer opens for cash only.
    PaymentKind paidIn() const { return payment ? payment->kind : PaymentKind::Cash; }
    // The EET step's codes; nothing when PouzivatEET is off.
    std::optional<EetCodes> eet;
    // LastReceipt.txt holds this receipt (set by VygenerujUctenku when the file was written).
    bool savedAsLastReceipt = false;
};

// Composes the receipt. With PouzivatEET on, eet runs in the middle (after the VAT breakdown).
// A number that cannot be converted (a price of the account, a VAT rate or coefficient of the
// settings, the total) stops the composition before the EET step: the operator is told which one,
// and nothing is returned.
std::optional<Receipt> ComposeReceipt(const ReceiptInput& input, const ReceiptSums& current,
                                      Settings& settings, EetStep& eet, const Clock& clock, Operator& op);

// The receipt lines as the session's PosledniUctenka keeps them ("\n" after each line), and back.
std::string ReceiptText(const std::vector<std::string>& lines);
std::vector<std::string> ReceiptLines(const std::string& text);

// LastReceipt.txt: the lines with CR LF. Save throws WriteError; load gives no lines for a
// missing file.
void SaveLastReceipt(const std::filesystem::path& dataDir, const std::vector<std::string>& lines);
std::vector<std::string> LoadLastReceipt(const std::filesystem::path& dataDir);

}  // namespace vendaro
