/*
 * Works out from the settings how a receipt is printed. ReceiptPrinterType picks plain text or
 * ESC/POS. For ESC/POS, EscPosOptionsFor builds the encoder's options, EscPosReceipt adds the
 * drawer, QR code, logo and double-height line, and PrintOnReceiptPrinter sends the bytes as one
 * raw job. Every PrintError is caught and told to the operator, so callers only see true or false.
 * The drawer pulse and the code-page test use the same options and raw-job path. The test prints
 * from a copy of the settings with TypTiskarny forced to ESC/POS.
 */
#include "core/receipt/receipt_output.h"

#include "core/receipt/receipt_logo.h"
#include "core/receipt/receipt_printing.h"

namespace vendaro {

namespace {

constexpr const char* kTestJobTitle = "Zkušební tisk";

std::string TellPrintFailure(const PrintError& e) {
    return std::string("Tisk se nezdařil.\r") + e.what();
}

}  // namespace

PrinterType ReceiptPrinterType(const Settings& settings) {
    // Any TypTiskarny other than the EscPos value falls back to plain text, including values
    // outside the enum.
    return settings.TypTiskarny == static_cast<int>(PrinterType::EscPos) ? PrinterType::EscPos
                                                                         : PrinterType::Text;
}

EscPosOptions EscPosOptionsFor(const Settings& settings) {
    EscPosOptions options;
    // Each stored number is clamped into its range before the cast, so the page and cut enums
    // never get a value outside that range.
    options.page = static_cast<CodePage>(ranges::EscPosKodovani.clamp(settings.EscPosKodovani));
    options.pageNumber = ranges::EscPosCisloStranky.clamp(settings.EscPosCisloStranky);
    options.charsPerLine = settings.CharsPerLine;
    options.cut = static_cast<PaperCut>(ranges::EscPosOrez.clamp(settings.EscPosOrez));
    return options;
}

bool DrawerOpens(const Settings& settings, Settlement settlement) {
    return ReceiptPrinterType(settings) == PrinterType::EscPos && settings.EscPosZasuvka &&
           settlement == Settlement::Cash;
}

std::string EscPosReceipt(const Settings& settings, const std::vector<std::string>& lines,
                          const PrintExtras& extras, std::string* logoProblem) {
    EscPosOptions options = EscPosOptionsFor(settings);
    // The drawer opens only when three things hold: the printer is ESC/POS, EscPosZasuvka is on
    // and the receipt was settled in cash.
    options.openDrawer = DrawerOpens(settings, extras.settlement);
    if (settings.EscPosQRPlatba) {
        options.qr = extras.qrPayment;
    }
    // A logo needs both a data folder and a file name. If loading fails the receipt still prints
    // without it, and the message goes back only when the caller passed logoProblem.
    if (!extras.logoFolder.empty() && !settings.EscPosLogo.empty()) {
        Outcome<MonoBitmap> logo =
            LoadReceiptLogo(extras.logoFolder / settings.EscPosLogo, settings.EscPosSirkaBodu);
        if (logo) {
            options.logo = std::move(*logo);
        } else if (logoProblem != nullptr) {
            *logoProblem = logo.message();
        }
    }
    std::vector<EscPosLine> printed;
    printed.reserve(lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // Compares the optional index with i, so when no double-height line is set no line
        // matches.
        printed.push_back({lines[i], extras.doubleHeightLine == i});
    }
    return EscPosDocument(printed, options);
}

bool PrintOnReceiptPrinter(TextPrinter& printer, Operator& op, const Settings& settings,
                           const std::vector<std::string>& lines, const PrintExtras& extras,
                           const std::string& title) {
    if (ReceiptPrinterType(settings) == PrinterType::Text) {
        return PrintReceipt(printer, op, lines, settings.CharsPerLine, settings.receiptPrinterName());
    }
    std::string logoProblem;
    // The logo problem is gathered before the job but told only after the printer took it. A
    // failed job shows only the print failure.
    const std::string bytes = EscPosReceipt(settings, lines, extras, &logoProblem);
    try {
        printer.printRaw(title, bytes, settings.receiptPrinterName());
    } catch (const PrintError& e) {
        op.error(TellPrintFailure(e));
        return false;
    }
    if (!logoProblem.empty()) {
        op.error(logoProblem + "\rÚčtenka byla vytištěna bez loga.");
    }
    return true;
}

bool OpenCashDrawer(TextPrinter& printer, Operator& op, const Settings& settings) {
    // Passing Cash reduces the check to whether the settings drive a drawer at all.
    if (!DrawerOpens(settings, Settlement::Cash)) {
        op.error(kNoDrawer);
        return false;
    }
    try {
        printer.printRaw("Otevřít zásuvku", EscPosDrawerPulse(), settings.receiptPrinterName());
        return true;
    } catch (const PrintError& e) {
        op.error(std::string("Zásuvku nelze otevřít.\r") + e.what());
        return false;
    }
}

TestPrint EscPosTestPrint(const Settings& settings) {
    const EscPosOptions options = EscPosOptionsFor(settings);
    const std::string page(CodePageName(options.page));
    TestPrint test;
    test.lines = {
        "Zkušební tisk ESC/POS",
        "Kódová stránka: " + page +
            (options.page == CodePage::Utf8 ? std::string(" (příkaz FS ( C)")
                                            : " (číslo " + std::to_string(options.pageNumber) + ")"),
        "Znaků na řádek: " + std::to_string(options.charsPerLine),
        "aábcčdďeéěfghiíjklmnňoópqrřsštťuúůvwxyýzž",
        "AÁBCČDĎEÉĚFGHIÍJKLMNŇOÓPQRŘSŠTŤUÚŮVWXYÝZŽ",
        "Příliš žluťoučký kůň úpěl ďábelské ódy.",
        "CELKEM K ÚHRADĚ: dvojitá výška",
        "Čte-li se vše správně, je stránka ta pravá.",
    };
    // Index 6 is the "CELKEM K ÚHRADĚ" line in the list above, printed in double height as on a
    // real receipt.
    test.doubleHeightLine = 6;
    return test;
}

bool PrintEscPosTest(TextPrinter& printer, Operator& op, const Settings& settings,
                     const std::filesystem::path& dataDir) {
    const TestPrint test = EscPosTestPrint(settings);
    PrintExtras extras;
    extras.doubleHeightLine = test.doubleHeightLine;
    extras.logoFolder = dataDir;
    // A copy, so the caller's TypTiskarny is left as it was.
    Settings escPos = settings;
    escPos.TypTiskarny = static_cast<int>(PrinterType::EscPos);
    return PrintOnReceiptPrinter(printer, op, escPos, test.lines, extras, kTestJobTitle);
}

}  // namespace vendaro
