#include "core/register/finishing.h"

#include <climits>

#include "core/base/errors.h"
#include "core/base/operator_seam.h"
#include "core/base/profile_file.h"
#include "core/config/settings.h"
#include "core/mail/mail_job.h"
#include "core/receipt/receipt_printing.h"
#include "core/register/account_file.h"
#include "core/register/sales_session.h"

namespace vendaro::till {

SaleFinishing::SaleFinishing(SalesSession& session, Settings& settings, TextPrinter& printer, EmailModule& mail,
                             WaitingWindow& waiting, ReceiptWindow& receiptWindow, Operator& op, const Clock& clock)
    : session_(session),
      settings_(settings),
      printer_(printer),
      mail_(mail),
      waiting_(waiting),
      receiptWindow_(receiptWindow),
      op_(op),
      clock_(clock) {}

// A receipt without its registration would be a receipt the law does not know: refuse before
// anything is composed, printed or archived.
bool SaleFinishing::eetMissing() {
    if (!settings_.PouzivatEET || eet_ != nullptr) {
        return false;
    }
    op_.error(kEetMissing);
    return true;
}

std::optional<Receipt> SaleFinishing::compose(bool storno) {
    session_.storno = storno;
    NoEetStep none;
    EetStep& step = eet_ != nullptr ? *eet_ : none;
    std::optional<Receipt> receipt = VygenerujUctenku(session_, settings_, step, clock_, op_);
    if (receipt) {
        receiptWindow_.showReceipt(receipt->lines);
    }
    return receipt;
}

// TiskUctenky prints; KopieUctenky as well prints a second time. A copy is not tried after the
// first print failed: the operator has been told already and the printer would refuse it too.
int SaleFinishing::printByTheSliders(const std::vector<std::string>& lines) {
    int printed = 0;
    if (settings_.TiskUctenky && TiskUctenky(session_, printer_, op_, lines, settings_)) {
        ++printed;
        if (settings_.KopieUctenky && TiskUctenky(session_, printer_, op_, lines, settings_)) {
            ++printed;
        }
    }
    receiptWindow_.hideReceipt();
    return printed;
}

std::optional<ReceiptNumberStep> SaleFinishing::advanceReceiptNumber() {
    try {
        const ReceiptNumberStep step = AdvanceReceiptNumber(session_.dataDir());
        settings_.ePor = step.next;
        return step;
    } catch (const WriteError& e) {
        // This run must not issue the same number twice even though the file keeps the old one.
        settings_.ePor = settings_.ePor == INT_MAX ? 1 : settings_.ePor + 1;
        op_.error("Číslo příští účtenky nelze uložit do konfigurace.\r" + std::string(e.what()));
        return std::nullopt;
    }
}

// Each line's quantity goes back to its card `times` over. A line without a card is told by
// PriSkladnit2 and skipped; a card that cannot be saved is told with what to return by hand, and
// the other lines go on, so that no line is ever returned twice.
void SaleFinishing::restock(int times) {
    const std::vector<RestockLine> lines = ReadRestockLines(ProfileFile(session_.accountPath()));
    for (const RestockLine& line : lines) {
        Money quantity;
        for (int i = 0; i < times; ++i) {
            quantity += line.Kusu;
        }
        try {
            session_.PriSkladnit2(line.EAN, quantity);
        } catch (const WriteError& e) {
            op_.error("Skladovou kartu " + line.EAN + " nelze uložit; množství " + formatMoney(quantity) +
                      " vraťte na sklad ručně.\r" + std::string(e.what()));
        }
    }
}

FinishOutcome SaleFinishing::ZaplacenoButClick() {
    FinishOutcome out;
    if (eetMissing()) {
        return out;
    }
    const std::optional<Receipt> receipt = compose(false);
    if (!receipt) {
        return out;
    }
    out.composed = true;
    out.printed = printByTheSliders(receipt->lines);
    if (settings_.PosilatUctenkyEmailem) {
        out.mailed = OdeslatUcetEmailemButClick();
    }
    out.archived = UzavritUcetClick(receipt->lines);
    if (!settings_.PouzivatEET) {
        out.number = advanceReceiptNumber();
    }
    return out;
}

FinishOutcome SaleFinishing::StornoButClick() {
    FinishOutcome out;
    if (eetMissing()) {
        return out;
    }
    const std::optional<Receipt> receipt = compose(true);
    if (!receipt) {
        return out;
    }
    out.composed = true;
    out.printed = printByTheSliders(receipt->lines);
    restock(2);
    try {
        ProfileFile account(session_.accountPath());
        EmptyAccount(account);
        account.save();
    } catch (const WriteError& e) {
        // The goods are back in stock already; archiving below still leaves an empty account.
        op_.error("Účet nelze vyprázdnit.\r" + std::string(e.what()));
    }
    out.archived = UzavritUcetClick(receipt->lines);
    session_.NacistKategorii();
    out.goodsPageRebuilt = true;
    // Every receipt issued without EET takes a number of its own, the storno included.
    if (!settings_.PouzivatEET) {
        out.number = advanceReceiptNumber();
    }
    return out;
}

bool SaleFinishing::VyprazdnitUcetButClick() {
    const std::filesystem::path path = session_.accountPath();
    const bool hadLines = AccountLineCount(ProfileFile(path)) > 0;
    if (hadLines) {
        restock(1);
        try {
            ProfileFile account(path);
            EmptyAccount(account);
            account.save();
        } catch (const WriteError& e) {
            op_.error("Účet nelze vyprázdnit.\r" + std::string(e.what()));
        }
    }
    session_.NacistUcet();
    return hadLines;
}

std::optional<ArchivedAccount> SaleFinishing::UzavritUcetClick(const std::vector<std::string>& receiptLines) {
    return vendaro::UzavritUcetClick(session_, receiptLines, clock_, op_);
}

bool SaleFinishing::TiskPosledniUctenkyButClick() {
    const std::vector<std::string> lines = ReceiptLines(session_.PosledniUctenka);
    if (lines.empty()) {
        op_.information(kNoLastReceipt);
        return false;
    }
    receiptWindow_.showReceipt(lines);
    const bool printed = TiskPosledniUctenky(session_, printer_, op_, settings_);
    receiptWindow_.hideReceipt();
    return printed;
}

bool SaleFinishing::AdvSmoothButton1Click() {
    return SendMailJob(mail_, op_, waiting_,
                       AccountMailJob(session_.dataDir(), settings_.AdresaEmailemUctenky, settings_.UcetHlavickaRadek1));
}

bool SaleFinishing::OdeslatUcetEmailemButClick() {
    const bool sent = SendMailJob(mail_, op_, waiting_, ReceiptMailJob(session_.dataDir(), settings_.AdresaEmailemUctenky),
                                  MailReport::None);
    if (receiptMailSent) {
        receiptMailSent(sent);
    }
    return sent;
}

bool SaleFinishing::KopieUctenkyClick(bool on) {
    settings_.KopieUctenky = on;
    try {
        WriteKopieUctenky(session_.dataDir(), on);
        return true;
    } catch (const WriteError& e) {
        op_.error("Nastavení kopie účtenky nelze uložit.\r" + std::string(e.what()));
        return false;
    }
}

bool SaleFinishing::TiskUctenkyClick(bool on) {
    settings_.TiskUctenky = on;
    try {
        WriteTiskUctenky(session_.dataDir(), on);
        return true;
    } catch (const WriteError& e) {
        op_.error("Nastavení tisku účtenky nelze uložit.\r" + std::string(e.what()));
        return false;
    }
}

}  // namespace vendaro::till
