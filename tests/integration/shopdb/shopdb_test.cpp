// Two tills on two data folders share one shop database, a real PostgreSQL cluster started here.
// Each till sells through its own session and finishing, as the register does; its link moves its
// outbox into the database in the background.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/base/clock.h"
#include "core/base/profile_file.h"
#include "core/base/waiting_window.h"
#include "core/config/receipt_numbers.h"
#include "core/config/settings.h"
#include "core/ledger/card_save.h"
#include "core/ledger/shop_outbox.h"
#include "core/ledger/shop_share.h"
#include "core/mail/email_module.h"
#include "core/receipt/payment.h"
#include "core/register/finishing.h"
#include "core/register/sales_session.h"
#include "core/shopdb/schema_files.h"
#include "core/shopdb/shop_link.h"
#include "core/shopdb/shop_report.h"
#include "core/shopdb/shop_schema.h"
#include "core/shopdb/shop_store.h"
#include "core/stock/card_csv.h"
#include "core/stock/category_file.h"
#include "core/stock/file_names.h"
#include "core/stock/stock_card.h"
#include "support/pg_fixture.h"
#include "support/recording_printer.h"
#include "support/test_support.h"

namespace vendaro {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using shopdb::ConnectionSettings;
using shopdb::PgConnection;
using shopdb::ShopLink;
using shopdb::ShopUpdate;
using testing::PgServer;
using testing::ReadAll;
using testing::TempDir;

class QuietOperator final : public Operator {
  public:
    void information(const std::string&) override {}
    void error(const std::string& text) override { errors.push_back(text); }
    bool confirm(const std::string&) override { return true; }
    std::string prompt(const std::string&, const std::string&, const std::string& value) override {
        return value;
    }
    std::vector<std::string> errors;
};

class NoWindows final : public till::ReceiptWindow, public WaitingWindow {
  public:
    void showReceipt(const std::vector<std::string>&) override {}
    void hideReceipt() override {}
    void show(const std::string&) override {}
    void close() override {}
};

// Waits for a condition the test cannot be told of (another process, the server), within a bound.
bool WaitFor(const std::function<bool()>& condition, std::chrono::seconds bound = 60s) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

const char* kCode = "ROH1";

// A till on a data folder of its own with the card kCode (its level 0: the shop's stock is in the
// database), its outbox on under its name.
class Till {
  public:
    Till(const std::string& name, std::int64_t startSecond)
        : name_(name), clock_(Clock::TimePoint(std::chrono::seconds(startSecond))) {
        fs::create_directories(dir_.path() / "SkladoveKarty");
        ProfileFile card(dir_.path() / "SkladoveKarty" / (std::string(kCode) + ".dat"));
        card.writeString(kCardSection, "Jmeno", "Rohlík");
        card.writeString(kCardSection, "Cena", "3");
        card.writeInteger(kCardSection, "SazbaDPH", 1);
        card.writeString(kCardSection, "Skladem", "0");
        card.save();
        settings_.PouzivatEET = false;
        settings_.TiskUctenky = false;
        settings_.ProdejMinus = true;
        settings_.DPHSazba1 = "12";  // the rates the outbox names below
        EnableShopOutbox(dir_.path(), name_, {"12", "21", "0", "0", "0"});
        mail_ = std::make_unique<EmailModule>(dir_.path(), clock_);
        session_ = std::make_unique<till::SalesSession>(dir_.path(), settings_, op_, clock_);
        finishing_ = std::make_unique<till::SaleFinishing>(*session_, settings_, printer_, *mail_, windows_,
                                                           windows_, op_, clock_);
        settings_.ePor = ReadReceiptNumber(dir_.path());
        session_->selectAccount(1);
    }
    ~Till() { DisableShopOutbox(dir_.path()); }

    // One sale of `quantity` paid at once; the receipt's number.
    int sell(const std::string& quantity, const std::optional<PaymentKind>& paid = std::nullopt) {
        clock_.advance(1s);
        session_->sellCode(kCode, quantity);
        clock_.advance(1s);
        std::optional<Payment> payment;
        if (paid) {
            payment = PaymentFor(*paid, session_->account().total);
        }
        const till::FinishOutcome out = finishing_->issue(ReceiptKind::Paid, payment);
        EXPECT_TRUE(out.composed) << (op_.errors.empty() ? "" : op_.errors.back());
        return out.receipt ? out.receipt->number : 0;
    }
    void saveCard(const std::string& price, const std::string& level) {
        CardEditorFields f = ReadCardForEditor(ProfileFile(cardPath()));
        f.CenaPolozky = price;
        f.Skladem = level;
        ASSERT_TRUE(SaveCardFromWarehouse(dir_.path(), kCode, f));
    }
    fs::path cardPath() const { return dir_.path() / "SkladoveKarty" / (std::string(kCode) + ".dat"); }
    Money level() const { return ReadCardForSale(ProfileFile(cardPath())).Skladem; }
    Money price() const { return ReadCardForSale(ProfileFile(cardPath())).Cena; }
    // Archived receipts (each an account copy in Archiv/yyyy/mm/dd).
    std::size_t archived() const {
        std::size_t n = 0;
        std::error_code ec;
        for (fs::recursive_directory_iterator it(dir_.path() / "Archiv", ec), end; it != end;
             it.increment(ec)) {
            n += it->path().extension() == ".dat" ? 1 : 0;
        }
        return n;
    }
    const fs::path& dir() const { return dir_.path(); }
    const std::string& name() const { return name_; }
    till::SalesSession& session() { return *session_; }

  private:
    TempDir dir_;
    std::string name_;
    FixedClock clock_;
    Settings settings_;
    QuietOperator op_;
    testing::RecordingPrinter printer_;
    NoWindows windows_;
    std::unique_ptr<EmailModule> mail_;
    std::unique_ptr<till::SalesSession> session_;
    std::unique_ptr<till::SaleFinishing> finishing_;
};

// A till's link whose updates wait for the till's own thread (applyPending), as in the program.
class Link {
  public:
    Link(const Till& till, const ConnectionSettings& db) : dir_(till.dir()), link_(till.dir(), db, nullptr) {
        link_.setInterval(50ms);
        link_.update = [] {};
        link_.start();
    }
    // The update offered now, written into the folder; false when none is offered.
    bool applyPending() {
        std::optional<ShopUpdate> u = link_.takeUpdate();
        if (!u) {
            return false;
        }
        shopdb::ApplyShopUpdate(dir_, *u);
        link_.applied();
        return true;
    }
    // The till sells meanwhile: nothing is written into its folder (the offers are withdrawn).
    void skipUpdates() {}
    // Everything sent, then the update of a round begun after this call applied: the folder shows
    // the database as it is now.
    bool catchUp() {
        if (!WaitFor([&] { return link_.unsent() == 0; })) {
            return false;
        }
        const unsigned start = link_.rounds();
        return WaitFor([&] { return link_.rounds() > start && applyPending(); });
    }
    ShopLink& link() { return link_; }

  private:
    fs::path dir_;
    ShopLink link_;
};

class ShopDatabaseTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { server_ = new PgServer(); }
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
    }
    void SetUp() override {
        static int n = 0;
        db_ = server_->createDatabase("obchod" + std::to_string(++n));
    }
    std::int64_t count(const std::string& sql, const shopdb::Params& params = {}) {
        PgConnection c(db_);
        return std::stoll(c.exec(sql, params).at(0, 0));
    }
    Money stock() {
        PgConnection c(db_);
        return shopdb::StockSums(c)[kCode];
    }

    static PgServer* server_;
    ConnectionSettings db_;
};
PgServer* ShopDatabaseTest::server_ = nullptr;

TEST_F(ShopDatabaseTest, SchemaIsAppliedOnceAndANewerDatabaseIsRefused) {
    PgConnection c(db_);
    EXPECT_EQ(shopdb::ApplySchema(c), shopdb::KnownSchemaVersion());
    EXPECT_EQ(shopdb::ApplySchema(c), shopdb::KnownSchemaVersion());
    EXPECT_EQ(count("SELECT count(*) FROM schema_version"), 1);
    c.exec("UPDATE schema_version SET verze = verze + 1");
    EXPECT_THROW(shopdb::ApplySchema(c), shopdb::DatabaseError);
}

// A database made by an older program gets only the newer files.
TEST_F(ShopDatabaseTest, AnOlderDatabaseGetsTheNewerFiles) {
    PgConnection c(db_);
    c.execScript(shopdb::SchemaFiles()[0].sql);
    c.exec("CREATE TABLE schema_version (verze integer NOT NULL)");
    c.exec("INSERT INTO schema_version VALUES (1)");
    c.exec("INSERT INTO operace (pokladna, cislo, druh, okamzik) VALUES ('Kasa A', 1, 'Prodej', now())");
    EXPECT_EQ(shopdb::ApplySchema(c), shopdb::KnownSchemaVersion());
    EXPECT_GE(shopdb::KnownSchemaVersion(), 2);
    EXPECT_EQ(count("SELECT count(*) FROM operace"), 1) << "the older rows stay";
    EXPECT_EQ(count("SELECT count(*) FROM pokladny"), 0);
}

TEST_F(ShopDatabaseTest, ConnectionTestTellsWhatIsWrongWithoutThePassword) {
    EXPECT_TRUE(shopdb::TestShopConnection(db_).ok);
    ConnectionSettings wrong = db_;
    wrong.password = "spatne-heslo-123";
    const shopdb::ConnectionTest refused = shopdb::TestShopConnection(wrong);
    EXPECT_FALSE(refused.ok);
    EXPECT_NE(refused.message.find("password"), std::string::npos) << refused.message;
    EXPECT_EQ(refused.message.find(wrong.password), std::string::npos);
    wrong = db_;
    wrong.host.clear();
    EXPECT_FALSE(shopdb::TestShopConnection(wrong).ok);
}

// A value of a till goes into the database as data, never as SQL.
TEST_F(ShopDatabaseTest, QuotesAndSemicolonsInNamesAreStoredAsTheyAre) {
    PgConnection c(db_);
    shopdb::ApplySchema(c);
    ShopEntry e;
    e.till = "Kasa'); DROP TABLE operace; --";
    e.number = 1;
    e.operation = "Karta";
    e.moment = LocalTime{2024, 3, 5, 9, 0, 0, 0};
    e.cards.emplace_back("X'1", "[Global]\r\nJmeno=O'Neill\r\n");
    EXPECT_TRUE(shopdb::StoreEntry(c, e));
    EXPECT_FALSE(shopdb::StoreEntry(c, e)) << "the same id is stored once";
    EXPECT_EQ(count("SELECT count(*) FROM operace WHERE pokladna = $1", {e.till}), 1);
    EXPECT_EQ(shopdb::CardsSince(c, 0).at(0).bytes, e.cards[0].second);
}

TEST_F(ShopDatabaseTest, TwoTillsSellTheSameCardAtOnce) {
    Till a("Kasa A", 1710000000), b("Kasa B", 1710000000);
    a.saveCard("3", "100");  // goods received and counted at till A
    Link linkA(a, db_), linkB(b, db_);
    ASSERT_TRUE(linkA.catchUp());
    ASSERT_TRUE(linkB.catchUp());
    EXPECT_EQ(b.level(), Money::fromUnits(100)) << "the other till sees the shop's stock";

    linkA.skipUpdates();
    linkB.skipUpdates();
    constexpr int kSales = 15;
    std::vector<int> receiptsA, receiptsB;
    std::thread sellerB([&] {
        for (int i = 0; i < kSales; ++i) receiptsB.push_back(b.sell("2"));
    });
    for (int i = 0; i < kSales; ++i) receiptsA.push_back(a.sell("1"));
    sellerB.join();

    ASSERT_TRUE(WaitFor([&] { return linkA.link().unsent() == 0 && linkB.link().unsent() == 0; }));
    EXPECT_EQ(stock(), Money::fromUnits(100 - kSales * 1 - kSales * 2));
    for (Till* t : {&a, &b}) {
        EXPECT_EQ(
            count("SELECT count(*) FROM operace WHERE pokladna = $1 AND druh = 'ZAPLACENO'", {t->name()}),
            static_cast<std::int64_t>(t->archived()));
    }
    EXPECT_EQ(
        count("SELECT count(DISTINCT uctenka) FROM operace WHERE pokladna = 'Kasa B' AND druh = 'ZAPLACENO'"),
        static_cast<std::int64_t>(std::set<int>(receiptsB.begin(), receiptsB.end()).size()));
}

TEST_F(ShopDatabaseTest, DatabaseStoppedMidDayLosesNothingAndDoublesNothing) {
    Till a("Kasa A", 1710000000), b("Kasa B", 1710000000);
    Link linkA(a, db_), linkB(b, db_);
    linkA.skipUpdates();
    linkB.skipUpdates();
    for (int i = 0; i < 3; ++i) {
        a.sell("1");
        b.sell("1");
    }
    ASSERT_TRUE(WaitFor([&] { return linkA.link().unsent() == 0 && linkB.link().unsent() == 0; }));

    server_->stop();
    for (int i = 0; i < 4; ++i) {
        a.sell("1");  // a sale never waits for the database
        b.sell("2");
    }
    ASSERT_TRUE(WaitFor([&] { return !linkA.link().problem().empty(); }));
    EXPECT_EQ(linkA.link().unsent(), 8u) << "each sale: the line into the account and the receipt";
    EXPECT_EQ(linkB.link().unsent(), 8u);

    server_->start();
    ASSERT_TRUE(WaitFor([&] { return linkA.link().unsent() == 0 && linkB.link().unsent() == 0; }));
    EXPECT_TRUE(linkA.link().problem().empty());
    const std::int64_t receipts = static_cast<std::int64_t>(a.archived() + b.archived());
    EXPECT_EQ(receipts, 14);
    EXPECT_EQ(count("SELECT count(*) FROM operace WHERE druh = 'ZAPLACENO'"), receipts);
    EXPECT_EQ(count("SELECT count(DISTINCT (pokladna, uctenka)) FROM operace WHERE druh = 'ZAPLACENO'"),
              receipts);
    EXPECT_EQ(stock(), Money::fromUnits(-(3 + 3 + 4 + 8)));
}

// The till dies with an entry's rows written but not committed (the database drops them), or
// after the commit but before the entry left the folder (the entry goes again): either way the
// restarted till stores the entry exactly once.
TEST_F(ShopDatabaseTest, TillKilledAroundTheCommitStoresEachEntryOnce) {
    for (const bool committed : {false, true}) {
        SCOPED_TRACE(committed ? "killed after the commit" : "killed before the commit");
        SetUp();
        Till a("Kasa A", 1710000000);
        a.sell("3");
        ASSERT_EQ(ShopOutboxEntries(a.dir()).size(), 2u);
        if (committed) {
            PgConnection c(db_);
            shopdb::ApplySchema(c);
            for (const fs::path& p : ShopOutboxEntries(a.dir())) {
                ASSERT_TRUE(shopdb::StoreEntry(c, *ParseShopEntry(ReadAll(p))));
            }
        } else {
            int ready[2];
            ASSERT_EQ(::pipe(ready), 0);
            const pid_t child = ::fork();
            if (child == 0) {
                ShopLink link(a.dir(), db_, nullptr);
                link.update = [] {};
                link.beforeCommit = [&](std::int64_t) {
                    const char byte = 1;
                    (void)!::write(ready[1], &byte, 1);
                    for (;;) ::pause();
                };
                link.start();
                for (;;) ::pause();
            }
            pollfd fd{ready[0], POLLIN, 0};
            ASSERT_EQ(::poll(&fd, 1, 60000), 1) << "the child reached the commit";
            ::kill(child, SIGKILL);
            ::waitpid(child, nullptr, 0);
            ::close(ready[0]);
            ::close(ready[1]);
            EXPECT_EQ(ShopOutboxEntries(a.dir()).size(), 2u);
        }
        Link restarted(a, db_);
        restarted.skipUpdates();
        ASSERT_TRUE(WaitFor([&] { return restarted.link().unsent() == 0; }));
        EXPECT_EQ(count("SELECT count(*) FROM operace WHERE pokladna = 'Kasa A' AND cislo > 0"), 2);
        EXPECT_EQ(count("SELECT count(*) FROM polozky"), 1);
        EXPECT_EQ(stock(), Money::fromUnits(-3));
    }
}

// The shop's database starts empty: the first till to connect brings its cards and levels, less
// the sales it has not sent yet (they follow as themselves); the next till takes them over.
TEST_F(ShopDatabaseTest, TheFirstTillBringsItsCardsAndStock) {
    Till a("Kasa A", 1710000000), b("Kasa B", 1710000000);
    ProfileFile card(a.cardPath());
    card.writeString(kCardSection, "Skladem", "40");
    card.writeString(kCardSection, "Cena", "7");
    card.save();
    a.sell("2");
    Link linkA(a, db_);
    ASSERT_TRUE(linkA.catchUp());
    EXPECT_EQ(stock(), Money::fromUnits(38));
    EXPECT_EQ(a.level(), Money::fromUnits(38));
    Link linkB(b, db_);
    ASSERT_TRUE(linkB.catchUp());
    EXPECT_EQ(b.level(), Money::fromUnits(38));
    EXPECT_EQ(b.price(), Money::fromUnits(7));
    // Once the shop has stock, a till that connects later brings nothing of its own.
    Till c("Kasa C", 1710000000);
    Link linkC(c, db_);
    ASSERT_TRUE(linkC.catchUp());
    EXPECT_EQ(stock(), Money::fromUnits(38));
    EXPECT_EQ(count("SELECT count(*) FROM operace WHERE cislo = 0"), 1);
}

// Two folders under one till name would share ids: the second is refused and keeps its entries.
TEST_F(ShopDatabaseTest, ASecondFolderUnderTheSameTillNameSendsNothing) {
    Till a("Kasa A", 1710000000), copy("Kasa A", 1710000000);
    a.sell("1");
    copy.sell("2");
    Link linkA(a, db_);
    ASSERT_TRUE(WaitFor([&] { return linkA.link().unsent() == 0; }));
    Link linkCopy(copy, db_);
    ASSERT_TRUE(WaitFor([&] { return !linkCopy.link().problem().empty(); }));
    EXPECT_NE(linkCopy.link().problem().find("jiná pokladna"), std::string::npos)
        << linkCopy.link().problem();
    EXPECT_EQ(linkCopy.link().unsent(), 2u);
    EXPECT_EQ(stock(), Money::fromUnits(-1));
}

TEST_F(ShopDatabaseTest, PriceChangedOnOneTillSellsAtTheNewPriceOnTheOther) {
    Till a("Kasa A", 1710000000), b("Kasa B", 1710000000);
    Link linkA(a, db_), linkB(b, db_);
    a.saveCard("4,5", "50");
    ASSERT_TRUE(linkA.catchUp());
    ASSERT_TRUE(linkB.catchUp());
    EXPECT_EQ(b.price(), Money::fromRaw(45000));
    EXPECT_EQ(b.level(), Money::fromUnits(50));

    b.session().sellCode(kCode, "2");
    const ProfileFile account(b.dir() / "Ucet1.dat");
    EXPECT_EQ(account.readString("Data1", "Cena", ""), "4,5");
    EXPECT_EQ(b.session().account().total, Money::fromUnits(9));
}

// The tills sell on 9 March 2024 (their clocks); the goods were counted in today.
TEST_F(ShopDatabaseTest, ShopReportAddsUpBothTills) {
    Till a("Kasa A", 1710000000), b("Kasa B", 1710000000);
    a.saveCard("3", "100");
    Link linkA(a, db_), linkB(b, db_);
    ASSERT_TRUE(linkA.catchUp());
    ASSERT_TRUE(linkB.catchUp());
    linkA.skipUpdates();
    linkB.skipUpdates();
    a.sell("3");
    a.sell("1");
    b.sell("2");
    ASSERT_TRUE(WaitFor([&] { return linkA.link().unsent() == 0 && linkB.link().unsent() == 0; }));

    const LocalTime now = SystemClock().localNow();
    PgConnection c(db_);
    const shopdb::ShopReport r = shopdb::QueryShopReport(c, {2024, 3, 9}, {now.year, now.month, now.day});
    ASSERT_EQ(r.tills.size(), 2u);
    EXPECT_EQ(r.tills[0].till, "Kasa A");
    EXPECT_EQ(r.tills[0].receipts, 2);
    EXPECT_EQ(r.tills[0].takings, Money::fromUnits(12));
    EXPECT_EQ(r.tills[1].takings, Money::fromUnits(6));
    EXPECT_EQ(r.total, Money::fromUnits(18));
    ASSERT_EQ(r.rates.size(), 1u);
    EXPECT_EQ(r.rates[0].percent, "12");
    // Each receipt's VAT from its own gross: 0,96 + 0,32 + 0,64.
    EXPECT_EQ(r.rates[0].vat, Money::fromRaw(19200));
    EXPECT_EQ(r.rates[0].base, Money::fromRaw(160800));
    ASSERT_EQ(r.goods.size(), 1u);
    EXPECT_EQ(r.goods[0].name, "Rohlík");
    EXPECT_EQ(r.goods[0].sold, Money::fromUnits(6));
    EXPECT_EQ(r.goods[0].counted, Money::fromUnits(100));
    EXPECT_EQ(r.goods[0].stock, Money::fromUnits(94));

    // The day before the tills sold: nothing taken, nothing moved yet.
    const shopdb::ShopReport before = shopdb::QueryShopReport(c, {2024, 3, 8}, {2024, 3, 8});
    EXPECT_TRUE(before.tills.empty());
    EXPECT_EQ(before.total, Money());
    EXPECT_TRUE(before.goods.empty());

    const Grid grid = shopdb::ShopReportGrid(r);
    // Tills, shop, rate, rounding, payment, goods.
    EXPECT_EQ(grid.rows.size(), 2u + 1u + 1u + 1u + 1u + 1u);
    EXPECT_EQ(grid.rows[2][5], "18");
    EXPECT_EQ(grid.rows[2][3], "9.3.2024 až " + std::to_string(now.day) + "." + std::to_string(now.month) +
                                   "." + std::to_string(now.year));
    EXPECT_EQ(grid.rows[3][7], "1,92");
    EXPECT_EQ((std::vector<std::string>{grid.rows[4][1], grid.rows[4][5]}),
              (std::vector<std::string>{"Zaokrouhlení", "0"}));
    EXPECT_EQ((std::vector<std::string>{grid.rows[5][1], grid.rows[5][2], grid.rows[5][4], grid.rows[5][5]}),
              (std::vector<std::string>{"Placeno", "hotově", "3", "18"}));
    EXPECT_EQ(grid.rows[6][8], "6");
}

// Cards created empty, imported or deleted and the categories of one till reach the other, so a
// card of the other till gets its goods button there too; a change the till has not sent yet keeps
// its own version.
TEST_F(ShopDatabaseTest, CardsAndCategoriesTravelBetweenTills) {
    Till a("Kasa A", 1710000000), b("Kasa B", 1710000000);
    WriteCategory(CategoryPath(b.dir(), "Pečivo"), {kCode});
    Link linkA(a, db_), linkB(b, db_);
    ASSERT_TRUE(linkA.catchUp());
    ASSERT_TRUE(linkB.catchUp());

    testing::ScriptedOperator op;
    ASSERT_TRUE(CreateCardInWarehouse(a.dir(), "NOVA"));
    const CardImportPlan plan = CheckCardImport(a.dir(), "KAV1;Káva;89;2;1;12;ks;Nápoje\r\n");
    ASSERT_TRUE(plan.canApply()) << plan.refusalReport();
    ASSERT_EQ(ApplyCardImportInWarehouse(a.dir(), plan).written, 1u);
    {
        ShopShare share(a.dir(), "Kategorie");
        WriteCategory(CategoryPath(a.dir(), "Pečivo"), {kCode, "NOVA"});
        share.send();
    }
    op.confirmAnswers = {true};
    ASSERT_TRUE(*DeleteCardInWarehouse(a.dir(), kCode, op));
    // Till B renames a category of its own meanwhile and has not sent it yet.
    linkB.link().stop();
    {
        ShopShare share(b.dir(), "Kategorie");
        WriteCategory(CategoryPath(b.dir(), "Pečivo"), {"B-JEN"});
        share.send();
    }
    ASSERT_TRUE(linkA.catchUp());
    const std::string ownPecivo = ReadAll(CategoryPath(b.dir(), "Pečivo"));
    {
        // A round of a link that has not sent B's change: B's version stays.
        PgConnection c(db_);
        ShopUpdate u;
        u.categories = shopdb::CategoriesSince(c, 0);
        u.cards = shopdb::CardsSince(c, 0);
        shopdb::ApplyShopUpdate(b.dir(), u);
        EXPECT_EQ(ReadAll(CategoryPath(b.dir(), "Pečivo")), ownPecivo);
        EXPECT_FALSE(fs::exists(b.cardPath())) << "the deleted card goes";
    }
    Link linkB2(b, db_);
    ASSERT_TRUE(linkB2.catchUp());
    ASSERT_TRUE(linkA.catchUp());

    EXPECT_EQ(ReadCardForSale(ProfileFile(StockCardPath(b.dir(), "NOVA"))).Jmeno, "NOVA");
    const SaleCard coffee = ReadCardForSale(ProfileFile(StockCardPath(b.dir(), "KAV1")));
    EXPECT_EQ(coffee.Jmeno, "Káva");
    EXPECT_EQ(coffee.Cena, Money::fromUnits(89));
    EXPECT_EQ(coffee.Skladem, Money::fromUnits(12));
    EXPECT_EQ(CategoryCodes(b.dir(), "Nápoje"), std::vector<std::string>{"KAV1"});
    EXPECT_FALSE(fs::exists(b.cardPath()));
    EXPECT_FALSE(fs::exists(a.cardPath()));
    // B's own category went to the shop last: both tills hold it now.
    EXPECT_EQ(CategoryCodes(b.dir(), "Pečivo"), std::vector<std::string>{"B-JEN"});
    EXPECT_EQ(CategoryCodes(a.dir(), "Pečivo"), std::vector<std::string>{"B-JEN"});

    // The category's buttons on till B: the imported card is sold there.
    b.session().selectAccount(1);
    b.session().sellCode("KAV1", "1");
    EXPECT_EQ(b.session().account().total, Money::fromUnits(89));

    // A category deleted on A goes on B.
    {
        ShopShare share(a.dir(), "Kategorie");
        fs::remove(CategoryPath(a.dir(), "Nápoje"));
        share.send();
    }
    ASSERT_TRUE(linkA.catchUp());
    ASSERT_TRUE(linkB2.catchUp());
    EXPECT_FALSE(fs::exists(CategoryPath(b.dir(), "Nápoje")));
}

// The report adds up the money each receipt was issued with: its VAT per rate, its cash rounding
// and its payment, never a sum worked out again from its lines. A receipt stored before its money
// travelled (lines only) is still counted, from its lines, as paid in cash.
TEST_F(ShopDatabaseTest, ShopReportCountsEachReceiptsOwnMoney) {
    Till a("Kasa A", 1710000000);
    a.saveCard("3,3", "100");
    Link linkA(a, db_);
    ASSERT_TRUE(linkA.catchUp());
    linkA.skipUpdates();
    a.sell("3", PaymentKind::Cash);  // 9,90 paid as 10
    a.sell("1", PaymentKind::Card);  // 3,30 exactly
    ASSERT_TRUE(WaitFor([&] { return linkA.link().unsent() == 0; }));
    EXPECT_EQ(count("SELECT count(*) FROM uctenky"), 2);

    PgConnection c(db_);
    // A receipt of another till whose VAT the till worked out by its own method: 0,10 of 1,00 at
    // 12 %, where the gross alone gives 0,11.
    ShopEntry own;
    own.till = "Kasa B";
    own.number = 1;
    own.operation = "ZAPLACENO";
    own.receipt = 1;
    own.moment = LocalTime{2024, 3, 9, 10, 0, 0, 0};
    own.lines.push_back({"X", "X", Money::fromUnits(1), Money::fromUnits(1), 1, "12", Money::fromUnits(1)});
    own.money =
        ShopReceiptMoney{Money::fromUnits(1),
                         Money(),
                         "qr",
                         Money(),
                         {{1, "12", Money::fromUnits(1), Money::fromRaw(9000), Money::fromRaw(1000)}}};
    ASSERT_TRUE(shopdb::StoreEntry(c, own));
    // A receipt stored by a till that did not send its money yet.
    ShopEntry older = own;
    older.number = 2;
    older.receipt = 2;
    older.money.reset();
    ASSERT_TRUE(shopdb::StoreEntry(c, older));

    const shopdb::ShopReport r = shopdb::QueryShopReport(c, {2024, 3, 9}, {2024, 3, 9});
    ASSERT_EQ(r.tills.size(), 2u);
    EXPECT_EQ(r.tills[0].takings, Money::fromRaw(133000)) << "10 in cash and 3,30 by card";
    EXPECT_EQ(r.tills[1].takings, Money::fromUnits(2));
    EXPECT_EQ(r.total, Money::fromRaw(153000));
    EXPECT_EQ(r.rounding, Money::fromRaw(1000));
    ASSERT_EQ(r.rates.size(), 1u);
    // Till A's receipts: 1,06 and 0,35 of VAT; B's own 0,10 and the older 0,11.
    EXPECT_EQ(r.rates[0].gross, Money::fromRaw(152000));
    EXPECT_EQ(r.rates[0].vat, Money::fromRaw(16200));
    EXPECT_EQ(r.rates[0].base, Money::fromRaw(135800));
    ASSERT_EQ(r.payments.size(), 3u);
    EXPECT_EQ(r.payments[0].kind, "hotově");
    EXPECT_EQ(r.payments[0].receipts, 2);
    EXPECT_EQ(r.payments[0].paid, Money::fromUnits(11));
    EXPECT_EQ(r.payments[1].kind, "kartou");
    EXPECT_EQ(r.payments[1].paid, Money::fromRaw(33000));
    EXPECT_EQ(r.payments[2].kind, "QR platbou");
    EXPECT_EQ(r.payments[2].paid, Money::fromUnits(1));
}

}  // namespace
}  // namespace vendaro
