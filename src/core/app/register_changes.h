#pragma once
// What the register tells the screens after it changed something they show. The program's
// windows implement it; a screen never redraws another screen's parts itself. The configuration
// load's steps (rate lists, sliders, the settings fields) come through the same interface.
#include <filesystem>
#include <string>

#include "core/config/config_file.h"

namespace vendaro {

class RegisterEetStep;

class RegisterChanges : public ConfigLoadObserver {
  public:
    // The selected account, its lines, its total or the account buttons changed.
    virtual void accountChanged() {}
    // The selected account was shown again (read, switched, or a line added or removed): the
    // customer display mirrors it. Comes at every showing, also inside an operation that then
    // reports accountChanged.
    virtual void accountShown() {}
    // The category page or the goods page changed.
    virtual void goodsChanged() {}
    // The live settings changed outside the settings screen.
    virtual void settingsChanged() {}
    // The receipt e-mail after a sale was sent (or not).
    virtual void receiptMailed(bool /*sent*/) {}
    // The EET step's progress, diagnostics or codes changed.
    virtual void eetProgress(const RegisterEetStep& /*step*/) {}
    // A payment by QR code is asked for: the customer display shows the code (a picture file;
    // empty when there is none) under the caption, until paymentCodeEnded.
    virtual void paymentCodeShown(const std::filesystem::path& /*picture*/, const std::string& /*caption*/) {}
    virtual void paymentCodeEnded() {}
};

}  // namespace vendaro
