// The discounts of the selected account: one road for a line's and the receipt's, so that whatever
// must be checked before a discount is given is checked in one place.
#include "core/base/decimal_text.h"
#include "core/base/errors.h"
#include "core/base/profile_file.h"
#include "core/config/settings.h"
#include "core/receipt/payment.h"
#include "core/register/sales_session.h"

namespace vendaro::till {

std::optional<Discount> SalesSession::discountOf(std::optional<int> line) const {
    const ProfileFile account(accountPath());
    if (!line) {
        return StoredReceiptDiscount(account);
    }
    return StoredLineDiscount(account, static_cast<std::int64_t>(*line) + 1);
}

Outcome<SalesSession::DiscountPlan> SalesSession::planDiscount(const DiscountRequest& request) const {
    if (request.line && *request.line < 0) {
        return Refusal{"Vyberte v účtence položku, které chcete dát slevu."};
    }
    ProfileFile account(accountPath());
    if (account.unreadable()) {
        return Refusal{"Soubor „" + account.path().string() + "“ nelze přečíst. Nic nebylo změněno."};
    }
    const std::int64_t count = AccountLineCount(account);
    if (count == 0) {
        return Refusal{"Účet je prázdný: není čemu dát slevu."};
    }
    const std::string& currency = settings_.Mena;
    DiscountPlan plan;
    if (request.line) {
        const std::int64_t line = static_cast<std::int64_t>(*request.line) + 1;
        if (line > count) {
            return Refusal{"Vyberte v účtence položku, které chcete dát slevu."};
        }
        const LineAmounts amounts = ReadLineAmounts(account, line);
        if (!amounts.damage.empty()) {
            return Refusal{"Položka je poškozená (" + amounts.damage + "), slevu jí dát nelze."};
        }
        if (request.discount && request.discount->kind == DiscountKind::Amount &&
            request.discount->value > amounts.amount) {
            return Refusal{"Sleva " + ShownAmount(request.discount->value, currency) +
                           " je větší než částka položky " + ShownAmount(amounts.amount, currency) +
                           ". Sleva nebyla dána."};
        }
        plan.amount = amounts.amount;
    } else {
        // Against the total after the lines' own discounts: what the receipt's discount is taken off.
        WriteReceiptDiscount(account, std::nullopt);
        plan.amount = till::ReadAccountView(account, true, settings_).total;
        if (request.discount && request.discount->kind == DiscountKind::Amount &&
            request.discount->value > plan.amount) {
            return Refusal{"Sleva " + ShownAmount(request.discount->value, currency) +
                           " je větší než celková částka účtu " + ShownAmount(plan.amount, currency) +
                           ". Sleva nebyla dána."};
        }
    }
    // A request without a discount (taking one away) leaves plan.off at its default.
    if (request.discount) {
        plan.off = DiscountOf(plan.amount, *request.discount);
    }
    return plan;
}

Outcome<> SalesSession::giveDiscount(const DiscountRequest& request) {
    if (!writable()) {
        // An empty refusal means the operator has already been told, so callers show nothing more.
        return Refusal{""};  // told by the folder's own message
    }
    // The account is read again below because planning worked on its own copy, whose cleared
    // receipt discount must not be saved.
    if (const Outcome<DiscountPlan> plan = planDiscount(request); !plan) {
        return plan.refusal();
    }
    ProfileFile account(accountPath());
    if (request.line) {
        WriteLineDiscount(account, static_cast<std::int64_t>(*request.line) + 1, request.discount);
    } else {
        WriteReceiptDiscount(account, request.discount);
    }
    // The discount exists only in memory until this save succeeds.
    if (!saveOrTell(account, "Sleva")) {
        return Refusal{""};  // told
    }
    showAccount(account, true);
    return {};
}

}  // namespace vendaro::till
