// Program entry: the command line, the data folder, the logs and error handling, the windows, and
// the start timer of the splash screen, which takes the register from there.
#include <algorithm>
#include <cstdio>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QMetaObject>

#include "core/app/backup.h"
#include "core/app/crash_handler.h"
#include "core/app/data_folder.h"
#include "core/app/exception_logger.h"
#include "core/app/instance_lock.h"
#include "core/app/restore_in_place.h"
#include "core/base/clock.h"
#include "core/base/trace_log.h"
#include "core/shopdb/shop_option.h"
#include "core/stock/card_import_command.h"
#include "ui/app/command_line.h"
#include "ui/app/logo.h"
#include "ui/app/restart.h"
#include "ui/app/shell.h"
#include "ui/app/splash_screen.h"
#include "ui/app/termination_signals.h"
#include "ui/base/qt_czech.h"
#include "ui/base/touch_style.h"
#include "ui/qt_operator.h"
#include "ui/vendaro_application.h"

namespace {

constexpr int kExitUsage = 2;
constexpr int kExitAlreadyRunning = 3;
constexpr int kExitDataFolder = 1;  // as for a data folder that cannot be made

std::vector<std::string> Arguments(int argc, char** argv) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    return args;
}

int UsageError(const std::string& message) {
    std::fprintf(stderr, "vendaro: %s\nVíce v: vendaro --help\n", message.c_str());
    return kExitUsage;
}

// Says why the register cannot start on standard error and, where a window can be shown, in a
// message box; nothing in the folder is touched.
int CannotStart(int argc, char** argv, const std::string& message, int exitCode) {
    std::string line = message;
    std::replace(line.begin(), line.end(), '\r', '\n');
    std::fprintf(stderr, "vendaro: %s\n", line.c_str());
    if (vendaro::ui::WindowsCanBeShown(Arguments(argc, argv), vendaro::ui::DisplayEnvironmentFromProcess())) {
        QApplication app(argc, argv);
        QApplication::setApplicationDisplayName(QStringLiteral("Vendaro"));
        QApplication::setWindowIcon(vendaro::ui::VendaroIcon());
        vendaro::ui::ApplyTouchStyle(app);
        vendaro::ui::QtOperator().error(message);
    }
    return exitCode;
}

// Another register works on the data folder.
int AlreadyRunning(int argc, char** argv, const std::string& message) {
    return CannotStart(argc, argv, message, kExitAlreadyRunning);
}

// A command without a window refused because a register works on the folder.
int Refused(std::string line) {
    std::replace(line.begin(), line.end(), '\r', '\n');
    std::fprintf(stderr, "vendaro: %s\n", line.c_str());
    return kExitAlreadyRunning;
}

int Report(const vendaro::BackupRun& run) {
    std::fputs(run.out.c_str(), stdout);
    if (!run.err.empty())
        std::fprintf(stderr, "vendaro: %s", run.err.c_str());
    return run.exitCode;
}

// --backup: an existing data folder only (nothing is created for it). Its lock is taken when no
// register holds it, so that none starts meanwhile; a running register keeps selling.
int Backup(int argc, char** argv, const std::string& file) {
    const std::filesystem::path dir =
        vendaro::ResolveDataFolder(vendaro::DataFolderInputsFromProcess(argc, argv));
    std::error_code ec;
    if (dir.empty() || !std::filesystem::is_directory(dir, ec)) {
        std::fprintf(stderr, "vendaro: datová složka %s neexistuje; není co zálohovat.\n", dir.c_str());
        return vendaro::BackupRun::kFailed;
    }
    const std::filesystem::path dataDir = std::filesystem::absolute(dir, ec).lexically_normal();
    try {
        const vendaro::InstanceLock lock(dataDir);
        return Report(vendaro::BackupCommand(dataDir, file, lock.held()));
    } catch (const std::exception&) {
        // A folder whose lock cannot be opened (read-only medium) is read without it.
        return Report(vendaro::BackupCommand(dataDir, file, false));
    }
}

// --import-cards: the cards go in without a window, and never while a register works on the folder.
int ImportCards(const std::filesystem::path& dataDir, const vendaro::ui::CommandLine& commandLine,
                const vendaro::InstanceLock& instanceLock) {
    if (!instanceLock.held())
        return Refused(vendaro::AlreadyRunningMessage(dataDir, instanceLock.holderPid()));
    if (const vendaro::Outcome<> usable = vendaro::DataFolderProblem(dataDir, false); !usable) {
        std::string line = usable.message();
        std::replace(line.begin(), line.end(), '\r', '\n');
        std::fprintf(stderr, "vendaro: datová složka není k dispozici: %s\n", line.c_str());
        return kExitDataFolder;
    }
    const vendaro::CardImportRun run =
        vendaro::ImportCardsCommand(dataDir, commandLine.importFile, commandLine.overwriteStock);
    // Written whole: a line may quote a byte a C string would end at.
    std::fwrite(run.out.data(), 1, run.out.size(), stdout);
    std::fwrite(run.err.data(), 1, run.err.size(), stderr);
    return run.exitCode;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace vendaro;
    using namespace vendaro::ui;

    // Kept whole for a start again (Qt takes its own options out of argv).
    const std::vector<std::string> startArguments(argv, argv + argc);

    // Before any window: --help and --version must work without a display.
    const CommandLine commandLine = ParseCommandLine(Arguments(argc, argv));
    switch (commandLine.action) {
        case CommandLine::Action::Help:
            std::fputs(UsageText().c_str(), stdout);
            return 0;
        case CommandLine::Action::Version:
            std::fputs(VersionText().c_str(), stdout);
            return 0;
        case CommandLine::Action::Error:
            return UsageError(commandLine.error);
        case CommandLine::Action::Run:
        case CommandLine::Action::ImportCards:
        case CommandLine::Action::Restore:
            break;
        case CommandLine::Action::Backup:
            if (const auto unknown = UnknownArguments(Arguments(argc, argv)); !unknown.empty())
                return UsageError("neznámá volba: " + unknown.front());
            return Backup(argc, argv, commandLine.archiveFile);
    }

    std::optional<shopdb::ConnectionSettings> shopDb;
    if (!commandLine.shopDb.empty()) {
        Outcome<shopdb::ConnectionSettings> parsed = shopdb::ParseShopDbOption(commandLine.shopDb);
        if (!parsed)
            return UsageError(parsed.message());
        shopDb = *parsed;
    }

    // A data folder that cannot be used: on standard error, and on the screen where the register
    // would have shown its windows.
    const auto unavailable = [&](const std::string& problem) {
        std::string line = problem;
        std::replace(line.begin(), line.end(), '\r', '\n');
        std::fprintf(stderr, "vendaro: datová složka není k dispozici: %s\n", line.c_str());
        if (commandLine.action == CommandLine::Action::Run &&
            WindowsCanBeShown(Arguments(argc, argv), DisplayEnvironmentFromProcess())) {
            QApplication app(argc, argv);
            QApplication::setApplicationDisplayName(QStringLiteral("Vendaro"));
            QApplication::setWindowIcon(VendaroIcon());
            ApplyTouchStyle(app);
            QtOperator().error("Datová složka není k dispozici.\r" + problem);
        }
        return kExitDataFolder;
    };
    std::filesystem::path dataDir;
    try {
        dataDir = PrepareDataFolder(DataFolderInputsFromProcess(argc, argv));
    } catch (const std::exception& e) {
        return unavailable(std::string(e.what()) + kDataFolderAdvice);
    }

    // Held for the whole run, taken before anything is written to the folder.
    std::unique_ptr<InstanceLock> instanceLock;
    try {
        instanceLock = std::make_unique<InstanceLock>(dataDir);
    } catch (const std::exception& e) {
        return unavailable(std::string(e.what()) + kDataFolderAdvice);
    }
    if (commandLine.action == CommandLine::Action::Restore) {
        if (const auto unknown = UnknownArguments(Arguments(argc, argv)); !unknown.empty())
            return UsageError("neznámá volba: " + unknown.front());
        if (!instanceLock->held())
            return Refused(AlreadyRunningMessage(dataDir, instanceLock->holderPid()));
        return Report(RestoreCommand(dataDir, commandLine.archiveFile));
    }
    if (commandLine.action == CommandLine::Action::ImportCards) {
        if (const auto unknown = UnknownArguments(Arguments(argc, argv)); !unknown.empty())
            return UsageError("neznámá volba: " + unknown.front());
        return ImportCards(dataDir, commandLine, *instanceLock);
    }
    if (!instanceLock->held())
        return AlreadyRunning(argc, argv, AlreadyRunningMessage(dataDir, instanceLock->holderPid()));
    // A folder the register cannot write to would end the first sale; it is told before any window.
    if (const Outcome<> usable = DataFolderProblem(dataDir); !usable)
        return unavailable(usable.message());

    SystemClock clock;
    TraceLog trace(LogsFolder(dataDir), clock);
    SetAppTrace(&trace);

    VendaroApplication app(argc, argv);
    // Qt has taken its own options out of argv by now.
    if (const auto unknown = UnknownArguments(Arguments(argc, argv)); !unknown.empty())
        return UsageError("neznámá volba: " + unknown.front());
    trace.write("DPR: Application initialized");

    InstallCrashHandler(LogsFolder(dataDir));

    // An exception that escapes a handler ends the program once the current event returns.
    TAppExceptionLogger logger(LogsFolder(dataDir), clock, [] {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [] { QCoreApplication::exit(1); }, Qt::QueuedConnection);
    });
    SetAppExceptionLogger(&logger);

    QApplication::setApplicationName(QStringLiteral("vendaro"));
    QApplication::setApplicationDisplayName(QStringLiteral("Vendaro"));
    QApplication::setDesktopFileName(QStringLiteral("vendaro"));
    QApplication::setWindowIcon(VendaroIcon());
    // The splash screen's close ends the program, not the last visible window's.
    QApplication::setQuitOnLastWindowClosed(false);
    ApplyTouchStyle(app);
    InstallQtCzech(app, {});

    int exitCode = 1;
    {
        QtOperator op;
        // The register first (settings, session, mail, EET, finishing, start machine), then the windows.
        Shell shell(dataDir, op, trace, clock);
        if (!shell.CreateScreens()) {
            SetAppExceptionLogger(nullptr);
            SetAppTrace(nullptr);
            return 1;
        }
        if (shopDb)
            shell.cashRegister().setShopDbOverride(*shopDb);
        SplashScreen* splash = shell.screens().splashScreen.get();
        QObject::connect(splash, &SplashScreen::halted, &app, [] { QCoreApplication::exit(0); });

        TerminationSignals terminationSignals;
        QObject::connect(&terminationSignals, &TerminationSignals::terminationRequested, splash,
                         [splash](int) { splash->requestOrderlyEnd(); });

        trace.write("DPR: all forms created; enabling START timer");
        splash->EnableTimer();
        exitCode = VendaroApplication::exec();
    }
    SetAppExceptionLogger(nullptr);
    if (const std::optional<RestartRequest> restart = TakeRestartRequest(); restart && exitCode == 0) {
        // The register has ended in order and written its last files: now the restored folder
        // takes the data folder's place.
        if (!restart->restoredFolder.empty()) {
            const Outcome<std::filesystem::path> aside =
                SwapInRestore(dataDir, {restart->restoredFolder, {}}, clock.localNow());
            if (aside) {
                std::fprintf(stderr, "vendaro: data obnovena ze zálohy; původní data jsou v %s\n",
                             aside->c_str());
            } else {
                DiscardRestore({restart->restoredFolder, {}});
                QtOperator().error(aside.message());
            }
        }
        SetAppTrace(nullptr);
        const std::string problem = StartAgain(startArguments);
        std::fprintf(stderr, "vendaro: pokladnu nelze spustit znovu: %s\n", problem.c_str());
        return 1;
    }
    SetAppTrace(nullptr);
    return exitCode;
}
