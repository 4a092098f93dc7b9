/*
 * Keeps the count in progress as one profile file that is rewritten whole after each change, and
 * reads and writes the files of confirmed counts. CountGoods and UncountGoods go through
 * LoadStockCount, change the item list in memory and save it with SaveInProgress. LoadStockCount
 * reads a file holding the Potvrzena key as no count in progress. CountDifferences reads each
 * counted card as it is now. SerializeConfirmedCount and ParseConfirmedCount write and read back
 * the same format, and the parser checks each line's arithmetic and the total.
 */
#include "core/stock/stock_count.h"

#include <algorithm>

#include "core/base/atomic_file.h"
#include "core/base/decimal_text.h"
#include "core/base/profile_file.h"
#include "core/stock/file_names.h"
#include "core/stock/goods_delivery.h"
#include "core/stock/stock_card.h"

namespace vendaro {

namespace fs = std::filesystem;

namespace {

// The header section of both file kinds and of the confirmation marker.
constexpr std::string_view kHead = "Inventura";
// Written into the count in progress by the confirmation: the count is over (see goods_in).
constexpr std::string_view kConfirmedKey = "Potvrzena";

// Line sections are numbered from 1 up to the header's Polozek value.
std::string LineSection(std::size_t i) {
    return "Polozka" + std::to_string(i);
}

std::string Damaged(const fs::path& file, std::string_view why) {
    return "Soubor inventury " + file.filename().string() + " je poškozený (" + std::string(why) +
           ") a nelze jej načíst. Soubor zůstal beze změny.";
}

// Returns nothing both when the key is missing and when its text is not a Czech money value, so a
// damaged line can be told apart from a zero.
std::optional<Money> Required(const ProfileFile& f, std::string_view section, std::string_view key) {
    const std::optional<std::string> text = f.value(section, key);
    if (!text) {
        return std::nullopt;
    }
    return ParseCzechMoney(*text);
}

// A failure to create the folder is not reported here. The atomic write replaces the whole file,
// so a stopped till leaves either the old count or the new one.
void SaveInProgress(const fs::path& dataDir, const StockCount& count) {
    std::error_code ec;
    fs::create_directories(dataDir / kStockCountFolder, ec);
    WriteFileAtomic(StockCountInProgressPath(dataDir), SerializeStockCount(count));
}

}  // namespace

// Summed again on every call. The serializer writes it as the header's RozdilKc, and the parser
// compares the lines against that header value.
Money ConfirmedCount::totalValue() const {
    Money sum;
    for (const CountDifference& l : lines) {
        sum += l.differenceValue;
    }
    return sum;
}

fs::path StockCountInProgressPath(const fs::path& dataDir) {
    return dataDir / kStockCountFolder / kStockCountInProgress;
}

Outcome<std::optional<StockCount>> LoadStockCount(const fs::path& dataDir) {
    const fs::path file = StockCountInProgressPath(dataDir);
    if (!FileExists(file)) {
        return std::optional<StockCount>();
    }
    std::string bytes;
    if (!ReadFileBytes(file, bytes)) {
        return Refusal{"Rozpracovanou inventuru (" + file.filename().string() + ") nelze přečíst."};
    }
    // Checked before parsing, because the marker has neither Zahajena nor Polozek and would
    // otherwise be refused as damaged.
    if (ProfileFile::FromBytes(file, bytes).value(kHead, kConfirmedKey)) {
        return std::optional<StockCount>();  // confirmed; its removal was interrupted
    }
    Outcome<StockCount> count = ParseStockCount(file, bytes);
    if (!count) {
        return count.refusal();
    }
    return std::optional<StockCount>(std::move(*count));
}

Outcome<Money> CountGoods(const fs::path& dataDir, std::string_view code, std::string_view quantityText,
                          bool replace, const LocalTime& now) {
    // Each check refuses before the count file is touched. The minus sign is looked for in the raw
    // text, so "-0" is refused as well.
    if (Outcome<> usable = CheckGoodsCode(code); !usable) {
        return usable.refusal();
    }
    const fs::path path = StockCardPath(dataDir, code);
    if (!FileExists(path)) {
        return Refusal{"Zboží „" + std::string(code) + "“ nemá skladovou kartu."};
    }
    const ProfileFile card(path);
    if (card.unreadable()) {
        return Refusal{"Skladovou kartu „" + std::string(code) + "“ nelze přečíst."};
    }
    if (quantityText.find('-') != std::string_view::npos) {
        return Refusal{"Napočítané množství nemůže být záporné."};
    }
    const Outcome<Money> quantity = ParseMoneyInput(quantityText, MoneyField::Quantity);
    if (!quantity) {
        return quantity.refusal();
    }
    Outcome<std::optional<StockCount>> loaded = LoadStockCount(dataDir);
    if (!loaded) {
        return loaded.refusal();
    }
    // A new count is stamped with now. The start time of an existing count is never changed here.
    StockCount count = loaded->value_or(StockCount{now, {}});
    auto item = std::find_if(count.items.begin(), count.items.end(),
                             [&](const CountedItem& i) { return i.code == code; });
    if (item == count.items.end()) {
        // A newly counted code is appended, which keeps the items in the order they were first
        // counted.
        count.items.push_back({std::string(code), Money{}, Money{}});
        item = count.items.end() - 1;
    }
    // For example, with 3 already counted and "2" typed, the count becomes 5; with replace it
    // becomes 2.
    const Money counted = replace ? *quantity : item->counted + *quantity;
    // A result at the money range's limit, or one too long to be written as a number text, is
    // refused and nothing is saved.
    if (counted.atLimit() || !FitsNumberText(counted)) {
        return Refusal{"Napočítané množství je příliš velké."};
    }
    item->counted = counted;
    // Refreshed on every change, replace included, so the difference is measured from the level at
    // the last change of this item.
    item->levelWhenCounted = ReadCardForSale(card).Skladem;
    SaveInProgress(dataDir, count);
    return counted;
}

// With no count in progress nothing is created. Otherwise the file is rewritten even when the code
// was not in it.
Outcome<> UncountGoods(const fs::path& dataDir, std::string_view code) {
    Outcome<std::optional<StockCount>> loaded = LoadStockCount(dataDir);
    if (!loaded) {
        return loaded.refusal();
    }
    if (!*loaded) {
        return {};
    }
    StockCount count = **loaded;
    std::erase_if(count.items, [&](const CountedItem& i) { return i.code == code; });
    SaveInProgress(dataDir, count);
    return {};
}

std::string ConfirmedStockCountMarker(std::string_view confirmedFileName) {
    // The marker holds only [Inventura] Potvrzena set to the confirmed file's name.
    ProfileFile f = ProfileFile::FromBytes({}, "");
    f.writeString(kHead, kConfirmedKey, confirmedFileName);
    return f.serialize();
}

void DiscardStockCount(const fs::path& dataDir) {
    RemoveQuietly(StockCountInProgressPath(dataDir));
}

// Example: counted 8 when the level was 10, then 3 were sold, so the level is now 7. The
// difference is 8 - 10 = -2, expected is 7, and counted becomes 7 - 2 = 5.
std::vector<CountDifference> CountDifferences(const fs::path& dataDir, const StockCount& count) {
    std::vector<CountDifference> lines;
    for (const CountedItem& item : count.items) {
        CountDifference d;
        d.code = item.code;
        Money level;
        // A code that cannot be a file name gets no card read: its name stays empty, its level 0
        // and it has no purchase price.
        if (IsPortableFileName(item.code)) {
            const ProfileFile card(StockCardPath(dataDir, item.code));
            const SaleCard sale = ReadCardForSale(card);
            d.name = sale.Jmeno;
            level = sale.Skladem;
            d.purchasePrice = ReadPurchasePrice(card);
        }
        d.expected = level;
        d.difference = item.counted - item.levelWhenCounted;
        d.counted = level + d.difference;
        if (d.purchasePrice) {
            // If AmountInHellers throws, the line's value becomes 0 instead of stopping the whole
            // list.
            try {
                d.differenceValue = AmountInHellers(d.difference, *d.purchasePrice);
            } catch (const std::exception&) {
                d.differenceValue = Money{};
            }
        }
        lines.push_back(std::move(d));
    }
    return lines;
}

std::string SerializeStockCount(const StockCount& c) {
    ProfileFile f = ProfileFile::FromBytes({}, "");
    const std::string head(kHead);
    // Items are written in vector order as Polozka1, Polozka2 and so on, which is the order
    // ParseStockCount reads them back.
    f.writeString(head, "Zahajena", DeliveryMomentText(c.started));
    f.writeInteger(head, "Polozek", static_cast<std::int64_t>(c.items.size()));
    for (std::size_t i = 0; i < c.items.size(); ++i) {
        const std::string s = LineSection(i + 1);
        f.writeString(s, "EAN", c.items[i].code);
        f.writeString(s, "Napocitano", MoneyText(c.items[i].counted));
        f.writeString(s, "StavPriPocitani", MoneyText(c.items[i].levelWhenCounted));
    }
    return f.serialize();
}

Outcome<StockCount> ParseStockCount(const fs::path& file, std::string_view bytes) {
    const ProfileFile f = ProfileFile::FromBytes(file, bytes);
    const std::string head(kHead);
    StockCount c;
    // A missing or unreadable Zahajena, a missing Polozek (read as -1) or more than 1000000 items
    // makes the whole file refused.
    const std::optional<LocalTime> started = ParseDeliveryMoment(f.readString(head, "Zahajena", ""));
    const std::int64_t n = f.readInteger(head, "Polozek", -1);
    if (!started || n < 0 || n > 1000000) {
        return Refusal{Damaged(file, "chybí hlavička")};
    }
    c.started = *started;
    for (std::int64_t i = 1; i <= n; ++i) {
        const std::string s = LineSection(static_cast<std::size_t>(i));
        CountedItem item;
        item.code = f.readString(s, "EAN", "");
        const std::optional<Money> counted = Required(f, s, "Napocitano");
        const std::optional<Money> level = Required(f, s, "StavPriPocitani");
        // Any incomplete line refuses the whole file. A partial count is never returned.
        if (!IsPortableFileName(item.code) || !counted || !level) {
            return Refusal{Damaged(file, "položka " + std::to_string(i) + " je neúplná")};
        }
        item.counted = *counted;
        item.levelWhenCounted = *level;
        c.items.push_back(std::move(item));
    }
    return c;
}

std::string SerializeConfirmedCount(const ConfirmedCount& c) {
    ProfileFile f = ProfileFile::FromBytes({}, "");
    const std::string head(kHead);
    f.writeString(head, "Zahajena", DeliveryMomentText(c.started));
    f.writeString(head, "Potvrzena", DeliveryMomentText(c.confirmed));
    f.writeInteger(head, "Polozek", static_cast<std::int64_t>(c.lines.size()));
    // The total is written in the header so the parser can check the lines against it.
    f.writeString(head, "RozdilKc", MoneyText(c.totalValue()));
    for (std::size_t i = 0; i < c.lines.size(); ++i) {
        const CountDifference& l = c.lines[i];
        const std::string s = LineSection(i + 1);
        f.writeString(s, "EAN", l.code);
        f.writeString(s, "Jmeno", l.name);
        f.writeString(s, "Ocekavano", MoneyText(l.expected));
        f.writeString(s, "Napocitano", MoneyText(l.counted));
        f.writeString(s, "Rozdil", MoneyText(l.difference));
        // Written as an empty text when there is no price. The parser reads an empty text back as
        // nothing.
        f.writeString(s, "NakupniCena", l.purchasePrice ? MoneyText(*l.purchasePrice) : std::string());
        f.writeString(s, "RozdilKc", MoneyText(l.differenceValue));
    }
    return f.serialize();
}

Outcome<ConfirmedCount> ParseConfirmedCount(const fs::path& file, std::string_view bytes) {
    const ProfileFile f = ProfileFile::FromBytes(file, bytes);
    const std::string head(kHead);
    ConfirmedCount c;
    const std::optional<LocalTime> started = ParseDeliveryMoment(f.readString(head, "Zahajena", ""));
    const std::optional<LocalTime> confirmed = ParseDeliveryMoment(f.readString(head, "Potvrzena", ""));
    const std::int64_t n = f.readInteger(head, "Polozek", -1);
    const std::optional<Money> total = Required(f, head, "RozdilKc");
    if (!started || !confirmed || n < 0 || n > 1000000 || !total) {
        return Refusal{Damaged(file, "chybí hlavička")};
    }
    c.started = *started;
    c.confirmed = *confirmed;
    for (std::int64_t i = 1; i <= n; ++i) {
        const std::string s = LineSection(static_cast<std::size_t>(i));
        CountDifference l;
        l.code = f.readString(s, "EAN", "");
        l.name = f.readString(s, "Jmeno", "");
        const std::optional<Money> expected = Required(f, s, "Ocekavano");
        const std::optional<Money> counted = Required(f, s, "Napocitano");
        const std::optional<Money> difference = Required(f, s, "Rozdil");
        const std::optional<Money> value = Required(f, s, "RozdilKc");
        const std::string price = f.readString(s, "NakupniCena", "");
        // An empty text means no price. A non-empty text that does not parse is refused in the
        // check below.
        l.purchasePrice = price.empty() ? std::nullopt : ParseCzechMoney(price);
        // Besides presence, each line must satisfy counted - expected = difference, as
        // CountDifferences builds it.
        if (!IsPortableFileName(l.code) || !expected || !counted || !difference || !value ||
            (!price.empty() && !l.purchasePrice) || *counted - *expected != *difference) {
            return Refusal{Damaged(file, "položka " + std::to_string(i) + " je neúplná")};
        }
        l.expected = *expected;
        l.counted = *counted;
        l.difference = *difference;
        l.differenceValue = *value;
        c.lines.push_back(std::move(l));
    }
    // The lines' values must add up to the stored total.
    if (c.totalValue() != *total) {
        return Refusal{Damaged(file, "součet rozdílů nesouhlasí")};
    }
    return c;
}

Outcome<ConfirmedCount> ReadConfirmedCountFile(const fs::path& file) {
    std::string bytes;
    if (!ReadFileBytes(file, bytes)) {
        return Refusal{"Inventuru " + file.filename().string() + " nelze přečíst."};
    }
    return ParseConfirmedCount(file, bytes);
}

std::vector<fs::path> ListConfirmedCountFiles(const fs::path& dataDir) {
    std::vector<fs::path> files;
    const fs::path folder = dataDir / kStockCountFolder;
    for (const std::string& stem : ListDatStems(folder)) {
        // The count in progress lives in the same folder and is left out.
        if (stem + ".dat" != kStockCountInProgress) {
            files.push_back(folder / (stem + ".dat"));
        }
    }
    // Sorted by full path. With the stamped names, counts from earlier moments come first.
    std::sort(files.begin(), files.end());
    return files;
}

fs::path NewConfirmedCountPath(const fs::path& dataDir, const LocalTime& moment) {
    // The folder is not created here; NewStampedPath only picks the name.
    return NewStampedPath(dataDir / kStockCountFolder, moment);
}

}  // namespace vendaro
