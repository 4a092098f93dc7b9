#include "core/register/account_receipt.h"

#include <string>

#include "core/account/account_file.h"
#include "core/account/discount.h"
#include "core/base/decimal_text.h"
#include "core/base/errors.h"
#include "core/base/profile_file.h"
#include "core/config/settings.h"
#include "core/ledger/last_receipt.h"
#include "core/receipt/receipt_printing.h"
#include "core/register/sales_session.h"

namespace vendaro {

std::vector<ReceiptItem> ReadReceiptItems(const std::filesystem::path& accountFile) {
    std::vector<ReceiptItem> items;
    std::error_code ec;
    if (!std::filesystem::exists(accountFile, ec)) {
        return items;
    }
    return ReadReceiptItems(ProfileFile(accountFile));
}

std::vector<ReceiptItem> ReadReceiptItems(const ProfileFile& account) {
    std::vector<ReceiptItem> items;
    const std::int64_t n = till::AccountLineCount(account);
    items.reserve(static_cast<std::size_t>(n));
    for (std::int64_t i = 1; i <= n; ++i) {
        const std::string section = "Data" + std::to_string(i);
        // The same quantity and price the receipt list shows and adds up, so that the printed
        // line, the total, the VAT sums and the EET amount agree.
        const till::LineAmounts amounts = till::ReadLineAmounts(account, i);
        ReceiptItem item;
        item.Kusu = amounts.quantity.toDouble();
        item.Jmeno = account.readString(section, "Jmeno", "?");
        item.DPH = account.readInteger(section, "DPH", 0);
        item.Cena = MoneyText(amounts.price);
        item.unit = account.readString(section, till::kUnitKey, "");
        item.discount = StoredLineDiscount(account, i);
        items.push_back(std::move(item));
    }
    return items;
}

std::optional<Receipt> ComposeAccountReceipt(const till::SalesSession& session, ReceiptKind kind,
                                             std::optional<int> number, Settings& settings, EetStep& eet,
                                             const Clock& clock, Operator& op,
                                             const std::optional<Payment>& payment,
                                             const std::string& cashier) {
    const ProfileFile account(session.accountPath());
    if (!till::CheckReadable(account, op)) {
        return std::nullopt;
    }
    if (const std::string damaged = till::DamagedLinesMessage(account); !damaged.empty()) {
        op.error(damaged);
        return std::nullopt;
    }
    ReceiptInput input;
    input.items = ReadReceiptItems(account);
    input.discount = StoredReceiptDiscount(account);
    input.storno = kind == ReceiptKind::Storno;
    input.CelkovaCena = session.account().CelkovaCena;
    input.number = number;
    input.cashier = cashier;
    if (payment) {
        // Asked for the total the screen showed; the account is the one shown, so they agree. Should
        // they not, the payment is made again for the account's own total in the same kind.
        const Money total = input.storno ? -session.account().total : session.account().total;
        Payment paid = payment->total == total ? *payment : PaymentFor(payment->kind, total);
        if (paid.received && *paid.received < paid.due) {
            paid.received.reset();
        }
        input.payment = paid;
    }
    // The total the receipt reports is the account's, as the sales screen shows it.
    ReceiptSums shown;
    shown.Celk_trzba = session.account().total.toDouble();
    return ComposeReceipt(input, shown, settings, eet, clock, op);
}

std::optional<Receipt> ComposeRefundReceipt(const till::RefundPlan& plan, std::optional<int> number,
                                            Settings& settings, EetStep& eet, const Clock& clock,
                                            Operator& op, const std::optional<Payment>& payment,
                                            const std::string& cashier) {
    const ProfileFile refund = ProfileFile::FromBytes({}, plan.refundAccount);
    ReceiptInput input;
    input.items = ReadReceiptItems(refund);
    input.refundOf = plan.number;
    input.number = number;
    input.cashier = cashier;
    // The refunded amount as an account of these lines would show it.
    const till::AccountView view = till::ReadAccountView(refund, true, settings);
    input.CelkovaCena = view.CelkovaCena;
    if (payment) {
        // How the money went back, made for the refund's own total should the window have been
        // asked for another.
        Payment paid = payment->total == -view.total ? *payment : PaymentFor(payment->kind, -view.total);
        if (paid.received && *paid.received < paid.due) {
            paid.received.reset();
        }
        input.payment = paid;
    }
    ReceiptSums shown;
    shown.Celk_trzba = view.total.toDouble();
    return ComposeReceipt(input, shown, settings, eet, clock, op);
}

bool PrintReceipt(till::SalesSession& session, TextPrinter& printer, Operator& op,
                  const std::vector<std::string>& lines, const Settings& settings,
                  const PrintExtras& extras) {
    session.setLastReceiptLines(lines);
    return PrintOnReceiptPrinter(printer, op, settings, lines, extras);
}

bool PrintLastReceipt(till::SalesSession& session, TextPrinter& printer, Operator& op,
                      const Settings& settings) {
    const std::vector<std::string> lines = session.lastReceiptLines();
    PrintExtras extras;
    extras.logoFolder = session.dataDir();
    return PrintReceipt(session, printer, op, lines, settings, extras);
}

std::optional<ArchivedAccount> CloseSelectedAccount(till::SalesSession& session,
                                                    const std::vector<std::string>& receiptLines,
                                                    const Clock& clock, Operator& op) {
    auto archived = ArchiveAccount(session.dataDir(), session.accountPath(), receiptLines, clock, op);
    session.showSelectedAccount();
    return archived;
}

}  // namespace vendaro
