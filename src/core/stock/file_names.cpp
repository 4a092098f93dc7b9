#include "core/stock/file_names.h"

#include <dirent.h>
#include <sys/stat.h>

#include <memory>
#include <string>

namespace vendaro {

namespace {

constexpr std::string_view kForbidden = "/\\:*?\"<>|";
constexpr std::string_view kRule =
    "Název souboru nesmí být prázdný, „.“, „..“ ani delší než 200 bajtů a nesmí obsahovat znaky "
    "/ \\ : * ? \" < > | ani řídicí znaky.";

// A name that begins with a dot is a hidden file, which the register keeps for its own unfinished
// writes: a card or category under such a name could be taken for one and removed.
constexpr std::string_view kHiddenRule = "Název nesmí začínat tečkou (takové soubory jsou skryté).";

// A blank at either end does not survive a profile value, a prompt or a scanner the same way
// in every place a name is kept: such a name would end up meaning two files.
bool HasOuterBlank(std::string_view name) {
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    return !name.empty() && (blank(name.front()) || blank(name.back()));
}

}  // namespace

bool IsPortableFileName(std::string_view name) {
    if (name.empty() || name == "." || name == ".." || name.size() > kMaxNameBytes) {
        return false;
    }
    for (const char c : name) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F || kForbidden.find(c) != std::string_view::npos) {
            return false;
        }
    }
    return true;
}

Outcome<> CheckGoodsCode(std::string_view code) {
    if (code.empty()) {
        return Refusal{"Není zadán kód zboží."};
    }
    if (!IsPortableFileName(code)) {
        return Refusal{"Kód zboží „" + std::string(code) +
                       "“ nelze použít jako název souboru skladové karty.\r" + std::string(kRule)};
    }
    if (HasOuterBlank(code)) {
        return Refusal{"Kód zboží „" + std::string(code) +
                       "“ začíná nebo končí mezerou.\rOdstraňte mezery na začátku a na konci kódu."};
    }
    if (code.front() == '.') {
        return Refusal{"Kód zboží „" + std::string(code) + "“ začíná tečkou.\r" + std::string(kHiddenRule)};
    }
    return {};
}

Outcome<> CheckNewGoodsCode(std::string_view code) {
    if (Outcome<> usable = CheckGoodsCode(code); !usable) {
        return usable;
    }
    constexpr std::string_view kSigns = "-.+_$%";
    for (std::size_t i = 0; i < code.size(); ++i) {
        const auto u = static_cast<unsigned char>(code[i]);
        const bool ascii = (u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z');
        if (ascii || kSigns.find(code[i]) != std::string_view::npos) {
            continue;
        }
        // The whole character (its UTF-8 sequence) for the message.
        std::size_t end = i + 1;
        while (end < code.size() && (static_cast<unsigned char>(code[end]) & 0xC0) == 0x80) {
            ++end;
        }
        const std::string sign =
            u == ' ' ? std::string("mezeru") : "znak „" + std::string(code.substr(i, end - i)) + "“";
        return Refusal{
            "Kód zboží „" + std::string(code) + "“ obsahuje " + sign +
            ", který čtečka čárových kódů neposílá.\rKód smí obsahovat jen písmena bez háčků a čárek, "
            "číslice a znaky - . + _ $ %. Zkontrolujte rozložení klávesnice čtečky a načtěte kód znovu."};
    }
    std::size_t characters = 0;
    for (const char c : code) {
        characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
    }
    if (characters > kMaxNewCodeLength) {
        return Refusal{"Kód zboží „" + std::string(code) + "“ je delší než " +
                       std::to_string(kMaxNewCodeLength) +
                       " znaků.\rNejspíš se načetly dva kódy za sebou. Načtěte kód znovu do prázdného pole."};
    }
    return {};
}

Outcome<> CheckCategoryName(std::string_view name) {
    if (name.empty() || name == "-") {
        return Refusal{"Zadané jméno kategorie je neplatné!"};
    }
    if (!IsPortableFileName(name)) {
        return Refusal{"Jméno kategorie „" + std::string(name) + "“ nelze použít jako název souboru.\r" +
                       std::string(kRule)};
    }
    if (HasOuterBlank(name)) {
        return Refusal{"Jméno kategorie „" + std::string(name) +
                       "“ začíná nebo končí mezerou.\rOdstraňte mezery na začátku a na konci jména."};
    }
    if (name.front() == '.') {
        return Refusal{"Jméno kategorie „" + std::string(name) + "“ začíná tečkou.\r" +
                       std::string(kHiddenRule)};
    }
    return {};
}

bool FileExists(const std::filesystem::path& path) noexcept {
    std::error_code ec;
    return std::filesystem::exists(path, ec);
}

std::filesystem::path StockCardPath(const std::filesystem::path& dataDir, std::string_view code) {
    return dataDir / kStockCardFolder / (std::string(code) + ".dat");
}

std::filesystem::path CategoryPath(const std::filesystem::path& dataDir, std::string_view name) {
    return dataDir / kCategoryFolder / (std::string(name) + ".dat");
}

std::vector<std::string> ListDatStems(const std::filesystem::path& folder) {
    std::vector<std::string> stems;
    // readdir keeps the file system's own order, which the lists show unsorted.
    std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(folder.c_str()), closedir);
    if (!dir) {
        return stems;
    }
    while (const dirent* entry = readdir(dir.get())) {
        const std::string_view name = entry->d_name;
        if (name.size() <= 4 || name.substr(name.size() - 4) != ".dat") {
            continue;
        }
        bool regular = entry->d_type == DT_REG;
        if (entry->d_type == DT_UNKNOWN || entry->d_type == DT_LNK) {
            struct stat st {};
            regular = stat((folder / std::string(name)).c_str(), &st) == 0 && S_ISREG(st.st_mode);
        }
        // A stem that could not be typed as a name (a control character, a backslash...) cannot
        // be addressed by the card and category routines, so it is not listed either.
        const std::string_view stem = name.substr(0, name.size() - 4);
        if (regular && IsPortableFileName(stem)) {
            stems.emplace_back(stem);
        }
    }
    return stems;
}

}  // namespace vendaro
