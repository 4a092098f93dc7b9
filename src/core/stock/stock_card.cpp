/*
 * Reads and writes the fields of a stock card profile for the editor, the sale, the goods buttons
 * and the reports, each reader with its own defaults. ComposeCard parses and range-checks every
 * typed field before writing any key. SaveCard then saves the composed card and files it in its
 * category. MoveStock changes the stock level with saturation and reports a clamp through the
 * Operator. LoadCard, CreateCard and DeleteCard make the choices that need the operator's
 * confirmation.
 */
#include "core/stock/stock_card.h"

#include <algorithm>

#include "core/base/decimal_text.h"
#include "core/base/errors.h"
#include "core/base/operator_seam.h"
#include "core/base/profile_file.h"
#include "core/stock/category_file.h"
#include "core/stock/czech_order.h"
#include "core/stock/file_names.h"

namespace vendaro {

namespace {

constexpr std::string_view S = kCardSection;

// A missing key or text that HexToColor rejects both give def.
Color ReadColor(const ProfileFile& card, std::string_view key, Color def) {
    const auto text = card.value(S, key);
    if (!text) {
        return def;
    }
    try {
        return HexToColor(*text);
    } catch (const Error&) {
        return def;  // a damaged colour draws as the default instead of stopping the screen
    }
}

// The stock field keeps its sign: the money parse alone drops the minus of a negative level.
Outcome<Money> ParseStockField(std::string_view text) {
    // Leading blanks and tabs are skipped only to find the sign; the parser still gets the whole
    // text.
    std::string_view rest = text;
    while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) {
        rest.remove_prefix(1);
    }
    const bool negative = rest.starts_with("-") || rest.starts_with("\xE2\x88\x92");  // '-' or U+2212
    Outcome<Money> value = ParseMoneyInput(text, MoneyField::Stock);
    if (value && negative) {
        *value = -*value;
    }
    return value;
}

// A number field of the editor. A value that a money value holds exactly is shown with every
// digit, so that saving the editor unchanged keeps it (the number text stops at 15 digits); any
// other value (more than four decimals, beyond the money range) in the number text.
std::string EditorNumber(const ProfileFile& card, std::string_view key, double def) {
    const double number = ReadDecimal(card, S, key, def);
    const auto text = card.value(S, key);
    if (const auto money = text ? ParseCzechMoney(*text) : std::nullopt) {
        std::string exact = MoneyText(*money);
        if (ParseCzechDecimal(exact) == number) {
            return exact;
        }
    }
    return formatNumber(number);
}

// A typed value beyond what the card's readers take back (the account lines and the reports write
// it with 15 significant digits, which round past the end of the range) is refused before any key
// is written. A value the card already holds (the field left as shown) passes, so that a card from
// elsewhere stays editable.
Outcome<Money> FitsCard(Outcome<Money> value, std::string_view text, MoneyField field,
                        const ProfileFile& card, std::string_view key) {
    // Parse failures and values that fit pass untouched; only a parsed value beyond FitsNumberText
    // goes on to the held-value test.
    if (!value || FitsNumberText(*value)) {
        return value;
    }
    // Matching either the stored text or its parsed value lets a card edited elsewhere be saved
    // unchanged.
    if (const auto held = card.value(S, key); held && (*held == text || ParseCzechMoney(*held) == *value)) {
        return value;
    }
    const char* what = field == MoneyField::Quantity ? "Zadané prodejní množství"
                       : field == MoneyField::Price  ? "Zadaná cena"
                                                     : "Zadaný stav skladu";
    return Refusal{
        std::string(what) + " „" + std::string(text) +
        "“ je mimo rozsah, který skladová karta unese. Největší možná hodnota je " + kLargestNumberText +
        (field == MoneyField::Stock ? ", nejmenší −" + std::string(kLargestNumberText) + "." : ".")};
}

void EnsureFolder(const std::filesystem::path& folder) {
    std::error_code ec;
    // Errors are dropped here.
    std::filesystem::create_directories(folder, ec);
}

}  // namespace

CardEditorFields ReadCardForEditor(const ProfileFile& card) {
    CardEditorFields f;
    f.Jmeno = card.readString(S, "Jmeno", "nepojmenované zboží");
    f.CenaPolozky = EditorNumber(card, "Cena", 0);
    f.DefaultKusu = EditorNumber(card, "DefaultKusu", 1);
    f.Skladem = EditorNumber(card, "Skladem", 1);
    const std::int64_t rate = card.readInteger(S, "SazbaDPH", 1);
    // The rate list holds five entries; any other number selects none.
    f.DPHSazbaPolozky = (rate >= 1 && rate <= 5) ? static_cast<int>(rate - 1) : -1;
    f.BarvaTextu = ReadColor(card, "Pismo", 0xFFFFFF);
    f.BarvaTlacitka = ReadColor(card, "Barva", 0xFF0000);
    f.JednotkaProdej = card.readString(S, "Jednotka", "ks");
    f.PozadovatMnozstvi = card.readBool(S, "PozadovatMnozstvi", false);
    f.KategorieVyber = card.readString(S, "KategorieVyber", kNoCategory);
    // Only a present, non-blank, readable minimum fills the field; otherwise it stays as
    // CardEditorFields leaves it.
    if (const auto minimum = ReadMinimalniStav(card)) {
        f.MinimalniStav = EditorNumber(card, "MinimalniStav", minimum->toDouble());
    }
    return f;
}

SaleCard ReadCardForSale(const ProfileFile& card) {
    SaleCard c;
    c.PozadovatMnozstvi = card.readBool(S, "PozadovatMnozstvi", false);
    c.Jmeno = card.readString(S, "Jmeno", "beze jména");
    c.Cena = ReadMoney(card, S, "Cena", Money{});
    c.DefaultKusu = ReadMoney(card, S, "DefaultKusu", Money::fromUnits(1));
    c.SazbaDPH = card.readInteger(S, "SazbaDPH", 1);
    c.Skladem = ReadMoney(card, S, "Skladem", Money{});
    c.Jednotka = card.readString(S, "Jednotka", "ks");
    return c;
}

GoodsButtonCard ReadCardForButton(const ProfileFile& card, bool firstButton) {
    GoodsButtonCard c;
    c.Jmeno = card.readString(S, "Jmeno", "?");
    c.Cena = card.readString(S, "Cena", "0");
    c.Skladem = ReadDecimal(card, S, "Skladem", 0);
    // The first button defaults to a different background than the rest.
    c.Barva = ReadColor(card, "Barva", firstButton ? 0xFF0000 : 0x00FFFF);
    c.Pismo = ReadColor(card, "Pismo", 0);
    c.lowStock = IsLowStock(card);
    return c;
}

ReportCard ReadCardForReports(const ProfileFile& card) {
    ReportCard c;
    c.Jmeno = card.readString(S, "Jmeno", "beze jména");
    c.Cena = ReadMoney(card, S, "Cena", Money{});
    c.SazbaDPH = card.readInteger(S, "SazbaDPH", 1);
    c.Skladem = ReadMoney(card, S, "Skladem", Money{});
    c.KategorieVyber = card.readString(S, "KategorieVyber", kNoCategory);
    return c;
}

std::optional<Money> ReadMinimalniStav(const ProfileFile& card) {
    const auto text = card.value(S, "MinimalniStav");
    // A key that is blank or tabs only means no minimum, the same as a missing key.
    if (!text || text->find_first_not_of(" \t") == std::string::npos) {
        return std::nullopt;
    }
    return ParseCzechMoney(*text);
}

bool IsLowStock(const ProfileFile& card) {
    const auto minimum = ReadMinimalniStav(card);
    // A missing Skladem counts as zero. Stock equal to the minimum is already low.
    return minimum && ReadMoney(card, S, "Skladem", Money{}) <= *minimum;
}

std::vector<std::string> LowStockCodes(const std::filesystem::path& dataDir) {
    struct Low {
        std::string code;
        std::string name;
    };
    std::vector<Low> low;
    for (std::string& code : ListStockCards(dataDir)) {
        const ProfileFile card(StockCardPath(dataDir, code));
        if (IsLowStock(card)) {
            low.push_back({std::move(code), ReadCardForReports(card).Jmeno});
        }
    }
    // Equal names in Czech order fall back to the code, so the result does not depend on the
    // folder listing order.
    std::stable_sort(low.begin(), low.end(), [](const Low& a, const Low& b) {
        if (CzechLess(a.name, b.name)) {
            return true;
        }
        return !CzechLess(b.name, a.name) && a.code < b.code;
    });
    std::vector<std::string> codes;
    codes.reserve(low.size());
    for (Low& l : low) {
        codes.push_back(std::move(l.code));
    }
    return codes;
}

std::string ReadCardNameForCategoryList(const ProfileFile& card) {
    return card.readString(S, "Jmeno", "nepojmenované zboží");
}

StockMove MoveStock(ProfileFile& card, Money delta) {
    const Money before = ReadMoney(card, S, "Skladem", Money{});
    // The clamped value is written in either case; the return value only tells whether it was
    // clamped.
    const Money after = before + delta;  // saturates at the ends of the range
    card.writeString(S, "Skladem", MoneyText(after));
    // A zero delta is never Clamped, even when the level already sits at a limit.
    return delta != Money{} && after.atLimit() ? StockMove::Clamped : StockMove::Moved;
}

StockMove MoveStock(ProfileFile& card, Money delta, Operator& op) {
    const StockMove move = MoveStock(card, delta);
    if (move == StockMove::Clamped) {
        op.error(StockClampMessage(card));
    }
    return move;
}

std::string StockClampMessage(const ProfileFile& card) {
    const Money level = ReadMoney(card, S, "Skladem", Money{});
    const std::string code = card.path().stem().string();
    // The direction is taken from the sign of the stored level, and the code from the file's stem.
    return "Stav skladu zboží „" + code + "“ by " +
           (level > Money{} ? "překročil největší" : "klesl pod nejmenší") +
           " možnou hodnotu; uložen je stav " + MoneyText(level) + ".";
}

std::vector<std::string> ListStockCards(const std::filesystem::path& dataDir) {
    return ListDatStems(dataDir / kStockCardFolder);
}

Outcome<CardLoad> LoadCard(const std::filesystem::path& dataDir, std::string_view code, Operator& op) {
    CardLoad load;
    // An empty code returns a load with no fields and the kind CardLoad starts with.
    if (code.empty()) {
        return load;
    }
    if (Outcome<> usable = CheckGoodsCode(code); !usable) {
        return usable.refusal();
    }
    const auto path = StockCardPath(dataDir, code);
    if (!FileExists(path)) {
        // Refused before the question: a code no scanner sends is no card to make.
        if (Outcome<> usable = CheckNewGoodsCode(code); !usable) {
            return usable.refusal();
        }
        // Declining the question returns the load unchanged. On creation the fields are not read,
        // so they stay at their defaults.
        if (op.confirm("Zboží nebylo nalezeno!\rPřejete si založit novou skladovou kartu?")) {
            if (Outcome<> created = CreateCard(dataDir, code); !created) {
                return created.refusal();
            }
            load.kind = CardLoad::Kind::Created;
        }
        return load;
    }
    load.fields = ReadCardForEditor(ProfileFile(path));
    load.kind = CardLoad::Kind::Loaded;
    return load;
}

Outcome<> SaveCard(const std::filesystem::path& dataDir, std::string_view code,
                   const CardEditorFields& fields) {
    // Nothing is written if ComposeCard refuses. The category is filed only after the card is
    // saved.
    Outcome<ProfileFile> card = ComposeCard(dataDir, code, fields);
    if (!card) {
        return card.refusal();
    }
    EnsureFolder(card->path().parent_path());
    card->save();
    if (fields.KategorieVyber != kNoCategory) {
        FileCardInCategory(dataDir, fields.KategorieVyber, code);
    }
    return {};
}

Outcome<ProfileFile> ComposeCard(const std::filesystem::path& dataDir, std::string_view code,
                                 const CardEditorFields& fields) {
    if (Outcome<> usable = CheckGoodsCode(code); !usable) {
        return usable.refusal();
    }
    const bool filed = fields.KategorieVyber != kNoCategory;
    // A category other than kNoCategory must pass CheckCategoryName before any field is parsed.
    if (Outcome<> usable = filed ? CheckCategoryName(fields.KategorieVyber) : Outcome<>(); !usable) {
        return usable.refusal();
    }
    const auto path = StockCardPath(dataDir, code);
    ProfileFile card(path);
    const auto cena = FitsCard(ParseMoneyInput(fields.CenaPolozky, MoneyField::Price), fields.CenaPolozky,
                               MoneyField::Price, card, "Cena");
    if (!cena) {
        return cena.refusal();
    }
    const auto kusu = FitsCard(ParseMoneyInput(fields.DefaultKusu, MoneyField::Quantity), fields.DefaultKusu,
                               MoneyField::Quantity, card, "DefaultKusu");
    if (!kusu) {
        return kusu.refusal();
    }
    const auto skladem =
        FitsCard(ParseStockField(fields.Skladem), fields.Skladem, MoneyField::Stock, card, "Skladem");
    if (!skladem) {
        return skladem.refusal();
    }
    std::optional<Money> minimum;
    if (fields.MinimalniStav.find_first_not_of(" \t") != std::string::npos) {
        const auto parsed = FitsCard(ParseStockField(fields.MinimalniStav), fields.MinimalniStav,
                                     MoneyField::Stock, card, "MinimalniStav");
        if (!parsed) {
            return parsed.refusal();
        }
        minimum = *parsed;
    }
    // Everything that can fail is converted before the card is touched.
    const std::string pismo = ColorToHex(fields.BarvaTextu);
    const std::string barva = ColorToHex(fields.BarvaTlacitka);

    card.writeString(S, "Jmeno", fields.Jmeno);
    card.writeString(S, "Cena", MoneyText(*cena));
    card.writeString(S, "DefaultKusu", MoneyText(*kusu));
    // The editor's index is written back as position plus one; -1 becomes 0, which readers map to
    // no rate.
    card.writeInteger(S, "SazbaDPH", fields.DPHSazbaPolozky < 0 ? 0 : fields.DPHSazbaPolozky + 1);
    card.writeString(S, "Pismo", pismo);
    card.writeString(S, "Barva", barva);
    card.writeString(S, "Skladem", MoneyText(*skladem));
    card.writeString(S, "Jednotka", fields.JednotkaProdej);
    card.writeBool(S, "PozadovatMnozstvi", fields.PozadovatMnozstvi);
    card.writeString(S, "KategorieVyber", fields.KategorieVyber);
    // An added key: a card without a minimum keeps its ten keys.
    if (minimum || card.value(S, "MinimalniStav")) {
        // An existing minimum cleared in the editor is kept as an empty key rather than removed.
        card.writeString(S, "MinimalniStav", minimum ? MoneyText(*minimum) : std::string());
    }
    return card;
}

Outcome<> CreateCard(const std::filesystem::path& dataDir, std::string_view code) {
    if (Outcome<> usable = CheckNewGoodsCode(code); !usable) {
        return usable;
    }
    const auto path = StockCardPath(dataDir, code);
    if (FileExists(path)) {
        return Refusal{"Skladová karta již existuje!"};
    }
    EnsureFolder(path.parent_path());
    // The new card holds only Jmeno, set to the code; every other field reads its default.
    ProfileFile card(path);
    card.writeString(S, "Jmeno", code);
    card.save();
    return {};
}

Outcome<bool> DeleteCard(const std::filesystem::path& dataDir, std::string_view code, Operator& op) {
    if (code.empty()) {
        return false;
    }
    // A card whose code has a blank at either end, left from before such codes were refused, is
    // listed and may still be deleted; anything else that cannot name a file is refused.
    if (!IsPortableFileName(code)) {
        return CheckGoodsCode(code).refusal();
    }
    if (!op.confirm("Opravdu chcete smazat vybranou skladovou kartu?")) {
        return false;
    }
    std::error_code ec;
    // A declined question or a failed removal both return false; the category question comes only
    // after the file is gone.
    if (!std::filesystem::remove(StockCardPath(dataDir, code), ec)) {
        return false;
    }
    const std::vector<std::string> categories = CategoriesListing(dataDir, code);
    if (categories.empty()) {
        return true;
    }
    std::string names;
    for (const std::string& name : categories) {
        names += (names.empty() ? "„" : ", „") + name + "“";
    }
    const std::string where = categories.size() == 1 ? "v kategorii " : "v kategoriích ";
    if (op.confirm("Smazané zboží „" + std::string(code) + "“ je zařazeno " + where + names +
                   ".\rOdebrat ho i z " +
                   (categories.size() == 1 ? "této kategorie?" : "těchto kategorií?"))) {
        // Declining leaves the code in its categories and still returns true, since the card is
        // deleted.
        RemoveFromCategories(dataDir, categories, code);
    }
    return true;
}

}  // namespace vendaro
