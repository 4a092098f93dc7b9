#pragma once
// The closing ("Uzavřít") and the small report. The closing generates the reports, composes the
// small report, prints it on the receipt printer, e-mails it with every report export, records
// its time in Uzaverky.dat (key Predchozi) and empties the sales journal, then generates again.
// A print failure stops it before the time and the journal change, so it can be run again.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/clock.h"
#include "core/ledger/closing_record.h"
#include "core/mail/mail_job.h"
#include "core/reports/report_generation.h"

namespace vendaro {

class EmailModule;
class Operator;
class TextPrinter;
class WaitingWindow;
struct Settings;

inline constexpr const char* kPrintWaitingTitle = "Probíhá tisk...";
inline constexpr const char* kSmallReportJobTitle = "Malý report - UZÁVĚRKA";
inline constexpr const char* kClosingQuestion =
    "Opravdu chcete provést uzávěrku?\rTento krok nelze vzít zpět.\r\rNezapomeňte vytisknout, nebo odeslat "
    "reporty!";

// The small report, rows 1 to 13.
std::vector<std::string> SmallReportLines(const GeneratedReports& reports, const LocalTime& now,
                                          const LocalTime& predchozi);

// Added to the print failure's message when the closing's own print fails.
inline constexpr const char* kClosingNotDone =
    "\r\rUzávěrka NEBYLA provedena: přehled tržeb zůstává a čas uzávěrky se nezměnil.\r"
    "Po opravě tiskárny stiskněte znovu „Uzavřít“.";

// TiskMalyReportButClick: the waiting window shows "Probíhá tisk..."; the lines, wrapped at
// CharsPerLine as receipt lines are, go as one job to the receipt printer (the default printer
// when none is chosen). False after "Tisk se nezdařil." with the reason (and closingNotDone after
// it), told once the waiting window has closed, when the printer refuses.
bool PrintSmallReport(TextPrinter& printer, Operator& op, WaitingWindow& waiting, const Settings& settings,
                      const std::vector<std::string>& smallReport, std::string_view closingNotDone = {});

// Reports/yyyy/mm/dd/hh-nn-ss for the moment: the stem of the closing's files.
std::filesystem::path ClosingFilesStem(const std::filesystem::path& dataDir, const LocalTime& moment);

// The closing mail: writes the small report and the exports beside stem (a file that cannot be
// written is left out) and lists them in the order they are attached: the small report; goods
// movement csv, xlsx, rtf; goods report csv, xlsx, rtf; sales report csv, xlsx, rtf. The CSV
// files are the grids' own export (UTF-16). The recipient is asked, proposed from EMail.
MailJob ClosingMailJob(const std::filesystem::path& stem, const Settings& settings,
                       const GeneratedReports& reports, const std::vector<std::string>& smallReport);

// EMailMalyReportButClick: ClosingMailJob for the present moment, sent by SendMailJob; the
// outcome is shown. True when sent.
bool EmailSmallReport(EmailModule& mail, Operator& op, WaitingWindow& waiting,
                      const std::filesystem::path& dataDir, const Settings& settings,
                      const GeneratedReports& reports, const std::vector<std::string>& smallReport,
                      const Clock& clock);

// The mail of one report tab ("E-Mailem"): the report is exported to the data folder as
// <stem>.xlsx and <stem>.rtf (Grid, Grid2, Grid3 or Report) and its CSV, workbook and RTF files are
// attached in that order.
enum class ReportKind { Goods, Movement, Sales, CategoryGoods };
MailJob ReportMailJob(const std::filesystem::path& dataDir, const Settings& settings, ReportKind kind,
                      const Grid& grid);
// How its outcome is told: the goods mails without the space before the line break.
MailReport ReportMailStyle(ReportKind kind);

struct ClosingContext {
    std::filesystem::path dataDir;
    const Settings& settings;
    const Clock& clock;
    Operator& op;
    WaitingWindow& waiting;
    TextPrinter& printer;
    EmailModule& mail;
    GenerationProgress progress = {};
};

enum class ClosingOutcome {
    Cancelled,     // the operator said No
    NotGenerated,  // generation stopped (told); nothing changed
    NotPrinted,    // the small report could not be printed (told); time and journal unchanged
    Closed,        // time recorded, journal emptied, reports generated again
};

struct ClosingResult {
    ClosingOutcome outcome = ClosingOutcome::Cancelled;
    std::vector<std::string> smallReport;     // composed (from NotPrinted on), printable and sendable again
    std::optional<GeneratedReports> reports;  // the latest generation (after the closing: the empty one)
    std::optional<MailJob> mail;              // the closing's mail, its files under Reports (once printed)
    bool mailed = false;
    std::optional<CashCount> cashCount;  // with payments entered (ZadavatPrijatouCastku)
};

// Asked in the closing when payments are entered: the cash counted in the drawer. Blank (or
// cancelled) skips the count; a text that is no amount is told and asked again.
inline constexpr const char* kCashCountCaption = "Uzávěrka - hotovost";
inline constexpr const char* kCashCountPrompt = "Napočítaná hotovost v pokladně (prázdné: nepočítat):";
std::optional<Money> AskCountedCash(Operator& op);

// UzavritButClick. The time of the closing and the emptied journal are one transaction (the
// data folder's record): a crash between them is finished at the next start.
ClosingResult CloseDay(const ClosingContext& context);

}  // namespace vendaro
