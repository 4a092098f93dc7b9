/*
 * Builds, checks, saves and reads back goods deliveries, and computes each line's price without
 * VAT. MakeDeliveryLine validates a typed code, quantity and price against the goods' stock card
 * and prices the line through RepriceDeliveryLine and PriceWithoutVat. SerializeDelivery writes a
 * Delivery as a profile text whose header carries the line count and the sum. ParseDelivery
 * refuses any file where those disagree with the lines. NewStampedPath and ListDeliveryFiles name
 * files by the save moment, so listing by name follows that moment.
 */
#include "core/stock/goods_delivery.h"

#include <algorithm>
#include <cstdio>
#include <system_error>

#include "core/base/atomic_file.h"
#include "core/base/decimal_text.h"
#include "core/base/profile_file.h"
#include "core/stock/file_names.h"
#include "core/stock/stock_card.h"

namespace vendaro {

namespace fs = std::filesystem;

namespace {

__extension__ using i128 = __int128;

// Header section of a delivery file; each line lives in its own section from LineSection, numbered
// from 1.
constexpr std::string_view kHead = "Prijemka";

std::string LineSection(std::size_t i) {
    return "Polozka" + std::to_string(i);
}

std::string Damaged(const fs::path& file, std::string_view why) {
    return "Příjemka " + file.filename().string() + " je poškozená (" + std::string(why) +
           ") a nelze ji načíst. Soubor zůstal beze změny.";
}

// A money key that must be there and read as a number.
std::optional<Money> Required(const ProfileFile& f, std::string_view section, std::string_view key) {
    const std::optional<std::string> text = f.value(section, key);
    if (!text) {
        return std::nullopt;
    }
    return ParseCzechMoney(*text);
}

std::string Two(int v) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02d", v);
    return buf;
}

// The card stores SazbaDPH as a position 1..n in the till's rate list; rate 2 with five rates
// gives the second entry's text. A position of 0, below, or past the list's end gives "0", so the
// line is priced as without VAT.
std::string RatePercent(const ProfileFile& card, const std::vector<std::string>& ratePercents) {
    const std::int64_t rate = ReadCardForSale(card).SazbaDPH;
    if (rate < 1 || static_cast<std::size_t>(rate) > ratePercents.size()) {
        return "0";
    }
    return ratePercents[static_cast<std::size_t>(rate - 1)];
}

}  // namespace

Money Delivery::total() const {
    Money sum;
    for (const DeliveryLine& l : lines) {
        sum += l.amount;
    }
    return sum;
}

// Non-positive or unreadable rates return the price only rounded to hellers. Otherwise the price
// is divided by (100 + rate) / 100 in one exact 128-bit division, and the remainder decides the
// rounding. With 121 at "21", numerator over denominator is exactly 100. With 10 at "21", the
// quotient is 8.264..., the remainder is under half the denominator, and the result is 8.26.
Money PriceWithoutVat(Money priceWithVat, std::string_view vatPercent) {
    const Money percent = ParseCzechMoney(vatPercent).value_or(Money{});
    if (percent <= Money{}) {
        return priceWithVat.roundedToHellers();
    }
    // price / (1 + p/100) in hellers, from the exact quotient.
    const i128 numerator = static_cast<i128>(priceWithVat.raw()) * 100 * Money::kScale;
    const i128 denominator =
        (static_cast<i128>(100) * Money::kScale + percent.raw()) * static_cast<i128>(Money::kHeller);
    i128 hellers = numerator / denominator;
    const i128 rest = numerator % denominator;
    // A remainder of at least half the divisor rounds one heller further from zero, on either
    // sign.
    if ((rest < 0 ? -rest : rest) * 2 >= denominator) {
        hellers += numerator < 0 ? -1 : 1;
    }
    return Money::fromRaw(static_cast<std::int64_t>(hellers * Money::kHeller));
}

// Checks run in this order: code form, card file, card readable, quantity, price, amount. The
// first failure is returned and nothing is written.
Outcome<DeliveryLine> MakeDeliveryLine(const fs::path& dataDir, std::string_view code,
                                       std::string_view quantityText, std::string_view priceText,
                                       bool pricesWithVat, const std::vector<std::string>& ratePercents) {
    if (Outcome<> usable = CheckGoodsCode(code); !usable) {
        return usable.refusal();
    }
    const fs::path path = StockCardPath(dataDir, code);
    if (!FileExists(path)) {
        return Refusal{"Zboží „" + std::string(code) + "“ nemá skladovou kartu. Založte ji ve skladu."};
    }
    const ProfileFile card(path);
    if (card.unreadable()) {
        return Refusal{"Skladovou kartu „" + std::string(code) + "“ nelze přečíst."};
    }
    // The minus is caught in the text itself because ParseMoneyInput alone drops the sign, so "-2"
    // would otherwise pass as 2.
    if (quantityText.find('-') != std::string_view::npos) {
        return Refusal{"Množství musí být větší než nula."};
    }
    const Outcome<Money> quantity = ParseMoneyInput(quantityText, MoneyField::Quantity);
    if (!quantity) {
        return quantity.refusal();
    }
    // Zero is refused for the quantity, while a price of zero passes; only a negative price is
    // refused.
    if (*quantity <= Money{}) {
        return Refusal{"Množství musí být větší než nula."};
    }
    if (priceText.find('-') != std::string_view::npos) {
        return Refusal{"Nákupní cena nemůže být záporná."};
    }
    const Outcome<Money> price = ParseMoneyInput(priceText, MoneyField::Price);
    if (!price) {
        return price.refusal();
    }
    if (!price->wholeHellers()) {
        return Refusal{"Nákupní cena se zadává v celých haléřích (nejvýše dvě desetinná místa)."};
    }
    DeliveryLine line;
    line.code = std::string(code);
    line.name = ReadCardForSale(card).Jmeno;
    line.quantity = *quantity;
    line.price = *price;
    line.vatPercent = RatePercent(card, ratePercents);
    try {
        // AmountInHellers reports a product past the money range by throwing, which becomes a
        // refusal here.
        line.amount = AmountInHellers(line.quantity, line.price);
    } catch (const std::exception&) {
        return Refusal{"Částka řádku by překročila největší možnou hodnotu."};
    }
    return RepriceDeliveryLine(std::move(line), pricesWithVat);
}

DeliveryLine RepriceDeliveryLine(DeliveryLine line, bool pricesWithVat) {
    line.priceWithoutVat = pricesWithVat ? PriceWithoutVat(line.price, line.vatPercent) : line.price;
    return line;
}

std::string SerializeDelivery(const Delivery& d) {
    // Starts from an empty profile with no path, so only the text is produced and no file is
    // touched.
    ProfileFile f = ProfileFile::FromBytes({}, "");
    const std::string head(kHead);
    f.writeString(head, "Dodavatel", d.supplier);
    f.writeString(head, "DodaciList", d.note);
    f.writeString(head, "Datum", DeliveryMomentText(d.moment));
    f.writeInteger(head, "CenySDPH", d.pricesWithVat ? 1 : 0);
    f.writeInteger(head, "Polozek", static_cast<std::int64_t>(d.lines.size()));
    // Celkem is recomputed from the lines, never copied, so ParseDelivery's sum check holds for
    // any file written here.
    f.writeString(head, "Celkem", MoneyText(d.total()));
    for (std::size_t i = 0; i < d.lines.size(); ++i) {
        const DeliveryLine& l = d.lines[i];
        const std::string s = LineSection(i + 1);
        f.writeString(s, "EAN", l.code);
        f.writeString(s, "Jmeno", l.name);
        f.writeString(s, "Kusu", MoneyText(l.quantity));
        f.writeString(s, "NakupniCena", MoneyText(l.price));
        f.writeString(s, "NakupniCenaBezDPH", MoneyText(l.priceWithoutVat));
        f.writeString(s, "Sazba", l.vatPercent);
        f.writeString(s, "Castka", MoneyText(l.amount));
    }
    return f.serialize();
}

Outcome<Delivery> ParseDelivery(const fs::path& file, std::string_view bytes) {
    const ProfileFile f = ProfileFile::FromBytes(file, bytes);
    const std::string head(kHead);
    if (!f.hasSection(head)) {
        return Refusal{Damaged(file, "chybí hlavička")};
    }
    Delivery d;
    d.supplier = f.readString(head, "Dodavatel", "");
    d.note = f.readString(head, "DodaciList", "");
    d.pricesWithVat = f.readInteger(head, "CenySDPH", 0) != 0;
    const std::optional<LocalTime> moment = ParseDeliveryMoment(f.readString(head, "Datum", ""));
    if (!moment) {
        return Refusal{Damaged(file, "chybí datum")};
    }
    d.moment = *moment;
    // A missing Polozek reads as -1 and is refused together with a count above 100000 or an
    // unreadable Celkem.
    const std::int64_t count = f.readInteger(head, "Polozek", -1);
    const std::optional<Money> total = Required(f, head, "Celkem");
    if (count < 0 || count > 100000 || !total) {
        return Refusal{Damaged(file, "chybí počet položek nebo součet")};
    }
    for (std::int64_t i = 1; i <= count; ++i) {
        const std::string s = LineSection(static_cast<std::size_t>(i));
        DeliveryLine l;
        l.code = f.readString(s, "EAN", "");
        l.name = f.readString(s, "Jmeno", "");
        l.vatPercent = f.readString(s, "Sazba", "0");
        const std::optional<Money> quantity = Required(f, s, "Kusu");
        const std::optional<Money> price = Required(f, s, "NakupniCena");
        const std::optional<Money> without = Required(f, s, "NakupniCenaBezDPH");
        const std::optional<Money> amount = Required(f, s, "Castka");
        // A line is damaged when its section is absent, its code cannot name a file, or any of its
        // four money keys is missing or unreadable. Sazba and Jmeno may be missing and default
        // instead.
        if (!f.hasSection(s) || !IsPortableFileName(l.code) || !quantity || !price || !without || !amount) {
            return Refusal{Damaged(file, "položka " + std::to_string(i) + " je neúplná")};
        }
        l.quantity = *quantity;
        l.price = *price;
        l.priceWithoutVat = *without;
        l.amount = *amount;
        d.lines.push_back(std::move(l));
    }
    // The header's Celkem must equal the sum of the read Castka values exactly.
    if (d.total() != *total) {
        return Refusal{Damaged(file, "součet položek nesouhlasí")};
    }
    return d;
}

Outcome<Delivery> ReadDeliveryFile(const fs::path& file) {
    std::string bytes;
    if (!ReadFileBytes(file, bytes)) {
        return Refusal{"Příjemku " + file.filename().string() + " nelze přečíst."};
    }
    return ParseDelivery(file, bytes);
}

std::vector<fs::path> ListDeliveryFiles(const fs::path& dataDir) {
    std::vector<fs::path> files;
    const fs::path folder = dataDir / kDeliveryFolder;
    for (const std::string& stem : ListDatStems(folder)) {
        files.push_back(folder / (stem + ".dat"));
    }
    // The stamped names begin with the year and then zero-padded fields, so sorting paths puts
    // earlier moments first.
    std::sort(files.begin(), files.end());
    return files;
}

fs::path NewDeliveryPath(const fs::path& dataDir, const LocalTime& moment) {
    return NewStampedPath(dataDir / kDeliveryFolder, moment);
}

// Month, day, hour, minute and second are padded to two digits by Two; month 3 becomes "03". If
// the name is taken, "-2", "-3" and so on are tried until FileExists says no.
fs::path NewStampedPath(const fs::path& folder, const LocalTime& m) {
    const std::string stem = std::to_string(m.year) + Two(m.month) + Two(m.day) + "-" + Two(m.hour) +
                             Two(m.minute) + Two(m.second);
    fs::path path = folder / (stem + ".dat");
    for (int n = 2; FileExists(path); ++n) {
        path = folder / (stem + "-" + std::to_string(n) + ".dat");
    }
    return path;
}

std::optional<Money> ReadPurchasePrice(const ProfileFile& card) {
    const std::optional<std::string> text = card.value(kCardSection, kPurchasePriceKey);
    if (!text) {
        return std::nullopt;
    }
    return ParseCzechMoney(*text);
}

// Day, month and hour are written without padding, minute and second with it. ParseDeliveryMoment
// reads both forms.
std::string DeliveryMomentText(const LocalTime& m) {
    return std::to_string(m.day) + "." + std::to_string(m.month) + "." + std::to_string(m.year) + " " +
           std::to_string(m.hour) + ":" + Two(m.minute) + ":" + Two(m.second);
}

std::optional<LocalTime> ParseDeliveryMoment(std::string_view text) {
    LocalTime t{};
    char rest = 0;
    const std::string s(text);
    // The trailing %c takes any character left after the seconds, making the count 7 and refusing
    // the text. The checks keep month 1..12, day 1..31 without regard to the month's length, hour
    // 0..23, minute 0..59 and second 0..60.
    if (std::sscanf(s.c_str(), "%d.%d.%d %d:%d:%d%c", &t.day, &t.month, &t.year, &t.hour, &t.minute,
                    &t.second, &rest) != 6 ||
        t.month < 1 || t.month > 12 || t.day < 1 || t.day > 31 || t.hour < 0 || t.hour > 23 || t.minute < 0 ||
        t.minute > 59 || t.second < 0 || t.second > 60) {
        return std::nullopt;
    }
    return t;
}

}  // namespace vendaro
