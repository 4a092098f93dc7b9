#pragma once
// The register: the one owner of the running program's state. The program entry builds it before
// any window; it owns the live settings, the mail module, the sales session, the EET client and
// its step, the finishing of a sale and the start machine, and wires them to each other. Screens
// receive the pieces they use from here and learn what changed through RegisterChanges.
//
//   main ── CashRegister ──┬── Settings, EmailModule, SalesSession
//                          ├── TEET_Comp ── RegisterEetStep ──┐
//                          ├── SaleFinishing ◄────────────────┘ (the step registers each receipt)
//                          └── StartMachine
//
// What it reaches outside core (message boxes, the windows, the timer) comes in as RegisterSeams.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/app/ending_aware_operator.h"
#include "core/app/register_changes.h"
#include "core/app/start_machine.h"
#include "core/app/update_flow.h"
#include "core/base/waiting_window.h"
#include "core/config/first_run.h"
#include "core/config/settings.h"
#include "core/eet/eet_comp.h"
#include "core/eet/eet_queue.h"
#include "core/eet/eet_resender.h"
#include "core/eet/interrupted_sale.h"
#include "core/eet/register_eet_step.h"
#include "core/ledger/action_record.h"
#include "core/mail/email_module.h"
#include "core/receipt/cups_printer.h"
#include "core/register/finishing.h"
#include "core/register/sales_session.h"
#include "core/reports/closing.h"
#include "core/shopdb/pg_connection.h"
#include "core/staff/cashier_book.h"

namespace vendaro::shopdb {
class ShopLink;
}

namespace vendaro {

class Clock;
class TraceLog;
class TAppExceptionLogger;

// The outside parts the register works with. Every reference must outlive the register; the
// windows behind them may come into being after it (each call then finds them or does nothing).
struct RegisterSeams {
    Operator& op;
    TraceLog& trace;
    const Clock& clock;
    WaitingWindow& waiting;
    till::ReceiptWindow& receiptWindow;
    StartHost& host;
    // Told every change first, before the screens that subscribe later (the windows the program
    // opens on a change, such as the customer display); must outlive the register. May be null.
    RegisterChanges* changes = nullptr;
    // Stops the start machine's re-arming once it counted an exception; may be null.
    const TAppExceptionLogger* logger = nullptr;
    // The update check's hand-over to the user interface thread and the updater's start; may be
    // null (no update check).
    UpdateHost* updateHost = nullptr;
};

class CashRegister {
  public:
    // dataDir is the prepared data folder. Receipts left for the archive by an earlier run are
    // archived here.
    CashRegister(std::filesystem::path dataDir, const RegisterSeams& seams);
    ~CashRegister();
    CashRegister(const CashRegister&) = delete;
    CashRegister& operator=(const CashRegister&) = delete;

    const std::filesystem::path& dataDir() const { return dataDir_; }
    // The live settings, read only: an operation reads them once at its start. They change only
    // through the calls below, each of which tells the subscribers (settingsChanged, or the load's
    // steps).
    const Settings& settings() const { return settings_; }
    // Kasomat.cfg read again into the live settings (the settings screen's showing); the load's
    // steps are told.
    void reloadSettings();
    // "Uložit a zavřít": the settings as the settings screen edited them become the live ones and
    // are saved. typedNumber: the receipt number field's text when the operator changed it.
    // Refused with the Czech reason (nothing saved) for a receipt number that cannot be used or a
    // file that cannot be written. The file is loaded again afterwards.
    Outcome<> saveSettings(const Settings& edited, const std::optional<std::string>& typedNumber);
    // The first start's window: its answers saved (FinishFirstRun), or the defaults (SkipFirstRun).
    // Throw WriteError (nothing changed).
    void finishFirstRun(const FirstRunAnswers& answers, const std::vector<std::string>& printers);
    void skipFirstRun(const PrinterChoice& printers);
    // The customer display moved or resized by the operator: its place is kept in the live
    // settings (saved with the settings screen).
    void placeCustomerDisplay(int left, int top, int width, int height);
    // The sales screen's showing: the sliders and the receipt number as stored.
    void showStoredSliders();
    // The mail routine with its settings, filled by every configuration load.
    EmailModule& email() { return email_; }
    MailSettings& mail() { return email_.settings; }
    // The sales screen's fields: accounts, categories, last receipt, receipt sums, EET codes.
    till::SalesSession& session() { return session_; }
    // Every message of the register goes here; silent once the program is ending.
    Operator& op() { return operator_; }
    TraceLog& trace() { return trace_; }
    const Clock& clock() const { return clock_; }
    WaitingWindow& waiting() { return waiting_; }
    TextPrinter& printer() { return printer_; }
    // The change events: screens subscribe here (ChangeSubscription) for what they redraw.
    ChangeSubscribers& changes() { return changes_; }
    // The five VAT rate texts of the rate lists (direct sale, warehouse), as the last
    // configuration load gave them: the settings screen's unsaved fields do not reach the lists.
    const std::vector<std::string>& vatRateTexts() const { return vatRateTexts_; }

    // The EET client for the whole run and the step that registers each receipt with it.
    TEET_Comp& eet() { return eet_; }
    RegisterEetStep& eetStep() { return eetStep_; }
    // Sales registered without a FIK: kept in EETFronta/ and sent again in the background.
    EetResender& eetResender() { return resender_; }
    // The sender starts at the end of start-up with the live settings; the taxpayer's certificate
    // is checked then, so that one that has ended is told at once (and shown until replaced).
    // The shop database shared with other tills, when the settings (or --shop-db) name one: its
    // link starts at the end of start-up with the live settings; null while there is none.
    shopdb::ShopLink* shopLink() { return shop_.get(); }
    void startShopLink();
    // After a configuration load: the link follows the settings as loaded, without a restart. A
    // changed connection, till name or VAT rates reconnect it; no server stops it (the entries
    // waiting stay in the folder); a server named for the first time starts it. Nothing before
    // start-up has started the link.
    void refreshShopLink();
    // --shop-db: the connection for this run, in place of the settings' (the password stays theirs).
    void setShopDbOverride(const shopdb::ConnectionSettings& connection) { shopOverride_ = connection; }
    // The connection the settings (or --shop-db) name; nothing when no server is set.
    std::optional<shopdb::ConnectionSettings> shopConnection() const;
    // Writes the cards and levels the shop database offers now into the data folder; only between
    // operations (the sales screen calls it while it is the active window). True when it did.
    bool applyShopUpdate();
    // Operations not yet in the shop database (0 without one).
    std::size_t shopUnsent() const;
    // The sender starts at the end of start-up with the live settings.
    void startEetResending();
    // Why EET cannot use the taxpayer's certificate now ("Platnost certifikátu skončila
    // 30.09.2019"); empty when it can, or EET is off.
    std::string eetCertificateProblem() const;
    // The sender follows the live settings (a change of the endpoint, the certificate, EET off).
    void refreshEetResending();
    // "Odeslat nyní": every unsent sale is tried at once.
    void sendUnsentNow();
    // The unsent sales as the list shows them, overdue by the limit of the shop's mode.
    std::vector<UnsentSale> unsentSales() const;
    // ZAPLACENO, STORNO, Zrušit, the last receipt again, the sliders.
    till::SaleFinishing& finishing() { return finishing_; }
    // START, RUN, KONEC, HALT.
    StartMachine& machine() { return machine_; }

    // The cashiers (none: the register works without logins) and who is at the till.
    CashierBook& cashiers() { return cashiers_; }
    // Why Pokladni.dat could not be read at start (Czech); empty when it could.
    const std::string& cashiersProblem() const { return cashiersProblem_; }
    // Adds a line to the record of sensitive actions in the name of the cashier at the till;
    // approver is who gave their PIN for it. Without cashiers only cash in and out are recorded.
    // A write that fails is told; the action itself stays done.
    void recordAction(SensitiveAction action, Money amount, const std::string& approver = {},
                      const std::string& note = {});

    // Why the data folder refuses writes (an interrupted operation that could not be finished:
    // what failed and what to do, Czech); empty while it takes them.
    std::string dataFolderProblem() const;
    // The operator asks to try the repair again; the account is shown again. True when the folder
    // takes writes again.
    bool retryRepair();

    // SIGTERM or SIGINT: from now on no message box is shown.
    void beginOrderlyEnd() { operator_.ending = true; }
    bool ending() const { return operator_.ending; }
    // The update check in the background and on demand, and the updater's start.
    UpdateFlow& updates() { return updates_; }

    // The register ends through the KONEC state at the next tick; an update check under way
    // gives up at once.
    void end();

    // The settings screen's hidden "Odeslat přímo": the sums of the receipt issued last (none:
    // zero) with the total of the account shown now, under a new receipt number.
    void sendLastSaleAgain();

    // A line of the direct sale dialog into the selected account; the screens are told.
    bool addDirectSale(const till::DirectSaleFields& fields);
    // The goods search's sale of a code, by the goods button's road; the screens are told.
    void sellGoods(const std::string& code);
    // "Vrácení zboží": the refund receipt (SaleFinishing::issue); the screens are told when the
    // goods page changed.
    till::FinishOutcome issueRefund(const till::RefundChoice& choice, const std::optional<Payment>& payment);

    // The closing screen and the goods report screen: generation (a problem is told), the
    // closing, the small report printed or mailed again, one report mailed.
    std::optional<GeneratedReports> generateReports(const GenerationProgress& progress = {});
    ClosingResult closeDay(const GenerationProgress& progress = {});
    bool printSmallReport(const std::vector<std::string>& smallReport);
    bool emailSmallReport(const GeneratedReports& reports, const std::vector<std::string>& smallReport);
    // The mail of a closing again, with the files the closing kept (its own reports).
    bool emailClosing(const MailJob& closingMail);
    bool emailReport(ReportKind kind, const Grid& grid);

  private:
    // The register's own part of the change events: it answers the printer question from its
    // printer and keeps the rate texts of each load before the subscribers hear of them.
    class Changes final : public ChangeSubscribers {
      public:
        explicit Changes(CashRegister& owner) : owner_(owner) {}
        PrinterChoice enumeratePrinters() override;
        void ratesLoaded(const Settings& settings) override;
        void loaded(const Settings& settings) override;

      private:
        CashRegister& owner_;
    };
    // A sale whose message went out but whose receipt a kill stopped: issued at start-up.
    void issueInterruptedSale();

    std::filesystem::path dataDir_;
    // Read before anything can repair the folder (the repair forgets which account it was).
    std::optional<InterruptedSale> interrupted_;
    EndingAwareOperator operator_;
    TraceLog& trace_;
    const Clock& clock_;
    WaitingWindow& waiting_;
    Changes changes_;
    Settings settings_;
    std::vector<std::string> vatRateTexts_;
    EmailModule email_;
    till::SalesSession session_;
    CupsPrinter printer_;
    TEET_Comp eet_;
    RegisterEetStep eetStep_;
    EetResender resender_;
    till::SaleFinishing finishing_;
    StartMachine machine_;
    UpdateFlow updates_;
    CashierBook cashiers_;
    std::string cashiersProblem_;
    UpdateHost* updateHost_ = nullptr;
    std::optional<shopdb::ConnectionSettings> shopOverride_;
    // What the running link was started with; set once start-up starts the link.
    struct ShopLinkSettings {
        std::optional<shopdb::ConnectionSettings> connection;
        std::string till;
        std::vector<std::string> rates;
        bool operator==(const ShopLinkSettings&) const = default;
    };
    std::optional<ShopLinkSettings> shopStarted_;
    ShopLinkSettings shopLinkSettings() const;
    std::unique_ptr<shopdb::ShopLink> shop_;  // last: stopped first
};

}  // namespace vendaro
