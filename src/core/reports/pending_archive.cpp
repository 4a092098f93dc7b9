#include "core/reports/pending_archive.h"

#include <algorithm>
#include <cstdio>

#include "core/app/trace_log.h"
#include "core/base/atomic_file.h"
#include "core/base/errors.h"
#include "core/base/text_file.h"
#include "core/register/transaction.h"
#include "core/reports/archive.h"

namespace vendaro {

namespace fs = std::filesystem;

namespace {

std::string Stem(const LocalTime& t) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d%02d%02d-%02d%02d%02d", t.year, t.month, t.day, t.hour, t.minute,
                  t.second);
    return buf;
}

// The moment of an entry's name (yyyymmdd-hhnnss, maybe _n after it); false for another name.
bool MomentOf(const std::string& stem, LocalTime& t) {
    if (stem.size() < 15 || stem[8] != '-') {
        return false;
    }
    for (std::size_t i = 0; i < 15; ++i) {
        if (i != 8 && (stem[i] < '0' || stem[i] > '9')) {
            return false;
        }
    }
    const auto number = [&](std::size_t at, std::size_t len) { return std::stoi(stem.substr(at, len)); };
    t = LocalTime{};
    t.year = number(0, 4);
    t.month = number(4, 2);
    t.day = number(6, 2);
    t.hour = number(9, 2);
    t.minute = number(11, 2);
    t.second = number(13, 2);
    return t.month >= 1 && t.month <= 12 && t.day >= 1 && t.day <= 31 && t.hour <= 23 && t.minute <= 59 &&
           t.second <= 60;
}

void RemoveQuietly(const fs::path& file) {
    std::error_code ec;
    fs::remove(file, ec);
}

}  // namespace

std::string KeepPendingReceipt(const fs::path& dataDir, const PendingReceipt& entry) {
    const fs::path folder = dataDir / kPendingArchiveFolder;
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (!fs::is_directory(folder, ec)) {
        return "Nelze vytvořit složku " + folder.string() + ".";
    }
    const std::string stem = Stem(entry.moment);
    for (int n = 1; n <= 10000; ++n) {
        const std::string name = n == 1 ? stem : stem + "_" + std::to_string(n);
        const fs::path text = folder / (name + ".txt");
        const fs::path account = folder / (name + ".dat");
        if (fs::exists(text, ec) || fs::exists(account, ec)) {
            continue;
        }
        try {
            WriteTextLines(text, entry.receiptLines, LineEnd::CrLf);
            WriteFileAtomic(account, entry.accountBytes);
        } catch (const WriteError& e) {
            RemoveQuietly(account);
            RemoveQuietly(text);
            return e.what();
        }
        return {};
    }
    return "Ve složce " + folder.string() + " není volné jméno.";
}

PendingRun ArchivePendingReceipts(const fs::path& dataDir) {
    PendingRun run;
    // An interrupted operation first: its archive name may not be written yet.
    RepairDataFolder(dataDir, AppTrace());
    const fs::path folder = dataDir / kPendingArchiveFolder;
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
        return run;
    }
    std::vector<std::string> whole;
    std::vector<fs::path> halves;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path file = it->path();
        if (file.extension() == ".dat") {
            whole.push_back(file.stem().string());
        } else if (file.extension() == ".txt" && !fs::exists(fs::path(file).replace_extension(".dat"), ec)) {
            halves.push_back(file);
        }
    }
    for (const fs::path& half : halves) {
        RemoveQuietly(half);
    }
    // The names sort by moment: the journal keeps the order in which the receipts were issued.
    std::sort(whole.begin(), whole.end());
    for (std::size_t i = 0; i < whole.size(); ++i) {
        const fs::path account = folder / (whole[i] + ".dat");
        const fs::path text = folder / (whole[i] + ".txt");
        LocalTime moment;
        std::string bytes;
        if (!MomentOf(whole[i], moment) || !ReadFileBytes(account, bytes)) {
            run.left = static_cast<int>(whole.size() - i);
            run.problem = "Odložený účet " + account.string() + " nelze přečíst.";
            return run;
        }
        // The archive name is chosen first and recorded with the entry, so that an interruption
        // anywhere is finished under the same name: never archived twice, never lost.
        std::string problem;
        const std::optional<fs::path> name = FreeArchiveName(dataDir, moment, problem);
        TransactionRecord record;
        if (name) {
            record.operation = "Archivace";
            record.moment = moment;
            record.archiveName = RelativeToDataDir(dataDir, *name);
            record.archiveAccount = bytes;
            record.receiptLines = ReadTextLines(text);
            record.pendingName = whole[i];
            BeginTransaction(dataDir, record);
            const ArchiveAttempt attempt = ArchiveReceiptAt(dataDir, *name, bytes, record.receiptLines);
            problem = attempt.problem;
            if (attempt.archived) {
                // The journal names the archived copy now; the entry goes, its account copy first,
                // so that an interruption leaves at most a half that the next run removes.
                RemoveQuietly(account);
                RemoveQuietly(text);
            }
            EndTransaction(dataDir);
        }
        if (!problem.empty()) {
            run.left = static_cast<int>(whole.size() - i);
            run.problem = problem;
            return run;
        }
        ++run.archived;
    }
    return run;
}

}  // namespace vendaro
