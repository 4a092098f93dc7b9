/*
 * Computes the cash that should be in the drawer at a closing and renders the takings and the
 * count as printed rows and as closing-record keys. ReadOpeningCash parses the opening-cash
 * setting. CountCash combines that value with the cash takings, roundings, deposits and
 * withdrawals. CashCountRows and CashCountKeys then present the same figures for the small report
 * and the record.
 */
#include "core/reports/cash_count.h"

#include "core/base/decimal_text.h"

namespace vendaro {

namespace {

std::string Amount(Money value) {
    return formatMoney(value) + "Kč";
}

// Cash breaks out of the switch, so the return after it also serves any value outside the listed
// kinds.
const char* RowName(PaymentKind kind) {
    switch (kind) {
        case PaymentKind::Card:
            return "Tržba kartou: ";
        case PaymentKind::Qr:
            return "Tržba QR platbou: ";
        case PaymentKind::Cash:
            break;
    }
    return "Tržba hotově: ";
}

const char* KeyName(PaymentKind kind) {
    switch (kind) {
        case PaymentKind::Card:
            return "TrzbaKartou";
        case PaymentKind::Qr:
            return "TrzbaQR";
        case PaymentKind::Cash:
            break;
    }
    return "TrzbaHotove";
}

}  // namespace

CashCount CountCash(Money opening, const PaymentTakings& takings, std::optional<Money> counted, Money cashIn,
                    Money cashOut) {
    CashCount c;
    c.opening = opening;
    c.cashIn = cashIn;
    c.cashOut = cashOut;
    // Opening 2500, cash takings 1200, rounding 0,40, cashIn 500 and cashOut 300 give 3900,40.
    // Card and QR takings never enter the expected cash.
    c.expected = opening + takings.of(PaymentKind::Cash) + takings.cashRounding + cashIn - cashOut;
    c.counted = counted;
    return c;
}

OpeningCash ReadOpeningCash(std::string_view setting) {
    OpeningCash result;
    std::string text(setting);
    bool blank = true;
    // Full stops become commas so that "2500.50" parses as 2500,50. blank stays true only while
    // every character is a space or tab.
    for (char& c : text) {
        if (c == '.') {
            c = ',';
        }
        blank = blank && (c == ' ' || c == '\t');
    }
    // An empty or blank setting gives 0 with no problem.
    if (blank) {
        return result;
    }
    const std::optional<Money> value = ParseCzechMoney(text);
    // An unparsable or negative value leaves value at 0 and sets problem. CloseDay shows the
    // problem and goes on with 0.
    if (!value || *value < Money{}) {
        result.problem =
            "Počáteční hotovost „" + std::string(setting) + "“ v Nastavení není částka; počítá se s 0 Kč.";
        return result;
    }
    result.value = *value;
    return result;
}

std::vector<std::string> CashCountRows(const PaymentTakings& takings, const CashCount& count) {
    std::vector<std::string> rows;
    // One row per kind in kPaymentKinds order, zero amounts included.
    for (const PaymentKind kind : kPaymentKinds) {
        rows.push_back(RowName(kind) + Amount(takings.of(kind)));
    }
    rows.push_back("Zaokrouhlení hotovosti: " + Amount(takings.cashRounding));
    rows.push_back("Počáteční hotovost: " + Amount(count.opening));
    // Only when there were any: a closing without them reads as it always did.
    if (count.cashIn != Money{}) {
        rows.push_back("Vklady: " + Amount(count.cashIn));
    }
    if (count.cashOut != Money{}) {
        rows.push_back("Výběry: " + Amount(count.cashOut));
    }
    rows.push_back("Hotovost má být: " + Amount(count.expected));
    if (count.counted) {
        rows.push_back("Hotovost napočítaná: " + Amount(*count.counted));
        // difference() has a value whenever counted has one, which this branch has checked.
        rows.push_back("Rozdíl hotovosti: " + Amount(*count.difference()));
    } else {
        rows.push_back("Hotovost napočítaná: nepočítáno");
    }
    rows.push_back(std::string(52, '_'));
    return rows;
}

std::vector<std::pair<std::string, std::string>> CashCountKeys(const PaymentTakings& takings,
                                                               const CashCount& count) {
    std::vector<std::pair<std::string, std::string>> keys;
    for (const PaymentKind kind : kPaymentKinds) {
        // The keys follow the row order. Deposits and withdrawals appear in the rows but have no
        // keys here.
        keys.emplace_back(KeyName(kind), MoneyText(takings.of(kind)));
    }
    keys.emplace_back("ZaokrouhleniHotove", MoneyText(takings.cashRounding));
    keys.emplace_back("PocatecniHotovost", MoneyText(count.opening));
    keys.emplace_back("OcekavanaHotovost", MoneyText(count.expected));
    keys.emplace_back("NapocitanaHotovost", count.counted ? MoneyText(*count.counted) : "");
    keys.emplace_back("RozdilHotovosti", count.counted ? MoneyText(*count.difference()) : "");
    return keys;
}

}  // namespace vendaro
