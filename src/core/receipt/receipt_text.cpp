#include "core/receipt/receipt_text.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string_view>

#include "core/base/clock.h"
#include "core/base/common_routines.h"
#include "core/base/decimal_text.h"
#include "core/base/errors.h"
#include "core/base/money.h"
#include "core/base/operator_seam.h"
#include "core/base/profile_file.h"
#include "core/base/text_file.h"
#include "core/base/utf8.h"
#include "core/config/maker_defaults.h"
#include "core/config/settings.h"

namespace vendaro {

namespace {

// A number of the account or the settings that the receipt cannot use; the message is for the
// operator.
class ReceiptDataError : public Error {
  public:
    using Error::Error;
};

const std::string kCannotCompose = " Účtenku nelze vytvořit.";

std::string Quoted(std::string_view text) {
    return "„" + std::string(text) + "“";
}

double& Dan(ReceiptSums& s, int n) {
    std::array<double*, 5> d = {&s.Dan1, &s.Dan2, &s.Dan3, &s.Dan4, &s.Dan5};
    return *d[static_cast<std::size_t>(n - 1)];
}

double& ZaklDan(ReceiptSums& s, int n) {
    std::array<double*, 5> z = {&s.Zakl_dan1, &s.Zakl_dan2, &s.Zakl_dan3, &s.Zakl_dan4, &s.Zakl_dan5};
    return *z[static_cast<std::size_t>(n - 1)];
}

// left, then spaces, then right, so that the line is width characters long; nothing is cut.
std::string Padded(const std::string& left, const std::string& right, int width) {
    const std::size_t used = CodePointCount(left) + CodePointCount(right);
    const std::size_t target = width > 0 ? static_cast<std::size_t>(width) : 0;
    return left + std::string(used < target ? target - used : 0, ' ') + right;
}

std::string Repeated(const std::string& text, int count) {
    std::string out;
    for (int i = 0; i < count; ++i) {
        out += text;
    }
    return out;
}

Money PriceOf(const ReceiptItem& item, std::size_t lineNumber) {
    try {
        return ParseAmountText(item.Cena);
    } catch (const ConversionError&) {
        throw ReceiptDataError("Cena " + Quoted(item.Cena) + " položky " + std::to_string(lineNumber) +
                               " účtu není číslo." + kCannotCompose);
    }
}

Money QuantityOf(const ReceiptItem& item, std::size_t lineNumber) {
    try {
        return Money::fromDouble(item.Kusu);
    } catch (const RangeError&) {
        throw ReceiptDataError("Množství položky " + std::to_string(lineNumber) + " účtu je mimo rozsah." +
                               kCannotCompose);
    }
}

// A unit price of weighed goods: two decimals at least ("219,90"), more when it has them.
std::string UnitPriceText(Money price) {
    if (!price.wholeHellers()) {
        return formatMoney(price);
    }
    const std::string whole = formatMoney(price);
    const std::size_t comma = whole.find(',');
    if (comma == std::string::npos) {
        return whole + ",00";
    }
    return whole.size() - comma == 2 ? whole + "0" : whole;
}

bool Weighed(const ReceiptItem& item) {
    return !item.unit.empty() && item.unit != "ks";
}

// The total rounded to whole crowns, halves to even, as the rounded total line shows it.
Money WholeCrownsHalfEven(Money total) {
    const std::int64_t hellers = total.raw() / Money::kHeller;
    const bool negative = hellers < 0;
    const std::int64_t magnitude = negative ? -hellers : hellers;
    std::int64_t crowns = magnitude / 100;
    const std::int64_t rest = magnitude % 100;
    if (rest > 50 || (rest == 50 && crowns % 2 == 1)) {
        ++crowns;
    }
    return Money::fromUnits(negative ? -crowns : crowns);
}

std::string TwoDigits(int v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d", v);
    return buf;
}

// dd.mm.yyyy H:nn:ss
std::string IssueTime(const LocalTime& t) {
    return TwoDigits(t.day) + "." + TwoDigits(t.month) + "." + std::to_string(t.year) + " " +
           std::to_string(t.hour) + ":" + TwoDigits(t.minute) + ":" + TwoDigits(t.second);
}

void AddIfNotEmpty(std::vector<std::string>& lines, const std::string& line) {
    if (!line.empty()) {
        lines.push_back(line);
    }
}

}  // namespace

std::optional<Receipt> ComposeReceipt(const ReceiptInput& input, const ReceiptSums& /*current*/,
                                      Settings& settings, EetStep& eet, const Clock& clock, Operator& op) {
    Receipt receipt;
    receipt.kind = input.refundOf ? ReceiptKind::Refund
                   : input.storno ? ReceiptKind::Storno
                                  : ReceiptKind::Paid;
    receipt.items = input.items;
    ReceiptSums& sums = receipt.sums;
    sums = ReceiptSums{};
    std::vector<std::string>& lines = receipt.lines;
    const std::string& M = settings.Mena;
    const int L = settings.CharsPerLine;
    const std::string separator = Repeated(settings.OddelujiciZnak, settings.OddZnaku);

    try {
        // The money first, once: every line, sum and payment below reads it.
        std::vector<MoneyLine> moneyLines;
        moneyLines.reserve(input.items.size());
        std::size_t lineNumber = 0;
        for (const ReceiptItem& item : input.items) {
            ++lineNumber;
            moneyLines.push_back(
                {QuantityOf(item, lineNumber), PriceOf(item, lineNumber), item.DPH, item.discount});
        }
        try {
            receipt.money = MakeReceiptMoney(
                moneyLines, receipt.negative(), settings,
                input.payment ? std::optional(input.payment->kind) : std::nullopt, input.discount);
        } catch (const ReceiptMoneyError& e) {
            throw ReceiptDataError(e.what());
        }
        const ReceiptMoney& money = receipt.money;
        if (input.payment) {
            // The payment of this receipt's own total: what the window asked for agrees unless the
            // account changed meanwhile, and then the total printed here is the one paid.
            Payment paid = input.payment->total == money.total ? *input.payment
                                                               : PaymentFor(input.payment->kind, money.total);
            if (paid.received && *paid.received < paid.due) {
                paid.received.reset();
            }
            receipt.payment = paid;
        }

        for (const std::string* header : {&settings.UcetHlavickaRadek1, &settings.UcetHlavickaRadek2,
                                          &settings.UcetHlavickaRadek3, &settings.UcetHlavickaRadek4}) {
            AddIfNotEmpty(lines, *header);
        }
        lines.push_back(separator);

        for (std::size_t i = 0; i < input.items.size(); ++i) {
            const ReceiptItem& item = input.items[i];
            // A refund prints its lines as money going back; a storno keeps the lines as sold
            // under its banner.
            const bool refund = receipt.kind == ReceiptKind::Refund;
            const Money amount = receipt.storno() ? -money.lines[i] : money.lines[i];
            const Money quantity = refund ? -moneyLines[i].quantity : moneyLines[i].quantity;
            const std::string q = formatMoney(quantity);
            const bool hasRate = item.DPH >= 1 && item.DPH <= 5;
            const std::string ratePart = hasRate ? settings.vatRate(static_cast<int>(item.DPH)) + "%" : "";
            const std::string tail = ") = " + AmountText(amount) + M + " [" + ratePart + "]";
            if (Weighed(item)) {
                // "Eidam (0,335 kg × 219,90 Kč/kg) = 73,67Kč [15%]"
                lines.push_back(Padded(item.Jmeno,
                                       " (" + q + " " + item.unit + " × " +
                                           UnitPriceText(moneyLines[i].price) + " " + M + "/" + item.unit +
                                           tail,
                                       L));
            } else {
                lines.push_back(Padded(q + "x" + item.Jmeno, " (" + q + "x" + item.Cena + M + tail, L));
            }
            if (item.discount) {
                // Under the line; the amount above is the line's after the discount.
                const Money taken = receipt.storno() ? -money.lineDiscounts[i] : money.lineDiscounts[i];
                lines.push_back("  " + DiscountLine(*item.discount, taken, M));
            }
        }
        lines.push_back(separator);
        if (input.discount) {
            const Money taken = receipt.storno() ? -money.receiptDiscount : money.receiptDiscount;
            lines.push_back(DiscountLine(*input.discount, taken, M));
        }

        receipt.CelkovaCena = AmountText(money.total) + M;
        if (receipt.negative()) {
            lines.push_back(input.refundOf ? kRefundBanner + std::to_string(*input.refundOf) : kStornoBanner);
        }

        receipt.totalLine = lines.size();
        lines.push_back(Padded("CELKEM K ÚHRADĚ: ", receipt.CelkovaCena, L));
        if (receipt.payment) {
            // The amount that changed hands replaces the rounded total: a card pays to the
            // heller, cash rounds fifty hellers up where the rounded total would round to even.
            for (std::string& line : PaymentReceiptLines(*receipt.payment, L, M)) {
                lines.push_back(std::move(line));
            }
        } else if (settings.Zaokrouhlovat) {
            lines.push_back("Po zaokrouhlení: " + formatMoney(WholeCrownsHalfEven(money.total)) + M);
        }
        lines.push_back(separator);

        // The EET step's view of the same money (the step negates the total of a negative sale).
        sums.Celk_trzba = (receipt.negative() ? -money.total : money.total).toDouble();
        sums.Zaokrouhleni = money.rounding.toDouble();
        for (int n = 1; n <= 5; ++n) {
            Dan(sums, n) = money.rate(n).vat.toDouble();
            ZaklDan(sums, n) = money.rate(n).gross.toDouble();
        }
    } catch (const ReceiptDataError& e) {
        op.error(e.what());
        return std::nullopt;
    }

    if (settings.PouzitDPH && !settings.BezDPH) {
        for (int n = 1; n <= 5; ++n) {
            if (!settings.vatRateInUse(n)) {
                continue;
            }
            const RateMoney& rate = receipt.money.rate(n);
            lines.push_back("DPH " + settings.vatRate(n) + "% = " + AmountText(rate.vat) + M +
                            " (bez DPH: " + AmountText(rate.base) + M + ")");
        }
        lines.push_back(separator);
    }

    // An account without lines is no sale: nothing is registered.
    if (settings.PouzivatEET && !input.items.empty()) {
        const EetCodes codes = eet.registerSale(settings, sums, receipt.negative());
        receipt.eet = codes;
        lines.push_back("BKP: " + codes.BKP);
        if (codes.OFFLine || codes.FIK.empty()) {
            lines.push_back("PKP: " + codes.PKP);
        } else {
            lines.push_back("FIK: " + codes.FIK);
        }
        lines.push_back(settings.EETBeznyRezim ? "Běžný režim" : "Zjednodušený režim");
        lines.push_back("DIČ poplatníka: " + settings.EETDic);
        if (settings.BezDPH) {
            lines.push_back("Nejsme plátce DPH");
        }
        if (!settings.EETDICPoverujiciho.empty()) {
            lines.push_back("DIČ pověřujícího: " + settings.EETDICPoverujiciho);
        }
        lines.push_back("ID Pokladního zařízení: " + settings.EETIDPokladny);
        lines.push_back("ID Provozovny: " + std::to_string(settings.EETIDProvozovny));
    }

    // Without a number given, the receipt carries the one the settings show: the EET step's.
    receipt.number = input.number ? *input.number : settings.ePor;
    // One moment per sale: the registered one when there is one.
    receipt.issuedAt = receipt.eet && receipt.eet->registeredAt ? Clock::ToLocal(*receipt.eet->registeredAt)
                                                                : clock.localNow();
    lines.push_back("Číslo účtenky: " + std::to_string(receipt.number));
    lines.push_back("Datum a čas vydání: " + IssueTime(receipt.issuedAt));
    receipt.cashier = input.cashier;
    if (!input.cashier.empty() && settings.PokladniNaUctence) {
        lines.push_back("Pokladní: " + input.cashier);
    }
    lines.push_back(separator);

    for (const std::string* footer : {&settings.UcetPatickaRadek1, &settings.UcetPatickaRadek2,
                                      &settings.UcetPatickaRadek3, &settings.UcetPatickaRadek4}) {
        AddIfNotEmpty(lines, *footer);
    }
    // The closing line names the maker's web site; this register has none built in.
    AddIfNotEmpty(lines, kMakerWebAddress);
    return receipt;
}

std::string ReceiptText(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& line : lines) {
        text += line;
        text += '\n';
    }
    return text;
}

std::vector<std::string> ReceiptLines(const std::string& text) {
    return SplitLines(text);
}

}  // namespace vendaro
