#pragma once
// What the sales screen finishes a sale with: the CUPS printer, the receipt window, the waiting
// window and the core's finishing operations on the shell's session and live settings. The sales
// screen owns one; its handlers call core() and redraw.
//
// EET: the register's EET step belongs to the settings screen, which is made after the sales
// screen; core() takes it up on first use unless another step was set with setEetStep(). Without
// any step a register with PouzivatEET on refuses to finish a sale (the operator is told).
#include <string>
#include <vector>

#include "core/mail/mail_job.h"
#include "core/receipt/cups_printer.h"
#include "core/register/finishing.h"

namespace vendaro::ui {

class Shell;

// TForm10 for operations of core that wait behind it. The window is looked up at each use:
// it is made after the sales screen.
class WaitingWindowOf final : public WaitingWindow {
public:
    explicit WaitingWindowOf(Shell& shell) : shell_(shell) {}
    void show(const std::string& title) override;
    void close() override;

private:
    Shell& shell_;
};

// TForm9, looked up at each use like the waiting window.
class ReceiptWindowOf final : public till::ReceiptWindow {
public:
    explicit ReceiptWindowOf(Shell& shell) : shell_(shell) {}
    void showReceipt(const std::vector<std::string>& lines) override;
    void hideReceipt() override;

private:
    Shell& shell_;
};

class SaleFinishingUi {
public:
    explicit SaleFinishingUi(Shell& shell);

    till::SaleFinishing& core();
    TextPrinter& printer() { return printer_; }
    WaitingWindow& waiting() { return waiting_; }
    // An EET step of the caller's instead of the settings screen's; it must outlive this object.
    void setEetStep(EetStep* step) {
        core_.setEetStep(step);
        eetChosen_ = true;
    }

private:
    Shell& shell_;
    CupsPrinter printer_;
    WaitingWindowOf waiting_;
    ReceiptWindowOf receiptWindow_;
    till::SaleFinishing core_;
    bool eetChosen_ = false;
};

}  // namespace vendaro::ui
