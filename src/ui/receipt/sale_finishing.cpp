/*
 * Connects the core's sale finishing to the shell's windows. The waiting and receipt adapters look
 * up Form10 and Form9 on the shell at each call and do nothing while these are missing.
 * SaleFinishingUi builds the core from the shell's services together with its own printer and
 * adapters.
 */
#include "ui/receipt/sale_finishing.h"

#include <QLabel>
#include <QPushButton>

#include "core/eet/register_eet_step.h"
#include "ui/app/shell.h"
#include "ui/app/show_at_once.h"
#include "ui/app/waiting_window.h"
#include "ui/config/settings_screen.h"
#include "ui/receipt/receipt_window.h"

namespace vendaro::ui {

void WaitingWindowOf::show(const std::string& title) {
    TForm10* w = shell_.screens().Form10;
    // The window is not made yet: the title is not shown.
    if (w == nullptr)
        return;
    w->Titulek->setText(QString::fromStdString(title));
    w->setWindowTitle(QString::fromStdString(title));
    // The operation that follows blocks the event loop.
    ShowAtOnce(*w);
}

void WaitingWindowOf::close() {
    if (TForm10* w = shell_.screens().Form10)
        w->hide();
}

void ReceiptWindowOf::showReceipt(const std::vector<std::string>& lines) {
    TForm9* w = shell_.screens().Form9;
    if (w == nullptr)
        return;
    w->setLines(lines);
    ShowAtOnce(*w);
}

void ReceiptWindowOf::hideReceipt() {
    if (TForm9* w = shell_.screens().Form9)
        w->hide();
}

// core_ is declared after printer_, waiting_ and receiptWindow_, so these are constructed before
// it is given them.
SaleFinishingUi::SaleFinishingUi(Shell& shell)
    : shell_(shell),
      waiting_(shell),
      receiptWindow_(shell),
      core_(shell.session(), shell.settings(), printer_, shell.email(), waiting_, receiptWindow_, shell.op(),
            shell.clock()) {
    // The caption of the settings screen's mail button follows each send; it is left alone while
    // that screen does not exist.
    core_.receiptMailSent = [this](bool sent) {
        if (TForm6* settings = shell_.screens().Form6)
            settings->OdeslatUcetEmailemBut->setText(QString::fromStdString(ReceiptMailCaption(sent)));
    };
}

till::SaleFinishing& SaleFinishingUi::core() {
    // Only while no step was chosen and the core has none; if Form6 is not made yet, the next call
    // tries again.
    if (!eetChosen_ && core_.eetStep() == nullptr) {
        if (TForm6* settings = shell_.screens().Form6)
            core_.setEetStep(&settings->eetStep());
    }
    return core_;
}

}  // namespace vendaro::ui
