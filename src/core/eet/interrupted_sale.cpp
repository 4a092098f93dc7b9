/*
 * Recovers a sale whose receipt issuing stopped after its EET message was queued.
 * FindInterruptedSale pairs the unissued transaction record with the untied queue entry of the
 * same receipt number. RecordedEetStep then issues the receipt with that message's number and
 * codes without sending. TiedEntryBytes and TieQueuedSaleToReceipt afterwards tie the entry to the
 * archived receipt.
 */
#include "core/eet/interrupted_sale.h"

#include <charconv>

#include "core/base/atomic_file.h"
#include "core/config/settings.h"
#include "core/ledger/transaction.h"

namespace vendaro {

namespace {

// QueueEntryPath gets a sale whose only set field is the BKP.
std::filesystem::path EntryOf(const std::filesystem::path& dataDir, const std::string& bkp) {
    QueuedSale s;
    s.codes.bkp = bkp;
    return QueueEntryPath(dataDir, s);
}

}  // namespace

// Only the exact names Ucet1.dat to Ucet3.dat match, so "ucet1.dat" gives 0.
int AccountNumberOf(const std::string& accountFile) {
    for (int n = 1; n <= 3; ++n)
        if (accountFile == "Ucet" + std::to_string(n) + ".dat")
            return n;
    return 0;
}

std::optional<InterruptedSale> FindInterruptedSale(const std::filesystem::path& dataDir) {
    std::string bytes;
    if (!ReadFileBytes(TransactionPath(dataDir), bytes))
        return std::nullopt;
    const std::optional<TransactionRecord> record = ParseTransaction(bytes);
    if (!record || record->issued || record->receiptNumber <= 0)
        return std::nullopt;
    // A refund needs both accounts named and skips the account and operation check below.
    const bool refund =
        record->operation == "VRÁCENÍ" && !record->account.empty() && !record->archiveAccount.empty();
    if (!refund && (AccountNumberOf(record->account) == 0 ||
                    (record->operation != "ZAPLACENO" && record->operation != "STORNO")))
        return std::nullopt;
    // The receipt number is compared as text: number 42 matches porad_cis "42" but not "042".
    for (const QueueEntry& e : ReadEetQueue(dataDir)) {
        if (e.sale && e.sale->archive.empty() &&
            e.sale->data.porad_cis == std::to_string(record->receiptNumber)) {
            InterruptedSale found;
            found.storno = record->operation == "STORNO";
            found.account = record->account;
            found.sale = *e.sale;
            found.refund = refund;
            found.refundAccount = record->archiveAccount;
            return found;
        }
    }
    return std::nullopt;
}

EetCodes RecordedEetStep::registerSale(Settings& settings, ReceiptSums& sums, bool) {
    int number = 0;
    const std::string& text = sale_.data.porad_cis;
    // Text that does not start with digits leaves number, and so ePor, at 0.
    std::from_chars(text.data(), text.data() + text.size(), number);
    settings.ePor = number;
    // As the sending did: a shop that is not a VAT payer sends and prints no VAT parts.
    if (settings.BezDPH) {
        sums.Zakl_dan1 = sums.Dan1 = 0;
        sums.Zakl_dan2 = sums.Dan2 = 0;
        sums.Zakl_dan3 = sums.Dan3 = 0;
    }
    EetCodes codes{sale_.fik, sale_.codes.bkp, sale_.codes.pkp, false};
    // Issued as it was registered: at the moment the message carries.
    codes.registeredAt = ParseEetDateTime(sale_.datTrzby);
    return codes;
}

std::optional<std::string> TiedEntryBytes(const std::filesystem::path& dataDir, const std::string& bkp,
                                          const std::string& archiveName, std::filesystem::path& entry) {
    if (bkp.empty())
        return std::nullopt;
    // entry is set before the read, so the caller learns the path even when nothing is returned.
    entry = EntryOf(dataDir, bkp);
    QueueEntry e = ReadQueueEntry(entry);
    if (!e.sale)
        return std::nullopt;
    // Only the returned copy is tied; the file on disk is left as it was.
    e.sale->archive = archiveName;
    e.sale->firstPending = false;
    return SerializeQueuedSale(*e.sale);
}

void TieQueuedSaleToReceipt(const std::filesystem::path& dataDir, const std::string& bkp,
                            const std::string& archiveName) {
    if (bkp.empty())
        return;
    const std::filesystem::path entry = EntryOf(dataDir, bkp);
    QueueEntry e = ReadQueueEntry(entry);
    if (!e.sale)
        return;
    // When the file already holds this tie, the rewrite below is skipped.
    const bool tied = e.sale->archive == archiveName && !e.sale->firstPending;
    e.sale->archive = archiveName;
    e.sale->firstPending = false;
    try {
        // The queue entry goes only when the FIK write into the archive reports success; otherwise
        // it stays, tied, for the sender.
        if (!e.sale->fik.empty() && !archiveName.empty() &&
            WriteFikToArchive(dataDir, *e.sale, e.sale->fik)) {
            RemoveQueueEntry(entry);
            return;
        }
        if (!tied)
            WriteQueueEntry(dataDir, *e.sale);
    } catch (const WriteError&) {
        // The record holds the tied entry; the sender writes the FIK once the folder takes it.
    }
}

}  // namespace vendaro
