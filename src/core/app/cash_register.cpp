#include "core/app/cash_register.h"

#include <utility>

#include "core/ledger/pending_receipts.h"
#include "core/ledger/transaction.h"

namespace vendaro {

CashRegister::CashRegister(std::filesystem::path dataDir, const RegisterSeams& seams)
    : dataDir_(std::move(dataDir)),
      operator_(seams.op),
      trace_(seams.trace),
      clock_(seams.clock),
      waiting_(seams.waiting),
      changes_(seams.changes),
      settings_(DefaultSettings(dataDir_)),
      email_(dataDir_, clock_),
      session_(dataDir_, settings_, operator_, clock_),
      eetStep_(eet_, dataDir_, operator_, waiting_, clock_),
      finishing_(session_, settings_, printer_, email_, waiting_, seams.receiptWindow, operator_, clock_),
      machine_(dataDir_, settings_, email_, session_, trace_, operator_, seams.host, changes_, seams.logger),
      updates_(dataDir_, settings_, operator_, trace_, waiting_, seams.updateHost) {
    eetStep_.progress = [this] { changes_.eetProgress(eetStep_); };
    // The session keeps the codes of the latest sending for the receipt.
    eetStep_.codesTaken = [this] {
        session_.FIK = eetStep_.FIK;
        session_.BKP = eetStep_.BKP;
        session_.PKP = eetStep_.PKP;
    };
    session_.accountShown = [this](const till::AccountView&) { changes_.accountShown(); };
    finishing_.setEetStep(&eetStep_);
    finishing_.receiptMailSent = [this](bool sent) { changes_.receiptMailed(sent); };
}

std::string CashRegister::dataFolderProblem() const {
    return UnsettledReason(dataDir_);
}

bool CashRegister::retryRepair() {
    RepairDataFolder(dataDir_, &trace_);
    const bool settled = UnsettledReason(dataDir_).empty();
    if (settled) {
        // Receipts the repair left waiting for the archive go there now.
        ArchivePendingReceipts(dataDir_);
    }
    session_.NacistUcet();
    changes_.accountChanged();
    return settled;
}

bool CashRegister::addDirectSale(const till::DirectSaleFields& fields) {
    if (!session_.addDirectSale(fields))
        return false;
    changes_.accountChanged();
    return true;
}

std::optional<GeneratedReports> CashRegister::generateReports(const GenerationProgress& progress) {
    return Vygenerovat(dataDir_, settings_, operator_, progress);
}

ClosingResult CashRegister::closeDay(const GenerationProgress& progress) {
    return Uzavrit(
        ClosingContext{dataDir_, settings_, clock_, operator_, waiting_, printer_, email_, progress});
}

bool CashRegister::printSmallReport(const std::vector<std::string>& smallReport) {
    return TiskMalyReport(printer_, operator_, waiting_, settings_, smallReport);
}

bool CashRegister::emailSmallReport(const GeneratedReports& reports,
                                    const std::vector<std::string>& smallReport) {
    return EMailMalyReport(email_, operator_, waiting_, dataDir_, settings_, reports, smallReport, clock_);
}

bool CashRegister::emailClosing(const MailJob& closingMail) {
    return SendMailJob(email_, operator_, waiting_, closingMail, MailReport::MessageBoxes);
}

bool CashRegister::emailReport(ReportKind kind, const Grid& grid) {
    return SendMailJob(email_, operator_, waiting_, ReportMailJob(dataDir_, settings_, kind, grid),
                       ReportMailStyle(kind));
}

}  // namespace vendaro
