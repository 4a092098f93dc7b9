#pragma once
// Printing receipts and choosing the printers: the logic behind the settings screen's "tisk",
// "Test", "Nastavit" and "Vrátit" buttons. Failures are shown through the operator seam and
// reported by the return value; nothing here throws for a printer problem.
#include <string>
#include <vector>

#include "core/base/operator_seam.h"
#include "core/config/config_file.h"
#include "core/config/settings.h"
#include "core/receipt/text_printer.h"

namespace vendaro {

// Title of the print jobs of receipts and test pages.
inline constexpr const char* kReceiptJobTitle = "Účtenka";

// Prints the receipt lines, each wrapped at charsPerLine (WrapLine), as one job on the named
// printer (the default printer when the name is empty). True when the printer took the job. Otherwise the
// operator sees "Tisk se nezdařil." with the reason, nothing is printed, and false is returned so the sale
// can go on. (The caller keeps the lines as the last printed receipt before calling, whatever the outcome.)
bool PrintReceipt(TextPrinter& printer, Operator& op, const std::vector<std::string>& lines, int charsPerLine,
                  const std::string& printerName = {});

// The characters-per-line test page: its rule is OddelujiciZnak repeated OddZnaku + 1 times.
std::vector<std::string> TestPageLines(const Settings& settings);

// Makes entry `selected` of `names` (a printer list of the settings screen) the default printer.
// Does nothing and returns false when the system has no printers; with no valid entry selected,
// or when the system refuses, the operator sees an error and the default stays as it was.
// True when the default was changed.
bool MakeDefaultPrinter(TextPrinter& printer, Operator& op, const std::vector<std::string>& names,
                        int selected);
// NastavTiskarnuClick: the receipt printer (Tiskarna of tiskarny) becomes the default.
bool SelectReceiptPrinter(TextPrinter& printer, Operator& op, const Settings& settings);
// VratTiskarnuClick: the system printer (VychoziTiskarna of tiskarny) becomes the default again.
bool RestoreDefaultPrinter(TextPrinter& printer, Operator& op, const Settings& settings);

// The printer lists' content: the system's printers and the index of the default one.
PrinterChoice EnumeratePrinters(TextPrinter& printer);

}  // namespace vendaro
