// Kill test of a data folder: in each round a child process runs a random mix of sales, removals,
// direct sales, ZAPLACENO, STORNO and Zrušit through the register's own classes and is killed
// with SIGKILL after a random delay; the parent then opens the folder the way start-up does
// (the repair of an interrupted operation, then the pending receipts) and checks it:
//   - stock: each card's level + its quantities in open accounts + in archived accounts (a
//     storno archives its lines negated; one archived empty counts minus its receipt's goods)
//     equals the level it started with;
//   - every receipt number archived is unique and below the stored next number;
//   - every journal line names an archived account with its receipt text beside it, and every
//     archived account is journalled;
//   - no open account is a copy of an archived paid one (paid but still open);
//   - no data file is empty or torn; no transaction record is left.
// Usage: test_crash_rounds [--rounds N] [--seed S] [--keep]. Prints the seed and the counts; the
// exit code is 0 only when every count of a fault is zero.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <string>

#include "core/reports/pending_archive.h"
#include "core/reports/transaction.h"
#include "crash_shop.h"

namespace fs = std::filesystem;
using namespace vendaro;
using namespace vendaro::crash_shop;

int main(int argc, char** argv) {
    ::setenv("TZ", "Europe/Prague", 1);
    int rounds = 300;
    unsigned seed = static_cast<unsigned>(std::random_device{}());
    bool keep = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc) {
            rounds = std::atoi(argv[++i]);
        } else if (std::strcmp(argv[i], "--seed") == 0 && i + 1 < argc) {
            seed = static_cast<unsigned>(std::strtoul(argv[++i], nullptr, 10));
        } else if (std::strcmp(argv[i], "--keep") == 0) {
            keep = true;
        } else {
            std::fprintf(stderr, "usage: %s [--rounds N] [--seed S] [--keep]\n", argv[0]);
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
    std::mt19937 rng(seed);
    Checker checker(dir);
    Counts counts;
    FixedClock traceClock(Clock::TimePoint(std::chrono::seconds(1700000000LL)));
    TraceLog trace(dir / "Logs", traceClock);
    std::map<std::string, int> repairs;
    for (int round = 0; round < rounds; ++round) {
        const unsigned childSeed = static_cast<unsigned>(rng());
        const auto delay = std::chrono::microseconds(2000 + rng() % 120000);
        std::fflush(stdout);
        const pid_t child = ::fork();
        if (child < 0) {
            std::perror("fork");
            return 2;
        }
        if (child == 0) {
            RunChild(dir, childSeed, round);
        }
        ::usleep(static_cast<useconds_t>(delay.count()));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);

        // Start-up: the interrupted operation, then the receipts waiting for the archive.
        const std::string repaired = RepairDataFolder(dir, &trace);
        ArchivePendingReceipts(dir);
        if (!repaired.empty()) {
            ++counts.repaired;
            const std::size_t start = repaired.find(':') + 2;
            ++repairs[repaired.substr(start, repaired.find_first_of("(,;", start) - start)];
        }
        const Counts before = counts;
        checker.check(counts, true);
        ++counts.rounds;
        if (counts.stockMismatches != before.stockMismatches || counts.paidOpen != before.paidOpen ||
            counts.repeatedNumbers != before.repeatedNumbers) {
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
        "records left %d\n",
        counts.rounds, counts.repaired, counts.receipts, counts.repeatedNumbers, counts.numbersBehind,
        counts.paidOpen, counts.stockMismatches, counts.emptyArchiveFiles, counts.tornFiles,
        counts.journalFaults, counts.recordsLeft);
    const int faults = counts.repeatedNumbers + counts.numbersBehind + counts.paidOpen +
                       counts.stockMismatches + counts.emptyArchiveFiles + counts.tornFiles +
                       counts.journalFaults + counts.recordsLeft;
    if (keep || faults != 0) {
        std::printf("data folder kept: %s\n", dir.c_str());
    } else {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    return faults == 0 ? 0 : 1;
}
