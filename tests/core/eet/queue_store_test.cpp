// The queue of sales without a FIK on disk: entries read back exactly as the message went out,
// one file per sale, damaged files listed and never trusted, the sale's time and the FIK written
// into the receipt's archive entry.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "comp_fixture.h"
#include "core/base/profile_file.h"
#include "core/eet/eet_queue.h"
#include "support/test_support.h"

namespace vendaro {
namespace {

using namespace vendaro::testing::eet;
using vendaro::testing::ReadAll;
using vendaro::testing::TempDir;
using vendaro::testing::WriteAll;

// A message prepared as for its first sending (codes computed with the test taxpayer).
Trzba PreparedMessage(const std::string& number = "57") {
    // The order is required: configure, InitPoplatnik, then PrepareTrzba. Failures show
    // ChybaPopis. EXPECT is used instead of ASSERT because the function returns a value.
    TEET_Comp comp;
    ConfigureComp(comp, "https://127.0.0.1:1/");
    comp.TrzbaData.Porad_cislo = number;
    EXPECT_TRUE(comp.InitPoplatnik()) << comp.ResultData().ChybaPopis;
    Trzba m;
    EXPECT_TRUE(comp.PrepareTrzba(m, false)) << comp.ResultData().ChybaPopis;
    return m;
}

const Trzba& Message() {
    // A function-local static, so the message is prepared once per process and shared by every
    // test that calls Message().
    static const Trzba m = PreparedMessage();
    return m;
}

TEST(EetQueueStore, AnEntryReadsBackAsTheMessageWentOutAndTheSameSaleIsOneEntry) {
    TempDir data;
    QueuedSale sale = QueuedFromMessage(Message());
    // Values a profile reader would change (outer blanks, quotes) must come back as they were.
    sale.data.id_pokl = " Kasa 01 ";
    sale.data.dic_poverujiciho = "\"CZ1212121218\"";
    sale.archive = "Archiv/2017/03/01/102031";
    sale.attempts = 3;
    sale.lastMessage = "Chyba : 4 - Neplatny podpis SOAP zpravy";
    sale.firstPending = true;
    // Written twice on purpose. The same sale maps to one file, so the second write replaces the
    // first instead of adding an entry.
    WriteQueueEntry(data.path(), sale);
    WriteQueueEntry(data.path(), sale);

    const auto entries = ReadEetQueue(data.path());
    ASSERT_EQ(entries.size(), 1u);
    ASSERT_TRUE(entries[0].sale) << entries[0].problem;
    const QueuedSale& back = *entries[0].sale;
    EXPECT_EQ(back.datTrzby, "2017-03-01T10:20:30+01:00");
    EXPECT_EQ(back.data.id_pokl, " Kasa 01 ");
    EXPECT_EQ(back.data.dic_poverujiciho, "\"CZ1212121218\"");
    EXPECT_EQ(back.codes.pkp, Message().KontrolniKody.pkp);
    EXPECT_EQ(back.codes.bkp, Message().KontrolniKody.bkp);
    // The read-back sale serialises to the same text as the one written, so every field survives
    // the round trip.
    EXPECT_EQ(SerializeQueuedSale(back), SerializeQueuedSale(sale));
    // The entry's file name is 40 characters plus the 4 of ".dat".
    EXPECT_EQ(entries[0].file.filename().string().size(), 40u + 4u);
}

TEST(EetQueueStore, DamagedOrForeignFilesAreListedWithTheirFaultAndNeverTaken) {
    TempDir data;
    const std::string good = SerializeQueuedSale(QueuedFromMessage(Message()));
    // Copies the good entry and changes one key of the Trzba section, so each case damages exactly
    // one field.
    auto replaced = [&](const std::string& key, const std::string& value) {
        ProfileFile p = ProfileFile::FromBytes({}, good);
        p.writeString("Trzba", key, value);
        return p.serialize();
    };
    struct Case {
        const char* file;
        std::string bytes;
        const char* fault;  // in the problem text
    };
    // 4294967296 is one more than the largest 32-bit unsigned value. February 30 does not exist.
    // "21,00" uses a decimal comma. The huge file is 200 KiB.
    const Case cases[] = {
        {"empty.dat", "", "dic_popl"},
        {"binary.dat", std::string("\0\xff\xfe\x01[Trzba\n", 11), "dic_popl"},
        {"provoz.dat", replaced("id_provoz", "11x"), "id_provoz"},
        {"provoz-range.dat", replaced("id_provoz", "4294967296"), "id_provoz"},
        {"date.dat", replaced("dat_trzby", "2017-02-30T10:20:30+01:00"), "dat_trzby"},
        {"amount.dat", replaced("dan1", "21,00"), "dan1"},
        {"pkp.dat", replaced("pkp", "abc"), "pkp"},
        {"bkp.dat", replaced("bkp", "01234567-89ABCDEF-01234567-89ABCDEF-0123456"), "bkp"},
        {"rezim.dat", replaced("rezim", "2"), "rezim"},
        {"huge.dat", std::string(200 * 1024, 'x'), "nelze přečíst"},
    };
    for (const Case& c : cases) WriteAll(data / kEetQueueFolder / c.file, c.bytes);
    // A directory named like an entry is listed as damaged. This is the "+ 1" in the count below.
    std::filesystem::create_directories(data / kEetQueueFolder / "folder.dat");
    // Not entries at all: another extension, a temporary file of an unfinished write.
    WriteAll(data / kEetQueueFolder / "notes.txt", good);
    // Files that do not end in ".dat", including leftover temporary files, are not listed at all.
    WriteAll(data / kEetQueueFolder / ".x.dat.tmp-AbCd1234", good);

    const auto entries = ReadEetQueue(data.path());
    ASSERT_EQ(entries.size(), std::size(cases) + 1);
    for (const QueueEntry& e : entries) {
        EXPECT_FALSE(e.sale) << e.file;
        EXPECT_FALSE(e.problem.empty()) << e.file;
    }
    for (const Case& c : cases) {
        // ReadQueueEntry reads a single file, which shows that each problem text names the damaged
        // field.
        const QueueEntry e = ReadQueueEntry(data / kEetQueueFolder / c.file);
        EXPECT_NE(e.problem.find(c.fault), std::string::npos) << c.file << ": " << e.problem;
    }
}

TEST(EetQueueStore, EntriesComeInTheOrderOfTheirSales) {
    TempDir data;
    // Written in the order 10, 9, 11 within the same second, the entries read back numerically as
    // 9, 10, 11. A text sort would put "10" first.
    for (const char* number : {"10", "9", "11"}) {
        QueuedSale s = QueuedFromMessage(PreparedMessage(number));
        // Same second: the number decides.
        WriteQueueEntry(data.path(), s);
    }
    // A damaged entry comes after all readable ones, even though "0000.dat" sorts first by name.
    WriteAll(data / kEetQueueFolder / "0000.dat", "garbage");
    const auto entries = ReadEetQueue(data.path());
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0].sale->data.porad_cis, "9");
    EXPECT_EQ(entries[1].sale->data.porad_cis, "10");
    EXPECT_EQ(entries[2].sale->data.porad_cis, "11");
    EXPECT_FALSE(entries[3].sale);
}

TEST(EetDateTimeText, ReadsWhatTheMessageWritesAndNothingElse) {
    struct Case {
        const char* text;
        bool valid;
        EetTime utc;
    };
    // Text without an offset is read as UTC. "Z" and an offset without a colon are refused. Only
    // years 1900 to 2200 are accepted.
    const Case cases[] = {
        {"2017-03-01T10:20:30+01:00", true, Utc(2017, 3, 1, 9, 20, 30)},
        {"2017-07-01T10:20:30+02:00", true, Utc(2017, 7, 1, 8, 20, 30)},
        {"2017-07-01T10:20:30-05:30", true, Utc(2017, 7, 1, 15, 50, 30)},
        {"2016-02-29T00:00:00", true, Utc(2016, 2, 29, 0, 0, 0)},
        {"2017-02-29T00:00:00+01:00", false, {}},
        {"2017-13-01T10:20:30+01:00", false, {}},
        {"2017-03-01 10:20:30+01:00", false, {}},
        {"2017-03-01T24:00:00+01:00", false, {}},
        {"2017-03-01T10:20:30+0100", false, {}},
        {"2017-03-01T10:20:30Z", false, {}},
        {"", false, {}},
        // Years the clock's time points cannot hold (1678 to 2262) are no sale's time.
        {"1900-01-01T00:00:00", true, Utc(1900, 1, 1, 0, 0, 0)},
        {"2200-12-31T23:59:59+01:00", true, Utc(2200, 12, 31, 22, 59, 59)},
        {"1899-12-31T23:59:59", false, {}},
        {"2201-01-01T00:00:00", false, {}},
        {"0000-01-01T00:00:00+01:00", false, {}},
        {"9999-12-31T23:59:59-23:59", false, {}},
    };
    for (const Case& c : cases) {
        // For valid text, formatting the parsed instant and parsing it again must give the same
        // instant.
        const auto t = ParseEetDateTime(c.text);
        ASSERT_EQ(t.has_value(), c.valid) << c.text;
        if (c.valid) {
            EXPECT_EQ(*t, c.utc) << c.text;
            EXPECT_EQ(ParseEetDateTime(FormatEetDateTime(*t)), t) << c.text;
        }
    }
}

// An entry's Archiv names a place the sender writes into: only an entry of the archive inside the
// data folder is taken. Any other is refused as damage, and nothing outside the folder is written.
TEST(EetQueueStore, AnArchiveNameOutsideTheArchiveIsRefusedAndNothingOutsideIsWritten) {
    TempDir data;
    TempDir outside;
    const std::string victim = "[Data]\r\nPolozek=0\r\n";
    WriteAll(outside / "victim.dat", victim);
    WriteAll(data / "Kasomat.dat", victim);
    // Absolute paths, ".." escapes, names inside the folder that are not archive entries, doubled
    // or leading "./" forms, and backslash paths are all refused.
    const std::string names[] = {
        (outside / "victim").string(),  // absolute
        "../" + outside.path().filename().string() + "/victim",
        "Archiv/../../" + outside.path().filename().string() + "/victim",
        "Archiv/2017/../../Kasomat",  // inside the folder, but no archive entry
        "Kasomat",
        "Archiv",
        "Archiv//2017",
        "./Archiv/2017/03/01/102031",
        "Archiv\\..\\..\\victim",
    };
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        QueuedSale s = QueuedFromMessage(Message());
        s.archive = name;
        WriteQueueEntry(data.path(), s);
        const auto entries = ReadEetQueue(data.path());
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_FALSE(entries[0].sale);
        EXPECT_NE(entries[0].problem.find("(Archiv)"), std::string::npos) << entries[0].problem;
        // Given such a sale all the same, the FIK goes nowhere but into the archive.
        EXPECT_FALSE(WriteFikToArchive(data.path(), s, Server::kFik));
        EXPECT_EQ(ReadAll(outside / "victim.dat"), victim);
        EXPECT_EQ(ReadAll(data / "Kasomat.dat"), victim);
        // The queue folder is cleared after each name, so the next case finds exactly one entry.
        std::filesystem::remove_all(data / kEetQueueFolder);
    }
    // No temporary file is left beside the victim, and the outside folder still holds only that
    // one file.
    EXPECT_FALSE(std::filesystem::exists(outside / "victim.dat.tmp"));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(outside.path()), {}), 1);
}

TEST(EetQueueStore, ASaleIsOverdueOnlyPastTheLimitOfItsMode) {
    QueuedSale s = QueuedFromMessage(Message());  // 1 March 2017 09:20:30 UTC
    const EetTime sale = Utc(2017, 3, 1, 9, 20, 30);
    // At exactly 48 hours the sale is not overdue; one second later it is. The limit itself is
    // still allowed.
    EXPECT_FALSE(RepeatOverdue(s, sale + std::chrono::hours(48), kRepeatLimitStandard));
    EXPECT_TRUE(
        RepeatOverdue(s, sale + std::chrono::hours(48) + std::chrono::seconds(1), kRepeatLimitStandard));
    EXPECT_FALSE(RepeatOverdue(s, sale + std::chrono::hours(100), kRepeatLimitSimplified));
    s.datTrzby = "not a time";
    // A sale time that cannot be read counts as overdue at once.
    EXPECT_TRUE(RepeatOverdue(s, sale, kRepeatLimitStandard));
}

TEST(EetQueueStore, TheListShowsWhatTheOperatorNeedsAndMarksOverdueSales) {
    TempDir data;
    QueuedSale waiting = QueuedFromMessage(Message());  // 57, 154.00, 1 March 2017 10:20:30
    waiting.attempts = 2;
    waiting.lastMessage = "Chyba : 4 - Neplatný podpis SOAP zprávy";
    WriteQueueEntry(data.path(), waiting);
    QueuedSale confirmed = QueuedFromMessage(PreparedMessage("58"));
    confirmed.fik = Server::kFik;  // waits only for its archive entry
    WriteQueueEntry(data.path(), confirmed);
    WriteAll(data / kEetQueueFolder / "cizi.dat", "nothing of ours");

    const EetTime saleTime = Utc(2017, 3, 1, 9, 20, 30);
    // At 47 hours the first sale is within the standard limit; at 49 hours it is overdue.
    for (const bool late : {false, true}) {
        const auto rows =
            UnsentSales(data.path(), saleTime + std::chrono::hours(late ? 49 : 47), kRepeatLimitStandard);
        // The confirmed sale does not appear in the list. The damaged file is listed by its file
        // name after the readable sale.
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_EQ(rows[0].number, "57");
        // The list uses local forms: day.month.year and a decimal comma.
        EXPECT_EQ(rows[0].time, "01.03.2017 10:20:30");
        EXPECT_EQ(rows[0].amount, "154,00");
        EXPECT_EQ(rows[0].attempts, 2);
        EXPECT_EQ(rows[0].message, waiting.lastMessage);
        EXPECT_EQ(rows[0].overdue, late);
        EXPECT_TRUE(rows[1].damaged);
        EXPECT_EQ(rows[1].number, "cizi.dat");
    }
    // The count agrees with the two rows the list shows.
    EXPECT_EQ(UnsentSaleCount(data.path()), 2u);
}

// An archived receipt: the account copy and its text with the receipt number.
void Archive(const std::filesystem::path& data, const std::string& name, int number) {
    // An account copy with one item, plus receipt text whose "Číslo účtenky" line carries the
    // number.
    WriteAll(data / (name + ".dat"), "[Data]\r\nPolozek=1\r\n[Data1]\r\nKusu=1\r\nEAN=1\r\n");
    WriteAll(data / (name + ".txt"),
             "Kofola\r\nČíslo účtenky: " + std::to_string(number) + "\r\nDěkujeme\r\n");
}

TEST(EetQueueStore, TheFikGoesIntoTheArchiveEntryOfItsReceipt) {
    TempDir data;
    QueuedSale s = QueuedFromMessage(Message());  // receipt 57, 1 March 2017
    const std::string fik = Server::kFik;
    struct Case {
        const char* what;
        const char* archived;  // the entry holding receipt 57; empty: none
        const char* named;     // the entry the sale names; empty: found by its number
    };
    const Case cases[] = {
        {"named", "Archiv/2017/03/01/102031", "Archiv/2017/03/01/102031"},
        {"found on the sale's day", "Archiv/2017/03/01/102040", ""},
        {"found the day after", "Archiv/2017/03/02/000001", ""},
        {"not archived yet", "", ""},
        {"named but missing", "", "Archiv/2017/03/01/102031"},
    };
    for (const Case& c : cases) {
        TempDir d;
        // Receipts of other numbers around it, one whose number begins with 57.
        Archive(d.path(), "Archiv/2017/03/01/101500", 570);
        Archive(d.path(), "Archiv/2017/03/01/101600", 56);
        if (*c.archived)
            Archive(d.path(), c.archived, 57);
        // The same sale is reused across cases. Only its archive name is changed, and an empty
        // name means the receipt is searched for by number.
        s.archive = c.named;
        const bool written = WriteFikToArchive(d.path(), s, fik);
        // The write succeeds only when an entry holding receipt 57 exists. A named entry that is
        // missing is not replaced by a search.
        EXPECT_EQ(written, *c.archived != '\0') << c.what;
        if (*c.archived) {
            const ProfileFile account(d / (std::string(c.archived) + ".dat"));
            EXPECT_EQ(account.readString("EET", "FIK", ""), fik) << c.what;
            // Polozek is still 1, so adding the FIK keeps the entry's existing contents.
            EXPECT_EQ(account.readInteger("Data", "Polozek", 0), 1) << c.what;
        }
        EXPECT_EQ(ProfileFile(d / "Archiv/2017/03/01/101500.dat").readString("EET", "FIK", ""), "") << c.what;
    }
}

}  // namespace
}  // namespace vendaro
