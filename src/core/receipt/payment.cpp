/*
 * Handles money for a receipt's payment: it rounds cash totals to whole crowns, checks the typed
 * amount received, shows and prints amounts, and stores the payment in an account's profile.
 * PaymentFor fixes the due amount, which CheckReceived and PaymentReceiptLines work from.
 * WritePayment and ReadPayment share the keys Typ, Castka, Zaokrouhleni and Prijato in
 * kPaymentSection.
 */
#include "core/receipt/payment.h"

#include <cstdint>

#include "core/base/decimal_text.h"
#include "core/base/profile_file.h"
#include "core/base/utf8.h"

namespace vendaro {

namespace {

constexpr std::int64_t kCrown = Money::kScale;

// Inserts enough spaces to bring the code point count up to width. When left and right are already
// longer, no space is added and the line exceeds width.
std::string Padded(const std::string& left, const std::string& right, int width) {
    const std::size_t used = CodePointCount(left) + CodePointCount(right);
    const std::size_t w = width > 0 ? static_cast<std::size_t>(width) : 0;
    return left + std::string(used < w ? w - used : 0, ' ') + right;
}

// These keys are what ReadPayment parses back, so the two must stay in step. Cash, and any value
// outside the enum, gives "Hotove".
const char* TypeKey(PaymentKind kind) {
    switch (kind) {
        case PaymentKind::Card:
            return "Karta";
        case PaymentKind::Qr:
            return "QR";
        case PaymentKind::Cash:
            break;
    }
    return "Hotove";
}

}  // namespace

const char* PaymentKindText(PaymentKind kind) {
    switch (kind) {
        case PaymentKind::Card:
            return "kartou";
        case PaymentKind::Qr:
            return "QR platbou";
        case PaymentKind::Cash:
            break;
    }
    return "hotově";
}

// Half a crown rounds away from zero, so 12.50 becomes 13, 12.49 becomes 12 and -12.50 becomes
// -13. Negating through an unsigned value keeps INT64_MIN from overflowing.
Money CashRounded(Money total) {
    const std::int64_t raw = total.raw();
    // Rounded on the magnitude, so that a refund gives back what its payment took. The ends of
    // the range stay where they are rather than overflow.
    const std::uint64_t magnitude =
        raw < 0 ? 0 - static_cast<std::uint64_t>(raw) : static_cast<std::uint64_t>(raw);
    std::uint64_t crowns = magnitude / kCrown;
    if (magnitude % kCrown >= kCrown / 2) {
        ++crowns;
    }
    if (crowns > static_cast<std::uint64_t>(INT64_MAX / kCrown)) {
        return total;
    }
    const auto rounded = static_cast<std::int64_t>(crowns) * kCrown;
    return Money::fromRaw(raw < 0 ? -rounded : rounded);
}

Payment PaymentFor(PaymentKind kind, Money total) {
    Payment p;
    p.kind = kind;
    p.total = total;
    p.due = kind == PaymentKind::Cash ? CashRounded(total) : total;
    return p;
}

// A typed point is turned into a comma before parsing, while the refusal quotes the text as typed.
// Empty or whitespace-only input, negative values and amounts below due are refused; an amount
// equal to due is accepted.
Outcome<Money> CheckReceived(std::string_view text, Money due) {
    std::string typed(text);
    for (char& c : typed) {
        if (c == '.') {
            c = ',';
        }
    }
    bool blank = true;
    for (const char c : typed) {
        blank = blank && (c == ' ' || c == '\t');
    }
    if (blank) {
        return Refusal{"Zadejte přijatou částku."};
    }
    const std::optional<Money> value = ParseCzechMoney(typed);
    if (!value || *value < Money{}) {
        return Refusal{"Přijatá částka „" + std::string(text) + "“ není číslo."};
    }
    if (*value < due) {
        return Refusal{"Přijato je méně, než je k úhradě (" + ShownAmount(due, "Kč") + ")."};
    }
    return *value;
}

// raw / 100 gives hundredths and hundredths / 100 gives crowns. For example, raw 1234567850 keeps
// hundredths 12345678 (rest 50, even) and shows as "123 456,78 Kč". The minus sign is written only
// when the rounded value is non-zero.
std::string ShownAmount(Money value, std::string_view currency) {
    const std::int64_t raw = value.raw();
    const std::uint64_t magnitude =
        raw < 0 ? 0 - static_cast<std::uint64_t>(raw) : static_cast<std::uint64_t>(raw);
    // Hundredths, halves to even, as every money value rounds.
    std::uint64_t cents = magnitude / 100;
    const std::uint64_t rest = magnitude % 100;
    if (rest > 50 || (rest == 50 && cents % 2 == 1)) {
        ++cents;
    }
    const std::string whole = std::to_string(cents / 100);
    std::string grouped;
    for (std::size_t i = 0; i < whole.size(); ++i) {
        if (i > 0 && (whole.size() - i) % 3 == 0) {
            grouped += ' ';
        }
        grouped += whole[i];
    }
    std::string text = (raw < 0 && cents > 0) ? "-" : "";
    text += grouped;
    text += ',';
    text += static_cast<char>('0' + cents % 100 / 10);
    text += static_cast<char>('0' + cents % 10);
    if (!currency.empty()) {
        text += ' ';
        text += currency;
    }
    return text;
}

// A refund prints only the returned amount. A cash payment prints its rounding when non-zero, and,
// when a received amount is known, what was received and the change.
std::vector<std::string> PaymentReceiptLines(const Payment& p, int charsPerLine, std::string_view currency) {
    const std::string m(currency);
    const auto amount = [&m](Money v) { return formatMoney(v) + m; };
    std::vector<std::string> lines;
    if (p.kind == PaymentKind::Cash && p.rounding() != Money{}) {
        lines.push_back(Padded("Zaokrouhlení:", amount(p.rounding()), charsPerLine));
    }
    const std::string kind = PaymentKindText(p.kind);
    if (p.refund()) {
        lines.push_back(Padded("Vráceno: " + kind, amount(-p.due), charsPerLine));
        return lines;
    }
    lines.push_back(Padded("Placeno: " + kind, amount(p.due), charsPerLine));
    if (p.kind == PaymentKind::Cash && p.received) {
        lines.push_back(Padded("Přijato:", amount(*p.received), charsPerLine));
        lines.push_back(Padded("Vráceno:", amount(p.change()), charsPerLine));
    }
    return lines;
}

// Castka holds the due amount, which is the rounded total for cash.
void WritePayment(ProfileFile& account, const Payment& p) {
    account.writeString(kPaymentSection, "Typ", TypeKey(p.kind));
    account.writeString(kPaymentSection, "Castka", MoneyText(p.due));
    account.writeString(kPaymentSection, "Zaokrouhleni", MoneyText(p.rounding()));
    if (p.received) {
        account.writeString(kPaymentSection, "Prijato", MoneyText(*p.received));
    }
}

// An unknown or missing type yields no payment. Rounding is taken only for cash and only within
// half a crown either way, and is otherwise left as RecordedPayment starts it. An unparseable
// Prijato leaves received empty.
std::optional<RecordedPayment> ReadPayment(const ProfileFile& account) {
    const std::string type = account.readString(kPaymentSection, "Typ", "");
    RecordedPayment r;
    if (type == "Hotove") {
        r.kind = PaymentKind::Cash;
    } else if (type == "Karta") {
        r.kind = PaymentKind::Card;
    } else if (type == "QR") {
        r.kind = PaymentKind::Qr;
    } else {
        return std::nullopt;
    }
    // Only cash is rounded; a rounding of more than half a crown was not written by this program.
    const Money rounding = ReadMoney(account, kPaymentSection, "Zaokrouhleni", Money{});
    if (r.kind == PaymentKind::Cash && rounding <= Money::fromRaw(kCrown / 2) &&
        rounding >= Money::fromRaw(-kCrown / 2)) {
        r.rounding = rounding;
    }
    const std::string received = account.readString(kPaymentSection, "Prijato", "");
    if (!received.empty()) {
        r.received = ParseCzechMoney(received);
    }
    return r;
}

}  // namespace vendaro
