#include "core/app/start_machine.h"

#include <utility>

#include "core/app/data_folder.h"
#include "core/base/text_file.h"
#include "core/config/first_run.h"
#include "core/config/maker_defaults.h"
#include "core/ledger/transaction.h"

namespace vendaro {

StartMachine::StartMachine(std::filesystem::path dataDir, Settings& settings, EmailModule& email,
                           till::SalesSession& session, TraceLog& trace, Operator& op, StartHost& host,
                           RegisterChanges& changes, const TAppExceptionLogger* logger)
    : dataDir_(std::move(dataDir)),
      settings_(settings),
      email_(email),
      session_(session),
      trace_(trace),
      op_(op),
      host_(host),
      changes_(changes),
      logger_(logger) {}

void StartMachine::selectFirstAccount() {
    session_.selectAccount(1);
    changes_.accountChanged();
}

void StartMachine::selectFirstCategory() {
    session_.selectCategoryButton(1);
    changes_.goodsChanged();
}

void StartMachine::rearm() noexcept {
    if (logger_ != nullptr && logger_->ExceptionCount() > 0)
        return;
    if (host_.splashBeingDestroyed())
        return;
    host_.startTimer(intervalMs_);
}

void StartMachine::tick() {
    host_.stopTimer();
    trace_.write("timer: enter state=" + state_);
    if (state_ == kStateHalt) {
        host_.closeSplash();
        return;
    }

    // Re-armed on every way out, so a branch that throws leaves the decision to the logger's count.
    struct Rearm {
        StartMachine& machine;
        ~Rearm() { machine.rearm(); }
    } rearmOnExit{*this};

    // Each test sees the state the previous branch left: START falls through to RUN in one tick.
    if (state_ == kStateStart)
        runStart();
    if (state_ == kStateEnd)
        runEnd();
    // RUN: the trace line is all.
}

void StartMachine::runStart() {
    // Before the splash screen and every other question: the shop's own values decide what
    // start-up asks and loads.
    if (FirstRunNeeded(dataDir_)) {
        trace_.write("START: no Kasomat.cfg; first-run set-up");
        host_.runFirstRun();
        trace_.write("START: first-run set-up done");
    }
    host_.show(StartWindow::Splash);
    host_.hide(StartWindow::Sales);
    host_.hide(StartWindow::CustomerDisplay);

    trace_.write("START: before configuration loader");
    LoadConfig(settings_, email_.settings, dataDir_, LoadMoment::Startup, trace_, &changes_);
    trace_.write("START: config loaded");
    // The start-up load leaves the printer lists to the settings screen; receipts and reports
    // need the chosen printer before that screen is ever shown.
    LoadPrinterChoice(settings_, dataDir_, changes_.enumeratePrinters());

    CreateDataFolders(dataDir_);
    // An operation a crash interrupted is finished (or undone) before anything shows the data.
    RepairDataFolder(dataDir_, &trace_);
    if (afterRepair)
        afterRepair();

    // A missing file leaves the last receipt as it is.
    const auto receipt = lastReceiptFile();
    std::error_code ec;
    if (std::filesystem::is_regular_file(receipt, ec))
        session_.setLastReceiptLines(ReadTextLines(receipt));

    trace_.write("START: before showing Form2 to load startup data");
    host_.show(StartWindow::Sales);
    trace_.write("START: Form2 startup data loaded");

    trace_.write("START: before account load");
    selectFirstAccount();
    trace_.write("START: account loaded");
    selectFirstCategory();
    trace_.write("START: first category loaded");

    askForSmtpServer();

    trace_.write("START: before showing main form");
    host_.show(StartWindow::Sales);
    trace_.write("START: main form shown");
    host_.hide(StartWindow::Splash);
    trace_.write("START: splash hidden");

    state_ = kStateRun;
    trace_.write("START: state switched to RUN");
    intervalMs_ = kRunIntervalMs;

    host_.startUpdateCheck();
}

// Only the settings screen's fields change; the operator saves them there. Until a server other
// than the default is saved, the question comes at every start.
void StartMachine::askForSmtpServer() {
    const std::string server = ReadSmtpServer(dataDir_);
    trace_.write("START: smtp config read");
    if (!SmtpServerMissing(server))
        return;

    const bool setUpNow = op_.confirm(kSmtpQuestion);
    if (setUpNow)
        host_.show(StartWindow::Settings);
    settings_.SMTPServer = kMakerSmtpHost;
    settings_.SMTPUserName = kMakerNoReplyAddress;
    settings_.SMTPPort = kMakerSmtpPort;
    settings_.SMTPPassWord = setUpNow ? std::string() : std::string(kMakerSmtpPassword);
    changes_.settingsChanged();
    if (setUpNow)
        host_.selectSettingsEmailPage();
}

void StartMachine::runEnd() {
    host_.show(StartWindow::Splash);
    intervalMs_ = kEndIntervalMs;

    if (const std::string refused = UnsettledReason(dataDir_); refused.empty()) {
        WriteTextLines(lastReceiptFile(), session_.lastReceiptLines(), LineEnd::CrLf);
    } else {
        // A folder holding an unfinished operation takes no other write; the program still ends.
        trace_.write("KONEC: poslední účtenka neuložena, datová složka čeká na opravu");
    }
    session_.setLastReceiptLines({});

    // The screens empty their in-memory lists and memos (nothing is written to a file).
    changes_.runEnded();
    email_.EmailAdresy.clear();
    email_.EmailJmena.clear();
    email_.EmailPrilohy.clear();

    state_ = kStateHalt;
}

}  // namespace vendaro
