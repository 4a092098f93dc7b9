/*
 * Pins down the rules for names that become stock file names, and the parsers for stored text. It
 * checks which strings are portable file names, and the Czech refusals CheckGoodsCode and
 * CheckCategoryName give for empty, dash, blank-edged and dot-leading names. It also checks which
 * .dat stems a folder listing yields, how category files split and write lines, and how decimal
 * and money text is read. Most checks are tables of rows passed to one call. Refused turns an
 * Outcome into its message or into nothing, so expected texts compare directly.
 */
#include "core/stock/file_names.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>

#include "core/base/decimal_text.h"
#include "core/stock/category_file.h"
#include "core/stock/stock_test_files.h"
#include "support/test_support.h"

namespace vendaro {
namespace {

using testing::TempDir;
using testing::WriteAll;

// The refusal's message, or nothing when the name passes.
std::optional<std::string> Refused(const Outcome<>& outcome) {
    // A passing outcome maps to nullopt, so EXPECT_FALSE(Refused(...)) reads as "accepted".
    if (outcome)
        return std::nullopt;
    return outcome.message();
}

struct NameCase {
    const char* name;
    std::string text;
    bool portable;
};

class PortableName : public ::testing::TestWithParam<NameCase> {};

TEST_P(PortableName, Check) {
    EXPECT_EQ(IsPortableFileName(GetParam().text), GetParam().portable);
}

// The length limit is 200 characters. "." and ".." are refused, while "..." and "a.b" pass. Path
// separators, characters such as : * ? " < > |, and control characters (tab, CR, NUL, DEL) are
// refused.
INSTANTIATE_TEST_SUITE_P(
    Table, PortableName,
    ::testing::Values(NameCase{"Ean13", "8594001234567", true}, NameCase{"Plu", "12", true},
                      NameCase{"CzechLetters", "Pečivo a chléb", true}, NameCase{"Dash", "-", true},
                      NameCase{"DotInside", "a.b", true}, NameCase{"ThreeDots", "...", true},
                      NameCase{"Empty", "", false}, NameCase{"Dot", ".", false},
                      NameCase{"DotDot", "..", false}, NameCase{"Slash", "a/b", false},
                      NameCase{"Backslash", "a\\b", false}, NameCase{"Colon", "a:b", false},
                      NameCase{"Asterisk", "*", false}, NameCase{"Question", "a?", false},
                      NameCase{"Quote", "\"a\"", false}, NameCase{"Less", "<a", false},
                      NameCase{"Greater", "a>", false}, NameCase{"Bar", "a|b", false},
                      NameCase{"Tab", "a\tb", false}, NameCase{"CarriageReturn", "123\r", false},
                      NameCase{"Nul", std::string("a\0b", 3), false}, NameCase{"Delete", "a\x7F", false},
                      NameCase{"Longest", std::string(200, 'x'), true},
                      NameCase{"TooLong", std::string(201, 'x'), false}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(CheckGoodsCode, Messages) {
    EXPECT_EQ(Refused(CheckGoodsCode("")), "Není zadán kód zboží.");
    // Only the start of the message is fixed, checked with rfind(..., 0).
    EXPECT_EQ(Refused(CheckGoodsCode("a/b"))
                  .value_or("")
                  .rfind("Kód zboží „a/b“ nelze použít jako název souboru", 0),
              0u);
    EXPECT_FALSE(Refused(CheckGoodsCode("8594001234567")));
    // "-" is refused like the empty name. It is the entry the choice lists put first.
    EXPECT_EQ(Refused(CheckCategoryName("-")), "Zadané jméno kategorie je neplatné!");
    EXPECT_EQ(Refused(CheckCategoryName("")), "Zadané jméno kategorie je neplatné!");
    EXPECT_FALSE(Refused(CheckCategoryName("Nápoje")));
}

struct BlankNameCase {
    const char* name;
    bool refused;
};

class OuterBlanks : public ::testing::TestWithParam<BlankNameCase> {};

// A blank at either end is refused for codes and categories alike; blanks inside are names.
TEST_P(OuterBlanks, RefusedWithCzechMessage) {
    const std::string name = GetParam().name;
    const auto code = Refused(CheckGoodsCode(name));
    const auto category = Refused(CheckCategoryName(name));
    EXPECT_EQ(code.has_value(), GetParam().refused);
    EXPECT_EQ(category.has_value(), GetParam().refused);
    if (GetParam().refused) {
        // The two sentences of a refusal are joined by a bare \r, not \r\n.
        EXPECT_EQ(*code, "Kód zboží „" + name +
                             "“ začíná nebo končí mezerou.\rOdstraňte mezery na začátku a na konci kódu.");
        EXPECT_EQ(*category,
                  "Jméno kategorie „" + name +
                      "“ začíná nebo končí mezerou.\rOdstraňte mezery na začátku a na konci jména.");
    }
}

INSTANTIATE_TEST_SUITE_P(Table, OuterBlanks,
                         ::testing::Values(BlankNameCase{"A ", true}, BlankNameCase{" A", true},
                                           BlankNameCase{" ", true}, BlankNameCase{"Pečivo  ", true},
                                           BlankNameCase{"Teplé nápoje", false}, BlankNameCase{"A", false},
                                           BlankNameCase{"\u00A0A", false}));

// A name that begins with a dot would be a hidden file, the kind the register's unfinished writes
// leave: refused for codes and categories alike. A dot elsewhere is part of a name.
TEST(HiddenNames, ADotAtTheStartIsRefused) {
    struct Row {
        const char* name;
        bool refused;
    };
    // Only a leading dot is refused. "x." and "1.5" keep their dots as part of the name.
    const Row rows[] = {{".x.~tmp-abcd", true}, {".y.~tmp-wxyz", true}, {".5", true},
                        {"1.5", false},         {"Mléko 1.5 l", false}, {"x.", false}};
    for (const Row& row : rows) {
        const std::string name = row.name;
        const auto code = Refused(CheckGoodsCode(name));
        const auto category = Refused(CheckCategoryName(name));
        EXPECT_EQ(code.has_value(), row.refused) << name;
        EXPECT_EQ(category.has_value(), row.refused) << name;
        if (row.refused) {
            EXPECT_EQ(*code,
                      "Kód zboží „" + name +
                          "“ začíná tečkou.\rNázev nesmí začínat tečkou (takové soubory jsou skryté).");
            EXPECT_EQ(*category,
                      "Jméno kategorie „" + name +
                          "“ začíná tečkou.\rNázev nesmí začínat tečkou (takové soubory jsou skryté).");
        }
    }
}

// The lists hold the .dat stems the folder holds, nothing else.
TEST(ListDatStems, OnlyDatFilesWithUsableNames) {
    TempDir dir;
    // Only "Nápoje" and "Pečivo" may come back. "x.DAT" shows the extension match is
    // case-sensitive. The other names, and the folder named slozka.dat, are left out too.
    for (const char* name :
         {"Nápoje.dat", "Pečivo.dat", "x.DAT", "readme.txt", ".dat", "a\\b.dat", "a\nb.dat"}) {
        WriteAll(dir / name, "");
    }
    std::filesystem::create_directories(dir / "slozka.dat");
    auto stems = ListDatStems(dir.path());
    std::sort(stems.begin(), stems.end());
    EXPECT_EQ(stems, (std::vector<std::string>{"Nápoje", "Pečivo"}));
    // A missing folder yields an empty list; the call still returns.
    EXPECT_TRUE(ListDatStems(dir / "missing").empty());
}

TEST(CategoryFiles, ReadAnyLineEndNoTrimming) {
    TempDir dir;
    // CRLF, LF and a lone CR each end a line. The blanks in " 2 " and the empty line are kept, and
    // the last line "4" needs no line end.
    WriteAll(dir / "Kategorie/A.dat", "1\r\n 2 \n\r\n3\r4");
    EXPECT_EQ(ReadCategory(dir / "Kategorie/A.dat"), (std::vector<std::string>{"1", " 2 ", "", "3", "4"}));
    EXPECT_TRUE(ReadCategory(dir / "Kategorie/none.dat").empty());
    WriteCategory(dir / "Kategorie/B.dat", {"1", "", "3"});
    // Writing ends every line with CRLF, including the last, and keeps empty entries.
    EXPECT_EQ(testing::ReadAll(dir / "Kategorie/B.dat"), "1\r\n\r\n3\r\n");
}

TEST(CategoryFiles, ChoiceListSortedWithDashFirst) {
    TempDir dir;
    for (const char* name : {"ovoce", "Nápoje", "Alkohol", "zelenina"}) {
        testing::WriteCategoryFile(dir.path(), name, {});
    }
    // Sorted without regard to case, so "ovoce" falls between "Nápoje" and "zelenina". A missing
    // folder gives just "-".
    EXPECT_EQ(CategoryChoiceList(dir.path()),
              (std::vector<std::string>{"-", "Alkohol", "Nápoje", "ovoce", "zelenina"}));
    EXPECT_EQ(CategoryChoiceList(dir / "empty"), std::vector<std::string>{"-"});
}

struct DecimalCase {
    const char* text;
    std::optional<double> value;
};

class CzechDecimal : public ::testing::TestWithParam<DecimalCase> {};

TEST_P(CzechDecimal, Parse) {
    EXPECT_EQ(ParseCzechDecimal(GetParam().text), GetParam().value) << GetParam().text;
}

// A decimal comma, an E exponent, and blanks at either end are accepted. A full stop, a thousands
// blank, a second comma, a bare E and an overflowing 1E999 give nullopt.
INSTANTIATE_TEST_SUITE_P(
    Table, CzechDecimal,
    ::testing::Values(DecimalCase{"12,5", 12.5}, DecimalCase{"1", 1.0}, DecimalCase{"-3", -3.0},
                      DecimalCase{"+2,25", 2.25}, DecimalCase{" 7 ", 7.0}, DecimalCase{"1,5E3", 1500.0},
                      DecimalCase{"1E-5", 0.00001}, DecimalCase{",5", 0.5}, DecimalCase{"5,", 5.0},
                      DecimalCase{"12.5", std::nullopt}, DecimalCase{"", std::nullopt},
                      DecimalCase{"abc", std::nullopt}, DecimalCase{"1,2,3", std::nullopt},
                      DecimalCase{"1 000", std::nullopt}, DecimalCase{"1E", std::nullopt},
                      DecimalCase{"-", std::nullopt}, DecimalCase{"1E999", std::nullopt}));

struct InputCase {
    const char* text;
    std::optional<std::int64_t> raw;
    const char* problem;
};

class MoneyInputParse : public ::testing::TestWithParam<InputCase> {};

TEST_P(MoneyInputParse, QuantityField) {
    // The Quantity field's raw value is the number times 10000, as "1,00" → 10000 shows.
    const Outcome<Money> in = ParseMoneyInput(GetParam().text, MoneyField::Quantity);
    if (GetParam().raw) {
        ASSERT_TRUE(in) << in.message();
        EXPECT_EQ(in->raw(), *GetParam().raw);
    } else {
        ASSERT_FALSE(in);
        EXPECT_EQ(in.message(), GetParam().problem);
    }
}

// Unlike ParseCzechDecimal, a full stop also works as the decimal mark, and text such as " Kč"
// next to the digits is passed over. Text with no digit and text with two marks get different
// messages.
INSTANTIATE_TEST_SUITE_P(
    Table, MoneyInputParse,
    ::testing::Values(
        InputCase{"1,00", 10000, ""}, InputCase{"-2,5", 25000, ""}, InputCase{"0", 0, ""},
        InputCase{"", std::nullopt,
                  "Zadané množství „“ neobsahuje žádnou číslici. Zadejte množství číslem, např. 1,5."},
        InputCase{"ks", std::nullopt,
                  "Zadané množství „ks“ neobsahuje žádnou číslici. Zadejte množství číslem, např. 1,5."},
        InputCase{",", std::nullopt,
                  "Zadané množství „,“ neobsahuje žádnou číslici. Zadejte množství číslem, např. 1,5."},
        InputCase{"1,2,3", std::nullopt,
                  "Zadané množství „1,2,3“ není platné číslo. Zadejte množství s nejvýše jednou desetinnou "
                  "čárkou."},
        InputCase{"99999999999999999999", std::nullopt,
                  "Zadané množství „99999999999999999999“ není platné číslo. Číslo je příliš velké."},
        // The decimal key of a keyboard without the Czech layout types a full stop.
        InputCase{"12.5", 125000, ""}, InputCase{" 0.25 ", 2500, ""}, InputCase{".5", 5000, ""},
        InputCase{"12.", 120000, ""}, InputCase{"4.90 Kč", 49000, ""},
        InputCase{"1.2.3", std::nullopt,
                  "Zadané množství „1.2.3“ není platné číslo. Zadejte množství s nejvýše jednou desetinnou "
                  "čárkou."},
        InputCase{"1,5.5", std::nullopt,
                  "Zadané množství „1,5.5“ není platné číslo. Zadejte množství s nejvýše jednou desetinnou "
                  "čárkou."},
        InputCase{"Kč.", std::nullopt,
                  "Zadané množství „Kč.“ neobsahuje žádnou číslici. Zadejte množství číslem, např. 1,5."}));

TEST(StoredMoneyText, DamagedTextIsZero) {
    // Stored text such as "12,9" reads as raw 129000. Unreadable text reads as a zero Money rather
    // than an error.
    EXPECT_EQ(StoredMoneyText("12,9"), Money::fromRaw(129000));
    EXPECT_EQ(StoredMoneyText("-12.9"), Money::fromRaw(1290000));
    EXPECT_EQ(StoredMoneyText("zdarma"), Money{});
    EXPECT_EQ(StoredMoneyText("1,2,3"), Money{});
}

}  // namespace
}  // namespace vendaro
