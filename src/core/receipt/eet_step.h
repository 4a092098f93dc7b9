#pragma once
// The EET step as the receipt composition sees it: registering the sale of the receipt being
// composed and handing back the codes that the receipt's EET block prints.
#include <chrono>
#include <optional>
#include <string>

#include "core/receipt/receipt_sums.h"

namespace vendaro {

struct Settings;

// What the EET step leaves for the receipt.
struct EetCodes {
    std::string FIK;
    std::string BKP;
    std::string PKP;
    bool OFFLine = false;  // the sale was not sent: the receipt prints the PKP
    // The sale's moment as registered (dat_trzby): the receipt's time of issue, so that printed
    // and registered time agree. Nothing: the receipt takes its own.
    std::optional<std::chrono::system_clock::time_point> registeredAt = std::nullopt;
};

class EetStep {
  public:
    virtual ~EetStep() = default;
    // Runs for every receipt while PouzivatEET is on, after the VAT breakdown: configures the EET
    // client from settings, takes the receipt number (settings.ePor shows it afterwards; the
    // stored number advances), registers the sale given by sums (already negated for a storno;
    // it may set the VAT parts of rates 1 to 3 to zero for a shop that is not a VAT payer) and
    // returns the codes. An unsuccessful registration is not an error: it returns what could be
    // computed (no FIK). Errors it throws leave the composition unfinished.
    virtual EetCodes registerSale(Settings& settings, ReceiptSums& sums, bool storno) = 0;
};

// For a register that does not register sales: sends nothing, leaves the receipt number and the
// sums alone and returns no codes. With PouzivatEET on, its receipts carry empty BKP and PKP.
class NoEetStep final : public EetStep {
  public:
    EetCodes registerSale(Settings&, ReceiptSums&, bool) override { return {}; }
};

}  // namespace vendaro
