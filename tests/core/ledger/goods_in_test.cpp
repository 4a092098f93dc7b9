// Goods received and goods counted: the cards and the kept file change together, through the
// transaction record, or not at all.
#include "core/ledger/goods_in.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/base/atomic_file.h"
#include "core/base/decimal_text.h"
#include "core/base/errors.h"
#include "core/base/profile_file.h"
#include "core/ledger/shop_outbox.h"
#include "core/ledger/transaction.h"
#include "core/stock/stock_card.h"
#include "support/test_support.h"

namespace vendaro {
namespace {

namespace fs = std::filesystem;
using testing::ReadAll;
using testing::TempDir;
using testing::WriteAll;

// Parses Czech decimal text, with a comma for the decimal point, and dereferences the result
// without checking it, so use it only for literals that parse.
Money M(std::string_view text) {
    return *ParseCzechMoney(text);
}

// A card's SazbaDPH picks an entry counting from 1: cards with rate 1 use 12 and B with rate 2
// uses 21, as the purchase prices below bear out.
const std::vector<std::string> kRates = {"12", "21", "0", "0", "0"};
// Kept files are named from this moment as year, month, day, then hour, minute, second.
const LocalTime kNow{2026, 12, 14, 10, 30, 0};

// Three cards: A at level 3 with an extra key, B at 0, and C at -1 with a purchase price of 9.
class GoodsInTest : public ::testing::Test {
  protected:
    void SetUp() override {
        card("A", "Jmeno=Mouka\r\nCena=25\r\nSazbaDPH=1\r\nSkladem=3\r\nBarva=00FF00\r\n");
        card("B", "Jmeno=Cukr\r\nCena=30\r\nSazbaDPH=2\r\nSkladem=0\r\n");
        card("C", "Jmeno=Sůl\r\nCena=12\r\nSazbaDPH=1\r\nSkladem=-1\r\nNakupniCena=9\r\n");
    }
    // Clears the failure injector and the outbox after every test, even a failed one, so neither
    // carries over.
    void TearDown() override {
        SetWriteFailureInjector(nullptr);
        DisableShopOutbox(dir_.path());
    }
    void card(const std::string& code, const std::string& keys) {
        WriteAll(dir_.path() / "SkladoveKarty" / (code + ".dat"), "[Global]\r\n" + keys);
    }
    ProfileFile read(const std::string& code) const {
        return ProfileFile(dir_.path() / "SkladoveKarty" / (code + ".dat"));
    }
    Money level(const std::string& code) const { return ReadCardForSale(read(code)).Skladem; }
    // Builds a line from typed text; the rates let a price entered with VAT become a purchase
    // price without it.
    DeliveryLine line(const std::string& code, const char* quantity, const char* price, bool withVat) const {
        Outcome<DeliveryLine> l = MakeDeliveryLine(dir_.path(), code, quantity, price, withVat, kRates);
        EXPECT_TRUE(l) << l.message();
        return *l;
    }
    // Prices include VAT: 22,4 / 1,12 = 20 for A, 36,3 / 1,21 = 30 for B and 11,2 / 1,12 = 10 for
    // C, the purchase prices the next test expects.
    Delivery threeGoods() const {
        Delivery d;
        d.supplier = "Makro";
        d.note = "DL 7";
        d.pricesWithVat = true;
        d.lines = {line("A", "10", "22,4", true), line("B", "2,5", "36,3", true),
                   line("C", "4", "11,2", true)};
        return d;
    }
    // Every file's path and bytes, so a comparison catches any file that was added, removed or
    // changed.
    std::string snapshot() const {
        std::string all;
        for (const auto& e : fs::recursive_directory_iterator(dir_.path())) {
            if (e.is_regular_file())
                all += e.path().string() + "\n" + ReadAll(e.path()) + "\n";
        }
        return all;
    }
    // Returns the quantity counted so far for the code; with replace the quantity is set instead
    // of added.
    Money count(const std::string& code, const char* quantity, bool replace = false) {
        const Outcome<Money> c = CountGoods(dir_.path(), code, quantity, replace, kNow);
        EXPECT_TRUE(c) << c.message();
        return c ? *c : Money{};
    }
    TempDir dir_;
};

TEST_F(GoodsInTest, DeliveryAddsToStockKeepsItsFileAndThePurchasePrice) {
    const Delivery d = threeGoods();
    const Outcome<fs::path> file = SaveDelivery(dir_.path(), d, kNow);
    ASSERT_TRUE(file) << file.message();
    EXPECT_EQ(*file, dir_.path() / "Prijemky" / "20261214-103000.dat");
    // Levels grow by the delivered quantities: A 3+10=13, B 0+2,5, C -1+4=3.
    EXPECT_EQ(level("A"), M("13"));
    EXPECT_EQ(level("B"), M("2,5"));
    EXPECT_EQ(level("C"), M("3"));
    EXPECT_EQ(ReadPurchasePrice(read("A")), M("20"));
    EXPECT_EQ(ReadPurchasePrice(read("B")), M("30"));
    EXPECT_EQ(ReadPurchasePrice(read("C")), M("10"));
    EXPECT_EQ(read("A").readString("Global", "Barva", ""), "00FF00") << "the card's other keys stay";

    const Outcome<Delivery> kept = ReadDeliveryFile(*file);
    ASSERT_TRUE(kept) << kept.message();
    Delivery expected = d;
    expected.moment = kNow;
    EXPECT_EQ(*kept, expected);
    // A delivery that finishes leaves no transaction record behind.
    EXPECT_FALSE(fs::exists(TransactionPath(dir_.path())));
    EXPECT_EQ(ListDeliveryFiles(dir_.path()), std::vector<fs::path>{*file});
}

TEST_F(GoodsInTest, RefusedOrFailedDeliveryChangesNothing) {
    const std::string before = snapshot();
    // An empty delivery is refused; one that names a removed card is refused before any card
    // changes.
    EXPECT_FALSE(SaveDelivery(dir_.path(), Delivery{}, kNow));
    Delivery gone = threeGoods();
    fs::remove(dir_.path() / "SkladoveKarty" / "C.dat");
    const std::string withoutC = snapshot();
    EXPECT_FALSE(SaveDelivery(dir_.path(), gone, kNow));
    EXPECT_EQ(snapshot(), withoutC);

    // C gets back the same bytes, so the folder equals the first snapshot again.
    card("C", "Jmeno=Sůl\r\nCena=12\r\nSazbaDPH=1\r\nSkladem=-1\r\nNakupniCena=9\r\n");
    ASSERT_EQ(snapshot(), before);
    // The disk fails at the delivery's own file, after the cards were written.
    SetWriteFailureInjector([](const fs::path& f) { return f.parent_path().filename() == "Prijemky"; });
    // The failure hits the delivery's file after the cards were written; the snapshot must still
    // match, so the card writes are undone.
    EXPECT_THROW((void)SaveDelivery(dir_.path(), threeGoods(), kNow), WriteError);
    SetWriteFailureInjector(nullptr);
    EXPECT_EQ(snapshot(), before);
}

TEST_F(GoodsInTest, DeliveryAndCountReachTheShopOutbox) {
    EnableShopOutbox(dir_.path(), "Kasa A", kRates);
    ASSERT_TRUE(SaveDelivery(dir_.path(), threeGoods(), kNow));
    // After the delivery A stands at 13; a count of 12 with replace gives the count entry's
    // movement of -1.
    count("A", "12", true);
    ASSERT_TRUE(ConfirmStockCount(dir_.path(), kNow));
    std::vector<ShopEntry> entries;
    for (const fs::path& file : ShopOutboxEntries(dir_.path())) {
        entries.push_back(*ParseShopEntry(ReadAll(file)));
    }
    ASSERT_EQ(entries.size(), 2U);
    EXPECT_EQ(entries[0].operation, "Příjem zboží");
    const std::vector<ShopMovement> delivered = {
        {"A", M("10"), "inventura"}, {"B", M("2,5"), "inventura"}, {"C", M("4"), "inventura"}};
    EXPECT_EQ(entries[0].movements, delivered);
    // A delivery entry carries a changed card for each line, because the purchase price changes.
    EXPECT_EQ(entries[0].cards.size(), 3U) << "the purchase price is a change of the card";
    EXPECT_EQ(entries[1].operation, "Inventura");
    EXPECT_EQ(entries[1].movements, (std::vector<ShopMovement>{{"A", M("-1"), "inventura"}}));
}

// Without replace each scan adds, giving 1 and then 2; with replace B goes from 5 to 2.
TEST_F(GoodsInTest, CountByScansAndTypedQuantitiesOverSittings) {
    EXPECT_EQ(count("A", "1"), M("1"));
    EXPECT_EQ(count("A", "1"), M("2"));
    EXPECT_EQ(count("B", "5"), M("5"));
    EXPECT_EQ(count("B", "2", true), M("2"));
    // Another sitting: what was counted is read from the folder.
    const auto loaded = LoadStockCount(dir_.path());
    ASSERT_TRUE(loaded && *loaded);
    ASSERT_EQ((*loaded)->items.size(), 2U);
    // The fields are the code, the counted quantity and A's card level of 3 at the time of
    // counting.
    EXPECT_EQ((*loaded)->items[0], (CountedItem{"A", M("2"), M("3")}));
    EXPECT_EQ(count("A", "1"), M("3"));
    ASSERT_TRUE(UncountGoods(dir_.path(), "B"));
    EXPECT_EQ((*LoadStockCount(dir_.path()))->items.size(), 1U);

    const std::string before = snapshot();
    // Negative, non-numeric and empty quantities are refused, and so is an unknown code; none of
    // them touches the folder.
    for (const char* bad : {"-1", "x", ""}) {
        EXPECT_FALSE(CountGoods(dir_.path(), "A", bad, false, kNow)) << bad;
    }
    EXPECT_FALSE(CountGoods(dir_.path(), "nope", "1", false, kNow));
    EXPECT_EQ(snapshot(), before);
}

TEST_F(GoodsInTest, ConfirmedCountSetsLevelsAccountingForSalesSinceCounting) {
    // A: level 3, counted 2 at level 3, then one sold: the shelf holds 1, the card says 2.
    count("A", "2", true);
    ProfileFile a = read("A");
    // A sale after counting: the new level is counted minus sold since, 2-1=1, a difference of
    // 1-2=-1 against the card's 2.
    MoveStock(a, M("-1"));
    a.save();
    // C: purchase price 9, level -1, counted 4: five more than the card says.
    count("C", "4", true);
    // B counted at its level: no difference.
    count("B", "0", true);

    const Outcome<ConfirmedCountFile> done = ConfirmStockCount(dir_.path(), LocalTime{2026, 12, 15, 8, 0, 0});
    ASSERT_TRUE(done) << done.message();
    EXPECT_EQ(level("A"), M("1"));
    EXPECT_EQ(level("B"), M("0"));
    EXPECT_EQ(level("C"), M("4"));
    // Fields: code, name, card level, new level, difference, purchase price if any, and value.
    // Value is difference times price (5 × 9 = 45), or zero when there is no price. Lines come in
    // the order counted.
    const std::vector<CountDifference> expected = {
        {"A", "Mouka", M("2"), M("1"), M("-1"), std::nullopt, Money{}},
        {"C", "Sůl", M("-1"), M("4"), M("5"), M("9"), M("45")},
        {"B", "Cukr", M("0"), M("0"), M("0"), std::nullopt, Money{}},
    };
    EXPECT_EQ(done->count.lines, expected);
    // Only C has a purchase price, so the total value is its 45.
    EXPECT_EQ(done->count.totalValue(), M("45"));
    EXPECT_EQ(done->file, dir_.path() / "Inventury" / "20261215-080000.dat");
    const Outcome<ConfirmedCount> kept = ReadConfirmedCountFile(done->file);
    ASSERT_TRUE(kept) << kept.message();
    EXPECT_EQ(*kept, done->count);
    // Confirmation removes the count in progress and leaves no transaction record.
    EXPECT_FALSE(fs::exists(StockCountInProgressPath(dir_.path())));
    EXPECT_FALSE(fs::exists(TransactionPath(dir_.path())));
    EXPECT_EQ(ListConfirmedCountFiles(dir_.path()), std::vector<fs::path>{done->file});
    // With nothing counted any more, a second confirmation is refused.
    EXPECT_FALSE(ConfirmStockCount(dir_.path(), kNow)) << "nothing in progress any more";
}

TEST_F(GoodsInTest, DamagedCountInProgressIsRefusedAndKept) {
    const fs::path file = StockCountInProgressPath(dir_.path());
    // Three damaged forms: no item line, no start time, and bytes that are not a profile at all.
    // Each is refused with a message naming Rozpracovana.dat, and the file and folder stay as they
    // were.
    for (const std::string& bytes : {std::string("[Inventura]\r\nPolozek=1\r\n"),
                                     std::string("[Inventura]\r\nZahajena=1.1.2026 1:00:00\r\nPolozek=1\r\n"),
                                     std::string("\xff\xfe\x00garbage", 10)}) {
        WriteAll(file, bytes);
        const std::string before = snapshot();
        const Outcome<Money> c = CountGoods(dir_.path(), "A", "1", false, kNow);
        ASSERT_FALSE(c);
        EXPECT_NE(c.message().find("Rozpracovana.dat"), std::string::npos) << c.message();
        EXPECT_FALSE(ConfirmStockCount(dir_.path(), kNow));
        EXPECT_EQ(snapshot(), before);
    }
    // Confirmed, its removal interrupted: no count in progress.
    WriteAll(file, ConfirmedStockCountMarker("20261214-103000.dat"));
    const auto loaded = LoadStockCount(dir_.path());
    ASSERT_TRUE(loaded);
    EXPECT_FALSE(*loaded);
}

TEST_F(GoodsInTest, FailedConfirmationKeepsTheCountAndTheCards) {
    count("A", "7", true);
    const std::string before = snapshot();
    // The first write of the count in progress fails (inside the operation), the undo's succeeds.
    static int failures = 0;
    failures = 0;
    SetWriteFailureInjector(
        [](const fs::path& f) { return f.filename() == "Rozpracovana.dat" && failures++ == 0; });
    EXPECT_THROW((void)ConfirmStockCount(dir_.path(), kNow), WriteError);
    SetWriteFailureInjector(nullptr);
    EXPECT_EQ(snapshot(), before);
}

}  // namespace
}  // namespace vendaro
