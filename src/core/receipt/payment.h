#pragma once
// How a receipt is paid: in cash, by card or by a QR bank transfer.
//
// Cash changes hands in whole crowns (the smallest Czech coin is one crown): the total is rounded
// to the nearest crown, fifty hellers and more away from zero, and the difference is shown on the
// receipt and registered with EET as an amount outside VAT. Card and QR pay the exact total.
//
// The archived account keeps the payment in its section "Platba" (Typ, Castka, Zaokrouhleni and,
// for cash counted out, Prijato). An account archived without it was paid in cash, its total
// exactly: that is what the register did before payments were entered.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/money.h"
#include "core/base/outcome.h"

namespace vendaro {

class ProfileFile;

enum class PaymentKind { Cash, Card, Qr };
inline constexpr std::array<PaymentKind, 3> kPaymentKinds = {PaymentKind::Cash, PaymentKind::Card,
                                                             PaymentKind::Qr};

// "hotově", "kartou", "QR platbou": as in "Placeno: hotově".
const char* PaymentKindText(PaymentKind kind);

// The nearest whole crown, halves away from zero (a refund rounds as its payment did).
Money CashRounded(Money total);

struct Payment {
    PaymentKind kind = PaymentKind::Cash;
    Money total;                    // the receipt's total, negative for a storno
    Money due;                      // what changes hands: in cash the total rounded, otherwise the total
    std::optional<Money> received;  // cash handed over, when the cashier entered it

    Money rounding() const { return due - total; }
    Money change() const { return received ? *received - due : Money{}; }
    bool refund() const { return total < Money{}; }
};

// The payment of a total in that kind, with nothing received yet.
Payment PaymentFor(PaymentKind kind, Money total);

// The banknotes offered as quick amounts of cash received, besides "Přesně".
inline constexpr std::array<int, 6> kQuickAmounts = {100, 200, 500, 1000, 2000, 5000};

// The amount received as typed ("500", "500,5", a full stop for the comma), or refused with the
// Czech reason it cannot be taken: no amount, not a number, less than is due.
Outcome<Money> CheckReceived(std::string_view text, Money due);

// An amount as the payment window shows it: two decimals, the decimal comma, thousands apart
// ("1 478,00 Kč" with currency "Kč").
std::string ShownAmount(Money value, std::string_view currency);

// The receipt's payment lines, after the total, each padded to charsPerLine as the total is:
//   Zaokrouhlení:        0,1Kč   (cash, when the total was rounded)
//   Placeno: hotově        22Kč  (a storno: "Vráceno: hotově" and the amount given back)
//   Přijato:              500Kč  (cash received, when entered)
//   Vráceno:              478Kč
std::vector<std::string> PaymentReceiptLines(const Payment& payment, int charsPerLine,
                                             std::string_view currency);

// The archived account's section "Platba".
inline constexpr const char* kPaymentSection = "Platba";
void WritePayment(ProfileFile& account, const Payment& payment);
// What the reports take from it: the kind, the cash rounding and the amount received. The amount
// paid is the account's lines (plus the rounding), as for an account archived before.
struct RecordedPayment {
    PaymentKind kind = PaymentKind::Cash;
    Money rounding;
    std::optional<Money> received;
};
// Nothing when the account has no payment (paid in cash, exactly) or when Typ is not one this
// program writes; a damaged amount reads as none.
std::optional<RecordedPayment> ReadPayment(const ProfileFile& account);

}  // namespace vendaro
