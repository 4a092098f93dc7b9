#include "core/ledger/pending_receipts.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "core/base/atomic_file.h"
#include "core/base/text_file.h"
#include "core/base/trace_log.h"
#include "core/ledger/archive.h"
#include "core/ledger/pending_archive.h"
#include "core/ledger/transaction.h"

namespace vendaro {

namespace fs = std::filesystem;

PendingRun ArchivePendingReceipts(const fs::path& dataDir) {
    PendingRun run;
    // An interrupted operation first: its archive name may not be written yet. While it cannot be
    // finished nothing else is written (tried again when the operator asks).
    if (!SettleDataFolder(dataDir)) {
        return run;
    }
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
        if (!PendingEntryMoment(whole[i], moment) || !ReadFileBytes(account, bytes)) {
            run.left = static_cast<int>(whole.size() - i);
            run.problem = "Odložený účet " + account.string() + " nelze přečíst.";
            return run;
        }
        // The archive name is chosen first and recorded with the entry, so that an interruption
        // anywhere is finished under the same name: never archived twice, never lost.
        const Outcome<fs::path> name = FreeArchiveName(dataDir, moment);
        std::string problem = name ? std::string() : name.message();
        TransactionRecord record;
        if (name) {
            record.operation = "Archivace";
            record.moment = moment;
            record.archiveName = RelativeToDataDir(dataDir, *name);
            record.archiveAccount = bytes;
            record.receiptLines = ReadTextLines(text);
            record.pendingName = whole[i];
            BeginTransaction(dataDir, record);
            const Outcome<ArchivedAccount> archived =
                ArchiveReceiptAt(dataDir, *name, bytes, record.receiptLines);
            if (!archived) {
                problem = archived.message();
            } else {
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
