#pragma once
// The three ways an open account ends, and the sales screen's other receipt controls:
//   ZAPLACENO  compose (and, with EET, register) the receipt, print it by the sliders, e-mail it
//              when configured, archive and journal the account; without EET the number advances.
//   STORNO     the same negative receipt, printed; every line goes back to stock twice over (the
//              goods were taken out when entered and the storno returns the sold quantity too);
//              the account is archived with its quantities negated (the reports count the
//              refund) and emptied; without EET the number advances.
//   Zrušit     the goods go back to stock and the account is emptied: no receipt, no archive.
//   Vrácení zboží  (refund.h) a negative receipt for lines of an issued receipt, taken from its
//              archive entry: composed, registered and printed as a storno; archived with its
//              quantities negated; the goods go back to stock once and the refunded quantities
//              are kept with the original receipt. The open accounts are not touched.
// Failures of printing, e-mail or archiving are told to the operator and never undo what is
// already done (a receipt printed, a sale registered). A receipt is issued once composed: when its
// archiving fails it is kept in the data folder (pending_archive.h) and archived at the next sale,
// and its account is closed all the same, so that it is never paid again. When even that cannot
// be written, the account stays as it is and is locked for this run (no payment, storno or
// cancel) until a later attempt records the receipt.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/base/outcome.h"
#include "core/config/config_file.h"
#include "core/config/receipt_numbers.h"
#include "core/ledger/archive.h"
#include "core/ledger/pending_archive.h"
#include "core/receipt/eet_step.h"
#include "core/receipt/receipt.h"
#include "core/receipt/receipt_output.h"
#include "core/receipt/receipt_text.h"
#include "core/register/refund.h"

namespace vendaro {
class EmailModule;
class Operator;
class Clock;
class TextPrinter;
class WaitingWindow;
struct Settings;
}  // namespace vendaro

namespace vendaro::till {

class SalesSession;

// The receipt window (the memo Ucet) as the finishing operations use it.
class ReceiptWindow {
  public:
    virtual ~ReceiptWindow() = default;
    // Shows the window with exactly these lines.
    virtual void showReceipt(const std::vector<std::string>& lines) = 0;
    virtual void hideReceipt() = 0;
};

// Shown when EET is switched on but this program has no EET step to register the sale with.
inline constexpr const char* kEetMissing =
    "Elektronická evidence tržeb je zapnutá, ale tato instalace ji neumí odeslat.\r"
    "Účet zůstává otevřený. Vypněte volbu „Používat Elektronickou Evidenci Tržeb“ v Nastavení.";
inline constexpr const char* kNoLastReceipt = "Žádná účtenka zatím nebyla vytištěna.";
inline constexpr const char* kAccountLocked =
    "Účtenka tohoto účtu už byla vydána, ale účet se zatím nepodařilo archivovat ani odložit.\r"
    "Účet nelze znovu zaplatit, stornovat ani zrušit. Opravte zápis do složky dat a zkuste to znovu.";
inline constexpr const char* kLockedAccountClosed =
    "Dříve vydaná účtenka tohoto účtu je nyní zaznamenána a účet je uzavřen. Znovu jej neúčtujte.";

// What one ZAPLACENO or STORNO did.
struct FinishOutcome {
    bool composed = false;                    // false: stopped before anything changed
    int printed = 0;                          // jobs the printer took (0, 1 or 2)
    std::optional<bool> mailed;               // the receipt e-mail: nothing when not sent
    std::optional<ArchivedAccount> archived;  // nothing when archiving failed (told already)
    bool pendingArchive = false;              // the receipt waits in Nearchivovano for the archive
    std::optional<ReceiptNumberStep> number;  // the number step without EET
    bool goodsPageRebuilt = false;            // the goods buttons must be redrawn
    std::optional<Receipt> receipt;           // the receipt issued (nothing: none was)
};

// The question before "Zrušit" of an account holding lines (the setting PotvrzovatZruseni).
std::string CancelQuestion(const std::string& account, std::int64_t lines, const std::string& total);

class SaleFinishing {
  public:
    // All references must outlive this object. settings are the live settings. Receipts left
    // pending by an earlier run are archived here (quietly; what fails waits for the next sale).
    SaleFinishing(SalesSession& session, Settings& settings, TextPrinter& printer, EmailModule& mail,
                  WaitingWindow& waiting, ReceiptWindow& receiptWindow, Operator& op, const Clock& clock);
    ~SaleFinishing();
    SaleFinishing(const SaleFinishing&) = delete;
    SaleFinishing& operator=(const SaleFinishing&) = delete;

    // The EET step that registers each receipt while PouzivatEET is on; null (the default) when
    // the program has none, and then no sale can end while PouzivatEET is on (kEetMissing).
    void setEetStep(EetStep* step) { eet_ = step; }
    EetStep* eetStep() const { return eet_; }

    // Told the outcome of every receipt e-mail (the caption of the settings screen's button).
    std::function<void(bool sent)> receiptMailSent;
    // The cashier at the till, who issues the receipts; null or empty: none.
    std::function<std::string()> cashierName;

    // ZAPLACENO (Paid) and STORNO (Storno) of the selected account: the one way a receipt is
    // issued. Refused before anything changed while EET cannot register it, while the account
    // holds a receipt issued already or a damaged line, or while the folder takes no record.
    // payment: how the customer paid (or, for a storno, how the money went back), when the cashier
    // entered it; its lines are printed and it is archived with the account. Nothing: paid in
    // cash, exactly, and nothing of it is written.
    FinishOutcome issue(ReceiptKind kind, const std::optional<Payment>& payment = std::nullopt);
    // "Vrácení zboží": the refund receipt of the chosen lines of an issued receipt, issued by the
    // same steps. Refused before anything changed (told) when the choice does not hold against the
    // archive as it stands (PlanRefund), while EET cannot register it or the folder takes no record.
    // payment: how the money went back, as for a storno.
    FinishOutcome issue(const RefundChoice& refund, const std::optional<Payment>& payment = std::nullopt);
    FinishOutcome payAccount() { return issue(ReceiptKind::Paid); }
    FinishOutcome stornoAccount() { return issue(ReceiptKind::Storno); }
    // The receipt issued last in this run (its sums, kind and EET codes); nothing before the first.
    const std::optional<Receipt>& lastIssued() const { return lastIssued_; }
    // Zrušit. True when the account had lines and was emptied. With PotvrzovatZruseni an account
    // with lines is emptied only after Yes to CancelQuestion. Every cancel of lines is recorded
    // (core/ledger/cancelled_accounts.h) with the rest of it.
    bool emptyAccount();
    // Archives the selected account with the receipt lines and journals it; the account is shown
    // again whatever the outcome.
    std::optional<ArchivedAccount> closeAccount(const std::vector<std::string>& receiptLines);

    // "Tisk posl. účtenky": prints the last printed text again, whatever the sliders say.
    bool reprintLastReceipt();
    // "Posl. účet e-mailem": LastReceipt.txt to an address asked for.
    bool emailLastReceipt();
    // The receipt e-mail: LastReceipt.txt to AdresaEmailemUctenky, not asked, no message box;
    // the outcome goes to receiptMailSent.
    bool mailReceiptToShopAddress();

    // The sliders: the live setting and its key of Kasomat.cfg at once. When the key cannot be
    // written the operator is told and false is returned (the live setting still follows the
    // slider for this run).
    bool setReceiptCopy(bool on);
    bool setReceiptPrinting(bool on);

  private:
    // A receipt issued whose account this run could not close yet.
    struct Unsettled {
        std::filesystem::path account;         // the open account file
        std::string bytes;                     // its contents when the receipt was issued
        std::optional<PendingReceipt> unkept;  // the receipt, while neither archived nor kept
        int restock = 0;                       // storno: times the lines still go back to stock
    };

    // One receipt from the number taken to the account closed (for a refund: to the goods back).
    struct Issue {
        ReceiptKind kind = ReceiptKind::Paid;
        std::optional<Payment> payment;
        std::optional<RefundPlan> refund;         // the refund's lines, checked (Refund only)
        bool recorded = false;                    // a transaction record is on disk
        std::optional<ReceiptNumberStep> number;  // taken without EET (nothing: kept in memory)
        // With EET on, the EET step takes the number; an account without lines registers nothing
        // and takes its number as without EET.
        bool registers = false;
        LocalTime moment;                         // names the archive entry
        std::optional<std::string> accountBytes;  // the account as the receipt was issued
        // The archive name chosen when the receipt is recorded as issued, or why none could be.
        Outcome<std::filesystem::path> archiveName = Refusal{};
        // What the cards and the account hold once the receipt is closed, as recorded.
        std::vector<std::pair<std::string, std::string>> finalWrites;
        std::vector<std::pair<std::string, ArchivedKey>> finalKeys;  // a refund's refunded quantities
        bool keepRecord = false;  // the record stays for the repair: closing could not finish
    };

    // False, after a message, when the intent cannot be recorded or no receipt number is left:
    // nothing was changed.
    // The steps every receipt takes, whatever its kind.
    FinishOutcome issue(Issue& issue);
    bool beginIssue(Issue& issue);
    void cancelIssue(const Issue& issue);
    void recordIssued(Issue& issue, const Receipt& receipt);
    std::optional<ReceiptNumberStep> endIssue(const Issue& issue);
    bool eetMissing();
    bool damagedLines();
    // Why the receipt's money cannot be issued (beyond what EET or the register can count), in
    // Czech; empty when it can.
    std::string moneyProblem(const Issue& issue) const;
    // forSelectedAccount: the receipt closes the selected account, which must not hold a receipt
    // issued already.
    bool settleEarlier(bool forSelectedAccount = true);
    Outcome<> complete(Unsettled& u);
    std::optional<Receipt> compose(const Issue& issue);
    // The receipt becomes the last receipt: the session's text, LastReceipt.txt (a write that
    // fails is told and noted in the receipt), then the receipt window shows it.
    void keepAsLast(Receipt& receipt);
    // A receipt printer with a cash drawer opens it with the first print of a cash receipt.
    int printByTheSliders(const Receipt& receipt);
    bool mailReceipt(const Receipt& receipt);
    Outcome<ArchivedAccount> archiveIssued(const Issue& issue, const PendingReceipt& entry);
    void closeIssued(Issue& issue, const Receipt& receipt, FinishOutcome& out);
    // A refund's close: archived (or kept for the archive), then the recorded writes (the goods
    // back, the refunded quantities) exactly as the record holds them.
    void closeRefund(Issue& issue, const Receipt& receipt, FinishOutcome& out);
    // The goods of a storno back to stock: all of them or, after a failed write, the recorded
    // levels (safe to write again). False with the reason when even those cannot be written.
    Outcome<> restockIssued(const Issue& issue, Unsettled& u);
    // allOrNothing: a card that cannot be saved stops the restocking with its WriteError.
    void restock(const std::filesystem::path& account, int times, bool allOrNothing = false);
    void restock(const std::vector<RestockLine>& lines, int times, bool allOrNothing = false);
    // The account is locked in the session (nothing sold into it) until the receipt is settled.
    void lockUnsettled(Unsettled u);

    SalesSession& session_;
    Settings& settings_;
    TextPrinter& printer_;
    EmailModule& mail_;
    WaitingWindow& waiting_;
    ReceiptWindow& receiptWindow_;
    Operator& op_;
    const Clock& clock_;
    EetStep* eet_ = nullptr;
    std::vector<Unsettled> unsettled_;
    std::optional<Receipt> lastIssued_;
};

}  // namespace vendaro::till
