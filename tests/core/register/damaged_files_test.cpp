// Damaged files in the data folder: whatever a user or another program left there, every core
// operation ends normally (no exception, no sanitizer report, no hang), shows the reader's
// default or a Czech message, and changes no file when it refuses.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/errors.h"
#include "core/base/profile_file.h"
#include "core/base/text_file.h"
#include "core/base/trace_log.h"
#include "core/base/utf8.h"
#include "core/config/config_file.h"
#include "core/ledger/archive.h"
#include "core/ledger/last_receipt.h"
#include "core/ledger/pending_archive.h"
#include "core/receipt/receipt_text.h"
#include "core/register/account_receipt.h"
#include "finishing_fixture.h"

namespace vendaro {
namespace {

namespace fs = std::filesystem;
using testing::FinishingTest;
using testing::ReadAll;
using testing::RegisterTest;
using testing::WriteAll;
using testing::WriteCard;
using testing::WriteCategoryFile;

// What the data folder holds: each regular file's bytes, "<dir>" or "<other>" for the rest.
using Snapshot = std::map<std::string, std::string>;

// Walks dataDir recursively and keys each entry by its path relative to dataDir, so two snapshots
// of the same folder compare equal exactly when no entry was added, removed or changed in kind or
// bytes. Links are tested first and recorded as <link>, because is_regular_file follows a link.
// Pipes fall into <other> and are never opened, since opening a FIFO with no writer blocks.
Snapshot Take(const fs::path& dataDir) {
    Snapshot shot;
    for (const auto& entry : fs::recursive_directory_iterator(dataDir)) {
        const std::string name = fs::relative(entry.path(), dataDir).string();
        if (entry.is_symlink()) {
            shot[name] = "<link>";
        } else if (entry.is_regular_file()) {
            shot[name] = ReadAll(entry.path());
        } else {
            shot[name] = entry.is_directory() ? "<dir>" : "<other>";
        }
    }
    return shot;
}

// The archive may leave its empty day folders behind when it refuses; they hold no data.
Snapshot WithoutArchiveFolders(Snapshot shot) {
    // Drops only directory entries whose relative path starts with Archiv; files below them stay
    // in the snapshot, so archived data would still be seen.
    std::erase_if(
        shot, [](const auto& entry) { return entry.first.starts_with("Archiv") && entry.second == "<dir>"; });
    return shot;
}

// A damaged thing put in place of a data file: bytes, a folder or a named pipe.
enum class Kind { Bytes, Folder, Pipe };

struct Damage {
    const char* name;
    Kind kind;
    std::string bytes;
};

// Creates the parent folders first, because cards and category files live in subfolders. Folder
// puts a directory at the file's path with a child obsah inside, so the folder is not empty; Pipe
// makes a FIFO with mode 0600.
void Plant(const fs::path& file, const Damage& d) {
    fs::create_directories(file.parent_path());
    switch (d.kind) {
        case Kind::Bytes:
            WriteAll(file, d.bytes);
            break;
        case Kind::Folder:
            fs::create_directories(file / "obsah");
            break;
        case Kind::Pipe:
            ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
            break;
    }
}

// Encodes ASCII as little-endian UTF-16 with its byte order mark: FF FE, then each byte followed
// by a zero byte, so "A" becomes FF FE 41 00. Non-ASCII bytes are copied the same way, which does
// not give proper UTF-16.
std::string Utf16Le(const std::string& ascii) {
    std::string out = "\xFF\xFE";
    for (const char c : ascii) {
        out += c;
        out += '\0';
    }
    return out;
}

// The bytes are reproducible. Since 131 is odd, (i × 131 + 7) mod 256 takes every byte value once
// in each run of 256, so the result holds zero bytes, CR and LF, and sequences that are not UTF-8.
std::string Binary(std::size_t size) {
    std::string out(size, '\0');
    for (std::size_t i = 0; i < size; ++i) out[i] = static_cast<char>((i * 131u + 7u) % 256u);
    return out;
}

// The case's name as a test name ("zero inside a value": ZeroInsideAValue).
template <class Row>
std::string CaseName(const ::testing::TestParamInfo<Row>& row) {
    // Rows holding a Damage take its name, and other rows take their own name field; the
    // requires-expression picks the member at compile time.
    std::string_view text;
    if constexpr (requires { row.param.damage.name; })
        text = row.param.damage.name;
    else
        text = row.param.name;
    std::string name;
    bool wordStart = true;
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        // Only ASCII letters and digits are kept, each word starting with a capital. Any other
        // byte, including each byte of a Czech letter, ends the word, so "UTF-16 with mark" gives
        // UTF16WithMark.
        if (u < 0x80 && std::isalnum(u) != 0) {
            name += wordStart ? static_cast<char>(std::toupper(u)) : c;
            wordStart = false;
        } else {
            wordStart = true;
        }
    }
    // A name with no ASCII letter or digit becomes Case followed by the row index, so no test name
    // is empty.
    return name.empty() ? "Case" + std::to_string(row.index) : name;
}

// Every message the operator saw is a complete Czech sentence of one of the three kinds.
void ExpectOnlyMessages(const std::vector<std::string>& log) {
    // Each message must start with one of the three prefixes and be longer than 10 bytes, so a
    // bare prefix with a word or two fails; it must also be valid UTF-8.
    for (const auto& m : log) {
        EXPECT_TRUE(m.rfind("error: ", 0) == 0 || m.rfind("info: ", 0) == 0 || m.rfind("notice: ", 0) == 0)
            << m;
        EXPECT_GT(m.size(), 10u) << m;
        EXPECT_TRUE(IsValidUtf8(m)) << m;
    }
}

// ---- Kasomat.cfg ----

struct ConfigCase {
    Damage damage;
    int charsPerLine;  // after the load; the default is 45
    int ePor;          // as read directly; the default is 1
};

class DamagedConfig : public ::testing::TestWithParam<ConfigCase> {
  protected:
    testing::TempDir dir;
    FixedClock clock{testing::SaleTime()};
    // The trace log writes under dir/Logs at the fixed sale time; those logs are removed before
    // the final comparison.
    TraceLog trace{dir / "Logs", clock};
};

TEST_P(DamagedConfig, LoadsDefaultsOrRangedValuesAndLeavesTheFile) {
    const ConfigCase& c = GetParam();
    // The snapshot is taken after planting, so the damaged file itself is part of what must stay
    // as it was.
    Plant(ConfigFilePath(dir.path()), c.damage);
    const Snapshot before = Take(dir.path());
    Settings settings = DefaultSettings(dir.path());
    MailSettings mail;

    // Both load moments run one after the other on the same settings, and neither may throw.
    for (const LoadMoment moment : {LoadMoment::Startup, LoadMoment::Later}) {
        ASSERT_NO_THROW(LoadConfig(settings, mail, dir.path(), moment, trace));
    }
    EXPECT_EQ(settings.CharsPerLine, c.charsPerLine);
    // ePor is read straight from the file, not through settings.
    EXPECT_EQ(ReadReceiptNumber(dir.path()), c.ePor);
    ASSERT_NO_THROW(ReadPrintingSliders(dir.path()));
    // Every loaded text must be valid UTF-8 and no longer than kProfileValueMax bytes, so the 5 MB
    // value cannot come through whole.
    for (const std::string* text : {&settings.Mena, &settings.UcetHlavickaRadek1, &settings.DPHSazba1,
                                    &settings.SMTPServer, &mail.host}) {
        EXPECT_TRUE(IsValidUtf8(*text));
        EXPECT_LE(text->size(), kProfileValueMax);
    }
    // The trace log is the only thing a load may write; once it is removed, the folder must equal
    // the snapshot.
    fs::remove_all(dir / "Logs");
    EXPECT_EQ(Take(dir.path()), before);
}

// Only the section header gets a CRLF; the lines passed in must bring their own line ends.
std::string Global(const std::string& lines) {
    return "[Global]\r\n" + lines;
}

// In "zero inside a value", the literal is split so that the 0 after \0 is not read as an octal
// digit, and the length 24 keeps the zero byte while ending the text at "ePor=7" with no line end;
// CharsPerLine falls back to 45 while ePor reads 7. Values that parse are brought into range (−5
// gives 10, the largest int64 gives 10000, $1E gives 30). Values that do not parse (too long,
// empty hex, invalid UTF-8) leave the defaults. UTF-16 with its mark is read, even with an odd
// trailing byte.
INSTANTIATE_TEST_SUITE_P(
    Inputs, DamagedConfig,
    ::testing::Values(
        ConfigCase{{"garbage", Kind::Bytes,
                    "\x01\x7F[Glo\xFF\xFE"
                    "bal]]\r\n=\r\n==CharsPerLine\r\n[\r\n]x=y\r\n"},
                   45,
                   1},
        ConfigCase{{"zeros", Kind::Bytes, std::string(4096, '\0')}, 45, 1},
        ConfigCase{{"zero inside a value", Kind::Bytes,
                    Global(std::string("CharsPerLine=3\0"
                                       "0\r\nePor=7\r\n",
                                       24))},
                   45,
                   7},
        ConfigCase{
            {"5 MB single line", Kind::Bytes, Global("UcetHlavickaRadek1=" + std::string(5 << 20, 'x'))},
            45,
            1},
        ConfigCase{{"5 MB without line end or key", Kind::Bytes, std::string(5 << 20, '[')}, 45, 1},
        ConfigCase{{"huge integers", Kind::Bytes,
                    Global("CharsPerLine=99999999999999999999999\r\nePor=-99999999999999999999\r\n")},
                   45,
                   1},
        ConfigCase{{"largest integers", Kind::Bytes,
                    Global("CharsPerLine=9223372036854775807\r\nePor=9223372036854775807\r\n")},
                   10000,
                   1},
        ConfigCase{{"hex", Kind::Bytes, Global("CharsPerLine=$1E\r\nePor=$FFFFFFFFFFFFFFFF\r\n")}, 30, 1},
        ConfigCase{
            {"hex too long or empty", Kind::Bytes, Global("CharsPerLine=$10000000000000000\r\nePor=$\r\n")},
            45,
            1},
        ConfigCase{{"negative", Kind::Bytes, Global("CharsPerLine=-5\r\nePor=-3\r\n")}, 10, 1},
        ConfigCase{{"invalid UTF-8", Kind::Bytes,
                    Global("Mena=\xC3\x28\xE2\x82\r\nCharsPerLine=\xB2"
                           "0\r\n")},
                   45,
                   1},
        ConfigCase{
            {"UTF-16 with mark", Kind::Bytes, Utf16Le(Global("CharsPerLine=30\r\nePor=12\r\n"))}, 30, 12},
        ConfigCase{{"UTF-16 odd length", Kind::Bytes, Utf16Le(Global("ePor=12\r\n")) + "\xD8"}, 45, 12},
        ConfigCase{{"UTF-16 mark only", Kind::Bytes, "\xFE\xFF"}, 45, 1},
        ConfigCase{{"folder", Kind::Folder, ""}, 45, 1}, ConfigCase{{"pipe", Kind::Pipe, ""}, 45, 1}),
    CaseName<ConfigCase>);

// ---- Ucet1.dat through view, removal and finishing ----

struct AccountCase {
    Damage damage;
    bool composes;  // ZAPLACENO composes, prints and archives; otherwise it refuses
};

// Line(1, "1", "111", "3,5") gives [Data1] with Kusu=1, EAN=111, Jmeno=Položka 1, Cena=3,5 and
// DPH=1.
std::string Line(int i, const std::string& kusu, const std::string& ean, const std::string& cena) {
    const std::string n = std::to_string(i);
    return "[Data" + n + "]\r\nKusu=" + kusu + "\r\nEAN=" + ean + "\r\nJmeno=Položka " + n +
           "\r\nCena=" + cena + "\r\nDPH=1\r\n";
}

// outside() is the card at dir/x.dat, the file that EAN ../x would reach from the card folder.
class DamagedAccount : public FinishingTest, public ::testing::WithParamInterface<AccountCase> {
  protected:
    // A card reachable from a code that leaves the card folder: it must never move.
    fs::path outside() const { return dir / "x.dat"; }
};

TEST_P(DamagedAccount, ViewRemovalAndFinishingEndCleanly) {
    const AccountCase& c = GetParam();
    // The outside card is written first so that its bytes can be compared after the removal.
    WriteAll(outside(), testing::CardText({{"Jmeno", "Mimo"}, {"Skladem", "5"}}));
    Plant(account(1), c.damage);
    const std::string outsideCard = ReadAll(outside());

    // The view of the file as it is.
    till::AccountView view;
    // The view is read directly with the fixture's settings and then through the session; both
    // must agree on the line count, and no table file yields more than 3 lines.
    ASSERT_NO_THROW(view = till::ReadAccountView(account(1), settings));
    EXPECT_TRUE(IsValidUtf8(view.CelkovaCena));
    EXPECT_LE(view.items.size(), 3u);
    ASSERT_NO_THROW(session.selectAccount(1));
    EXPECT_EQ(session.account().items.size(), view.items.size());

    // ZAPLACENO with what is there.
    op.log.clear();
    // A refused payment must leave every file in the folder as this snapshot found it.
    Snapshot before = Take(dir.path());
    till::FinishOutcome outcome;
    ASSERT_NO_THROW(outcome = finishing.payAccount());
    ExpectOnlyMessages(op.log);
    EXPECT_EQ(outcome.composed, c.composes);
    // A composed payment gives exactly one print job, is archived, and prints only valid UTF-8
    // lines.
    if (outcome.composed) {
        EXPECT_EQ(printer.jobs.size(), 1u);
        EXPECT_TRUE(outcome.archived);
        for (const auto& line : printer.jobs.at(0).lines) EXPECT_TRUE(IsValidUtf8(line)) << line;
    } else {
        EXPECT_FALSE(op.log.empty());
        EXPECT_TRUE(printer.jobs.empty());
        EXPECT_EQ(Take(dir.path()), before);
    }

    // Removing the first line of what is left (again the damaged file when refused).
    op.log.clear();
    // After a payment the removal works on the emptied account; after a refusal it meets the
    // damaged file again. Either way the outside card keeps its bytes and card 111 stays in place.
    ASSERT_NO_THROW(session.removeLine(0));
    ExpectOnlyMessages(op.log);
    EXPECT_EQ(ReadAll(outside()), outsideCard);
    EXPECT_TRUE(fs::exists(dir / "SkladoveKarty/111.dat"));
}

// Damaged counts, missing sections, binary bytes and 10 MB of padding still compose. One
// unreadable quantity or price, or sums beyond range, refuse the whole payment, and so do a folder
// or a pipe. EANs leaving the card folder compose, yet the outside card never changes.
INSTANTIATE_TEST_SUITE_P(
    Inputs, DamagedAccount,
    ::testing::Values(
        AccountCase{{"count far too large", Kind::Bytes,
                     "[Data]\r\nPolozek=999999999\r\n" + Line(1, "1", "111", "3,5")},
                    true},
        AccountCase{{"count negative", Kind::Bytes, "[Data]\r\nPolozek=-7\r\n" + Line(1, "1", "111", "3,5")},
                    true},
        AccountCase{
            {"count not a number", Kind::Bytes, "[Data]\r\nPolozek=dva\r\n" + Line(1, "1", "111", "3,5")},
            true},
        AccountCase{{"line sections missing", Kind::Bytes, "[Data]\r\nPolozek=2\r\n[Jine]\r\n[Dalsi]\r\n"},
                    true},
        AccountCase{{"no Data section", Kind::Bytes, Line(1, "1", "111", "3,5")}, true},
        AccountCase{
            {"garbage quantity", Kind::Bytes, "[Data]\r\nPolozek=1\r\n" + Line(1, "hodně", "111", "3,5")},
            false},
        AccountCase{{"huge quantity and price", Kind::Bytes,
                     "[Data]\r\nPolozek=2\r\n" + Line(1, "1E300", "111", "9E300") +
                         Line(2, "922337203685477", "111", "922337203685477")},
                    false},
        AccountCase{{"garbage price", Kind::Bytes, "[Data]\r\nPolozek=1\r\n" + Line(1, "1", "111", "levně")},
                    false},
        AccountCase{{"code leaving the card folder", Kind::Bytes,
                     "[Data]\r\nPolozek=2\r\n" + Line(1, "2", "../x", "3,5") + Line(2, "1", "/tmp/x", "1")},
                    true},
        AccountCase{{"binary", Kind::Bytes, Binary(64 << 10)}, true},
        AccountCase{{"10 MB", Kind::Bytes,
                     "[Data]\r\nPolozek=1\r\n" + Line(1, "1", "111", "3,5") + std::string(10 << 20, ';')},
                    true},
        AccountCase{{"folder", Kind::Folder, ""}, false}, AccountCase{{"pipe", Kind::Pipe, ""}, false}),
    CaseName<AccountCase>);

// ---- An account or card that cannot be read ----

class UnreadableAccount : public FinishingTest, public ::testing::WithParamInterface<Kind> {};

// Every way of changing account 1 is tried in turn on the same folder. Each must throw nothing,
// show at most one message, print nothing and leave the folder as before, apart from empty archive
// day folders.
TEST_P(UnreadableAccount, EveryOperationIsRefusedBeforeAFileChanges) {
    Plant(account(1), {"unreadable", GetParam(), ""});
    session.selectAccount(1);
    const Snapshot before = Take(dir.path());

    // Each entry pairs a trace name with an action; SCOPED_TRACE labels any failure with that
    // name.
    const std::vector<std::pair<const char*, std::function<void()>>> ways = {
        {"code field",
         [&] {
             codeField = "111";
             enterCode();
         }},
        {"goods button", [&] { session.sellGoodsButton(1); }},
        {"add button",
         [&] {
             codeField = "111";
             addCode();
         }},
        {"direct sale",
         [&] {
             session.addDirectSale({"Káva", "30", "1", 0});
         }},
        {"removal", [&] { session.removeLine(0); }},
        {"paid", [&] { EXPECT_FALSE(finishing.payAccount().composed); }},
        {"storno", [&] { EXPECT_FALSE(finishing.stornoAccount().composed); }},
        {"cancel", [&] { finishing.emptyAccount(); }},
        {"close", [&] { EXPECT_FALSE(finishing.closeAccount({"Účtenka"})); }},
    };
    for (const auto& [name, way] : ways) {
        SCOPED_TRACE(name);
        op.log.clear();
        ASSERT_NO_THROW(way());
        EXPECT_LE(op.log.size(), 1u);
        ExpectOnlyMessages(op.log);
        EXPECT_TRUE(printer.jobs.empty());
        EXPECT_EQ(WithoutArchiveFolders(Take(dir.path())), before);
    }
}

TEST_P(UnreadableAccount, RemovalRefusesToRestockACardThatCannotBeRead) {
    sell("2");
    fs::remove(card("111"));
    Plant(card("111"), {"unreadable", GetParam(), ""});
    const Snapshot before = Take(dir.path());

    ASSERT_NO_THROW(session.removeLine(0));
    ExpectOnlyMessages(op.log);
    ASSERT_FALSE(op.log.empty());
    EXPECT_EQ(lineKey(1, 1, "EAN"), "");  // the line goes, as for a card that is missing
    Snapshot after = Take(dir.path());
    // Ucet1.dat is expected to change, so it is left out of both snapshots.
    after.erase("Ucet1.dat");
    Snapshot expected = before;
    expected.erase("Ucet1.dat");
    EXPECT_EQ(after, expected);
}

INSTANTIATE_TEST_SUITE_P(Inputs, UnreadableAccount, ::testing::Values(Kind::Folder, Kind::Pipe));

// ---- Kasomat.cfg replaced while the register runs ----

class UnreadableConfig : public FinishingTest, public ::testing::WithParamInterface<Kind> {};

// The number a receipt takes could not be kept, so a later run would issue it again: the payment
// is refused and the account stays open.
TEST_P(UnreadableConfig, PaymentIsRefusedAndTheAccountStaysOpen) {
    // Something is sold first, so that there is an account to pay.
    sell("1");
    fs::remove(ConfigFilePath(dir.path()));
    Plant(ConfigFilePath(dir.path()), {"unreadable", GetParam(), ""});
    // ePor is set to the int maximum; finding the same value after the refusal shows that no
    // number was used up.
    settings.ePor = std::numeric_limits<int>::max();
    const std::string accountBefore = ReadAll(account(1));

    till::FinishOutcome outcome;
    ASSERT_NO_THROW(outcome = finishing.payAccount());
    EXPECT_FALSE(outcome.composed);
    EXPECT_FALSE(outcome.archived);
    EXPECT_FALSE(outcome.number);
    EXPECT_EQ(settings.ePor, std::numeric_limits<int>::max());
    EXPECT_TRUE(printer.jobs.empty());
    EXPECT_EQ(ReadAll(account(1)), accountBefore);
    ASSERT_EQ(op.log.size(), 1u);
    // Comparing rfind(..., 0) with 0 checks only the start, so the message may go on after this
    // sentence.
    EXPECT_EQ(op.log[0].rfind("error: Číslo příští účtenky nelze uložit do konfigurace.", 0), 0u)
        << op.log[0];
    // The folder or pipe is still there; nothing replaced it with a regular file.
    EXPECT_EQ(fs::status(ConfigFilePath(dir.path())).type(),
              GetParam() == Kind::Folder ? fs::file_type::directory : fs::file_type::fifo);

    // The sliders are refused the same way; the pipe or folder stays.
    EXPECT_THROW(WriteTiskUctenky(dir.path(), false), WriteError);
    EXPECT_THROW(SaveConfig(settings, mail.settings, dir.path()), WriteError);
    EXPECT_EQ(fs::status(ConfigFilePath(dir.path())).type(),
              GetParam() == Kind::Folder ? fs::file_type::directory : fs::file_type::fifo);
}

INSTANTIATE_TEST_SUITE_P(Inputs, UnreadableConfig, ::testing::Values(Kind::Folder, Kind::Pipe));

// ---- Stock cards ----

struct CardCase {
    const char* name;
    testing::Keys keys;    // the card "222", empty for the damage below
    Kind kind;             // Bytes: the keys, or the binary bytes when keys is empty
    bool sells;            // the code field sells 1 piece
    const char* lineCena;  // the account line's price when sold
    const char* lineDph;   // and its rate
};

class DamagedCard : public RegisterTest, public ::testing::WithParamInterface<CardCase> {};

TEST_P(DamagedCard, PageAndSaleUseTheReadersDefaultsOrRefuse) {
    const CardCase& c = GetParam();
    // ProdejMinus is set for every case.
    settings.ProdejMinus = true;
    const fs::path file = card("222");
    // Bytes rows with no keys get 4096 bytes from Binary; the others get the card text built from
    // their keys.
    if (c.kind == Kind::Bytes) {
        Plant(file, {c.name, Kind::Bytes, c.keys.empty() ? Binary(4096) : testing::CardText(c.keys)});
    } else {
        Plant(file, {c.name, c.kind, ""});
    }
    // The category lists only 222, so goods button 1 on category 1 is this card.
    WriteCategoryFile(dir.path(), "Pečivo", {"222"});
    session.selectAccount(1);

    ASSERT_NO_THROW(session.rescanCategories());
    ASSERT_NO_THROW(session.selectCategoryButton(1));
    // Building the page reads the card, and every button's caption, badge and hint must be valid
    // UTF-8.
    for (const auto& b : session.goodsPage().buttons) {
        EXPECT_TRUE(IsValidUtf8(b.caption + b.badge + b.hint));
    }
    // The snapshot is taken after the page is built, so only the sale is judged.
    const Snapshot before = Take(dir.path());

    codeField = "222";
    quantityField = "1";
    bool sold = false;
    ASSERT_NO_THROW(sold = enterCode());
    ExpectOnlyMessages(op.log);
    EXPECT_EQ(sold, c.sells);
    if (sold) {
        // Kusu is 1 from quantityField; Cena and DPH must match the case row.
        EXPECT_EQ(lineKey(1, 1, "Kusu"), "1");
        EXPECT_EQ(lineKey(1, 1, "Cena"), c.lineCena);
        EXPECT_EQ(lineKey(1, 1, "DPH"), c.lineDph);
        // The receipt copes with whatever the line holds.
        NoEetStep noEet;
        std::optional<Receipt> receipt;
        // Composing a Paid receipt with NoEetStep may return nothing but must not throw; any lines
        // it gives must be valid UTF-8.
        ASSERT_NO_THROW(receipt = ComposeAccountReceipt(session, ReceiptKind::Paid, std::nullopt, settings,
                                                        noEet, clock, op));
        if (receipt) {
            for (const auto& line : receipt->lines) EXPECT_TRUE(IsValidUtf8(line));
        }
    } else {
        // A refused sale shows a message and leaves every file as found.
        EXPECT_FALSE(op.log.empty());
        EXPECT_EQ(Take(dir.path()), before);
    }

    // A goods button sells by the card's own quantity, or refuses the same way.
    op.log.clear();
    const Snapshot beforeButton = Take(dir.path());
    ASSERT_NO_THROW(session.sellGoodsButton(1));
    ExpectOnlyMessages(op.log);
    // Whether the button sells is not fixed; only when it shows a message must the folder be
    // unchanged.
    if (!op.log.empty()) {
        EXPECT_EQ(Take(dir.path()), beforeButton);
    }
}

// An unreadable Cena (levně, 1E300, binary bytes) is written as 0, and the largest price is kept
// in full. Rate 99 is kept as 99 while $ gives 1, and unreadable stock, colours or default
// quantities still sell 1 piece. A folder or a pipe refuses the sale.
INSTANTIATE_TEST_SUITE_P(
    Inputs, DamagedCard,
    ::testing::Values(
        CardCase{"garbage price",
                 {{"Jmeno", "Chléb"}, {"Cena", "levně"}, {"Skladem", "5"}},
                 Kind::Bytes,
                 true,
                 "0",
                 "1"},
        CardCase{"huge price", {{"Cena", "1E300"}, {"Skladem", "5"}}, Kind::Bytes, true, "0", "1"},
        CardCase{"largest price",
                 {{"Cena", "922337203685477"}, {"Skladem", "-922337203685477"}},
                 Kind::Bytes,
                 true,
                 "922337203685477",
                 "1"},
        CardCase{"garbage stock", {{"Cena", "2"}, {"Skladem", "\x01\x02"}}, Kind::Bytes, true, "2", "1"},
        CardCase{"garbage colours",
                 {{"Cena", "2"}, {"Barva", "$FFFFFFFFFFFFFFFFFF"}, {"Pismo", "zelená"}},
                 Kind::Bytes,
                 true,
                 "2",
                 "1"},
        CardCase{"rate 99", {{"Cena", "2"}, {"SazbaDPH", "99"}}, Kind::Bytes, true, "2", "99"},
        CardCase{"rate not a number", {{"Cena", "2"}, {"SazbaDPH", "$"}}, Kind::Bytes, true, "2", "1"},
        CardCase{"quantity 0", {{"Cena", "2"}, {"DefaultKusu", "0"}}, Kind::Bytes, true, "2", "1"},
        CardCase{"quantity huge", {{"Cena", "2"}, {"DefaultKusu", "1E30"}}, Kind::Bytes, true, "2", "1"},
        CardCase{"binary", {}, Kind::Bytes, true, "0", "1"},
        CardCase{"folder", {}, Kind::Folder, false, "", ""}, CardCase{"pipe", {}, Kind::Pipe, false, "", ""}),
    CaseName<CardCase>);

// ---- Category files ----

struct CategoryCase {
    const char* name;
    std::string fileName;  // below Kategorie/
    std::string bytes;
};

class DamagedCategory : public RegisterTest, public ::testing::WithParamInterface<CategoryCase> {};

TEST_P(DamagedCategory, PagesShowAndNoTapReachesAFile) {
    const CategoryCase& c = GetParam();
    // Cards that a code leaving the card folder would reach.
    WriteAll(dir / "x.dat", testing::CardText({{"Skladem", "5"}}));
    // Pečivo.dat is both a category file and the target of the code ../Kategorie/Pečivo.
    WriteAll(dir / "Kategorie/Pečivo.dat", testing::CardText({{"Skladem", "5"}}));
    WriteAll(dir / "Kategorie" / c.fileName, c.bytes);
    const Snapshot before = Take(dir.path());

    ASSERT_NO_THROW(session.rescanCategories());
    // Category buttons 1 to 10 and goods buttons 1 to 50, more than any file here lists, plus
    // paging both ways, so taps past the end are covered too.
    for (int j = 1; j <= 10; ++j) {
        ASSERT_NO_THROW(session.selectCategoryButton(j));
        for (int k = 1; k <= 50; ++k) ASSERT_NO_THROW(session.sellGoodsButton(k));
        ASSERT_NO_THROW(session.nextGoods());
        ASSERT_NO_THROW(session.previousGoods());
    }
    ASSERT_NO_THROW(session.nextCategories());
    ASSERT_NO_THROW(session.previousCategories());
    ExpectOnlyMessages(op.log);
    // No file changed, so no code listed in a category file wrote a sale or touched a card.
    EXPECT_EQ(Take(dir.path()), before);
}

// The codes include .., absolute paths, a backslash, a drive letter, a wildcard, a control byte
// and a 300-character name. The file names include | and bytes that are not UTF-8.
INSTANTIATE_TEST_SUITE_P(
    Inputs, DamagedCategory,
    ::testing::Values(
        CategoryCase{"codes that are not file names", "Zlé.dat",
                     "../x\r\n../Kategorie/Pečivo\r\n/tmp/x\r\na\\b\r\nC:x\r\n.\r\n..\r\n*\r\n\x01\r\n" +
                         std::string(300, 'k') + "\r\n"},
        CategoryCase{"empty lines", "Prázdné.dat", "\r\n\r\n\n\r   \r\n"},
        CategoryCase{"binary", "Binární.dat", Binary(8192)},
        CategoryCase{"zeros", "Nuly.dat", std::string(1000, '\0')},
        CategoryCase{"name that is not a file name", "a|b.dat", "../x\r\n"},
        CategoryCase{"name of invalid UTF-8", "\xC3\x28.dat", "../x\r\n"}),
    CaseName<CategoryCase>);

TEST_F(RegisterTest, CategoryFileThatIsAPipeOrFolderShowsAnEmptyPage) {
    fs::create_directories(dir / "Kategorie");
    ASSERT_EQ(::mkfifo((dir / "Kategorie/Roura.dat").c_str(), 0600), 0);
    fs::create_directories(dir / "Kategorie/Složka.dat");
    const Snapshot before = Take(dir.path());
    ASSERT_NO_THROW(session.rescanCategories());
    // For category buttons 1 and 2, whichever entry each stands for, the page lists nothing and
    // the goods button writes nothing.
    for (int j = 1; j <= 2; ++j) {
        ASSERT_NO_THROW(session.selectCategoryButton(j));
        EXPECT_TRUE(session.categoryFiles().empty());
        ASSERT_NO_THROW(session.sellGoodsButton(1));
    }
    EXPECT_EQ(Take(dir.path()), before);
}

// ---- LastReceipt.txt and the sales journal ----

class DamagedLastReceipt : public FinishingTest, public ::testing::WithParamInterface<Damage> {};

TEST_P(DamagedLastReceipt, ReprintPrintsWhatCanBeReadAndChangesNothing) {
    Plant(dir / kLastReceiptFile, GetParam());
    const Snapshot before = Take(dir.path());
    std::vector<std::string> lines;
    // The file is loaded directly and then reprinted; every line from both must be valid UTF-8.
    ASSERT_NO_THROW(lines = LoadLastReceipt(dir.path()));
    for (const auto& line : lines) EXPECT_TRUE(IsValidUtf8(line));
    ASSERT_NO_THROW(finishing.reprintLastReceipt());
    ExpectOnlyMessages(op.log);
    for (const auto& job : printer.jobs) {
        for (const auto& line : job.lines) EXPECT_TRUE(IsValidUtf8(line));
    }
    // A reprint writes nothing to the folder.
    EXPECT_EQ(Take(dir.path()), before);
}

INSTANTIATE_TEST_SUITE_P(Inputs, DamagedLastReceipt,
                         ::testing::Values(Damage{"binary", Kind::Bytes, Binary(70000)},
                                           Damage{"zeros", Kind::Bytes, std::string(512, '\0')},
                                           Damage{"UTF-16", Kind::Bytes, Utf16Le("Účtenka\r\n") + "\x00"},
                                           Damage{"folder", Kind::Folder, ""},
                                           Damage{"pipe", Kind::Pipe, ""}),
                         CaseName<Damage>);

struct JournalCase {
    Damage damage;
    bool archives;  // the paid account lands in the archive and the journal
};

class DamagedJournal : public FinishingTest, public ::testing::WithParamInterface<JournalCase> {};

TEST_P(DamagedJournal, PaymentArchivesOrKeepsTheReceiptPending) {
    const JournalCase& c = GetParam();
    Plant(journal(), c.damage);
    sell("2");
    const std::string accountBefore = ReadAll(account(1));
    // The journal is read only when it holds bytes: opening a pipe would block, and a folder has
    // no bytes to keep.
    const std::string journalBefore = c.damage.kind == Kind::Bytes ? ReadAll(journal()) : "";

    till::FinishOutcome outcome;
    ASSERT_NO_THROW(outcome = finishing.payAccount());
    ExpectOnlyMessages(op.log);
    EXPECT_TRUE(outcome.composed);
    EXPECT_EQ(outcome.archived.has_value(), c.archives);
    if (c.archives) {
        // What the journal held is still there, before the new line.
        const std::vector<std::string> old = SplitLines(DecodeText(journalBefore));
        const std::vector<std::string> now = ReadTextLines(journal());
        ASSERT_EQ(now.size(), old.size() + 1);
        EXPECT_TRUE(std::equal(old.begin(), old.end(), now.begin()));
        // The one new line is the path of the archived account.
        EXPECT_EQ(now.back(), outcome.archived->account.string());
        EXPECT_EQ(ProfileFile(account(1)).readInteger("Data", "Polozek", -1), 0);
    } else {
        // The receipt is issued: it waits beside the data for the archive, and the account is
        // closed so that it is not paid twice.
        EXPECT_TRUE(outcome.pendingArchive);
        EXPECT_EQ(op.log.size(), 1u);
        // The account is closed even though archiving failed: its count is 0.
        EXPECT_EQ(ProfileFile(account(1)).readInteger("Data", "Polozek", -1), 0);
        std::vector<std::string> kept;
        for (const auto& entry : fs::directory_iterator(dir / kPendingArchiveFolder)) {
            kept.push_back(entry.path().filename().string());
        }
        std::sort(kept.begin(), kept.end());
        // Both pending files are named from the fixture's sale time, one .dat and one .txt.
        EXPECT_EQ(kept, (std::vector<std::string>{"20240315-103000.dat", "20240315-103000.txt"}));
        // The account as it was, with the receipt's sums added.
        EXPECT_EQ(ReadAll(dir / kPendingArchiveFolder / "20240315-103000.dat"),
                  accountBefore + "[Castky]\r\nCelkem=7\r\nObrat1=7\r\nZaklad1=6,09\r\nDPH1=0,91\r\n");
        // The archive day folder may have been created, but it holds nothing.
        if (fs::is_directory(archiveDay())) {
            EXPECT_TRUE(fs::is_empty(archiveDay()));
        }
    }
}

// A folder or a pipe cannot be appended to, so the receipt waits as pending; binary, zero,
// non-UTF-8 and UTF-16 journals are appended to.
INSTANTIATE_TEST_SUITE_P(
    Inputs, DamagedJournal,
    ::testing::Values(JournalCase{{"binary", Kind::Bytes, Binary(20000)}, true},
                      JournalCase{{"zeros without line end", Kind::Bytes, std::string(300, '\0')}, true},
                      JournalCase{{"invalid UTF-8 path", Kind::Bytes, "/data/Archiv/\xE8\xE1st.dat\r\n"},
                                  true},
                      JournalCase{{"UTF-16", Kind::Bytes, Utf16Le("/data/Archiv/a.dat\r\n")}, true},
                      JournalCase{{"folder", Kind::Folder, ""}, false},
                      JournalCase{{"pipe", Kind::Pipe, ""}, false}),
    CaseName<JournalCase>);

}  // namespace
}  // namespace vendaro
