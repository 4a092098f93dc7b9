#include "core/register/finishing.h"

#include <cstdlib>

#include <climits>

#include "core/account/account_file.h"
#include "core/account/discount.h"
#include "core/base/atomic_file.h"
#include "core/base/common_routines.h"
#include "core/base/errors.h"
#include "core/base/operator_seam.h"
#include "core/base/profile_file.h"
#include "core/config/settings.h"
#include "core/display/payment_qr.h"
#include "core/display/qr_payment.h"
#include "core/eet/interrupted_sale.h"
#include "core/ledger/archive.h"
#include "core/ledger/cancelled_accounts.h"
#include "core/ledger/last_receipt.h"
#include "core/ledger/pending_receipts.h"
#include "core/ledger/restock_writes.h"
#include "core/ledger/transaction.h"
#include "core/mail/mail_job.h"
#include "core/receipt/receipt_output.h"
#include "core/receipt/receipt_printing.h"
#include "core/register/account_receipt.h"
#include "core/register/sales_session.h"
#include "core/register/storno_link.h"

namespace vendaro::till {

namespace {

// The account as the archive keeps it: a storno's lines negated (every report counts the refund
// as the negative of its lines), and the payment when the cashier entered one.
std::string ArchivedAccountBytes(const std::string& accountBytes, const Receipt& receipt) {
    std::string bytes = receipt.negative() ? StornoAccountBytes(accountBytes) : accountBytes;
    ProfileFile account = ProfileFile::FromBytes({}, bytes);
    if (receipt.payment) {
        WritePayment(account, *receipt.payment);
    }
    // The sums the receipt printed and registered, for the reports and the closing to count.
    WriteReceiptMoney(account, receipt.money);
    if (!receipt.cashier.empty()) {
        account.writeString("Data", kArchivedCashierKey, receipt.cashier);
    }
    return account.serialize();
}

// The lines of the paid account that the account still holds, each found by all its keys and
// taken once, are removed from it (not saved). Returns how many were found.
std::size_t RemovePaidLines(ProfileFile& account, const ProfileFile& paid) {
    const auto lineKeys = [](const ProfileFile& file, std::int64_t line) {
        const std::string section = "Data" + std::to_string(line);
        std::vector<std::pair<std::string, std::string>> keys;
        for (const std::string& key : file.keys(section)) {
            keys.emplace_back(key, file.readString(section, key, ""));
        }
        return keys;
    };
    const std::int64_t lines = AccountLineCount(account);
    std::vector<bool> taken(static_cast<std::size_t>(lines) + 1, false);
    for (std::int64_t p = 1; p <= AccountLineCount(paid); ++p) {
        const auto wanted = lineKeys(paid, p);
        for (std::int64_t a = 1; a <= lines; ++a) {
            if (!taken[static_cast<std::size_t>(a)] && lineKeys(account, a) == wanted) {
                taken[static_cast<std::size_t>(a)] = true;
                break;
            }
        }
    }
    std::size_t found = 0;
    for (std::int64_t a = lines; a >= 1; --a) {
        if (taken[static_cast<std::size_t>(a)]) {
            RemoveAccountLine(account, a);
            ++found;
        }
    }
    return found;
}

}  // namespace

SaleFinishing::SaleFinishing(SalesSession& session, Settings& settings, TextPrinter& printer,
                             EmailModule& mail, WaitingWindow& waiting, ReceiptWindow& receiptWindow,
                             Operator& op, const Clock& clock)
    : session_(session),
      settings_(settings),
      printer_(printer),
      mail_(mail),
      waiting_(waiting),
      receiptWindow_(receiptWindow),
      op_(op),
      clock_(clock) {
    // Receipts an earlier run could not archive go to the archive at start, before any new sale.
    ArchivePendingReceipts(session_.dataDir());
    // A sale into an account this run could not close yet tries to close it first.
    session_.settleLocked = [this] { settleEarlier(false); };
}

SaleFinishing::~SaleFinishing() {
    session_.settleLocked = nullptr;
}

void SaleFinishing::lockUnsettled(Unsettled u) {
    session_.lockAccount(u.account);
    unsettled_.push_back(std::move(u));
}

// A receipt without its registration would be a receipt the law does not know: refuse before
// anything is composed, printed or archived.
bool SaleFinishing::eetMissing() {
    if (!settings_.PouzivatEET || eet_ != nullptr) {
        return false;
    }
    op_.error(kEetMissing);
    return true;
}

// First the receipts earlier sales left waiting for the archive, then the accounts this run could
// not close. False, after a message, when the selected account is one of them: it holds a receipt
// already issued and must not be finished again.
bool SaleFinishing::settleEarlier(bool forSelectedAccount) {
    ArchivePendingReceipts(session_.dataDir());
    const std::filesystem::path selected = session_.accountPath();
    bool selectedClosedNow = false;
    for (auto it = unsettled_.begin(); it != unsettled_.end();) {
        if (complete(*it)) {
            selectedClosedNow = selectedClosedNow || it->account == selected;
            session_.unlockAccount(it->account);
            it = unsettled_.erase(it);
        } else {
            ++it;
        }
    }
    if (!forSelectedAccount) {
        return true;
    }
    for (const Unsettled& u : unsettled_) {
        if (u.account == selected) {
            op_.error(kAccountLocked);
            return false;
        }
    }
    if (selectedClosedNow) {
        op_.information(kLockedAccountClosed);
        session_.showSelectedAccount();
        return false;
    }
    return true;
}

// Records the receipt when it is not yet (archive, else keep), then closes its account: the
// goods of a storno go back and the account is emptied. False with the reason while something
// is still missing; what is done stays done.
Outcome<> SaleFinishing::complete(Unsettled& u) {
    const std::filesystem::path dataDir = session_.dataDir();
    if (u.unkept) {
        if (!ArchiveReceipt(dataDir, u.unkept->accountBytes, u.unkept->receiptLines, u.unkept->moment)) {
            if (Outcome<> kept = KeepPendingReceipt(dataDir, *u.unkept); !kept) {
                return kept;
            }
        }
        u.unkept.reset();
    }
    const std::optional<std::string> now = AccountBytesForArchive(u.account);
    if (!now) {
        return Refusal{"Účet " + u.account.string() + " nelze přečíst."};
    }
    const ProfileFile paid = ProfileFile::FromBytes(u.account, u.bytes);
    if (u.restock > 0) {
        // A storno's own goods, whatever the account holds now.
        restock(ReadRestockLines(paid), u.restock);
        u.restock = 0;
    }
    try {
        if (*now == u.bytes) {
            ReplaceByEmptyAccount(u.account);
            return {};
        }
        // Changed since the receipt was issued (not by this register, which sells nothing into a
        // locked account): the receipt's lines leave it, any other line stays for its own receipt.
        ProfileFile account = ProfileFile::FromBytes(u.account, *now);
        const std::size_t found = RemovePaidLines(account, paid);
        account.save();
        op_.error("Účet " + u.account.string() + " se od vydání účtenky změnil. Účtenka je zaznamenána a " +
                  (found == static_cast<std::size_t>(AccountLineCount(paid))
                       ? std::string("její položky byly z účtu odebrány; ostatní položky v účtu zůstávají.")
                       : std::string("položky, které v účtu ještě byly, z něj byly odebrány. Účet "
                                     "zkontrolujte ručně.")));
    } catch (const WriteError& e) {
        return Refusal{e.what()};
    }
    return {};
}

// Once the receipt is composed it is issued: the sale is registered and the receipt will be
// printed. From here on the account is closed whatever fails.
Outcome<> SaleFinishing::restockIssued(const Issue& issue, Unsettled& u) {
    if (u.restock == 0 || issue.finalWrites.empty()) {
        return {};
    }
    try {
        restock(u.account, u.restock, true);
    } catch (const WriteError&) {
        // Some cards may be back already: the recorded levels are the whole result.
        TransactionRecord finish;
        finish.writes = issue.finalWrites;
        if (Outcome<> rolled = RollForward(session_.dataDir(), finish); !rolled) {
            return rolled;
        }
    }
    u.restock = 0;
    return {};
}

// The archive step under the name the record holds (refused as the name was, when none could be
// chosen).
Outcome<ArchivedAccount> SaleFinishing::archiveIssued(const Issue& issue, const PendingReceipt& entry) {
    if (!issue.archiveName) {
        return issue.archiveName.refusal();
    }
    return ArchiveReceiptAt(session_.dataDir(), *issue.archiveName, entry.accountBytes, entry.receiptLines);
}

void SaleFinishing::closeIssued(Issue& issue, const Receipt& receipt, FinishOutcome& out) {
    const std::filesystem::path dataDir = session_.dataDir();
    const std::filesystem::path path = session_.accountPath();
    const bool storno = receipt.storno();
    const std::vector<std::string>& lines = receipt.lines;
    const std::string what = storno ? "Storno účtenka" : "Účtenka";
    if (!issue.accountBytes) {
        op_.error(what + " byla vydána, ale účet " + path.string() +
                  " nelze přečíst ani archivovat.\rZnovu jej neúčtujte.");
        return;
    }
    const std::string& bytes = *issue.accountBytes;
    // A storno archives its lines with the quantities negated: its goods go back to stock, and
    // every report counts the refund as the negative of what it takes back.
    const PendingReceipt entry{ArchivedAccountBytes(bytes, receipt), lines, issue.moment};
    Unsettled u{path, bytes, std::nullopt, storno ? 2 : 0};
    const Outcome<ArchivedAccount> archived = archiveIssued(issue, entry);
    if (archived) {
        out.archived = *archived;
    } else {
        const Outcome<> kept = KeepPendingReceipt(dataDir, entry);
        if (!kept) {
            u.unkept = entry;
            lockUnsettled(std::move(u));
            op_.error(what + " byla vydána, ale nepodařilo se ji uložit do archivu.\r" + archived.message() +
                      "\rNelze ji odložit ani k pozdějšímu archivování: " + kept.message() + "\r" +
                      (storno ? "Účet i sklad zůstávají beze změny, storno neopakujte. "
                              : "Účet znovu neúčtujte. ") +
                      "Účet je uzamčen, dokud se účtenku nepodaří zaznamenat.");
            return;
        }
        out.pendingArchive = true;
        op_.error(what + " byla vydána, ale nepodařilo se ji uložit do archivu.\r" + archived.message() +
                  "\rJe odložena ve složce " + kPendingArchiveFolder +
                  " a do archivu se uloží při příštím prodeji. Účet je uzavřen, znovu jej neúčtujte.");
    }
    // The goods of a storno go back whole or as recorded. When not even that can be written and
    // the receipt is archived under the recorded name, the record finishes the storno later (a
    // receipt waiting in Nearchivovano keeps its restocking to the locked account, as before).
    if (const Outcome<> restocked = restockIssued(issue, u); !restocked && archived) {
        // Cards partly back: only the record knows the levels they must reach. It stays, and the
        // folder takes no other write until the repair has finished the storno.
        issue.keepRecord = true;
        const std::string reason =
            UnsettledMessage(ReceiptOperation(ReceiptKind::Storno), restocked.message());
        RefuseWritesBelow(dataDir, reason);
        op_.error(what + " je zaznamenána, ale zboží se nepodařilo vrátit na sklad.\r" + reason);
        return;
    }
    if (const Outcome<> completed = complete(u); !completed) {
        lockUnsettled(std::move(u));
        op_.error(what + " je zaznamenána, ale účet se nepodařilo vyprázdnit.\r" + completed.message() +
                  "\rÚčet je uzamčen, znovu jej neúčtujte.");
    }
}

void SaleFinishing::closeRefund(Issue& issue, const Receipt& receipt, FinishOutcome& out) {
    const std::filesystem::path dataDir = session_.dataDir();
    const RefundPlan& plan = *issue.refund;
    const std::string what = "Účtenka vrácení zboží";
    const PendingReceipt entry{ArchivedAccountBytes(plan.refundAccount, receipt), receipt.lines,
                               issue.moment};
    const Outcome<ArchivedAccount> archived = archiveIssued(issue, entry);
    if (archived) {
        out.archived = *archived;
    }
    // The record's steps after the archive: the goods back and the refunded quantities.
    TransactionRecord rest;
    rest.operation = ReceiptOperation(receipt.kind);
    rest.receiptNumber = receipt.number;
    rest.moment = issue.moment;
    rest.writes = issue.finalWrites;
    rest.keys = issue.finalKeys;
    std::string problem;
    if (!archived) {
        const Outcome<> kept = KeepPendingReceipt(dataDir, entry);
        if (kept) {
            out.pendingArchive = true;
            op_.error(what + " byla vydána, ale nepodařilo se ji uložit do archivu.\r" + archived.message() +
                      "\rJe odložena ve složce " + kPendingArchiveFolder +
                      " a do archivu se uloží při příštím prodeji.");
            // Kept for the archive: the record must not archive it a second time.
            if (!BeginTransaction(dataDir, rest)) {
                problem = "záznam transakce nelze upravit.";
            }
        } else {
            // The record as it stands archives it (or keeps it) when the repair runs.
            problem = archived.message() + "\r" + kept.message();
        }
    }
    if (problem.empty()) {
        // The cards and the refunded receipt exactly as recorded: written again by a repair, they
        // come out the same, so the goods are back once.
        if (const Outcome<> rolled = RollForward(dataDir, rest); !rolled) {
            problem = rolled.message();
        }
    }
    if (!problem.empty()) {
        // The record knows what is missing; the folder takes no other write until the repair has
        // finished the refund.
        issue.keepRecord = true;
        const std::string reason = UnsettledMessage(ReceiptOperation(receipt.kind), problem);
        RefuseWritesBelow(dataDir, reason);
        op_.error(what + " byla vydána, ale vrácení se nepodařilo dokončit.\r" + reason);
        return;
    }
    for (const std::string& code : plan.withoutCard) {
        op_.error("Zboží s kódem " + code +
                  " nemá skladovou kartu; vrácené množství se na sklad nepřičetlo.");
    }
}

std::optional<Receipt> SaleFinishing::compose(const Issue& issue) {
    NoEetStep none;
    EetStep& step = eet_ != nullptr ? *eet_ : none;
    const std::optional<int> number = issue.number ? std::optional<int>(issue.number->issued) : std::nullopt;
    std::optional<Receipt> receipt;
    const std::string cashier = cashierName ? cashierName() : std::string();
    try {
        receipt = issue.refund ? ComposeRefundReceipt(*issue.refund, number, settings_, step, clock_, op_,
                                                      issue.payment, cashier)
                               : ComposeAccountReceipt(session_, issue.kind, number, settings_, step, clock_,
                                                       op_, issue.payment, cashier);
    } catch (const Error& e) {
        // A certificate that cannot be used (wrong password, unreadable file) stops the sale
        // before any number is taken or anything is sent.
        op_.error(std::string(e.what()) + (issue.refund ? "\rÚčtenka nebyla vydána, nic nebylo vráceno."
                                                        : "\rÚčtenka nebyla vydána, účet zůstává otevřený."));
        return std::nullopt;
    }
    if (receipt && issue.number && !issue.number->repair.empty()) {
        receipt->warnings.push_back(issue.number->repair);
    }
    return receipt;
}

void SaleFinishing::keepAsLast(Receipt& receipt) {
    session_.setLastReceiptLines(receipt.lines);
    try {
        SaveLastReceipt(session_.dataDir(), receipt.lines);
        receipt.savedAsLastReceipt = true;
    } catch (const WriteError& e) {
        const std::string warning = "Účtenku nelze uložit jako poslední účtenku.\r" + std::string(e.what());
        op_.error(warning);
        receipt.warnings.push_back(warning);
    }
    receiptWindow_.showReceipt(receipt.lines);
}

// TiskUctenky prints; KopieUctenky as well prints a second time. A copy is not tried after the
// first print failed: the operator has been told already and the printer would refuse it too.
// A receipt printer with a cash drawer opens it with the first print of a cash receipt, and on
// its own when receipts are not printed.
int SaleFinishing::printByTheSliders(const Receipt& receipt) {
    PrintExtras extras;
    extras.doubleHeightLine = receipt.totalLine;
    // A storno's cash goes back out of the drawer as a sale's comes in; a card or a transfer
    // leaves the drawer shut.
    const Settlement settlement =
        receipt.paidIn() == PaymentKind::Cash ? Settlement::Cash : Settlement::NotCash;
    extras.settlement = settlement;
    if (receipt.paidIn() == PaymentKind::Qr && !receipt.negative() && settings_.EscPosQRPlatba) {
        // The transfer's own code, as the customer scanned it: the receipt names the payment.
        const Outcome<std::string> spayd =
            ComposeSpayd(ReceiptPayment(settings_.QRUcet, settings_.QRText, settings_.QROkamzitaPlatba,
                                        receipt.payment->due, receipt.number));
        if (spayd)
            extras.qrPayment = *spayd;
    }
    extras.logoFolder = session_.dataDir();
    int printed = 0;
    if (settings_.TiskUctenky && PrintReceipt(session_, printer_, op_, receipt.lines, settings_, extras)) {
        ++printed;
        extras.settlement = Settlement::NotCash;
        if (settings_.KopieUctenky &&
            PrintReceipt(session_, printer_, op_, receipt.lines, settings_, extras)) {
            ++printed;
        }
    } else if (!settings_.TiskUctenky && DrawerOpens(settings_, settlement)) {
        OpenCashDrawer(printer_, op_, settings_);
    }
    receiptWindow_.hideReceipt();
    return printed;
}

// The intent is recorded before anything changes; without EET the receipt's number is taken now,
// before the receipt is composed, printed or sent, so that a crash can leave a gap in the numbers
// but never a number printed twice. (With EET the step takes it before sending.)
bool SaleFinishing::beginIssue(Issue& issue) {
    const std::filesystem::path dataDir = session_.dataDir();
    // An operation left unfinished is finished first; a folder that cannot take the intent
    // cannot take the receipt either: nothing is numbered, printed or sent.
    if (!SettleDataFolder(dataDir)) {
        op_.error(UnsettledReason(dataDir));
        return false;
    }
    TransactionRecord record;
    ReceiptNumbers numbers(dataDir, settings_);
    record.operation = ReceiptOperation(issue.kind);
    record.issued = false;
    if (issue.refund) {
        // The refunded receipt's archived account and the refund's lines: a refund whose EET
        // message went out before a kill can be issued again with that message (interrupted_sale.h).
        record.account = RelativeToDataDir(dataDir, issue.refund->originalAccount);
        record.archiveAccount = issue.refund->refundAccount;
    } else {
        record.account = RelativeToDataDir(dataDir, session_.accountPath());
    }
    record.receiptNumber = numbers.next();  // the number this receipt takes
    issue.recorded = BeginTransaction(dataDir, record);
    if (!issue.recorded) {
        op_.error(std::string(issue.kind == ReceiptKind::Storno ? "Storno účtenku" : "Účtenku") +
                  " nelze vydat: do datové složky nelze zapisovat (soubor " +
                  TransactionPath(dataDir).string() +
                  " nelze uložit; plný disk, nebo složka jen pro čtení).\r" +
                  (issue.refund ? "Nic nebylo vráceno." : "Účet zůstává otevřený.") +
                  " Uvolněte místo na disku nebo povolte zápis do datové složky a zkuste to znovu.");
        return false;
    }
    if (issue.registers) {
        return true;
    }
    try {
        issue.number = numbers.take();
        if (!issue.number->repair.empty()) {
            op_.error(issue.number->repair);
        }
    } catch (const ReceiptNumbersExhausted& e) {
        op_.error(e.what());
        cancelIssue(issue);
        return false;
    } catch (const WriteError& e) {
        // A number the file does not keep would be issued again after a restart: no receipt.
        EndTransaction(dataDir);
        op_.error("Číslo příští účtenky nelze uložit do konfigurace.\rSoubor " + e.path() +
                  " nelze zapsat (plný disk, nebo datová složka jen pro čtení)." +
                  (issue.refund ? "\rÚčtenka nebyla vydána, nic nebylo vráceno."
                                : "\rÚčtenka nebyla vydána, účet zůstává otevřený.") +
                  " Uvolněte místo na disku nebo povolte zápis do datové složky a zkuste to znovu.");
        return false;
    }
    return true;
}

// A receipt that was not composed took no number: the stored number goes back when nothing else
// has moved it since.
void SaleFinishing::cancelIssue(const Issue& issue) {
    const std::filesystem::path dataDir = session_.dataDir();
    if (issue.number) {
        ReceiptNumbers(dataDir, settings_).giveBack(*issue.number);
    }
    EndTransaction(dataDir);
}

// The receipt is composed, so it is issued: what closing it will leave behind is recorded before
// it is printed, mailed or archived. A crash from here on is finished at the next start.
void SaleFinishing::recordIssued(Issue& issue, const Receipt& receipt) {
    const std::filesystem::path dataDir = session_.dataDir();
    const std::filesystem::path path = session_.accountPath();
    // The receipt's own moment (its registered one with EET) names the archive entry and the
    // journal line.
    issue.moment = receipt.issuedAt;
    issue.accountBytes =
        issue.refund ? std::optional<std::string>(issue.refund->refundAccount) : AccountBytesForArchive(path);
    if (!issue.accountBytes) {
        return;
    }
    issue.archiveName = FreeArchiveName(dataDir, issue.moment);
    TransactionRecord record;
    const bool storno = receipt.storno();
    record.operation = ReceiptOperation(receipt.kind);
    // A refund's account is the refunded receipt's archived one; it closes no open account.
    record.account = RelativeToDataDir(dataDir, issue.refund ? issue.refund->originalAccount : path);
    record.receiptNumber = receipt.number;
    record.moment = issue.moment;
    if (issue.archiveName) {
        record.archiveName = RelativeToDataDir(dataDir, *issue.archiveName);
    }
    record.archiveAccount = ArchivedAccountBytes(*issue.accountBytes, receipt);
    record.receiptLines = receipt.lines;
    if (issue.refund) {
        // The refund's own archive entry, the goods back once and the refunded quantities kept with
        // the original receipt: all of them or none, whatever stops the register. No account.
        AddRestockWrites(dataDir, issue.refund->restock, 1, record);
        // Only the refunded quantities: the EET sender may write the original's FIK meanwhile.
        const std::string original = RelativeToDataDir(dataDir, issue.refund->originalAccount);
        for (const ArchivedKey& key : issue.refund->refunded) {
            record.keys.emplace_back(original, key);
        }
    } else {
        if (storno) {
            AddRestockWrites(dataDir, ReadRestockLines(ProfileFile(path)), 2, record);
        }
        AddWrite(dataDir, path, EmptyAccountBytes(), record);
    }
    // The sale's EET message, queued before it was sent, is tied to this receipt with it.
    std::filesystem::path queued;
    const std::string bkp = receipt.eet ? receipt.eet->BKP : std::string();
    if (const auto tied = TiedEntryBytes(dataDir, bkp, record.archiveName, queued)) {
        AddWrite(dataDir, queued, *tied, record);
    }
    issue.finalWrites = record.writes;
    issue.finalKeys = record.keys;
    issue.recorded = BeginTransaction(dataDir, record) || issue.recorded;
    TieQueuedSaleToReceipt(dataDir, bkp, record.archiveName);
}

// The number shown afterwards: the next one.
std::optional<ReceiptNumberStep> SaleFinishing::endIssue(const Issue& issue) {
    if (issue.recorded && !issue.keepRecord) {
        EndTransaction(session_.dataDir());
    }
    ReceiptNumbers(session_.dataDir(), settings_).showAfterIssue(issue.number);
    if (issue.registers) {
        return std::nullopt;
    }
    return issue.number;
}

// Each line's quantity goes back to its card `times` over. A line without a card is told by
// restock and skipped; a card that cannot be saved is told with what to return by hand, and
// the other lines go on, so that no line is ever returned twice.
void SaleFinishing::restock(const std::filesystem::path& account, int times, bool allOrNothing) {
    restock(ReadRestockLines(ProfileFile(account)), times, allOrNothing);
}

void SaleFinishing::restock(const std::vector<RestockLine>& lines, int times, bool allOrNothing) {
    for (const RestockLine& line : lines) {
        Money quantity;
        for (int i = 0; i < times; ++i) {
            quantity += line.Kusu;
        }
        try {
            session_.restock(line.EAN, quantity);
        } catch (const WriteError& e) {
            if (allOrNothing) {
                throw;
            }
            op_.error("Skladovou kartu " + line.EAN + " nelze uložit; množství " + formatMoney(quantity) +
                      " vraťte na sklad ručně.\r" + std::string(e.what()));
        }
    }
}

std::string SaleFinishing::moneyProblem(const Issue& issue) const {
    const ProfileFile account = issue.refund ? ProfileFile::FromBytes({}, issue.refund->refundAccount)
                                             : ProfileFile(session_.accountPath());
    if (account.unreadable()) {
        return {};  // refused with its own message when the receipt reads it
    }
    std::vector<MoneyLine> lines;
    const std::int64_t n = AccountLineCount(account);
    for (std::int64_t i = 1; i <= n; ++i) {
        const LineAmounts amounts = ReadLineAmounts(account, i);
        lines.push_back({amounts.quantity, amounts.price,
                         account.readInteger("Data" + std::to_string(i), "DPH", 0),
                         StoredLineDiscount(account, i)});
    }
    try {
        const std::optional<PaymentKind> kind =
            issue.payment ? std::optional(issue.payment->kind) : std::nullopt;
        return MoneyLimitProblem(MakeReceiptMoney(lines, issue.kind != ReceiptKind::Paid, settings_, kind,
                                                  StoredReceiptDiscount(account)));
    } catch (const ReceiptMoneyError& e) {
        return e.what();
    }
}

// A damaged line would print one amount and register another: the account is finished only once
// the line is removed.
bool SaleFinishing::damagedLines() {
    const ProfileFile account(session_.accountPath());
    if (account.unreadable()) {
        return false;  // refused with its own message when the receipt reads it
    }
    const std::string message = DamagedLinesMessage(account);
    if (message.empty()) {
        return false;
    }
    op_.error(message);
    return true;
}

FinishOutcome SaleFinishing::issue(ReceiptKind kind, const std::optional<Payment>& payment) {
    Issue issue;
    issue.kind = kind;
    issue.payment = payment;
    return this->issue(issue);
}

FinishOutcome SaleFinishing::issue(const RefundChoice& refund, const std::optional<Payment>& payment) {
    Issue issue;
    issue.kind = ReceiptKind::Refund;
    issue.payment = payment;
    if (eetMissing() || !settleEarlier(false)) {
        return {};
    }
    // Checked against the archive as it is now: a line refunded meanwhile is never refunded twice.
    Outcome<RefundPlan> plan = PlanRefund(session_.dataDir(), refund, DateTimeToUnix(clock_.nowDateTime()));
    if (!plan) {
        op_.error(plan.message());
        return {};
    }
    // Goods a storno naming no receipt took back today: refunded only when the cashier confirms.
    // Whose approval this needs is decided here.
    if (const std::string question = UnlinkedStornoQuestion(session_.dataDir(), *plan);
        !question.empty() && !op_.confirm(question)) {
        return {};
    }
    issue.refund = std::move(*plan);
    return this->issue(issue);
}

FinishOutcome SaleFinishing::issue(Issue& issue) {
    FinishOutcome out;
    const ReceiptKind kind = issue.kind;
    if (!issue.refund && (eetMissing() || !settleEarlier() || damagedLines())) {
        return out;
    }
    // A refund always has lines; an account without any is no sale to register.
    issue.registers =
        settings_.PouzivatEET && (issue.refund || AccountLineCount(ProfileFile(session_.accountPath())) > 0);
    // An amount the receipt could not carry is refused before a number is taken.
    if (const std::string problem = moneyProblem(issue); !problem.empty()) {
        op_.error(problem);
        return out;
    }
    // Every receipt issued without EET takes a number of its own, the storno included.
    if (!beginIssue(issue)) {
        return out;
    }
    std::optional<Receipt> receipt = compose(issue);
    if (!receipt) {
        cancelIssue(issue);
        return out;
    }
    out.composed = true;
    keepAsLast(*receipt);
    recordIssued(issue, *receipt);
    out.printed = printByTheSliders(*receipt);
    if (kind == ReceiptKind::Paid && settings_.PosilatUctenkyEmailem) {
        out.mailed = mailReceipt(*receipt);
    }
    // The receipt is recorded first; only then do the goods of a storno go back and the account
    // empty.
    if (issue.refund) {
        closeRefund(issue, *receipt, out);
    } else {
        closeIssued(issue, *receipt, out);
    }
    if (receipt->eet && issue.archiveName) {
        // Archived: a confirmed sale's FIK goes into the archive entry and the sale leaves the queue.
        TieQueuedSaleToReceipt(session_.dataDir(), receipt->eet->BKP,
                               RelativeToDataDir(session_.dataDir(), *issue.archiveName));
    }
    session_.showSelectedAccount();
    if (kind != ReceiptKind::Paid) {
        session_.loadCategory();
        out.goodsPageRebuilt = true;
    }
    out.number = endIssue(issue);
    lastIssued_ = receipt;
    out.receipt = std::move(receipt);
    return out;
}

std::string CancelQuestion(const std::string& account, std::int64_t lines, const std::string& total) {
    return "Opravdu zrušit účet " + account + "?\rPoložek: " + std::to_string(lines) + ", celkem " + total +
           ".\rZboží se vrátí na sklad, účtenka se nevydá.";
}

bool SaleFinishing::emptyAccount() {
    if (!settleEarlier()) {
        return false;
    }
    if (!SettleDataFolder(session_.dataDir())) {
        op_.error(UnsettledReason(session_.dataDir()));
        return false;
    }
    const std::filesystem::path path = session_.accountPath();
    const std::int64_t lineCount = AccountLineCount(ProfileFile(path));
    const bool hadLines = lineCount > 0;
    if (hadLines) {
        ProfileFile emptied(path);
        const AccountView shown = ReadAccountView(emptied, true, settings_);
        if (settings_.PotvrzovatZruseni &&
            !op_.confirm(CancelQuestion(session_.selectedAccount(), lineCount, shown.CelkovaCena))) {
            return false;
        }
        // The cards' new levels, the emptied account and the cancel's own line are recorded
        // first: a crash between them never returns the goods twice, keeps lines whose goods are
        // back, or loses the record of the cancel.
        const std::vector<RestockLine> lines = ReadRestockLines(emptied);
        EmptyAccount(emptied);
        TransactionRecord record;
        record.operation = "Zrušit";
        record.account = RelativeToDataDir(session_.dataDir(), path);
        record.moment = clock_.localNow();
        AddRestockWrites(session_.dataDir(), lines, 1, record);
        AddWrite(session_.dataDir(), path, emptied.serialize(), record);
        const CancelledAccount cancel{clock_.localNow(), path.filename().string(), lineCount, shown.total};
        const std::filesystem::path cancelled = session_.dataDir() / kCancelledAccountsFile;
        const std::string cancelledBytes = CancelledAccountsWith(session_.dataDir(), cancel);
        AddWrite(session_.dataDir(), cancelled, cancelledBytes, record);
        try {
            // All or nothing: a write that fails puts the cards, the account and the record of
            // cancels back.
            const TransactionScope transaction(session_.dataDir(), record, true);
            restock(path, 1, true);
            emptied.save();
            WriteFileAtomic(cancelled, cancelledBytes);
        } catch (const WriteError& e) {
            op_.error(WriteFailureText(e, "Zrušení účtu"));
            session_.showSelectedAccount();
            return false;
        }
    }
    session_.showSelectedAccount();
    return hadLines;
}

std::optional<ArchivedAccount> SaleFinishing::closeAccount(const std::vector<std::string>& receiptLines) {
    return CloseSelectedAccount(session_, receiptLines, clock_, op_);
}

bool SaleFinishing::reprintLastReceipt() {
    const std::vector<std::string> lines = session_.lastReceiptLines();
    if (lines.empty()) {
        op_.information(kNoLastReceipt);
        return false;
    }
    receiptWindow_.showReceipt(lines);
    const bool printed = PrintLastReceipt(session_, printer_, op_, settings_);
    receiptWindow_.hideReceipt();
    return printed;
}

bool SaleFinishing::emailLastReceipt() {
    return SendMailJob(
        mail_, op_, waiting_,
        AccountMailJob(session_.dataDir(), settings_.AdresaEmailemUctenky, settings_.UcetHlavickaRadek1));
}

// The receipt just issued goes by mail. LastReceipt.txt holds it unless it could not be written;
// then it goes from a private copy, never the previous receipt in its place.
bool SaleFinishing::mailReceipt(const Receipt& receipt) {
    if (receipt.savedAsLastReceipt) {
        return mailReceiptToShopAddress();
    }
    bool sent = false;
    bool copied = false;
    std::error_code ec;
    std::string folderName = (std::filesystem::temp_directory_path(ec) / "vendaro-uctenka-XXXXXX").string();
    if (!ec && ::mkdtemp(folderName.data()) != nullptr) {
        const std::filesystem::path folder(folderName);
        try {
            SaveLastReceipt(folder, receipt.lines);
            copied = true;
            sent = SendMailJob(mail_, op_, waiting_, ReceiptMailJob(folder, settings_.AdresaEmailemUctenky),
                               MailReport::None);
        } catch (const WriteError&) {
        }
        std::filesystem::remove_all(folder, ec);
    }
    if (!copied) {
        op_.error("Účtenku nelze odeslat e-mailem: nelze ji uložit ani do dočasné složky.");
    }
    if (receiptMailSent) {
        receiptMailSent(sent);
    }
    return sent;
}

bool SaleFinishing::mailReceiptToShopAddress() {
    const bool sent =
        SendMailJob(mail_, op_, waiting_, ReceiptMailJob(session_.dataDir(), settings_.AdresaEmailemUctenky),
                    MailReport::None);
    if (receiptMailSent) {
        receiptMailSent(sent);
    }
    return sent;
}

bool SaleFinishing::setReceiptCopy(bool on) {
    settings_.KopieUctenky = on;
    try {
        WriteKopieUctenky(session_.dataDir(), on);
        return true;
    } catch (const WriteError& e) {
        op_.error(SettingsNotSavedText(e, "Nastavení kopie účtenky"));
        return false;
    }
}

bool SaleFinishing::setReceiptPrinting(bool on) {
    settings_.TiskUctenky = on;
    try {
        WriteTiskUctenky(session_.dataDir(), on);
        return true;
    } catch (const WriteError& e) {
        op_.error(SettingsNotSavedText(e, "Nastavení tisku účtenky"));
        return false;
    }
}

}  // namespace vendaro::till
