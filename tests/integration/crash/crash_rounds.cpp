// Kill test of a data folder: in each round a child process runs a random mix of sales, removals,
// direct sales, ZAPLACENO, STORNO, Zrušit, deliveries and stock counts through the register's own
// classes and is killed with SIGKILL after a random delay; the parent then opens the folder the
// way start-up does (the repair of an interrupted operation, then the pending receipts) and checks it:
//   - stock: each card's level + its quantities in open accounts + in archived accounts (a
//     storno archives its lines negated; one archived empty counts minus its receipt's goods)
//     - what kept deliveries brought and kept counts changed equals the level it started with;
//   - every receipt number archived is unique and below the stored next number;
//   - every journal line names an archived account with its receipt text beside it, and every
//     archived account is journalled;
//   - no open account is a copy of an archived paid one (paid but still open);
//   - no data file is empty or torn; no transaction record is left.
// A disk that fills up is part of it: in a quarter of the rounds that need a repair the start is
// on a full disk from a random step of the repair. The repair then fails, every operation tried
// meanwhile must leave every file as it was, and the operator's retry once the disk has room
// finishes it.
// Every child also refunds lines of issued receipts. With --eet the shop registers every receipt
// with the EET test service (HTTPS on 127.0.0.1, in a process of its own) and its sender repeats
// what waits in the queue; in a third of the rounds the child ends itself right after the answer
// to one of its sendings, before the receipt is recorded, and the start issues that receipt with
// the message's codes as the register does.
// With --power-cut the child flushes as the register does (deferred flushing: a sale's record is
// its only flush, the files follow later), and each kill is a power cut: the folder is made what
// its disk held, only what was flushed (flushed_image.h). When the kill found no operation in
// flight, the folder after the start must be exactly what the last finished operation left: a
// power cut loses nothing the screen showed as done.
// Usage: test_crash_rounds [--rounds N] [--seed S] [--keep] [--eet] [--power-cut]. Prints the seed and the
// counts; the exit code is 0 only when every count of a fault is zero.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <random>
#include <string>

#include "core/base/atomic_file.h"
#include "core/ledger/pending_archive.h"
#include "core/ledger/transaction.h"
#include "crash_shop.h"
#include "flushed_image.h"

namespace fs = std::filesystem;
using namespace vendaro;
using namespace vendaro::crash_shop;

namespace {

// Every write fails from the gFailFrom-th on, as on a disk that is full.
int gWrites = 0;
int gFailFrom = 0;

bool DiskFull(const fs::path&) {
    return ++gWrites >= gFailFrom;
}

// Every data file with its bytes (the logs aside).
std::map<std::string, std::string> Snapshot(const fs::path& dir) {
    std::map<std::string, std::string> files;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string rel = it->path().lexically_relative(dir).string();
        std::string bytes;
        if (it->is_regular_file() && rel.rfind("Logs", 0) != 0 && ReadFileBytes(it->path(), bytes)) {
            files[rel] = std::move(bytes);
        }
    }
    return files;
}

// What a cashier would try at a register whose repair failed: every kind of operation once.
void TryEveryOperation(const fs::path& dir, unsigned seed) {
    std::mt19937 rng(seed);
    Settings settings;
    settings.PouzivatEET = false;
    settings.TiskUctenky = true;
    settings.ProdejMinus = true;
    QuietOperator op;
    FixedClock clock(Clock::TimePoint(std::chrono::seconds(1600000000LL)));
    testing::RecordingPrinter printer;
    NoWindows windows;
    EmailModule mail(dir, clock);
    till::SalesSession session(dir, settings, op, clock);
    till::SaleFinishing finishing(session, settings, printer, mail, windows, windows, op, clock);
    session.selectAccount(1 + static_cast<int>(rng() % 3));
    session.sellCode(Code(1), "1");
    session.sellGoods(Code(2));
    session.addDirectSale({"Prime", "25", "1", 0});
    session.removeLine(0);
    finishing.payAccount();
    finishing.stornoAccount();
    finishing.emptyAccount();
}

// Starts the EET test service in a child process; its address, empty when it did not start.
std::string StartEetService(pid_t& server) {
    (void)testing::eet::CertDir();  // made here, before any process is forked
    int fds[2];
    if (::pipe(fds) != 0) {
        std::perror("pipe");
        return {};
    }
    server = ::fork();
    if (server == 0) {
        ::close(fds[0]);
        testing::eet::Server service;
        const int port = service.port();
        if (::write(fds[1], &port, sizeof port) != static_cast<ssize_t>(sizeof port))
            ::_exit(1);
        ::close(fds[1]);
        for (;;) ::pause();
    }
    ::close(fds[1]);
    int port = 0;
    const bool read = server > 0 && ::read(fds[0], &port, sizeof port) == static_cast<ssize_t>(sizeof port);
    ::close(fds[0]);
    if (!read) {
        std::fprintf(stderr, "the EET test service did not start\n");
        return {};
    }
    return "https://127.0.0.1:" + std::to_string(port) + testing::eet::Server::kPath;
}

}  // namespace

int main(int argc, char** argv) {
    ::setenv("TZ", "Europe/Prague", 1);
    int rounds = 300;
    unsigned seed = static_cast<unsigned>(std::random_device{}());
    bool keep = false;
    bool eet = false;
    bool powerCut = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc) {
            rounds = std::atoi(argv[++i]);
        } else if (std::strcmp(argv[i], "--seed") == 0 && i + 1 < argc) {
            seed = static_cast<unsigned>(std::strtoul(argv[++i], nullptr, 10));
        } else if (std::strcmp(argv[i], "--keep") == 0) {
            keep = true;
        } else if (std::strcmp(argv[i], "--eet") == 0) {
            eet = true;
        } else if (std::strcmp(argv[i], "--power-cut") == 0) {
            powerCut = true;
        } else {
            std::fprintf(stderr, "usage: %s [--rounds N] [--seed S] [--keep] [--eet] [--power-cut]\n",
                         argv[0]);
            return 2;
        }
    }
    std::printf("crash rounds: %d, seed %u (repeat with --seed %u)\n", rounds, seed, seed);
    std::fflush(stdout);

    std::string folder = (fs::temp_directory_path() / "vendaro-crash-XXXXXX").string();
    if (::mkdtemp(folder.data()) == nullptr) {
        std::perror("mkdtemp");
        return 2;
    }
    const fs::path dir = folder;
    MakeShop(dir);
    // The EET service in a process of its own: the children are forked from a parent without
    // threads, and its answers are signed as the real service's are.
    std::string url;
    pid_t server = -1;
    if (eet) {
        AddEetTrust(dir);
        url = StartEetService(server);
        if (url.empty())
            return 2;
    }
    std::mt19937 rng(seed);
    Checker checker(dir);
    Counts counts;
    FixedClock traceClock(Clock::TimePoint(std::chrono::seconds(1700000000LL)));
    TraceLog trace(dir / "Logs", traceClock);
    std::map<std::string, int> repairs;
    int reissued = 0;  // sales sent before a kill and issued at the next start
    int notReissued = 0;
    int failedRepairs = 0;         // starts on a full disk whose repair could not finish
    int writesWhileUnsettled = 0;  // files changed while a failed repair refused writes
    int powerCutsChecked = 0;      // power cuts with nothing in flight, compared with the last state
    int lostAtPowerCut = 0;        // of those, folders unlike what the last operation left
    const fs::path image = fs::path(folder + "-disk");
    const fs::path confirmed = fs::path(folder + "-confirmed");
    for (int round = 0; round < rounds; ++round) {
        const unsigned childSeed = static_cast<unsigned>(rng());
        // A sale registered with EET takes a round trip: the children of an EET shop live longer.
        // A power cut's child waits between operations (the cashier's next scan) and lives longer.
        const auto delay = std::chrono::microseconds(2000 + rng() % (eet        ? 2500000
                                                                     : powerCut ? 400000
                                                                                : 120000));
        ChildExtras extras;
        extras.refunds = true;
        extras.eetUrl = url;
        extras.killAfterSending = eet && rng() % 3 == 0 ? 1 + static_cast<int>(rng() % 3) : 0;
        if (powerCut) {
            StartFlushedImage(dir, image);
            extras.deferred = true;
            extras.confirmed = confirmed;
            std::error_code removed;
            fs::remove(confirmed, removed);
        }
        std::fflush(stdout);
        const pid_t child = ::fork();
        if (child < 0) {
            std::perror("fork");
            return 2;
        }
        if (child == 0) {
            if (powerCut) {
                KeepFlushedImage();
            }
            // A power cut most often finds the register waiting for the next scan.
            RunChild(dir, childSeed, round, std::chrono::microseconds(powerCut ? 5000 : 0), 1, extras);
        }
        ::usleep(static_cast<useconds_t>(delay.count()));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        std::string inFlight;
        if (powerCut) {
            MakeFolderFromImage(dir, image);
            ReadFileBytes(confirmed, inFlight);
        }

        // A start on a full disk: the repair fails from a random step on; the operations tried
        // meanwhile change nothing; the operator's retry, once there is room, finishes it.
        std::error_code ec;
        bool changedMeanwhile = false;
        // A sale whose message went out: read before the repair rolls its record back.
        const std::optional<InterruptedSale> interrupted =
            eet ? FindInterruptedSale(dir) : std::optional<InterruptedSale>();
        if (fs::exists(TransactionPath(dir), ec) && !interrupted && rng() % 4 == 0) {
            gWrites = 0;
            gFailFrom = 1 + static_cast<int>(rng() % 4);
            SetWriteFailureInjector(&DiskFull);
            RepairDataFolder(dir, &trace);
            ArchivePendingReceipts(dir);
            SetWriteFailureInjector(nullptr);  // room again, but nothing may write before the retry
            if (!UnsettledReason(dir).empty()) {
                ++failedRepairs;
                const auto before = Snapshot(dir);
                TryEveryOperation(dir, static_cast<unsigned>(rng()));
                changedMeanwhile = Snapshot(dir) != before;
                writesWhileUnsettled += changedMeanwhile ? 1 : 0;
            }
        }
        // Start-up: the interrupted operation, then the receipts waiting for the archive.
        const std::string repaired = RepairDataFolder(dir, &trace);
        ArchivePendingReceipts(dir);
        if (interrupted) {
            ++reissued;
            if (!IssueInterruptedSale(dir, *interrupted, url, round)) {
                ++notReissued;
                std::printf("round %d: the sale sent before the kill could not be issued\n", round);
            }
        }
        if (!repaired.empty()) {
            ++counts.repaired;
            const std::size_t start = repaired.find(':') + 2;
            ++repairs[repaired.substr(start, repaired.find_first_of("(,;", start) - start)];
        }
        const Counts before = counts;
        checker.check(counts, true);
        ++counts.rounds;
        bool lost = false;
        if (powerCut && inFlight == "0") {
            ++powerCutsChecked;
            const auto last = ReadSnapshot(fs::path(confirmed).concat(".snap"));
            const auto now = DataFiles(dir);
            if (now != last) {
                lost = true;
                ++lostAtPowerCut;
                for (const auto& [name, bytes] : last) {
                    if (now.count(name) == 0 || now.at(name) != bytes) {
                        std::printf("round %d: %s is not as the last operation left it\n", round,
                                    name.c_str());
                    }
                }
                for (const auto& [name, bytes] : now) {
                    if (last.count(name) == 0) {
                        std::printf("round %d: %s was not there after the last operation\n", round,
                                    name.c_str());
                    }
                }
            }
        }
        if (counts.stockMismatches != before.stockMismatches || counts.paidOpen != before.paidOpen ||
            counts.repeatedNumbers != before.repeatedNumbers || counts.refundFaults != before.refundFaults ||
            counts.eetTwice != before.eetTwice || counts.eetLost != before.eetLost ||
            counts.eetUntied != before.eetUntied || changedMeanwhile || lost) {
            std::printf("round %d (child seed %u, delay %lld us): %s\n", round, childSeed,
                        static_cast<long long>(delay.count()), repaired.c_str());
            break;  // later rounds would count the same fault again
        }
    }
    for (const auto& [what, n] : repairs) {
        std::printf("repaired at start: %3d x %s\n", n, what.c_str());
    }
    std::printf(
        "rounds %d, interrupted operations repaired %d, receipts archived %d\n"
        "repeated receipt numbers %d, next number behind %d, paid accounts left open %d, "
        "stock/line mismatches %d, empty archive files %d, torn files %d, journal faults %d, "
        "records left %d, payment faults %d\n",
        counts.rounds, counts.repaired, counts.receipts, counts.repeatedNumbers, counts.numbersBehind,
        counts.paidOpen, counts.stockMismatches, counts.emptyArchiveFiles, counts.tornFiles,
        counts.journalFaults, counts.recordsLeft, counts.paymentFaults);
    std::printf("starts whose repair failed on a full disk %d, files changed meanwhile %d\n", failedRepairs,
                writesWhileUnsettled);
    std::printf("refund receipts %d, refund faults %d\n", counts.refunds, counts.refundFaults);
    if (powerCut) {
        std::printf("power cuts with nothing in flight %d, folders unlike the last operation's %d\n",
                    powerCutsChecked, lostAtPowerCut);
    }
    if (eet) {
        ::kill(server, SIGKILL);
        ::waitpid(server, nullptr, 0);
        std::printf(
            "EET: sales sent but not recorded, issued at start %d (failed %d); damaged queue entries %d, "
            "sales on two receipts %d, registered receipts lost %d, queued sales of no receipt %d, "
            "still queued %zu\n",
            reissued, notReissued, counts.eetDamaged, counts.eetTwice, counts.eetLost, counts.eetUntied,
            ReadEetQueue(dir).size());
    }
    const int faults = counts.repeatedNumbers + counts.numbersBehind + counts.paidOpen +
                       counts.stockMismatches + counts.emptyArchiveFiles + counts.tornFiles +
                       counts.journalFaults + counts.recordsLeft + counts.paymentFaults +
                       writesWhileUnsettled + counts.refundFaults + counts.eetDamaged + counts.eetTwice +
                       counts.eetLost + counts.eetUntied + notReissued + lostAtPowerCut;
    if (keep || faults != 0) {
        std::printf("data folder kept: %s\n", dir.c_str());
    } else {
        std::error_code ec;
        fs::remove_all(dir, ec);
        fs::remove_all(image, ec);
        fs::remove(confirmed, ec);
        fs::remove(fs::path(confirmed).concat(".snap"), ec);
    }
    return faults == 0 ? 0 : 1;
}
