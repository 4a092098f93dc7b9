/*
 * Links a storno account to an issued receipt and reads that link back, using two keys in the
 * account's [Data] section. LinkStorno looks up the typed receipt and writes its number and
 * archive entry into the account, and LinkedReceipt reads the number back. StornoReturns walks the
 * sales journal and keeps the archived accounts whose receipt text holds the storno banner and
 * whose source key matches. It then sums their returned quantities per code.
 * UnlinkedStornoQuestion calls it with no archive name to find stornos that named no receipt.
 */
#include "core/register/storno_link.h"

#include <algorithm>
#include <cstdint>

#include "core/account/account_file.h"
#include "core/base/decimal_text.h"
#include "core/base/errors.h"
#include "core/base/profile_file.h"
#include "core/base/text_file.h"
#include "core/ledger/archive.h"
#include "core/ledger/transaction.h"
#include "core/receipt/receipt_text.h"

namespace vendaro::till {

namespace fs = std::filesystem;

Outcome<int> LinkStorno(const fs::path& dataDir, const fs::path& accountFile, std::string_view typed) {
    // A receipt that cannot be found refuses before the account is opened, so nothing is written.
    Outcome<IssuedReceipt> found = FindIssuedReceipt(dataDir, typed);
    if (!found) {
        return Refusal{found.message()};
    }
    ProfileFile account(accountFile);
    if (account.unreadable()) {
        return Refusal{"Soubor „" + accountFile.string() + "“ nelze přečíst. Nic nebylo změněno."};
    }
    // Both keys go into the profile before a single save, so a failed save leaves neither in the
    // file. The archive entry is stored relative to dataDir, the same conversion StornoReturns
    // applies before comparing.
    account.writeInteger("Data", kStornoOfKey, found->number);
    account.writeString("Data", kStornoSourceKey, RelativeToDataDir(dataDir, found->archiveName));
    try {
        account.save();
    } catch (const WriteError& e) {
        return Refusal{std::string("Účet nelze zapsat: ") + e.what()};
    }
    return found->number;
}

std::optional<int> LinkedReceipt(const fs::path& accountFile) {
    const ProfileFile account(accountFile);
    const std::int64_t number = account.readInteger("Data", kStornoOfKey, 0);
    // A missing key reads as 0 and gives nothing. Values above INT32_MAX are refused too, so the
    // cast below cannot overflow.
    if (number <= 0 || number > INT32_MAX) {
        return std::nullopt;
    }
    return static_cast<int>(number);
}

std::map<std::string, Money> StornoReturns(const fs::path& dataDir,
                                           const std::optional<fs::path>& archiveName) {
    std::map<std::string, Money> returned;
    // Without an archive name, wanted stays empty and so matches the archived stornos whose source
    // key is absent, since the key is read below with an empty default.
    const std::string wanted = archiveName ? RelativeToDataDir(dataDir, *archiveName) : std::string();
    for (const std::string& entry : ReadJournalLines(JournalPath(dataDir))) {
        // Journal lines name the archived .dat file. Dropping the extension gives the stem from
        // which both the receipt text and the account file are reached.
        const fs::path name = fs::path(entry).replace_extension();
        const std::vector<std::string> text = ReadTextLines(fs::path(name).concat(".txt"));
        // The banner must be a whole line of the receipt text. Archives of plain sales have no
        // such line and are skipped.
        if (std::find(text.begin(), text.end(), kStornoBanner) == text.end()) {
            continue;
        }
        const ProfileFile storno(fs::path(name).concat(".dat"));
        if (storno.readString("Data", kStornoSourceKey, "") != wanted) {
            continue;
        }
        const std::int64_t n = AccountLineCount(storno);
        for (std::int64_t i = 1; i <= n; ++i) {
            const std::string section = "Data" + std::to_string(i);
            // Archived negated: the goods came back.
            const Money quantity = ReadMoney(storno, section, "Kusu", Money{});
            // Only negative quantities count, and subtracting them makes the sum positive: lines
            // of -2 and -1 for one EAN give 3. Lines without an EAN gather under the key "Bez
            // EANu".
            if (quantity < Money{}) {
                returned[storno.readString(section, "EAN", "Bez EANu")] -= quantity;
            }
        }
    }
    return returned;
}

std::string UnlinkedStornoQuestion(const fs::path& dataDir, const RefundPlan& plan) {
    const std::map<std::string, Money> unlinked = StornoReturns(dataDir, std::nullopt);
    std::string codes;
    for (const RestockLine& line : plan.restock) {
        // Each code is listed once even when several restock lines share it. The search includes
        // the quotation marks, so a code contained in a longer one is not mistaken for it.
        if (unlinked.contains(line.EAN) && codes.find("„" + line.EAN + "“") == std::string::npos) {
            codes += (codes.empty() ? "„" : ", „") + line.EAN + "“";
        }
    }
    if (codes.empty()) {
        return {};
    }
    return "Zboží s kódem " + codes +
           " už dnes vrátilo storno, které neuvádí účtenku.\r"
           "Opravdu vrátit peníze za zboží účtenky č. " +
           std::to_string(plan.number) + "?";
}

}  // namespace vendaro::till
