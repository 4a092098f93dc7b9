#pragma once
// A sale whose EET message went out (or may have) while its receipt was being issued, and whose
// issuing a kill cut short: the transaction record still says "being composed" and the EET queue
// holds the message, not yet tied to an archived receipt. Rolling the record back would leave the
// account open to be paid again, and a second payment would register the same goods as a new
// sale. Instead the receipt is issued at start-up with the codes of the message that went out
// (RecordedEetStep), and the message stays queued as a repeat.
#include <filesystem>
#include <optional>
#include <string>

#include "core/eet/eet_queue.h"
#include "core/receipt/eet_step.h"

namespace vendaro {

struct InterruptedSale {
    bool storno = false;
    std::string account;  // the account file, relative to the data folder ("Ucet2.dat")
    QueuedSale sale;      // its queued message
};

// Read before the start-up repair rolls the record back; nothing when there is no such sale.
std::optional<InterruptedSale> FindInterruptedSale(const std::filesystem::path& dataDir);

// The account number (1 to 3) of an account file name; 0 for any other name.
int AccountNumberOf(const std::string& accountFile);

// The EET step of a receipt issued for a message already sent: nothing is sent and no number is
// taken; the receipt gets the message's number and codes (and its FIK when it was confirmed).
class RecordedEetStep final : public EetStep {
  public:
    explicit RecordedEetStep(QueuedSale sale) : sale_(std::move(sale)) {}
    EetCodes registerSale(Settings& settings, ReceiptSums& sums, bool storno) override;

  private:
    QueuedSale sale_;
};

// Once the receipt of a queued sale is issued under archiveName (relative, without extension):
// the entry is tied to it; a confirmed one gets its FIK into the archive entry and leaves the
// queue. Never throws: what could not be written, the sender finishes.
void TieQueuedSaleToReceipt(const std::filesystem::path& dataDir, const std::string& bkp,
                            const std::string& archiveName);
// The entry's bytes once tied to the archive name, for the issuing's transaction record; nothing
// when the sale has no readable entry.
std::optional<std::string> TiedEntryBytes(const std::filesystem::path& dataDir, const std::string& bkp,
                                          const std::string& archiveName, std::filesystem::path& entry);

}  // namespace vendaro
