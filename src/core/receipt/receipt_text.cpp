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
        return TextNaCastku(item.Cena);
    } catch (const ConversionError&) {
        throw ReceiptDataError("Cena " + Quoted(item.Cena) + " položky " + std::to_string(lineNumber) +
                               " účtu není číslo." + kCannotCompose);
    }
}

// The rate read as a whole number, the way the rate field's text is converted.
int RateOf(const Settings& settings, int n) {
    const std::string& text = settings.vatRate(n);
    try {
        return ParseIntegerField(text);
    } catch (const ConversionError&) {
        throw ReceiptDataError("Sazba DPH " + std::to_string(n) + " " + Quoted(text) + " není celé číslo." +
                               kCannotCompose);
    }
}

std::int64_t CoefficientOf(const Settings& settings, int n) {
    const std::string& text = settings.vatCoefficient(n);
    try {
        return TextNaCastku(text).raw();
    } catch (const ConversionError&) {
        throw ReceiptDataError("Koeficient DPH " + std::to_string(n) + " " + Quoted(text) + " není číslo." +
                               kCannotCompose);
    }
}

// Adds one goods line to the VAT sums of its rate. The sums run in extended precision and are
// kept as doubles between lines, so each line's result is rounded exactly once.
void AccumulateVat(ReceiptSums& sums, const Settings& settings, int n, std::int64_t grossRaw) {
    const long double t = static_cast<long double>(grossRaw);
    long double d = Dan(sums, n);
    if (settings.usesCoefficient(n) && !settings.MatematickyOdpocet) {
        const long double k = static_cast<long double>(CoefficientOf(settings, n));
        d = (d * 1e8L + t * k) / 1e8L;
    } else {
        const int r = RateOf(settings, n);
        d = ((d * 1e4L + t) - t / (static_cast<long double>(r) / 100.0L + 1.0L)) / 1e4L;
        if (!std::isfinite(d)) {
            throw ReceiptDataError("Sazba DPH " + std::to_string(n) + " " + Quoted(settings.vatRate(n)) +
                                   " není platná." + kCannotCompose);
        }
    }
    Dan(sums, n) = static_cast<double>(d);
    ZaklDan(sums, n) = static_cast<double>((static_cast<long double>(ZaklDan(sums, n)) * 1e4L + t) / 1e4L);
}

// The value "0.00" formatting gives back: rounded to hundredths, halves away from zero, decided
// on the double's exact decimal value (2.675, stored as 2.67499..., gives 2.67).
double RoundToHundredths(double value) {
    if (!std::isfinite(value)) {
        return value;
    }
    char exact[512];
    std::snprintf(exact, sizeof exact, "%.40f", std::fabs(value));
    std::string digits(exact);
    const std::size_t point = digits.find('.');
    std::string kept = digits.substr(0, point) + digits.substr(point + 1, 2);
    if (digits[point + 3] >= '5') {
        // Add one hundredth to the kept digits.
        std::size_t i = kept.size();
        while (i > 0) {
            --i;
            if (kept[i] == '9') {
                kept[i] = '0';
            } else {
                ++kept[i];
                break;
            }
            if (i == 0) {
                kept.insert(kept.begin(), '1');
            }
        }
    }
    const std::string text = kept.substr(0, kept.size() - 2) + "." + kept.substr(kept.size() - 2);
    const double rounded = std::strtod(text.c_str(), nullptr);
    return value < 0 && rounded != 0 ? -rounded : rounded;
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

// The total label's caption without the currency, rounded to a whole number, halves to even.
std::int64_t RoundedTotal(const std::string& caption, const std::string& currency) {
    const std::size_t keep = CodePointCount(caption) > CodePointCount(currency)
                                 ? CodePointCount(caption) - CodePointCount(currency)
                                 : 0;
    std::size_t pos = 0;
    for (std::size_t i = 0; i < keep; ++i) {
        NextCodePoint(caption, pos);
    }
    const std::optional<double> value = ParseCzechDecimal(std::string_view(caption).substr(0, pos));
    if (!value || !(std::fabs(*value) < 9.2e18)) {
        throw ReceiptDataError("Celková cena " + Quoted(caption) + " není číslo." + kCannotCompose);
    }
    return static_cast<std::int64_t>(std::nearbyint(*value));
}

void AddIfNotEmpty(std::vector<std::string>& lines, const std::string& line) {
    if (!line.empty()) {
        lines.push_back(line);
    }
}

}  // namespace

std::optional<Receipt> ComposeReceipt(const ReceiptInput& input, const ReceiptSums& current,
                                      Settings& settings, EetStep& eet, const Clock& clock, Operator& op) {
    Receipt receipt;
    receipt.kind = input.refundOf ? ReceiptKind::Refund
                   : input.storno ? ReceiptKind::Storno
                                  : ReceiptKind::Paid;
    receipt.items = input.items;
    receipt.CelkovaCena = input.CelkovaCena;
    ReceiptSums& sums = receipt.sums;
    sums = ReceiptSums{};
    sums.Celk_trzba = current.Celk_trzba;
    std::vector<std::string>& lines = receipt.lines;
    const std::string& M = settings.Mena;
    const int L = settings.CharsPerLine;
    const std::string separator = Repeated(settings.OddelujiciZnak, settings.OddZnaku);

    try {
        for (const std::string* header : {&settings.UcetHlavickaRadek1, &settings.UcetHlavickaRadek2,
                                          &settings.UcetHlavickaRadek3, &settings.UcetHlavickaRadek4}) {
            AddIfNotEmpty(lines, *header);
        }
        lines.push_back(separator);

        std::size_t lineNumber = 0;
        for (const ReceiptItem& item : input.items) {
            ++lineNumber;
            const std::string q = formatNumber(item.Kusu);
            const Money price = PriceOf(item, lineNumber);
            const long double product =
                static_cast<long double>(price.raw()) * static_cast<long double>(item.Kusu);
            const std::string amount = formatNumber(static_cast<double>(product / 10000.0L));
            const bool hasRate = item.DPH >= 1 && item.DPH <= 5;
            const std::string ratePart = hasRate ? settings.vatRate(static_cast<int>(item.DPH)) + "%" : "";
            const std::string left = q + "x" + item.Jmeno;
            const std::string right =
                " (" + q + "x" + item.Cena + M + ") = " + amount + M + " [" + ratePart + "]";
            lines.push_back(Padded(left, right, L));
            if (hasRate) {
                if (!(std::fabs(product) < 9.2e18L)) {
                    throw ReceiptDataError("Částka položky " + std::to_string(lineNumber) +
                                           " účtu je příliš velká." + kCannotCompose);
                }
                AccumulateVat(sums, settings, static_cast<int>(item.DPH), std::llrint(product));
            }
        }
        lines.push_back(separator);

        if (receipt.negative()) {
            for (int n = 1; n <= 5; ++n) {
                Dan(sums, n) = -Dan(sums, n);
                ZaklDan(sums, n) = -ZaklDan(sums, n);
            }
            receipt.CelkovaCena = "-" + receipt.CelkovaCena;
            lines.push_back(input.refundOf ? kRefundBanner + std::to_string(*input.refundOf) : kStornoBanner);
        }

        receipt.totalLine = lines.size();
        lines.push_back(Padded("CELKEM K ÚHRADĚ: ", receipt.CelkovaCena, L));
        if (input.payment) {
            // The amount that changed hands replaces the rounded total: a card pays to the
            // heller, cash rounds fifty hellers up where the rounded total would round to even.
            receipt.payment = input.payment;
            for (std::string& line : PaymentReceiptLines(*input.payment, L, M)) {
                lines.push_back(std::move(line));
            }
            sums.Zaokrouhleni = input.payment->rounding().toDouble();
        } else if (settings.Zaokrouhlovat) {
            const std::int64_t whole = RoundedTotal(receipt.CelkovaCena, M);
            lines.push_back("Po zaokrouhlení: " + formatNumber(static_cast<double>(whole)) + M);
        }
        lines.push_back(separator);
    } catch (const ReceiptDataError& e) {
        op.error(e.what());
        return std::nullopt;
    }

    if (settings.PouzitDPH && !settings.BezDPH) {
        for (int n = 1; n <= 5; ++n) {
            Dan(sums, n) = RoundToHundredths(Dan(sums, n));
        }
        for (int n = 1; n <= 5; ++n) {
            if (!settings.vatRateInUse(n)) {
                continue;
            }
            const double d = Dan(sums, n);
            const double base =
                static_cast<double>(static_cast<long double>(ZaklDan(sums, n)) - static_cast<long double>(d));
            lines.push_back("DPH " + settings.vatRate(n) + "% = " + formatNumber(d) + M +
                            " (bez DPH: " + formatNumber(base) + M + ")");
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
