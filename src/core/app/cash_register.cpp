/*
 * Builds the running program's state from its seams, then wires the parts to one another through
 * callbacks so that EET progress, queue changes, repairs and mail results all end up as events on
 * changes_. Most public calls hand the work to a session, finishing, report or ledger routine and
 * then fire the change event that lets subscribed screens redraw. A configuration load reaches the
 * nested Changes, which stores the new VAT rate texts before subscribers hear of them and, after
 * the load, calls refreshShopLink so the shop database link follows the settings. Work from the
 * EET resender's thread and the shop link's thread reaches the screens only as tasks posted
 * through the update host. end() stops these background parts before it moves the start machine to
 * its end state.
 */
#include "core/app/cash_register.h"

#include <exception>
#include <utility>

#include "core/app/exception_logger.h"
#include "core/base/atomic_file.h"
#include "core/base/errors.h"
#include "core/ledger/pending_receipts.h"
#include "core/ledger/shop_outbox.h"
#include "core/ledger/transaction.h"
#include "core/receipt/receipt_printing.h"
#include "core/shopdb/shop_link.h"

namespace vendaro {

// Members are initialised in declaration order, not in the order of this list. Each member handed
// to another one here (settings_, printer_, eet_, eetStep_, session_, email_) is declared before
// the member that receives it. interrupted_ is read right after dataDir_, before any part could
// repair the folder. changes_ only keeps the reference to *this while the rest is built.
CashRegister::CashRegister(std::filesystem::path dataDir, const RegisterSeams& seams)
    : dataDir_(std::move(dataDir)),
      interrupted_(FindInterruptedSale(dataDir_)),
      operator_(seams.op),
      trace_(seams.trace),
      clock_(seams.clock),
      waiting_(seams.waiting),
      changes_(*this),
      settings_(DefaultSettings(dataDir_)),
      email_(dataDir_, clock_),
      session_(dataDir_, settings_, operator_, clock_),
      eetStep_(eet_, dataDir_, operator_, waiting_, clock_),
      resender_(dataDir_, trace_, clock_),
      finishing_(session_, settings_, printer_, email_, waiting_, seams.receiptWindow, operator_, clock_),
      machine_(dataDir_, settings_, email_, session_, trace_, operator_, seams.host, changes_, seams.logger),
      updates_(dataDir_, settings_, operator_, trace_, waiting_, seams.updateHost),
      cashiers_(dataDir_, clock_) {
    // The shop link's hooks in startShopLink need the update host later, so the pointer is kept
    // after the seams are gone.
    updateHost_ = seams.updateHost;
    // A cashier file that cannot be read does not stop construction: its message is kept for
    // cashiersProblem() and the register runs on.
    if (const Outcome<> loaded = cashiers_.load(); !loaded)
        cashiersProblem_ = loaded.message();
    // Exactly five entries, at index n − 1 for rate n. Changes::ratesLoaded overwrites them by
    // index, so the vector must keep this size.
    for (int n = 1; n <= 5; ++n) vatRateTexts_.push_back(settings_.vatRate(n));
    // Subscribed here, before any screen exists, so this subscriber is told of each change first.
    if (seams.changes != nullptr)
        changes_.subscribe(*seams.changes);
    // Each progress report of the EET step becomes an eetProgress event that carries the step
    // itself.
    eetStep_.progress = [this] { changes_.eetProgress(eetStep_); };
    eetStep_.resender = &resender_;
    // The sender works on its own thread: the screens hear of it on theirs.
    resender_.changed = [host = seams.updateHost, &changes = changes_] {
        // Without an update host a queue change is not passed on. With one, the event is posted
        // rather than fired on the sender's thread.
        if (host != nullptr)
            host->post([&changes] { changes.eetQueueChanged(); });
    };
    // A sender error line goes to the application exception logger when one exists and is dropped
    // otherwise.
    resender_.errorLog = [](const std::string& line) {
        if (TAppExceptionLogger* logger = AppExceptionLogger())
            logger->LogHandled(nullptr, Error(line));
    };
    session_.accountShown = [this](const till::AccountView&) { changes_.accountShown(); };
    // finishing_ normally uses the live EET step. issueInterruptedSale swaps in a recorded step
    // for a single issue and then puts this one back.
    finishing_.setEetStep(&eetStep_);
    // Once the start machine has repaired the folder, the sale a kill interrupted is issued;
    // issueInterruptedSale does nothing when there was none.
    machine_.afterRepair = [this] { issueInterruptedSale(); };
    finishing_.receiptMailSent = [this](bool sent) { changes_.receiptMailed(sent); };
    // Asked at each receipt, so a receipt names whoever is at the till at that moment, not at
    // construction.
    finishing_.cashierName = [this] { return cashiers_.currentName(); };
}

CashRegister::~CashRegister() = default;

void CashRegister::recordAction(SensitiveAction action, Money amount, const std::string& approver,
                                const std::string& note) {
    // Without an active cashier, every action except cash in and cash out is left unrecorded.
    if (!cashiers_.active() && action != SensitiveAction::CashIn && action != SensitiveAction::CashOut)
        return;
    try {
        // Only a WriteError is caught and shown; any other exception from the ledger reaches the
        // caller.
        RecordAction(dataDir_,
                     ActionEntry{clock_.localNow(), cashiers_.currentName(), approver, action, amount, note});
    } catch (const WriteError& e) {
        operator_.error(WriteFailureText(e, "Záznam úkonu"));
    }
}

void CashRegister::end() {
    // The background parts stop first, in this order: the update check, the EET sender, then the
    // shop link when one runs. Only after that does the machine move to its end state.
    updates_.stop();
    resender_.stop();
    if (shop_)
        shop_->stop();
    machine_.setSystemState(kStateEnd);
}

PrinterChoice CashRegister::Changes::enumeratePrinters() {
    return EnumeratePrinters(owner_.printer_);
}

void CashRegister::Changes::ratesLoaded(const Settings& settings) {
    // Rate n lands at index n − 1 before the base class forwards the event, so a subscriber that
    // reads vatRateTexts() during the event already sees the new texts.
    for (int n = 1; n <= 5; ++n) owner_.vatRateTexts_[static_cast<std::size_t>(n - 1)] = settings.vatRate(n);
    ChangeSubscribers::ratesLoaded(settings);
}

void CashRegister::Changes::loaded(const Settings& settings) {
    // Subscribers hear of the load before the shop link is reconnected, stopped or started.
    ChangeSubscribers::loaded(settings);
    // The shop database's link follows the settings as loaded.
    owner_.refreshShopLink();
}

void CashRegister::reloadSettings() {
    // The load reports its steps to changes_, so each reload also refreshes the rate texts and
    // lets refreshShopLink follow a changed shop connection.
    LoadConfig(settings_, email_.settings, dataDir_, LoadMoment::Later, trace_, &changes_);
}

Outcome<> CashRegister::saveSettings(const Settings& edited, const std::optional<std::string>& typedNumber) {
    // The work happens on a copy, so a refused number or a failed write leaves the live settings
    // as they were.
    Settings saved = edited;
    const Outcome<int> number = ReceiptNumbers(dataDir_, saved).chooseForSave(typedNumber);
    // A receipt number that cannot be used refuses the save before anything is written.
    if (!number)
        return number.refusal();
    try {
        SaveConfig(saved, email_.settings, dataDir_);
    } catch (const WriteError& e) {
        return Refusal{SettingsNotSavedText(e, "Nastavení")};
    }
    // The edited settings become live only after the file is written. The reload then reads the
    // file again, so the live settings hold what the file parses back to. The load's own events
    // fire before settingsChanged.
    settings_ = std::move(saved);
    reloadSettings();
    changes_.settingsChanged();
    return {};
}

void CashRegister::finishFirstRun(const FirstRunAnswers& answers, const std::vector<std::string>& printers) {
    // If FinishFirstRun throws, no settingsChanged event is sent.
    FinishFirstRun(settings_, email_.settings, dataDir_, answers, printers);
    changes_.settingsChanged();
}

void CashRegister::skipFirstRun(const PrinterChoice& printers) {
    SkipFirstRun(settings_, email_.settings, dataDir_, printers);
    changes_.settingsChanged();
}

void CashRegister::placeCustomerDisplay(int left, int top, int width, int height) {
    // For the same rectangle nothing changes and no event fires, so repeated move notices with the
    // same geometry cause no redraw.
    if (settings_.ZakaznickyDisplejVlevo == left && settings_.ZakaznickyDisplejShora == top &&
        settings_.ZakaznickyDisplejSirkaOkna == width && settings_.ZakaznickyDisplejVyskaOkna == height)
        return;
    settings_.ZakaznickyDisplejVlevo = left;
    settings_.ZakaznickyDisplejShora = top;
    settings_.ZakaznickyDisplejSirkaOkna = width;
    settings_.ZakaznickyDisplejVyskaOkna = height;
    changes_.settingsChanged();
}

void CashRegister::showStoredSliders() {
    // A snapshot to compare against. settingsChanged fires only when the copy count, the printing
    // slider or ePor (which show() may set) actually differ.
    const Settings before = settings_;
    ReceiptNumbers(dataDir_, settings_).show();
    const PrintingSliders sliders = ReadPrintingSliders(dataDir_);
    settings_.KopieUctenky = sliders.KopieUctenky;
    settings_.TiskUctenky = sliders.TiskUctenky;
    if (before.KopieUctenky != settings_.KopieUctenky || before.TiskUctenky != settings_.TiskUctenky ||
        before.ePor != settings_.ePor)
        changes_.settingsChanged();
}

std::string CashRegister::dataFolderProblem() const {
    return UnsettledReason(dataDir_);
}

bool CashRegister::retryRepair() {
    // The repair runs even when the folder is already settled; only an empty reason afterwards
    // counts as success.
    RepairDataFolder(dataDir_, &trace_);
    const bool settled = UnsettledReason(dataDir_).empty();
    if (settled) {
        // Receipts the repair left waiting for the archive go there now.
        ArchivePendingReceipts(dataDir_);
    }
    // The account is shown again and accountChanged fires whether or not the repair succeeded.
    session_.showSelectedAccount();
    changes_.accountChanged();
    return settled;
}

void CashRegister::sendLastSaleAgain() {
    const std::optional<Receipt>& last = finishing_.lastIssued();
    // With no receipt issued yet, every sum starts at zero and the negative flag is false. For
    // example, with 120.50 on the account shown, only Celk_trzba becomes non-zero (120.5).
    ReceiptSums sums = last ? last->sums : ReceiptSums{};
    // The total is the account's on the screen now, as the EET step always took it.
    sums.Celk_trzba = session_.account().total.toDouble();
    try {
        eetStep_.sendReceipt(settings_, sums, last && last->negative());
    } catch (const Error& e) {
        // A certificate or setting that cannot be used: told, nothing sent.
        operator_.error(e.what());
    }
}

// The repair has rolled the interrupted issuing back: the account holds the sale's lines and the
// number it took is a gap. The receipt is issued now under the message's number and codes, so the
// account closes and the message (queued, tied to the receipt) goes out again as a repeat.
void CashRegister::issueInterruptedSale() {
    // Runs at most once: the sale is moved out and the optional cleared, so a later afterRepair
    // finds nothing to do.
    if (!interrupted_)
        return;
    const InterruptedSale interrupted = std::move(*interrupted_);
    interrupted_.reset();
    trace_.write("Oprava dat: účtenka č. " + interrupted.sale.data.porad_cis + " (" + interrupted.account +
                 ") byla odeslána do EET, ale nevydána; vydává se s kódy odeslané zprávy");
    // A step built from the stored message. While it is set, finishing issues the receipt with
    // what was already sent instead of registering a new message.
    RecordedEetStep recorded(interrupted.sale);
    finishing_.setEetStep(&recorded);
    till::FinishOutcome out;
    // A refund is issued through the refund choice rebuilt from the stored accounts. A paid or
    // storno sale first selects its account by the number taken from the stored account text.
    if (interrupted.refund) {
        // The same lines of the same receipt: nothing of the refund was written before the kill.
        out =
            finishing_.issue(till::RefundChoiceOf(dataDir_, interrupted.account, interrupted.refundAccount));
    } else {
        session_.selectAccount(AccountNumberOf(interrupted.account));
        out = finishing_.issue(interrupted.storno ? ReceiptKind::Storno : ReceiptKind::Paid);
    }
    // The live step goes back, so the next ordinary sale registers normally.
    finishing_.setEetStep(&eetStep_);
    // composed tells whether the receipt came out; the result reaches only the trace.
    trace_.write(out.composed ? "Oprava dat: účtenka č. " + interrupted.sale.data.porad_cis + " vydána"
                              : "Oprava dat: účtenku č. " + interrupted.sale.data.porad_cis + " nelze vydat");
    changes_.accountChanged();
}

std::optional<shopdb::ConnectionSettings> CashRegister::shopConnection() const {
    shopdb::ConnectionSettings c;
    // --shop-db replaces host, port, database and user, but in both cases the password comes from
    // the settings.
    if (shopOverride_) {
        c = *shopOverride_;
    } else {
        c.host = settings_.ObchodDBServer;
        c.port = settings_.ObchodDBPort;
        c.database = settings_.ObchodDBDatabaze;
        c.user = settings_.ObchodDBUzivatel;
    }
    c.password = settings_.ObchodDBHeslo;
    // An empty host means there is no shop database. This includes an override whose host is
    // empty.
    if (c.host.empty())
        return std::nullopt;
    return c;
}

CashRegister::ShopLinkSettings CashRegister::shopLinkSettings() const {
    // The connection, the till name and the five rate texts travel together. refreshShopLink
    // compares two of these bundles with the defaulted ==, so a change in any field causes a
    // reconnect.
    ShopLinkSettings wanted{shopConnection(), settings_.tillName(), {}};
    for (int n = 1; n <= 5; ++n) wanted.rates.push_back(settings_.vatRate(n));
    return wanted;
}

void CashRegister::startShopLink() {
    // A running link is left as it is; refreshShopLink resets shop_ before it calls here to
    // restart the link.
    if (shop_)
        return;
    const ShopLinkSettings wanted = shopLinkSettings();
    // Recorded even when no server is named, so that a later load that names one can start the
    // link through refreshShopLink.
    shopStarted_ = wanted;
    if (!wanted.connection)
        return;
    const shopdb::ConnectionSettings& connection = *wanted.connection;
    // The outbox is enabled before the link object exists.
    EnableShopOutbox(dataDir_, wanted.till, wanted.rates);
    trace_.write("Obchod: pokladna " + wanted.till + ", databáze " + connection.database + " na " +
                 connection.host);
    shop_ = std::make_unique<shopdb::ShopLink>(dataDir_, connection, &trace_);
    // Without an update host the link gets no hooks, and its changes reach no screen.
    if (updateHost_ != nullptr) {
        // Cards and levels are written on the thread that sells, between its operations.
        shop_->changed = [host = updateHost_, &changes = changes_] {
            host->post([&changes] { changes.shopQueueChanged(); });
        };
        // Cards and levels are written by the screens between operations (applyShopUpdate).
        shop_->update = [host = updateHost_, &changes = changes_] {
            host->post([&changes] { changes.shopQueueChanged(); });
        };
    }
    // Started only after its hooks are set, so its first notifications are not lost.
    shop_->start();
}

void CashRegister::refreshShopLink() {
    // Nothing happens if startShopLink has not run yet, or if the settings match the ones the
    // running link started with.
    if (!shopStarted_ || *shopStarted_ == shopLinkSettings())
        return;
    if (shop_) {
        shop_.reset();  // stops and joins the worker
        // The outbox is disabled once the worker is gone; startShopLink below enables it again
        // when a server is still named.
        DisableShopOutbox(dataDir_);
        trace_.write("Obchod: nastavení databáze obchodu se změnilo");
    }
    // When no server is named any more, this leaves shop_ null, and the link stays off until a
    // load names one.
    startShopLink();
    // Fired whether the link restarted, stopped or started, so the queue counts are redrawn.
    changes_.shopQueueChanged();
}

bool CashRegister::applyShopUpdate() {
    // Returns false when there is no link or no update is waiting.
    if (!shop_)
        return false;
    std::optional<shopdb::ShopUpdate> u = shop_->takeUpdate();
    if (!u)
        return false;
    const bool changed = shopdb::ApplyShopUpdate(dataDir_, *u).any();
    // The update is acknowledged even when it changed nothing in the folder.
    shop_->applied();
    // Only real changes reload the shown category and tell the goods screens.
    if (changed) {
        session_.loadCategory();
        changes_.goodsChanged();
    }
    return changed;
}

std::size_t CashRegister::shopUnsent() const {
    return shop_ ? shop_->unsent() : 0;
}

void CashRegister::startEetResending() {
    // The taxpayer is set up only with EET on and a certificate user named. A failure is swallowed
    // here; it surfaces later through eetCertificateProblem or the sale that needs the
    // certificate.
    if (settings_.PouzivatEET && !settings_.EETCertUser.empty()) {
        try {
            eetStep_.initialiseTaxpayer(settings_);
        } catch (const std::exception&) {
            // A certificate that cannot be read is told when a sale needs it.
        }
    }
    // The sender is configured before it starts, so its first round uses the live settings.
    refreshEetResending();
    resender_.start();
}

std::string CashRegister::eetCertificateProblem() const {
    // With EET off, an empty string is returned even if a problem was recorded.
    return settings_.PouzivatEET ? eetStep_.certificateProblem : std::string();
}

void CashRegister::refreshEetResending() {
    resender_.configure(ResendSettingsFrom(settings_, dataDir_));
}

void CashRegister::sendUnsentNow() {
    // The sender is reconfigured first, so a try made now uses settings edited since start-up.
    refreshEetResending();
    resender_.sendNow();
}

std::vector<UnsentSale> CashRegister::unsentSales() const {
    // The overdue limit follows the mode: kRepeatLimitStandard when EETBeznyRezim is set,
    // kRepeatLimitSimplified otherwise.
    return UnsentSales(dataDir_, clock_.now(),
                       settings_.EETBeznyRezim ? kRepeatLimitStandard : kRepeatLimitSimplified);
}

bool CashRegister::addDirectSale(const till::DirectSaleFields& fields) {
    // A line the session refuses sends no event.
    if (!session_.addDirectSale(fields))
        return false;
    changes_.accountChanged();
    return true;
}

void CashRegister::sellGoods(const std::string& code) {
    // Both the account event and the goods event fire for every code, whether or not the session
    // sold it.
    session_.sellGoods(code);
    changes_.accountChanged();
    changes_.goodsChanged();
}

till::FinishOutcome CashRegister::issueRefund(const till::RefundChoice& choice,
                                              const std::optional<Payment>& payment) {
    till::FinishOutcome out = finishing_.issue(choice, payment);
    // Only goodsChanged can fire here; this call sends no accountChanged.
    if (out.goodsPageRebuilt)
        changes_.goodsChanged();
    return out;
}

std::optional<GeneratedReports> CashRegister::generateReports(const GenerationProgress& progress) {
    return GenerateReportsOrTell(dataDir_, settings_, operator_, progress);
}

ClosingResult CashRegister::closeDay(const GenerationProgress& progress) {
    // Each call builds a fresh ClosingContext holding everything the closing uses.
    return CloseDay(
        ClosingContext{dataDir_, settings_, clock_, operator_, waiting_, printer_, email_, progress});
}

bool CashRegister::printSmallReport(const std::vector<std::string>& smallReport) {
    return PrintSmallReport(printer_, operator_, waiting_, settings_, smallReport);
}

bool CashRegister::emailSmallReport(const GeneratedReports& reports,
                                    const std::vector<std::string>& smallReport) {
    return EmailSmallReport(email_, operator_, waiting_, dataDir_, settings_, reports, smallReport, clock_);
}

bool CashRegister::emailClosing(const MailJob& closingMail) {
    return SendMailJob(email_, operator_, waiting_, closingMail, MailReport::MessageBoxes);
}

bool CashRegister::emailReport(ReportKind kind, const Grid& grid) {
    return SendMailJob(email_, operator_, waiting_, ReportMailJob(dataDir_, settings_, kind, grid),
                       ReportMailStyle(kind));
}

}  // namespace vendaro
