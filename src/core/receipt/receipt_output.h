#pragma once
// The receipt printer in the language the settings choose: plain text lines through CUPS
// (TypTiskarny 0, PrintReceipt) or ESC/POS bytes as one raw job (TypTiskarny 1), with the code
// page, the cut, the cash drawer, the logo and the QR code of the settings.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/base/operator_seam.h"
#include "core/config/settings.h"
#include "core/receipt/escpos.h"
#include "core/receipt/receipt_printing.h"
#include "core/receipt/text_printer.h"

namespace vendaro {

enum class PrinterType { Text = 0, EscPos = 1 };

// How the money of a receipt moved, as far as the printer cares: the cash drawer opens for cash
// only.
enum class Settlement { Cash, NotCash };

// What a receipt printer does besides printing the lines; a text printer ignores all of it.
struct PrintExtras {
    std::optional<std::size_t> doubleHeightLine;  // index in the lines: printed in double height
    Settlement settlement = Settlement::NotCash;  // Cash opens the drawer (EscPosZasuvka)
    std::string qrPayment;                        // printed as a QR code when EscPosQRPlatba is on
    std::filesystem::path logoFolder;             // the data folder: EscPosLogo is printed; empty: no logo
};

PrinterType ReceiptPrinterType(const Settings& settings);
// The encoder's options from the settings: page, its number, width, cut (no drawer, logo, QR).
EscPosOptions EscPosOptionsFor(const Settings& settings);
// True when the settings drive a cash drawer and the receipt was settled in cash.
bool DrawerOpens(const Settings& settings, Settlement settlement);

// The bytes ESC/POS prints the lines with. A logo that cannot be used is left out and its
// problem returned in logoProblem.
std::string EscPosReceipt(const Settings& settings, const std::vector<std::string>& lines,
                          const PrintExtras& extras, std::string* logoProblem = nullptr);

// Prints the lines on the receipt printer (the default printer while none is chosen) as one job.
// True when the printer took it. Otherwise the operator sees "Tisk se nezdařil." with the
// reason and false is returned. A logo that cannot be used is told after a receipt printed
// without it.
bool PrintOnReceiptPrinter(TextPrinter& printer, Operator& op, const Settings& settings,
                           const std::vector<std::string>& lines, const PrintExtras& extras = {},
                           const std::string& title = kReceiptJobTitle);

// "Otevřít zásuvku": a pulse to the cash drawer on the receipt printer. Without an ESC/POS
// printer with a drawer the operator is told why nothing opens. True when the printer took it.
bool OpenCashDrawer(TextPrinter& printer, Operator& op, const Settings& settings);
inline constexpr const char* kNoDrawer =
    "Pokladní zásuvku lze otevřít jen přes tiskárnu ESC/POS.\r"
    "Nastavte v Nastavení, stránka „Tiskárna a Účtenky“, typ tiskárny ESC/POS a zapněte "
    "„Pokladní zásuvka u tiskárny“.";

// The code-page test of the settings: the Czech alphabet with its marks, the page and its number,
// a double-height line and the cut, so that the right page can be picked by looking at the paper.
struct TestPrint {
    std::vector<std::string> lines;
    std::size_t doubleHeightLine = 0;
};
TestPrint EscPosTestPrint(const Settings& settings);
// Prints it (with the logo) as ESC/POS whatever TypTiskarny says.
bool PrintEscPosTest(TextPrinter& printer, Operator& op, const Settings& settings,
                     const std::filesystem::path& dataDir);

}  // namespace vendaro
