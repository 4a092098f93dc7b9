/*
 * Prints text receipts and switches the system's default printer, all through TextPrinter. Each
 * PrintError is caught and shown through the operator seam, so callers get only true or false.
 * PrintReceipt wraps the lines to the width and writes them as one job. MakeDefaultPrinter checks
 * the selected index against a name list before asking the system. The receipt and restore helpers
 * call it with the settings' list and their own index. EnumeratePrinters supplies that list and
 * the current default's index.
 */
#include "core/receipt/receipt_printing.h"

#include <algorithm>
#include <cstddef>

#include "core/receipt/line_wrap.h"
#include "core/receipt/receipt_text.h"

namespace vendaro {

bool PrintReceipt(TextPrinter& printer, Operator& op, const std::vector<std::string>& lines, int charsPerLine,
                  const std::string& printerName) {
    try {
        auto job = printer.openJob(kReceiptJobTitle, printerName);
        // The job is closed only after every wrapped line was written. A PrintError from opening,
        // any write or the close lands in the catch.
        for (const auto& line : WrapLines(lines, charsPerLine)) {
            job->writeLine(line);
        }
        job->close();
        return true;
    } catch (const PrintError& e) {
        op.error(std::string("Tisk se nezdařil.\r") + e.what());
        return false;
    }
}

std::vector<std::string> TestPageLines(const Settings& settings) {
    std::string rule;
    // A negative OddZnaku counts as zero, so the rule has at least one OddelujiciZnak. For
    // example, OddZnaku 39 with a one-character sign gives a rule of 40 characters.
    const int count = std::max(settings.OddZnaku, 0) + 1;
    rule.reserve(settings.OddelujiciZnak.size() * static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        rule += settings.OddelujiciZnak;
    }
    return {
        rule,
        "Test počtu znaků na řádek Vaší tiskárny.",
        rule,
        "Jak na to?",
        "Zkontrolujte, o kolik přesahuje zalomení řádku na číselnici. Každá 0 v bloku znamená desítku znaků.",
        // NOLINTNEXTLINE(bugprone-suspicious-missing-comma): one printed line, split for width
        "Poslední číslice na zalomeném řádku znamená hodnotu, o kolik přesahuje tisk. Pokud používáte font "
        "Courier,",
        "nebo jiný, kde jsou všechny znaky stejně široké, pak Vám pomůže dolní řádek, který identifikuje "
        "desítky.",
        rule,
        "1234567890123456789012345678901234567890123456789012345678901234567890",
        "---------1---------2---------3---------4---------5---------6---------7",
    };
}

bool MakeDefaultPrinter(TextPrinter& printer, Operator& op, const std::vector<std::string>& names,
                        int selected) {
    // With no printers at all it returns false without telling the operator anything.
    if (printer.printers().empty()) {
        return false;
    }
    // A negative index, one past the end of names, or an empty name all count as no printer
    // selected.
    if (selected < 0 || static_cast<std::size_t>(selected) >= names.size() ||
        names[static_cast<std::size_t>(selected)].empty()) {
        op.error("Není vybrána žádná tiskárna.");
        return false;
    }
    try {
        printer.setDefaultPrinter(names[static_cast<std::size_t>(selected)]);
        return true;
    } catch (const PrintError& e) {
        op.error(std::string("Výchozí tiskárnu nelze nastavit.\r") + e.what());
        return false;
    }
}

bool SelectReceiptPrinter(TextPrinter& printer, Operator& op, const Settings& settings) {
    return MakeDefaultPrinter(printer, op, settings.tiskarny, settings.Tiskarna);
}

bool RestoreDefaultPrinter(TextPrinter& printer, Operator& op, const Settings& settings) {
    return MakeDefaultPrinter(printer, op, settings.tiskarny, settings.VychoziTiskarna);
}

PrinterChoice EnumeratePrinters(TextPrinter& printer) {
    PrinterChoice choice;
    choice.names = printer.printers();
    const std::string def = printer.defaultPrinter();
    const auto it = std::find(choice.names.begin(), choice.names.end(), def);
    // When the default is empty or not in the list, defaultIndex keeps the value PrinterChoice
    // starts with.
    if (!def.empty() && it != choice.names.end()) {
        choice.defaultIndex = static_cast<int>(it - choice.names.begin());
    }
    return choice;
}

}  // namespace vendaro
