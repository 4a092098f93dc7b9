/*
 * Runs the command-line card import: checks the whole file into a plan, writes it only when
 * nothing is refused, and turns the outcome into an exit code, a summary line and an error text.
 */
#include "core/stock/card_import_command.h"

#include "core/stock/card_csv.h"

namespace vendaro {

namespace {

// A leading blank lets the stock note follow the summary sentence; no kept stock adds nothing.
std::string StockSentence(const CardImportPlan& plan) {
    const std::string note = plan.stockNote();
    return note.empty() ? note : " " + note;
}

}  // namespace

CardImportRun ImportCardsCommand(const std::filesystem::path& dataDir, const std::filesystem::path& csv,
                                 bool overwriteStock) {
    CardImportRun run;
    const CardImportPlan plan = CheckCardImportFile(dataDir, csv, CardImportOptions{overwriteStock});
    // This also catches an unreadable file, which the check reports as one whole-file refusal.
    if (!plan.refused.empty()) {
        run.exitCode = CardImportRun::kRefused;
        run.out = plan.summary() + " Nic nebylo zapsáno.\n";
        run.err = plan.refusalReport();
        return run;
    }
    const CardImportResult result = ApplyCardImport(dataDir, plan);
    // Cards written before the failure stay, so the count shows how far the write got.
    if (!result.error.empty()) {
        run.exitCode = CardImportRun::kWriteFailed;
        run.out =
            plan.summary() + " Zapsáno karet: " + std::to_string(result.written) + ", pak zápis selhal.\n";
        run.err = result.error + "\n";
        return run;
    }
    run.out = plan.summary() + " Zapsáno karet: " + std::to_string(result.written) + "." +
              StockSentence(plan) + "\n";
    return run;
}

}  // namespace vendaro
