// "Vrácení zboží": goods of an issued receipt brought back through the register's one issuing
// path. The refund receipt is built from the original's archived lines, negative, archived and
// journalled; the goods go back once; each line's refunded quantity is kept with the original so
// that a line is never refunded beyond what was sold; refusals change nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include <sys/wait.h>
#include <unistd.h>

#include "core/base/atomic_file.h"
#include "core/base/text_file.h"
#include "core/eet/eet_queue.h"
#include "core/eet/interrupted_sale.h"
#include "core/ledger/archive.h"
#include "core/ledger/transaction.h"
#include "core/receipt/payment.h"
#include "core/register/refund.h"
#include "finishing_fixture.h"

namespace vendaro {
namespace {

namespace fs = std::filesystem;
using testing::FinishingTest;
using testing::ReadAll;
using till::RefundChoice;

// Registers each receipt as the real step would be asked to: the sums and the sign.
class RecordingEet final : public EetStep {
  public:
    struct Sale {
        double celkTrzba, dan1, zaklDan1;
        bool negative;
    };
    std::vector<Sale> sales;
    EetCodes registerSale(Settings& settings, ReceiptSums& sums, bool negative) override {
        settings.ePor = AdvanceReceiptNumber(dataDir).issued;
        sales.push_back({sums.Celk_trzba, sums.Dan1, sums.Zakl_dan1, negative});
        return {"fik-" + std::to_string(settings.ePor), "bkp", "pkp", false};
    }
    fs::path dataDir;
};

// Receipt 57: 3 x Rohlík (111, 3,5), 1 x Mléko (222, 21,9), a direct sale of 10; stock 111 at 7.
class Refund : public FinishingTest {
  protected:
    fs::path original;  // the archive entry of receipt 57, without extension

    Refund() {
        testing::WriteCard(dir.path(), "222",
                           {{"Jmeno", "Mléko"}, {"Cena", "21,9"}, {"SazbaDPH", "1"}, {"Skladem", "10"}});
        sell("3");
        codeField = "222";
        quantityField = "1";
        EXPECT_TRUE(enterCode());
        EXPECT_TRUE(session.addDirectSale({"Taška", "10", "1", 0}));
        const till::FinishOutcome paid = finishing.payAccount();
        EXPECT_TRUE(paid.archived);
        original = fs::path(paid.archived->account).replace_extension();
        clock.advance(std::chrono::minutes(1));
        printer.jobs.clear();
        op.log.clear();
    }

    RefundChoice choose(std::vector<std::pair<std::int64_t, Money>> quantities) const {
        return {original, std::move(quantities)};
    }
    static Money units(double n) { return Money::fromDouble(n); }

    std::string originalKey(int line, const char* key) const {
        return ProfileFile(fs::path(original).concat(".dat"))
            .readString("Data" + std::to_string(line), key, "");
    }
};

TEST_F(Refund, IssuesANegativeReceiptOfTheChosenLinesAndReturnsTheGoodsOnce) {
    settings.PosilatUctenkyEmailem = true;  // a refund is not mailed, as a storno is not
    // A customer waits on account 2: the refund must leave it alone.
    session.selectAccount(2);
    sell("1");
    const std::string waiting = ReadAll(account(2));
    const std::string before = ReadAll(fs::path(original).concat(".dat"));
    ASSERT_EQ(stock("111"), "6");

    const till::FinishOutcome out = finishing.issue(choose({{1, units(2)}}));

    ASSERT_TRUE(out.composed) << ::testing::PrintToString(op.log);
    EXPECT_TRUE(op.log.empty()) << ::testing::PrintToString(op.log);
    ASSERT_TRUE(out.receipt);
    const Receipt& r = *out.receipt;
    EXPECT_EQ(r.kind, ReceiptKind::Refund);
    EXPECT_EQ(r.number, 58);
    EXPECT_EQ(storedReceiptNumber(), 59);
    ASSERT_EQ(r.items.size(), 1u);
    EXPECT_EQ(r.items[0].Jmeno, "Rohlík");
    EXPECT_EQ(r.items[0].Kusu, 2);
    EXPECT_EQ(r.CelkovaCena, "-7Kč");
    EXPECT_DOUBLE_EQ(r.sums.Zakl_dan1, -7);
    EXPECT_LT(r.sums.Dan1, 0);
    const auto banner = std::find(r.lines.begin(), r.lines.end(), "Vráceno k účtence č. 57");
    ASSERT_NE(banner, r.lines.end());
    EXPECT_EQ((banner + 1)->rfind("CELKEM K ÚHRADĚ: ", 0), 0u);
    EXPECT_EQ(std::count(r.lines.begin(), r.lines.end(), kStornoBanner), 0);
    ASSERT_EQ(printer.jobs.size(), 1u);
    EXPECT_EQ(printer.jobs[0].lines, r.lines);
    EXPECT_FALSE(out.mailed);
    EXPECT_EQ(ReadTextLines(dir / "LastReceipt.txt"), r.lines);

    // The goods back once; the open accounts as they were.
    EXPECT_EQ(stock("111"), "8");
    EXPECT_EQ(stock("222"), "9");
    EXPECT_EQ(ReadAll(account(2)), waiting);
    EXPECT_TRUE(out.goodsPageRebuilt);

    // Archived and journalled with its quantities negated, naming the receipt it refunds.
    ASSERT_TRUE(out.archived);
    EXPECT_EQ(journalLines().size(), 2u);
    EXPECT_EQ(ReadTextLines(out.archived->receipt), r.lines);
    const ProfileFile archived(out.archived->account);
    EXPECT_EQ(archived.readString("Data", "Polozek", ""), "1");
    EXPECT_EQ(archived.readString("Data", "VracenoKUctence", ""), "57");
    EXPECT_EQ(archived.readString("Data", "VracenoZArchivu", ""), "Archiv/2024/03/15/103000");
    EXPECT_EQ(archived.readString("Data1", "Kusu", ""), "-2");
    EXPECT_EQ(archived.readString("Data1", "EAN", ""), "111");
    EXPECT_EQ(archived.readString("Data1", "Cena", ""), "3,5");
    EXPECT_EQ(archived.readString("Data1", "PuvodniPolozka", ""), "1");

    // The original gains the refunded quantity and nothing else.
    EXPECT_EQ(originalKey(1, "Vraceno"), "2");
    ProfileFile gained(fs::path(original).concat(".dat"));
    gained.eraseKey("Data1", "Vraceno");
    EXPECT_EQ(gained.serialize(), before);
    EXPECT_FALSE(fs::exists(TransactionPath(dir.path())));
}

// Refunds in parts up to what was sold; beyond it, refused with the reason and nothing changes.
TEST_F(Refund, ALineIsRefundedInPartsButNeverBeyondWhatWasSold) {
    ASSERT_TRUE(finishing.issue(choose({{1, units(1)}})).composed);
    ASSERT_TRUE(finishing.issue(choose({{1, units(1)}, {2, units(1)}})).composed);
    EXPECT_EQ(originalKey(1, "Vraceno"), "2");
    EXPECT_EQ(originalKey(2, "Vraceno"), "1");
    EXPECT_EQ(stock("111"), "9");
    EXPECT_TRUE(op.log.empty()) << ::testing::PrintToString(op.log);

    struct Row {
        std::vector<std::pair<std::int64_t, Money>> quantities;
        const char* told;
    };
    const Row rows[] = {
        {{{1, units(2)}},
         "Položku „Rohlík“ účtenky č. 57 lze vrátit nejvýše v množství 1 (prodáno 3, už vráceno 2)."},
        {{{2, units(1)}},
         "Položku „Mléko“ účtenky č. 57 už zákazník vrátil celou (vráceno 1 z 1). Znovu ji vrátit nelze."},
        // Both lines at once: the second refuses the whole refund, the first is not refunded either.
        {{{1, units(1)}, {2, units(1)}}, "už zákazník vrátil celou"},
        {{{1, units(0.5)}, {1, units(0.6)}}, "lze vrátit nejvýše v množství 1"},
        {{{1, units(0)}}, "Vyberte položky účtenky č. 57 a množství, které zákazník vrací."},
        {{}, "Vyberte položky účtenky č. 57"},
        {{{9, units(1)}}, "Účtenka č. 57 nemá položku 9."},
        {{{1, -units(1)}}, "nelze vrátit v záporném množství"},
    };
    const auto before = files();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.told);
        op.log.clear();
        const till::FinishOutcome out = finishing.issue(choose(row.quantities));
        EXPECT_FALSE(out.composed);
        ASSERT_EQ(op.log.size(), 1u);
        EXPECT_NE(op.log[0].find(row.told), std::string::npos) << op.log[0];
        EXPECT_NE(op.log[0].find("Nic nebylo vráceno."), std::string::npos) << op.log[0];
        EXPECT_EQ(files(), before);
    }
    EXPECT_EQ(printer.jobs.size(), 2u);
}

// What the original's archive entry holds about earlier refunds is never read as "nothing
// refunded": a value that is no number, below zero or beyond the sale refuses the line.
TEST_F(Refund, ADamagedRefundedQuantityRefusesItsLine) {
    const fs::path dat = fs::path(original).concat(".dat");
    for (const char* damaged : {"abc", "-1", "4", "1.5", ""}) {
        SCOPED_TRACE(damaged);
        ProfileFile archived(dat);
        archived.writeString("Data1", "Vraceno", damaged);
        archived.save();
        const auto before = files();
        op.log.clear();
        EXPECT_FALSE(finishing.issue(choose({{1, units(1)}})).composed);
        ASSERT_EQ(op.log.size(), 1u);
        EXPECT_NE(op.log[0].find("údaj o vráceném množství „" + std::string(damaged) + "“ nelze přečíst"),
                  std::string::npos)
            << op.log[0];
        EXPECT_EQ(files(), before);
        // The other lines stay refundable.
        const auto receipt = till::ReadIssuedReceipt(original);
        ASSERT_TRUE(receipt) << receipt.message();
        EXPECT_FALSE(receipt->lines[0].damage.empty());
        EXPECT_TRUE(receipt->lines[1].damage.empty());
    }
    EXPECT_TRUE(printer.jobs.empty());
}

// The number typed finds the paid receipt; what cannot be refunded is named.
TEST_F(Refund, TheNumberTypedFindsThePaidReceipt) {
    // A storno (58) and a refund receipt (59) of their own.
    sell("1");
    ASSERT_TRUE(finishing.stornoAccount().composed);
    ASSERT_TRUE(finishing.issue(choose({{2, units(1)}})).composed);
    // An older register numbered a storno like the paid receipt after it: a newer storno 57,
    // which the search passes over; and a receipt 60 whose account is missing.
    testing::WriteAll(dir / "Archiv/2024/03/15/120000.txt",
                      "*** !!! STORNO ÚČET !!! ***\r\nČíslo účtenky: 57\r\n");
    testing::WriteAll(dir / "Archiv/2024/03/15/120000.dat", "[Data]\r\nPolozek=0\r\n");
    testing::WriteAll(dir / "Archiv/2023/12/31/235959.txt", "Číslo účtenky: 60\r\n");

    const auto found = till::FindIssuedReceipt(dir.path(), " 57 ");
    ASSERT_TRUE(found) << found.message();
    EXPECT_EQ(found->archiveName, original);
    EXPECT_EQ(found->number, 57);
    EXPECT_EQ(found->issuedAt, "15.03.2024 10:30:00");
    EXPECT_EQ(found->total, "42,4Kč");
    ASSERT_EQ(found->lines.size(), 3u);
    EXPECT_EQ(found->lines[1].name, "Mléko");
    EXPECT_EQ(found->lines[1].refunded, units(1));
    EXPECT_EQ(found->lines[1].left(), Money{});
    EXPECT_EQ(found->lines[2].code, "DIRECT");

    const struct {
        const char* typed;
        const char* refusal;
    } rows[] = {
        {"", "Zadejte číslo účtenky."},
        {"abc", "„abc“ není číslo účtenky."},
        {"0", "„0“ není číslo účtenky."},
        {"12x", "„12x“ není číslo účtenky."},
        {"99", "Účtenka č. 99 v archivu není."},
        {"58", "Účtenka č. 58 je storno účtenka; vrátit lze jen zboží zaplacené účtenky."},
        {"59", "Účtenka č. 59 je účtenka vrácení zboží; vrátit lze jen zboží zaplacené účtenky."},
        {"60", "Účtenku č. 60 nelze vrátit: v archivu chybí její účet"},
    };
    for (const auto& row : rows) {
        const auto refused = till::FindIssuedReceipt(dir.path(), row.typed);
        ASSERT_FALSE(refused) << row.typed;
        EXPECT_EQ(refused.message().rfind(row.refusal, 0), 0u) << refused.message();
    }

    // The open day lists the paid receipts only.
    const auto day = till::OpenDayReceipts(dir.path());
    ASSERT_EQ(day.size(), 1u);
    EXPECT_EQ(day[0].number, 57);
    EXPECT_EQ(day[0].time, "10:30:00");
    EXPECT_EQ(day[0].total, "42,4Kč");
}

// With EET the refund is registered as a negative sale of the refunded amount.
TEST_F(Refund, EetRegistersTheRefundAsANegativeSale) {
    RecordingEet eet;
    eet.dataDir = dir.path();
    settings.PouzivatEET = true;
    finishing.setEetStep(&eet);
    const till::FinishOutcome out = finishing.issue(choose({{2, units(1)}}));
    ASSERT_TRUE(out.composed) << ::testing::PrintToString(op.log);
    ASSERT_EQ(eet.sales.size(), 1u);
    EXPECT_TRUE(eet.sales[0].negative);
    EXPECT_DOUBLE_EQ(eet.sales[0].celkTrzba, 21.9);  // the step negates it, as for a storno
    EXPECT_DOUBLE_EQ(eet.sales[0].zaklDan1, -21.9);
    EXPECT_LT(eet.sales[0].dan1, 0);
    EXPECT_NE(std::find(out.receipt->lines.begin(), out.receipt->lines.end(), "FIK: fik-58"),
              out.receipt->lines.end());
    EXPECT_EQ(out.receipt->number, 58);
    EXPECT_EQ(originalKey(2, "Vraceno"), "1");
}

// With the amount received entered at the till, a refund asks how the money went back, as a
// storno does: the receipt tells it and the archive keeps it for the closing's takings per type.
TEST_F(Refund, HowTheMoneyWentBackIsPrintedAndArchived) {
    const till::FinishOutcome out =
        finishing.issue(choose({{2, units(1)}}), PaymentFor(PaymentKind::Card, -units(21.9)));
    ASSERT_TRUE(out.composed) << ::testing::PrintToString(op.log);
    ASSERT_TRUE(out.receipt->payment);
    EXPECT_EQ(out.receipt->payment->kind, PaymentKind::Card);
    EXPECT_EQ(out.receipt->payment->total, -units(21.9));
    const auto paymentLines =
        PaymentReceiptLines(*out.receipt->payment, settings.CharsPerLine, settings.Mena);
    for (const std::string& line : paymentLines) {
        EXPECT_NE(std::find(out.receipt->lines.begin(), out.receipt->lines.end(), line),
                  out.receipt->lines.end())
            << line;
    }
    const auto recorded = ReadPayment(ProfileFile(out.archived->account));
    ASSERT_TRUE(recorded);
    EXPECT_EQ(recorded->kind, PaymentKind::Card);
    EXPECT_EQ(ProfileFile(out.archived->account).readString("Data1", "Kusu", ""), "-1");
}

// A refund of a line without a stock card (a direct sale) refunds the money; a card deleted since
// the sale is told, and the other lines go back.
TEST_F(Refund, LinesWithoutACardRefundTheMoneyAndTellWhatDidNotGoBack) {
    fs::remove(card("222"));
    const till::FinishOutcome out = finishing.issue(choose({{1, units(1)}, {2, units(1)}, {3, units(1)}}));
    ASSERT_TRUE(out.composed);
    EXPECT_EQ(out.receipt->CelkovaCena, "-35,4Kč");
    EXPECT_EQ(stock("111"), "8");
    EXPECT_FALSE(fs::exists(card("222")));
    ASSERT_EQ(op.log.size(), 1u) << ::testing::PrintToString(op.log);
    EXPECT_EQ(op.log[0],
              "error: Zboží s kódem 222 nemá skladovou kartu; vrácené množství se na sklad nepřičetlo.");
    EXPECT_EQ(originalKey(3, "Vraceno"), "1");
}

// A kill after the refund's EET message went out but before the receipt was recorded as issued:
// the record (still composing) keeps the refunded receipt and the refund's lines, so that the
// register issues the very refund at start with the message's number and codes instead of
// leaving a negative sale registered without its receipt.
TEST_F(Refund, ARefundWhoseMessageWentOutIsIssuedAgainFromItsRecord) {
    const RefundChoice choice = choose({{1, units(2)}, {2, units(1)}});
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Stopped right after its first durable write, the record of the refund being composed.
        SetDurableWriteObserver([](const fs::path&) { ::_exit(42); });
        finishing.issue(choice);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 42) << status;

    // The message as the EET step queued it before sending: number 58, confirmed.
    QueuedSale sale;
    sale.data.dic_popl = "CZ1212121218";
    sale.data.id_provoz = 1;
    sale.data.id_pokl = "P1";
    sale.data.porad_cis = "58";
    sale.data.celk_trzba = "-28.90";
    sale.datTrzby = "2024-03-15T10:31:00+01:00";
    sale.codes.pkp = std::string(342, 'A') + "==";
    sale.codes.bkp = "01234567-89ABCDEF-01234567-89ABCDEF-01234567";
    sale.fik = "b3a09b52-7c87-4014-a496-4c7a53cf9125-ff";
    WriteQueueEntry(dir.path(), sale);

    const std::optional<InterruptedSale> interrupted = FindInterruptedSale(dir.path());
    ASSERT_TRUE(interrupted);
    EXPECT_TRUE(interrupted->refund);
    EXPECT_EQ(interrupted->account, "Archiv/2024/03/15/103000.dat");
    const RefundChoice again =
        till::RefundChoiceOf(dir.path(), interrupted->account, interrupted->refundAccount);
    EXPECT_EQ(again.archiveName, original);
    EXPECT_EQ(again.quantities, choice.quantities);

    // The repair rolls the record back (nothing of the refund was written), then the refund is
    // issued under the message's number and codes.
    const std::string repaired = RepairDataFolder(dir.path(), nullptr);
    EXPECT_NE(repaired.find("VRÁCENÍ (Archiv/2024/03/15/103000.dat)"), std::string::npos) << repaired;
    EXPECT_NE(repaired.find("nic nebylo vráceno"), std::string::npos) << repaired;
    EXPECT_EQ(stock("111"), "7");
    EXPECT_EQ(originalKey(1, "Vraceno"), "");
    settings.PouzivatEET = true;
    RecordedEetStep recorded(interrupted->sale);
    finishing.setEetStep(&recorded);
    const till::FinishOutcome out = finishing.issue(again);
    ASSERT_TRUE(out.composed) << ::testing::PrintToString(op.log);
    EXPECT_EQ(out.receipt->number, 58);
    EXPECT_NE(std::find(out.receipt->lines.begin(), out.receipt->lines.end(), "FIK: " + sale.fik),
              out.receipt->lines.end());
    EXPECT_EQ(stock("111"), "9");
    EXPECT_EQ(originalKey(1, "Vraceno"), "2");
    EXPECT_EQ(originalKey(2, "Vraceno"), "1");
    // Archived, the confirmed message leaves the queue with its FIK in the refund's archive entry.
    ASSERT_TRUE(out.archived);
    EXPECT_TRUE(ReadEetQueue(dir.path()).empty());
}

}  // namespace
}  // namespace vendaro
