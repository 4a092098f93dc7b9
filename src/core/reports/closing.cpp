/*
 * Runs the day's closing and builds the report mails that go with it. CloseDay settles the data
 * folder, asks for confirmation and generates the reports. It then builds the small report, with
 * extra rows for unsent EET sales, cancelled accounts, cashiers and recorded actions, plus an
 * optional cash count. Next it prints and mails the report, records the closing, and generates the
 * reports again. A failed print ends the closing before anything is recorded, while a failed mail
 * does not. The other functions build the small report's lines, the export file names under
 * Reports, and the mail jobs for single reports.
 */
#include "core/reports/closing.h"

#include <cstdio>

#include "core/base/atomic_file.h"
#include "core/base/decimal_text.h"
#include "core/base/errors.h"
#include "core/base/operator_seam.h"
#include "core/base/profile_file.h"
#include "core/base/text_file.h"
#include "core/base/waiting_window.h"
#include "core/config/settings.h"
#include "core/eet/eet_queue.h"
#include "core/ledger/action_record.h"
#include "core/ledger/archive.h"
#include "core/ledger/cancelled_accounts.h"
#include "core/ledger/closing_record.h"
#include "core/ledger/transaction.h"
#include "core/mail/email_module.h"
#include "core/receipt/line_wrap.h"
#include "core/receipt/receipt_output.h"
#include "core/receipt/text_printer.h"
#include "core/reports/report_exports.h"

namespace vendaro {

namespace fs = std::filesystem;

namespace {

const std::string kRule(52, '_');

// Closes the waiting window however the operation ends.
class WaitingShown {
  public:
    // The window is shown in the constructor and closed in the destructor, so an early return or
    // exception inside the printing block still closes it. Copying is deleted so the window is
    // closed only once.
    WaitingShown(WaitingWindow& window, const std::string& title) : window_(window) { window_.show(title); }
    ~WaitingShown() { window_.close(); }
    WaitingShown(const WaitingShown&) = delete;
    WaitingShown& operator=(const WaitingShown&) = delete;

  private:
    WaitingWindow& window_;
};

// Writes one export; a file that cannot be written is removed, so that it is not attached.
template <typename Write>
void Export(const fs::path& file, Write write) {
    // Only exceptions of type Error or derived from it are caught; any other exception leaves the
    // partial file in place and propagates.
    try {
        write(file);
    } catch (const Error&) {
        std::error_code ec;
        fs::remove(file, ec);
    }
}

fs::path WithSuffix(const fs::path& stem, const char* suffix) {
    // concat appends to the last component rather than adding a folder. For example, the stem
    // 14-05-09 with "-PohybZbozi.csv" gives 14-05-09-PohybZbozi.csv.
    return fs::path(stem).concat(suffix);
}

}  // namespace

std::vector<std::string> SmallReportLines(const GeneratedReports& reports, const LocalTime& now,
                                          const LocalTime& predchozi) {
    // The list always ends with kRule. CloseDay inserts its extra rows at end() - 1, which places
    // them above that rule.
    std::vector<std::string> lines = {
        "Malý report - UZÁVĚRKA",
        kRule,
        "Datum a čas: " + CzechDateTime(now),
        "Předchozí uzávěrka: " + CzechDateTime(predchozi),
        "Celková tržba: " + reports.labels.CelkovaCena,
    };
    // The money taken is the goods and the cash roundings: with a rounding, both are shown.
    if (reports.takings.cashRounding != Money{}) {
        lines.push_back("  " + reports.labels.Zbozi);
        lines.push_back("  " + reports.labels.Zaokrouhleni);
    }
    lines.push_back("Počet účtenek: " + std::to_string(reports.receipts) + "ks");
    lines.push_back("Počet Položek: " + std::to_string(reports.lines) + "ks");
    for (const auto& label : reports.labels.DPHLabel) {
        lines.push_back(label);
    }
    lines.push_back(kRule);
    return lines;
}

bool PrintSmallReport(TextPrinter& printer, Operator& op, WaitingWindow& waiting, const Settings& settings,
                      const std::vector<std::string>& smallReport, std::string_view closingNotDone) {
    std::string problem;
    {
        WaitingShown shown(waiting, kPrintWaitingTitle);
        try {
            // The job goes to the receipt printer by name rather than by making it the system's
            // default, which would change the default for every other program.
            if (ReceiptPrinterType(settings) == PrinterType::EscPos) {
                // An ESC/POS printer gets the whole report as one raw job, and no line wrapping is
                // done here.
                printer.printRaw(kSmallReportJobTitle, EscPosReceipt(settings, smallReport, {}),
                                 settings.receiptPrinterName());
                return true;
            }
            auto job = printer.openJob(kSmallReportJobTitle, settings.receiptPrinterName());
            // Other printers get the lines wrapped to CharsPerLine and written one by one into an
            // opened job.
            for (const auto& line : WrapLines(smallReport, settings.CharsPerLine)) {
                job->writeLine(line);
            }
            job->close();
            return true;
        } catch (const PrintError& e) {
            // The message is kept and shown only after this block ends, when WaitingShown has
            // already closed the window.
            problem = e.what();
        }
    }
    // Told once the waiting window has gone: nothing covers the message.
    op.error(std::string("Tisk se nezdařil.\r").append(problem).append(closingNotDone));
    return false;
}

fs::path ClosingFilesStem(const fs::path& dataDir, const LocalTime& t) {
    char day[32];
    // The date becomes three nested folders and the time becomes the file stem. A closing at
    // 14:05:09 yields Reports/yyyy/mm/dd/14-05-09 under dataDir.
    std::snprintf(day, sizeof day, "%04d/%02d/%02d", t.year, t.month, t.day);
    char stem[32];
    std::snprintf(stem, sizeof stem, "%02d-%02d-%02d", t.hour, t.minute, t.second);
    return dataDir / kReportsFolder / day / stem;
}

MailJob ClosingMailJob(const fs::path& stem, const Settings& settings, const GeneratedReports& reports,
                       const std::vector<std::string>& smallReport) {
    std::error_code ec;
    // The folders are made here because every export writes beside the stem.
    fs::create_directories(stem.parent_path(), ec);
    MailJob job;
    job.recipient = settings.EMail;
    job.askRecipient = true;
    job.subject = "Report - Vendaro - UZÁVĚRKA";
    job.htmlText = "<b>V příloze naleznete VŠECHNY reporty po UZÁVĚRCE.</b>";
    job.plainText = "V příloze naleznete report tržeb.";

    const fs::path text = WithSuffix(stem, "-MalyReportTisk.txt");
    // The small report's text is the first attachment.
    Export(text, [&](const fs::path& f) { WriteTextLines(f, smallReport, LineEnd::CrLf); });
    job.attachments.push_back(text);

    const auto exportGrid = [&](const Grid& grid, const char* name) {
        const std::string base = std::string("-") + name;
        const fs::path csv = WithSuffix(stem, (base + ".csv").c_str());
        const fs::path xlsx = WithSuffix(stem, (base + ".xlsx").c_str());
        const fs::path rtf = WithSuffix(stem, (base + ".rtf").c_str());
        Export(xlsx, [&](const fs::path& f) { ExportGridXlsx(f, grid); });
        Export(rtf, [&](const fs::path& f) { ExportGridRtf(f, grid); });
        Export(csv, [&](const fs::path& f) { ExportGridCsvUtf16(f, grid); });
        // Attached in csv, xlsx, rtf order, whatever order they were written in.
        job.attachments.insert(job.attachments.end(), {csv, xlsx, rtf});
    };
    exportGrid(reports.movement, "PohybZbozi");
    exportGrid(reports.goods, "ReportZbozi");
    exportGrid(reports.sales, "ReportTrzeb");
    return job;
}

bool EmailSmallReport(EmailModule& mail, Operator& op, WaitingWindow& waiting, const fs::path& dataDir,
                      const Settings& settings, const GeneratedReports& reports,
                      const std::vector<std::string>& smallReport, const Clock& clock) {
    // The files are named by the current time, so a resend writes a new set beside the closing's
    // own.
    const MailJob job =
        ClosingMailJob(ClosingFilesStem(dataDir, clock.localNow()), settings, reports, smallReport);
    return SendMailJob(mail, op, waiting, job, MailReport::MessageBoxes);
}

MailJob ReportMailJob(const fs::path& dataDir, const Settings& settings, ReportKind kind, const Grid& grid) {
    MailJob job;
    job.recipient = settings.EMail;
    job.askRecipient = true;
    const char* stem = "Grid";
    switch (kind) {
        case ReportKind::Goods:
        case ReportKind::CategoryGoods:
            // Goods and CategoryGoods share the mail texts but export under different file names.
            stem = kind == ReportKind::Goods ? "Grid" : "Report";
            job.subject = "Report - Vendaro - ZBOŽÍ";
            job.htmlText = "<b>V příloze naleznete report ZBOŽÍ.</b>";
            job.plainText = "V příloze naleznete report zboží.";
            break;
        case ReportKind::Movement:
            stem = "Grid2";
            job.subject = "Report - Vendaro - Pohyb zboží";
            job.htmlText = "<b>V příloze naleznete report pohybu zboží.</b>";
            job.plainText = "V příloze naleznete report tržeb.";
            break;
        case ReportKind::Sales:
            stem = "Grid3";
            job.subject = "Report - Vendaro - Report Tržeb";
            job.htmlText = "<b>V příloze naleznete report tržeb.</b>";
            job.plainText = "V příloze naleznete report tržeb.";
            break;
    }
    const fs::path base = dataDir / stem;
    const fs::path xlsx = WithSuffix(base, ".xlsx");
    const fs::path rtf = WithSuffix(base, ".rtf");
    Export(xlsx, [&](const fs::path& f) { ExportGridXlsx(f, grid); });
    Export(rtf, [&](const fs::path& f) { ExportGridRtf(f, grid); });
    job.attachments = {WithSuffix(base, ".csv"), xlsx, rtf};
    return job;
}

MailReport ReportMailStyle(ReportKind kind) {
    return kind == ReportKind::Goods || kind == ReportKind::CategoryGoods ? MailReport::MessageBoxesNoSpace
                                                                          : MailReport::MessageBoxes;
}

std::optional<Money> AskCountedCash(Operator& op) {
    // The loop ends only on a blank answer, which means not counted, or on an amount of zero or
    // more. Any other answer is reported and asked for again.
    for (;;) {
        const std::string answer = op.promptNumber(kCashCountCaption, kCashCountPrompt, "");
        std::string typed = answer;
        bool blank = true;
        for (char& ch : typed) {
            if (ch == '.') {
                ch = ',';
            }
            blank = blank && (ch == ' ' || ch == '\t');
        }
        if (blank) {
            return std::nullopt;
        }
        const std::optional<Money> value = ParseCzechMoney(typed);
        if (value && *value >= Money{}) {
            return value;
        }
        op.error("Napočítaná hotovost „" + answer +
                 "“ není částka. Zadejte ji znovu, nebo nechte pole prázdné.");
    }
}

ClosingResult CloseDay(const ClosingContext& c) {
    ClosingResult result;
    // A receipt an interrupted operation has not yet archived belongs to this closing.
    if (!SettleDataFolder(c.dataDir)) {
        c.op.error(UnsettledReason(c.dataDir));
        result.outcome = ClosingOutcome::NotGenerated;
        return result;
    }
    // Declining returns the result with no reports and nothing printed, mailed or recorded.
    if (!c.op.confirm(kClosingQuestion)) {
        return result;
    }
    result.reports = GenerateReportsOrTell(c.dataDir, c.settings, c.op, c.progress);
    if (!result.reports) {
        result.outcome = ClosingOutcome::NotGenerated;
        return result;
    }
    // Read before RecordClosing writes the new time, so this is the time of the previous closing.
    const LocalTime predchozi = ReadPredchozi(c.dataDir, c.clock);
    result.smallReport = SmallReportLines(*result.reports, c.clock.localNow(), predchozi);
    // Sales the EET service has not confirmed yet: the closing must not look as if all were.
    if (const std::size_t unsent = UnsentSaleCount(c.dataDir); unsent > 0) {
        // Inserted above the final rule. The rule stays last until the cash rows are appended
        // after it.
        result.smallReport.insert(result.smallReport.end() - 1,
                                  "Neodeslané tržby EET: " + std::to_string(unsent) + "ks");
    }
    // Accounts cancelled with goods on them since the previous closing.
    const CancelledSince cancelled = CountCancelledAccounts(c.dataDir);
    if (cancelled.count > 0) {
        result.smallReport.insert(result.smallReport.end() - 1,
                                  CancelledAccountsRow(cancelled, c.settings.Mena));
    }
    // The takings of each cashier (receipts issued with cashiers set).
    for (const auto& [cashier, amount] : result.reports->byCashier) {
        // One row per entry of byCashier, in its iteration order, each above the rule.
        result.smallReport.insert(result.smallReport.end() - 1,
                                  "Tržba pokladní " + cashier + ": " + formatMoney(amount) + c.settings.Mena);
    }
    // The record of sensitive actions since the previous closing: its summary, and the cash put in
    // or taken out for the expected cash.
    const ActionSummary actions = SummarizeActions(c.dataDir);
    for (const std::string& row : ActionSummaryRows(actions, c.settings.Mena)) {
        result.smallReport.insert(result.smallReport.end() - 1, row);
    }
    if (c.settings.ZadavatPrijatouCastku) {
        const OpeningCash opening = ReadOpeningCash(c.settings.PocatecniHotovost);
        if (!opening.problem.empty()) {
            c.op.error(opening.problem);
        }
        // The counted cash is asked for only when this setting is on. A faulty opening cash has
        // already been reported and counts as 0.
        result.cashCount = CountCash(opening.value, result.reports->takings, AskCountedCash(c.op),
                                     actions.cashIn, actions.cashOut);
        const std::vector<std::string> rows = CashCountRows(result.reports->takings, *result.cashCount);
        // Appended after the small report's rule. These rows end with a rule of their own.
        result.smallReport.insert(result.smallReport.end(), rows.begin(), rows.end());
    }

    // A failed print returns before the mail and RecordClosing, so the journal is not emptied and
    // nothing is recorded.
    if (!PrintSmallReport(c.printer, c.op, c.waiting, c.settings, result.smallReport, kClosingNotDone)) {
        result.outcome = ClosingOutcome::NotPrinted;
        return result;
    }
    // A mail that fails is told and the closing goes on. Its files stay under Reports, so the
    // closing's own reports can be sent again after the journal is emptied.
    result.mail = ClosingMailJob(ClosingFilesStem(c.dataDir, c.clock.localNow()), c.settings, *result.reports,
                                 result.smallReport);
    result.mailed = SendMailJob(c.mail, c.op, c.waiting, *result.mail, MailReport::MessageBoxes);

    // The time of the closing and the emptied journal are the ledger's, written as one step; the
    // cash count joins the time.
    ClosingKeys keys =
        result.cashCount ? CashCountKeys(result.reports->takings, *result.cashCount) : ClosingKeys{};
    // Written only when there is something to record.
    if (cancelled.count > 0) {
        keys.emplace_back(kCancelledCountedKey, std::to_string(cancelled.linesInFile));
    }
    if (actions.linesInFile > 0) {
        keys.emplace_back(kActionsCountedKey, std::to_string(actions.linesInFile));
    }
    // RecordClosing returns its problems as messages. Each is shown, but none changes the outcome
    // from Closed.
    for (const std::string& problem : RecordClosing(c.dataDir, c.clock.localNow(), keys)) {
        c.op.error(problem);
    }

    // Generated again after recording, so the returned reports follow the emptied journal. If this
    // generation fails, reports is left empty but the outcome is still Closed.
    result.reports = GenerateReportsOrTell(c.dataDir, c.settings, c.op, c.progress);
    result.outcome = ClosingOutcome::Closed;
    return result;
}

}  // namespace vendaro
