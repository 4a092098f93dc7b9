// The shop outbox: the entry each finished operation leaves for the shop database, travelling in
// the transaction record so that a crash neither loses nor doubles it.
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "core/base/atomic_file.h"
#include "core/base/clock.h"
#include "core/base/errors.h"
#include "core/base/profile_file.h"
#include "core/config/settings.h"
#include "core/ledger/card_save.h"
#include "core/ledger/shop_outbox.h"
#include "core/ledger/shop_share.h"
#include "core/ledger/transaction.h"
#include "core/register/sales_session.h"
#include "core/stock/category_file.h"
#include "core/stock/file_names.h"
#include "core/stock/stock_card.h"
#include "support/test_support.h"

namespace vendaro {
namespace {

namespace fs = std::filesystem;
using testing::ReadAll;
using testing::ScriptedOperator;
using testing::TempDir;

ShopEntry SampleEntry() {
    ShopEntry e;
    e.till = "Pokladna 2";
    e.number = 42;
    e.operation = "STORNO";
    e.receipt = 17;
    e.moment = LocalTime{2024, 3, 5, 9, 7, 3, 0};
    e.lines.push_back({"8594001021", "Rohlík\nse zlomem", Money::fromRaw(-20000), Money::fromRaw(35000), 1,
                       "12", Money::fromRaw(-70000)});
    e.movements.push_back({"8594001021", Money::fromRaw(40000), "vraceni"});
    e.cards.emplace_back("8594001021", "[Global]\r\nJmeno=Rohlík\r\nCena=4\r\n");
    e.money =
        ShopReceiptMoney{Money::fromRaw(-70000),
                         Money(),
                         "karta",
                         Money(),
                         {{1, "12", Money::fromRaw(-70000), Money::fromRaw(-62500), Money::fromRaw(-7500)}}};
    e.removedCards.push_back("STARY");
    e.categories.emplace_back("Pečivo", "8594001021\r\n\r\n");
    e.categories.emplace_back("Zrušená", std::nullopt);
    return e;
}

// The entry goes through serialization and parsing and must come back equal in every field,
// including the newline inside a line name and the CRLF bytes of the card and category.
TEST(ShopEntry, ReadsBackWhatWasWritten) {
    const ShopEntry e = SampleEntry();
    const std::optional<ShopEntry> back = ParseShopEntry(SerializeShopEntry(e));
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, e);
}

// Three ways an entry must be refused: any prefix of a whole entry, a non-digit where a number
// stood, and bytes that are not an entry at all.
TEST(ShopEntry, RefusesEveryPartOfAnEntryAndForeignBytes) {
    const std::string whole = SerializeShopEntry(SampleEntry());
    // A torn entry never passes for a smaller one: every cut is refused.
    for (std::size_t n = 0; n < whole.size(); ++n) {
        EXPECT_FALSE(ParseShopEntry(whole.substr(0, n))) << "cut at " << n;
    }
    std::string badNumber = whole;
    // The swap keeps the field the same length, so only the digit check on the number can refuse
    // it.
    badNumber.replace(badNumber.find("Cislo 2\n42"), 10, "Cislo 2\n4x");
    for (const std::string& bytes :
         {badNumber, std::string("[Global]\r\nJmeno=x\r\n"), whole + "Navic 1\nx\n"}) {
        EXPECT_FALSE(ParseShopEntry(bytes)) << bytes;
    }
}

class ShopOutboxTest : public ::testing::Test {
  protected:
    // Each test starts with card A1 on disk at level 10 and price 30, so the movements asserted
    // below are differences from these values.
    void SetUp() override {
        fs::create_directories(dir_.path() / "SkladoveKarty");
        ProfileFile card(dir_.path() / "SkladoveKarty" / "A1.dat");
        card.writeString(kCardSection, "Jmeno", "Chleba");
        card.writeString(kCardSection, "Cena", "30");
        card.writeString(kCardSection, "Skladem", "10");
        card.save();
    }
    // Disables the outbox for the temporary folder after every test, whether or not that test
    // enabled it.
    void TearDown() override { DisableShopOutbox(dir_.path()); }

    // Returns A1's bytes with only Skladem changed, without saving them, so a transaction record
    // can carry the new content while the disk still holds level 10.
    std::string cardWithLevel(const std::string& level) {
        ProfileFile card(dir_.path() / "SkladoveKarty" / "A1.dat");
        card.writeString(kCardSection, "Skladem", level);
        return card.serialize();
    }
    // Parses every file ShopOutboxEntries lists; an unparsable file fails the test and is left out
    // of the result.
    std::vector<ShopEntry> entries() {
        std::vector<ShopEntry> out;
        for (const fs::path& p : ShopOutboxEntries(dir_.path())) {
            const std::optional<ShopEntry> e = ParseShopEntry(ReadAll(p));
            EXPECT_TRUE(e) << p;
            if (e) {
                out.push_back(*e);
            }
        }
        return out;
    }

    TempDir dir_;
};

// Without EnableShopOutbox a sale still moves the stock from 10 to 8, but no outbox folder
// appears.
TEST_F(ShopOutboxTest, TillWithoutShopDatabaseWritesNoOutbox) {
    Settings settings;
    ScriptedOperator op;
    FixedClock clock(Clock::TimePoint(std::chrono::seconds(1700000000)));
    till::SalesSession session(dir_.path(), settings, op, clock);
    session.selectAccount(1);
    session.sellCode("A1", "2");
    EXPECT_EQ(ReadCardForSale(ProfileFile(dir_.path() / "SkladoveKarty" / "A1.dat")).Skladem,
              Money::fromUnits(8));
    EXPECT_FALSE(fs::exists(dir_.path() / kShopOutboxFolder));
}

TEST_F(ShopOutboxTest, SaleIntoAccountLeavesItsMovement) {
    // The till name given here is the one every entry carries (e[0].till below).
    EnableShopOutbox(dir_.path(), "Kasa A", {"12", "21", "0", "0", "0"});
    Settings settings;
    ScriptedOperator op;
    FixedClock clock(Clock::TimePoint(std::chrono::seconds(1700000000)));
    till::SalesSession session(dir_.path(), settings, op, clock);
    session.selectAccount(1);
    session.sellCode("A1", "2");
    session.sellCode("A1", "1");
    // Two sales give two entries numbered 1 and 2, each carrying a negative movement with the
    // reason "prodej".
    const std::vector<ShopEntry> e = entries();
    ASSERT_EQ(e.size(), 2u);
    EXPECT_EQ(e[0].till, "Kasa A");
    EXPECT_EQ(e[0].number, 1);
    EXPECT_EQ(e[1].number, 2);
    EXPECT_EQ(e[0].movements, (std::vector<ShopMovement>{{"A1", Money::fromUnits(-2), "prodej"}}));
    EXPECT_TRUE(e[0].cards.empty()) << "a sale changes the level, not the card";
    // The unsent total per card adds both sales, -2 + -1 = -3, and carries an empty reason.
    EXPECT_EQ(UnsentShopMovements(dir_.path()),
              (std::vector<ShopMovement>{{"A1", Money::fromUnits(-3), ""}}));
}

// A kill after the record is written and before the operation ended: the repair lands the entry
// the record carries, with the number it took then, once.
TEST_F(ShopOutboxTest, InterruptedOperationLandsItsEntryOnceAtRepair) {
    // Calling BeginTransaction without EndTransaction leaves the record as a kill would; it moves
    // A1 from 10 to 13, so the landed movement is +3 with the reason "vraceni".
    EnableShopOutbox(dir_.path(), "Kasa A", {});
    TransactionRecord record;
    record.operation = "Zrušit";
    AddWrite(dir_.path(), dir_.path() / "SkladoveKarty" / "A1.dat", cardWithLevel("13"), record);
    ASSERT_TRUE(BeginTransaction(dir_.path(), record));
    EXPECT_TRUE(ShopOutboxEntries(dir_.path()).empty()) << "nothing lands before the operation ends";

    // Two repairs in a row must still land only one entry.
    RepairDataFolder(dir_.path(), nullptr);
    RepairDataFolder(dir_.path(), nullptr);
    const std::vector<ShopEntry> e = entries();
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(e[0].number, 1);
    EXPECT_EQ(e[0].movements, (std::vector<ShopMovement>{{"A1", Money::fromUnits(3), "vraceni"}}));
    // Sent and gone: the next operation takes the next number all the same.
    KeepShopOutboxNumber(dir_.path(), 1);
    fs::remove(ShopOutboxEntries(dir_.path()).at(0));
    TransactionRecord next = record;
    // The copy of the record drops the earlier write, so it carries only the 13→14 change.
    next.writes = {};
    AddWrite(dir_.path(), dir_.path() / "SkladoveKarty" / "A1.dat", cardWithLevel("14"), next);
    ASSERT_TRUE(BeginTransaction(dir_.path(), next));
    ASSERT_TRUE(EndTransaction(dir_.path()));
    EXPECT_EQ(entries().at(0).number, 2);
}

// The scope leaves through an exception without finishing, so the card write is undone and no
// entry is produced.
TEST_F(ShopOutboxTest, UndoneOperationLeavesNoEntry) {
    EnableShopOutbox(dir_.path(), "Kasa A", {});
    TransactionRecord record;
    record.operation = "Zrušit";
    AddWrite(dir_.path(), dir_.path() / "SkladoveKarty" / "A1.dat", cardWithLevel("13"), record);
    try {
        const TransactionScope scope(dir_.path(), record);
        WriteFileAtomic(dir_.path() / "SkladoveKarty" / "A1.dat", cardWithLevel("13"));
        throw WriteError("Ucet1.dat");
    } catch (const WriteError&) {
    }
    EXPECT_TRUE(ShopOutboxEntries(dir_.path()).empty());
    EXPECT_EQ(ReadCardForSale(ProfileFile(dir_.path() / "SkladoveKarty" / "A1.dat")).Skladem,
              Money::fromUnits(10));
}

// A card edit changes the price but not the level, so its entry has no movement and carries the
// whole card; the Archivace operation writes nothing and leaves no entry, hence one entry in all.
TEST_F(ShopOutboxTest, CardSavedWithNewKeysTravelsWholeAndArchivingTravelsNot) {
    EnableShopOutbox(dir_.path(), "Kasa A", {});
    ProfileFile changed(dir_.path() / "SkladoveKarty" / "A1.dat");
    changed.writeString(kCardSection, "Cena", "35");
    TransactionRecord card;
    card.operation = "Karta";
    AddWrite(dir_.path(), changed.path(), changed.serialize(), card);
    ASSERT_TRUE(BeginTransaction(dir_.path(), card));
    changed.save();
    ASSERT_TRUE(EndTransaction(dir_.path()));

    TransactionRecord archiving;
    archiving.operation = "Archivace";
    ASSERT_TRUE(BeginTransaction(dir_.path(), archiving));
    ASSERT_TRUE(EndTransaction(dir_.path()));

    const std::vector<ShopEntry> e = entries();
    ASSERT_EQ(e.size(), 1u);
    EXPECT_TRUE(e[0].movements.empty());
    ASSERT_EQ(e[0].cards.size(), 1u);
    EXPECT_EQ(e[0].cards[0].first, "A1");
    // The carried bytes are parsed as a card to show they hold the new price 35.
    EXPECT_EQ(ReadCardForSale(ProfileFile::FromBytes({}, e[0].cards[0].second)).Cena, Money::fromUnits(35));
}

// The warehouse's changes outside the transaction record: each leaves one entry of what changed.
TEST_F(ShopOutboxTest, WarehouseChangesLeaveWhatChanged) {
    ScriptedOperator op;
    WriteCategory(CategoryPath(dir_.path(), "Pečivo"), {"A1"});
    ASSERT_TRUE(CreateCardInWarehouse(dir_.path(), "OFF1"));
    EXPECT_TRUE(ShopOutboxEntries(dir_.path()).empty()) << "no outbox without a shop database";

    EnableShopOutbox(dir_.path(), "Kasa A", {});
    // Four actions below leave entries: create B2, the import, delete A1, and the removal of
    // Nápoje; the second share sends nothing.
    ASSERT_TRUE(CreateCardInWarehouse(dir_.path(), "B2"));
    const CardImportPlan plan =
        CheckCardImport(dir_.path(), "C3;Káva;89;2;1;12;ks;Nápoje\r\nA1;Chleba;30\r\n");
    ASSERT_TRUE(plan.canApply()) << plan.refusalReport();
    EXPECT_EQ(ApplyCardImportInWarehouse(dir_.path(), plan).written, 1u)
        << "the unchanged card is not written";
    // The first answer confirms the deletion, the second takes A1 out of Pečivo, which leaves that
    // category empty.
    op.confirmAnswers = {true, true};  // delete the card, and take it out of its category
    const Outcome<bool> deleted = DeleteCardInWarehouse(dir_.path(), "A1", op);
    ASSERT_TRUE(deleted && *deleted);
    {
        // The share is made before the category file is removed and sent after, so the entry marks
        // Nápoje as deleted (nullopt).
        ShopShare share(dir_.path(), "Kategorie");
        fs::remove(CategoryPath(dir_.path(), "Nápoje"));
        share.send();
    }
    // A share with no change between its creation and send must add no entry, which the count of 4
    // checks.
    ShopShare nothing(dir_.path(), "Kategorie");
    nothing.send();

    const std::vector<ShopEntry> e = entries();
    ASSERT_EQ(e.size(), 4u);
    // A new empty card: its keys, no level.
    EXPECT_EQ(e[0].operation, "Karta");
    ASSERT_EQ(e[0].cards.size(), 1u);
    EXPECT_EQ(e[0].cards[0].first, "B2");
    EXPECT_TRUE(e[0].movements.empty());
    // The import: the new card with its level counted, its new category; the unchanged card not.
    ASSERT_EQ(e[1].cards.size(), 1u);
    EXPECT_EQ(e[1].cards[0].first, "C3");
    EXPECT_EQ(e[1].movements, (std::vector<ShopMovement>{{"C3", Money::fromUnits(12), "inventura"}}));
    ASSERT_EQ(e[1].categories.size(), 1u);
    EXPECT_EQ(e[1].categories[0].first, "Nápoje");
    EXPECT_EQ(e[1].categories[0].second, "C3\r\n");
    // The deletion: the card and the category it left.
    EXPECT_EQ(e[2].removedCards, std::vector<std::string>{"A1"});
    EXPECT_TRUE(e[2].movements.empty());
    ASSERT_EQ(e[2].categories.size(), 1u);
    // Pečivo is carried with empty content rather than nullopt: it still exists but no longer
    // lists A1.
    EXPECT_EQ(e[2].categories[0], (std::pair<std::string, std::optional<std::string>>{"Pečivo", ""}));
    // A category deleted.
    ASSERT_EQ(e[3].categories.size(), 1u);
    EXPECT_EQ(e[3].categories[0],
              (std::pair<std::string, std::optional<std::string>>{"Nápoje", std::nullopt}));
    // The four entries take consecutive numbers, so the empty send consumed none.
    EXPECT_EQ(e[3].number, e[0].number + 3);
}

}  // namespace
}  // namespace vendaro
