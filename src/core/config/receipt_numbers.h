#pragma once
// The receipt number (ePor): the one place that reads it, takes it, gives it back, shows it and
// judges a number typed on the settings screen. Kasomat.cfg stores the number the next receipt
// takes; the live settings show it (with EET: the number the EET step issued last).
//
// A number is taken before anything of its receipt is composed, printed or sent, so that a kill
// leaves at most a gap, never a number printed twice. A stored number that is damaged never
// restarts the numbering: the next one after the highest number the data folder keeps a receipt
// of is taken, and the trace says so.
#include <filesystem>
#include <optional>
#include <string>

#include "core/base/errors.h"
#include "core/base/outcome.h"

namespace vendaro {

class ProfileFile;
class TraceLog;
struct Settings;

// Thrown when the receipt numbers are used up: the stored number is damaged and the highest one
// archived has no successor. The message is Czech; no receipt may be issued.
class ReceiptNumbersExhausted : public Error {
  public:
    using Error::Error;
};

struct ReceiptNumberStep {
    int issued;          // the number read: the receipt just made carries it
    int next;            // the number now stored
    std::string repair;  // Czech, for the operator, when the stored number was damaged
};

class ReceiptNumbers {
  public:
    // settings: the live settings whose ePor shows the number. Both must outlive the object.
    ReceiptNumbers(std::filesystem::path dataDir, Settings& settings);

    // The number the next receipt takes, as stored (1 when the key is missing; repaired when
    // damaged). When no number is left: the largest integer, which take() refuses.
    int next() const;
    // Takes the next number: its successor is stored and the settings show the number taken.
    // Throws WriteError (nothing taken) and ReceiptNumbersExhausted.
    ReceiptNumberStep take();
    // The receipt that took step was not issued: the stored number goes back when nothing else
    // has moved it since. A write that fails leaves the gap (never throws).
    void giveBack(const ReceiptNumberStep& step);
    // After a receipt is issued: without EET the settings show the next number (the one stored,
    // or the successor of the one shown when none was stored by this receipt); with EET they keep
    // the number the EET step issued.
    void showAfterIssue(const std::optional<ReceiptNumberStep>& step);
    // The sales screen's showing: without EET the stored number.
    void show();
    // The stored number, EET or not (the first start's answers).
    void showStored();
    // The settings screen's rule. typed: the field's text when the operator changed it since the
    // load; without a change the stored number stays, because the shown number may be the one a
    // sale has just used. Refused: a text that is not a whole number, a number below 1, and a
    // number below the stored one (every number below it was issued already). On success the
    // settings show the number that the save writes.
    Outcome<int> chooseForSave(const std::optional<std::string>& typed);

    // The configuration load: the settings show the stored number; when no number is left, the
    // largest integer (the sale itself refuses with the reason). A repair is traced.
    static void Load(const ProfileFile& config, TraceLog& trace, Settings& settings);

  private:
    std::filesystem::path dataDir_;
    Settings& settings_;
};

// The same rules without live settings.
int ReadReceiptNumber(const std::filesystem::path& dataDir);
ReceiptNumberStep AdvanceReceiptNumber(const std::filesystem::path& dataDir);
// The receipt number that a save of the settings screen writes, or refused with the Czech reason.
Outcome<int> ReceiptNumberToSave(const std::optional<std::string>& typed, int stored);

}  // namespace vendaro
