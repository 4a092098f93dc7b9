// The set-up of a new shop: which settings the answers give, which answers are refused, and what
// "Dokončit" and "Přeskočit" leave in the data folder.
#include "core/config/first_run.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/base/errors.h"
#include "core/base/profile_file.h"
#include "support/test_support.h"

namespace vendaro {
namespace {

// The refusal's message, empty when the answers can be used.
std::string ProblemText(const FirstRunAnswers& answers) {
    const Outcome<> usable = CheckFirstRunAnswers(answers);
    return usable ? std::string() : usable.message();
}

using testing::ReadAll;
using testing::TempDir;
using testing::WriteAll;
namespace fs = std::filesystem;

// The printer list passed to every call. Its index 1, "Pokladna", is the printer that Bakery()
// chooses.
const std::vector<std::string> kPrinters = {"Kancelar", "Pokladna"};
// The same list with 1 as its second value, used when a load needs to enumerate printers.
const PrinterChoice kChoice{kPrinters, 1};

// Valid answers for a VAT payer with an IČO and a DIČ. Each test starts from these and changes
// only what it tests. The rates and the rates in use are left at their defaults: 21 and 12 in use,
// 0 offered.
FirstRunAnswers Bakery() {
    FirstRunAnswers a;
    a.shopName = "Pekárna U Lípy";
    a.street = "Nádražní 12";
    a.town = "602 00 Brno";
    a.ico = "25698711";
    a.dic = "CZ25698711";
    a.vatPayer = true;
    a.printer = 1;
    a.printReceipts = true;
    return a;
}

struct FirstRunTest : ::testing::Test {
    TempDir dir;
    // The clock is fixed so that nothing traced depends on the real time.
    FixedClock clock{std::chrono::system_clock::from_time_t(1715925789)};
    TraceLog trace{dir / "Logs", clock};
    // The live settings that FinishFirstRun and SkipFirstRun update in place.
    Settings settings = DefaultSettings(dir.path());
    MailSettings mail;

    fs::path cfg() const { return dir / "Kasomat.cfg"; }
    // What the register holds after loading the folder as the settings screen does.
    Settings loaded(const PrinterChoice& printers = kChoice) {
        // The observer supplies the printer list to LoadConfig, so the load enumerates this list
        // and not the machine's printers.
        struct Printers : ConfigLoadObserver {
            PrinterChoice choice;
            PrinterChoice enumeratePrinters() override { return choice; }
        } observer;
        observer.choice = printers;
        // Loads into fresh defaults, so the result shows only what the folder's file gives and
        // nothing left over in the fixture's live settings.
        Settings s = DefaultSettings(dir.path());
        MailSettings m;
        LoadConfig(s, m, dir.path(), LoadMoment::Later, trace, &observer);
        return s;
    }
};

TEST_F(FirstRunTest, AVatPayerGetsItsHeaderRatesPrinterAndNoEet) {
    FinishFirstRun(settings, mail, dir.path(), Bakery(), kPrinters);

    const Settings s = loaded();
    EXPECT_EQ(s.UcetHlavickaRadek1, "Pekárna U Lípy");
    EXPECT_EQ(s.UcetHlavickaRadek2, "Nádražní 12");
    EXPECT_EQ(s.UcetHlavickaRadek3, "602 00 Brno");
    // With both numbers given, the fourth header line joins them as "IČO: …, DIČ: …".
    EXPECT_EQ(s.UcetHlavickaRadek4, "IČO: 25698711, DIČ: CZ25698711");
    EXPECT_TRUE(s.PouzitDPH);
    EXPECT_FALSE(s.BezDPH) << "a VAT payer's receipts list the VAT";
    EXPECT_EQ(s.DPHSazba1, "21");
    EXPECT_EQ(s.DPHSazba2, "12");
    EXPECT_EQ(s.DPHSazba3, "0");
    // Each coefficient is rate / (100 + rate) to four places with a decimal comma: 21/121 =
    // 0.17355, which gives "0,1736".
    EXPECT_EQ(s.Koef1, "0,1736");
    EXPECT_EQ(s.Koef2, "0,1071");
    EXPECT_TRUE(s.UseD1 && s.UseD2);
    EXPECT_FALSE(s.UseD3) << "0 % is offered, not proposed";
    // The kinds follow the rates: 21 % basic, 12 % first reduced.
    EXPECT_EQ(s.DPHDruh1, 1);
    EXPECT_EQ(s.DPHDruh2, 2);
    EXPECT_EQ(s.DPHDruh3, 0);
    EXPECT_FALSE(s.PouzivatEET);
    // The DIČ is stored for EET even though EET is off.
    EXPECT_EQ(s.EETDic, "CZ25698711");
    EXPECT_EQ(s.receiptPrinterName(), "Pokladna");
    EXPECT_TRUE(s.TiskUctenky);
    EXPECT_EQ(s.SMTPServer, "") << "no e-mail relay given";
    // The server is empty, yet finishing leaves the folder so that start-up treats the SMTP
    // question as answered.
    EXPECT_FALSE(SmtpServerMissing(ReadSmtpServer(dir.path()))) << "start-up must not ask for a server again";
    EXPECT_FALSE(FirstRunNeeded(dir.path()));
    // The live settings are the saved ones.
    EXPECT_EQ(settings.UcetHlavickaRadek4, s.UcetHlavickaRadek4);
    // Index 1 of kPrinters is the printer that Bakery() chose.
    EXPECT_EQ(settings.Tiskarna, 1);
}

TEST_F(FirstRunTest, AnswersChangeOnlyTheirOwnKeys) {
    struct Case {
        const char* what;
        void (*change)(FirstRunAnswers&);
        void (*check)(const Settings&);
        // An earlier fourth header line in the old "IČ:" form. The cases replace it when they need
        // a line of another kind.
        const char* line4 = "IČ: 11111111";  // as the shop had it before
    };
    // Each case changes the answers in one way, checks its own keys, and then the loop checks keys
    // that no answer touches.
    const Case cases[] = {
        {"not a VAT payer, IČO only",
         [](FirstRunAnswers& a) {
             a.vatPayer = false;
             // Without VAT and without a DIČ, the header keeps only the IČO part, and EETDic is
             // emptied.
             a.dic.clear();
         },
         [](const Settings& s) {
             EXPECT_TRUE(s.BezDPH);
             EXPECT_EQ(s.UcetHlavickaRadek4, "IČO: 25698711");
             EXPECT_EQ(s.EETDic, "");
         }},
        {"no IČO nor DIČ",
         [](FirstRunAnswers& a) {
             a.vatPayer = false;
             a.ico.clear();
             // The old "IČ:" line is cleared when there is no number to put in its place.
             a.dic.clear();
         },
         [](const Settings& s) { EXPECT_EQ(s.UcetHlavickaRadek4, ""); }},
        {"no IČO nor DIČ over a header line of another kind",
         [](FirstRunAnswers& a) {
             a.vatPayer = false;
             a.ico.clear();
             a.dic.clear();
         },
         [](const Settings& s) { EXPECT_EQ(s.UcetHlavickaRadek4, "www.pekarna.cz"); }, "www.pekarna.cz"},
        {"an IČO over a header line of another kind", [](FirstRunAnswers&) {},
         [](const Settings& s) { EXPECT_EQ(s.UcetHlavickaRadek4, "IČO: 25698711, DIČ: CZ25698711"); },
         "www.pekarna.cz"},
        {"EET used", [](FirstRunAnswers& a) { a.useEet = true; },
         [](const Settings& s) {
             EXPECT_TRUE(s.PouzivatEET);
             EXPECT_EQ(s.EETDic, "CZ25698711");
         }},
        {"all three rates, blanks around them",
         [](FirstRunAnswers& a) {
             // Blanks around a rate are trimmed. The rate 10 gives 10/110 = 0.0909.
             a.rates = {" 21", "10 ", "0"};
             a.rateUsed = {true, true, true};
         },
         [](const Settings& s) {
             EXPECT_EQ(s.DPHSazba2, "10");
             EXPECT_EQ(s.Koef2, "0,0909");
             EXPECT_TRUE(s.UseD3);
             // Kinds 1, 2 and 0 in digit order, as in the first test.
             EXPECT_EQ(s.DPHDruh1 * 100 + s.DPHDruh2 * 10 + s.DPHDruh3, 120);
         }},
        {"a relay",
         [](FirstRunAnswers& a) {
             // The server and the user are trimmed. The password keeps its blanks, as the check
             // below shows.
             a.smtpServer = " smtp.pekarna.cz ";
             a.smtpPort = "587";
             a.smtpUser = "pokladna@pekarna.cz";
             a.smtpPassword = " tajne ";
         },
         [](const Settings& s) {
             EXPECT_EQ(s.SMTPServer, "smtp.pekarna.cz");
             EXPECT_EQ(s.SMTPPort, 587);
             EXPECT_EQ(s.SMTPUserName, "pokladna@pekarna.cz");
             EXPECT_EQ(s.SMTPPassWord, " tajne ") << "a password is taken as typed";
         }},
        {"the question before Zrušit", [](FirstRunAnswers& a) { a.confirmCancel = true; },
         [](const Settings& s) { EXPECT_TRUE(s.PotvrzovatZruseni); }},
        {"no printer, no printing",
         [](FirstRunAnswers& a) {
             // -1 stands for no printer, and the answer is stored as given.
             a.printer = -1;
             a.printReceipts = false;
         },
         [](const Settings& s) {
             EXPECT_EQ(s.Tiskarna, -1);
             EXPECT_FALSE(s.TiskUctenky);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FirstRunAnswers a = Bakery();
        c.change(a);
        // Every case must be valid answers, since applying refused answers is not what this test
        // covers. ASSERT stops the loop at the first case that fails.
        ASSERT_EQ(ProblemText(a), "");
        Settings s = DefaultSettings(dir.path());
        // These three values are set by no answer. The checks after the case show that applying
        // the answers leaves them as they were.
        s.Zaokrouhlovat = true;
        s.UcetPatickaRadek1 = "Na shledanou";
        s.ePor = 41;
        s.UcetHlavickaRadek4 = c.line4;
        // Answers are applied to a copy that is then returned. Nothing is saved here.
        const Settings after = ApplyFirstRunAnswers(s, a, kPrinters);
        c.check(after);
        EXPECT_TRUE(after.Zaokrouhlovat);
        EXPECT_EQ(after.UcetPatickaRadek1, "Na shledanou");
        EXPECT_EQ(after.ePor, 41);
    }
}

// Each case breaks one thing in otherwise valid answers. The reason only has to appear somewhere
// in the message.
TEST_F(FirstRunTest, BadAnswersAreRefusedWithTheirReason) {
    struct Case {
        void (*change)(FirstRunAnswers&);
        const char* reason;
    };
    const Case cases[] = {
        {[](FirstRunAnswers& a) { a.shopName = "  "; }, "Zadejte název prodejny"},
        {[](FirstRunAnswers& a) { a.ico = "25698712"; }, "IČO „25698712“ není platné"},
        {[](FirstRunAnswers& a) { a.ico = "2569871"; }, "IČO „2569871“ není platné"},
        {[](FirstRunAnswers& a) { a.dic = "25698711"; }, "DIČ „25698711“ není platné"},
        {[](FirstRunAnswers& a) { a.dic = "CZ1234567"; }, "DIČ „CZ1234567“ není platné"},
        {[](FirstRunAnswers& a) { a.dic.clear(); }, "Plátce DPH uvádí na účtence své DIČ"},
        {[](FirstRunAnswers& a) {
             a.vatPayer = false;
             a.dic.clear();
             a.useEet = true;
         },
         "Evidence tržeb potřebuje DIČ"},
        {[](FirstRunAnswers& a) { a.rates[1] = "12,5"; }, "Sazba DPH „12,5“ musí být celé číslo"},
        {[](FirstRunAnswers& a) { a.rates[0] = "100"; }, "Sazba DPH „100“ musí být celé číslo"},
        {[](FirstRunAnswers& a) {
             // At least one rate must be in use.
             a.rateUsed = {false, false, false};
         },
         "alespoň jednu sazbu"},
        {[](FirstRunAnswers& a) {
             // Ports 0 and 99999 are refused once a server is given.
             a.smtpServer = "smtp.pekarna.cz";
             a.smtpPort = "0";
         },
         "Port SMTP serveru „0“"},
        {[](FirstRunAnswers& a) {
             a.smtpServer = "smtp.pekarna.cz";
             a.smtpPort = "99999";
         },
         "Port SMTP serveru „99999“"},
    };
    for (const Case& c : cases) {
        FirstRunAnswers a = Bakery();
        c.change(a);
        // The message is built twice: once for the check and once for the failure text.
        EXPECT_NE(ProblemText(a).find(c.reason), std::string::npos)
            << c.reason << " / got: " << ProblemText(a);
    }
    // A rate that is not used is not checked.
    FirstRunAnswers unused = Bakery();
    // Bakery() leaves the third rate unused, so its text is never checked.
    unused.rates[2] = "x";
    EXPECT_EQ(ProblemText(unused), "");
}

TEST_F(FirstRunTest, CoefficientsAreTheRatesShareOfTheGrossToFourPlaces) {
    const std::pair<int, const char*> cases[] = {{21, "0,1736"}, {12, "0,1071"}, {15, "0,1304"},
                                                 {10, "0,0909"}, {0, "0"},       {99, "0,4975"}};
    // 99 gives 99/199 = 0.49749, which is "0,4975". A rate of 0 gives plain "0" with no decimals.
    for (const auto& [rate, coefficient] : cases) EXPECT_EQ(VatCoefficient(rate), coefficient) << rate;
}

TEST_F(FirstRunTest, SkipWritesWhatAnEmptyFolderLoads) {
    // The reference is what the settings screen would save after showing an empty folder. It is
    // written to another folder, so dir stays without its file.
    TempDir reference;
    {
        // The settings screen's show and save on an empty folder.
        Settings s = DefaultSettings(dir.path());
        MailSettings m;
        struct Printers : ConfigLoadObserver {
            PrinterChoice enumeratePrinters() override { return kChoice; }
        } observer;
        LoadConfig(s, m, dir.path(), LoadMoment::Later, trace, &observer);
        SaveConfig(s, m, reference.path());
    }
    // Loading dir did not create the file, so the set-up is still needed.
    ASSERT_TRUE(FirstRunNeeded(dir.path()));
    // Something typed into the live settings before skipping is replaced by the defaults' header.
    settings.UcetHlavickaRadek1 = "typed before";

    SkipFirstRun(settings, mail, dir.path(), kChoice);

    // Skipping writes exactly the bytes that the settings screen would save.
    EXPECT_EQ(ReadAll(cfg()), ReadAll(reference / "Kasomat.cfg"));
    EXPECT_EQ(settings.UcetHlavickaRadek1, "Firma, s.r.o.");
    EXPECT_TRUE(SmtpServerMissing(ReadSmtpServer(dir.path()))) << "the SMTP question stays as before";
    EXPECT_FALSE(FirstRunNeeded(dir.path()));

    // Skipping over a folder that has its file changes nothing.
    WriteAll(cfg(), "[Global]\r\nUcetHlavickaRadek1=Moje\r\n");
    // The second skip finds the file already there and leaves it untouched.
    SkipFirstRun(settings, mail, dir.path(), kChoice);
    EXPECT_EQ(ReadAll(cfg()), "[Global]\r\nUcetHlavickaRadek1=Moje\r\n");
}

TEST_F(FirstRunTest, FinishKeepsTheStoredReceiptNumberAndKeysItDoesNotKnow) {
    // A stored receipt number, an unknown key and another section, all of which must survive the
    // finish.
    WriteAll(cfg(), "[Global]\r\nePor=17\r\nVlastniKlic=ano\r\n[Jine]\r\nA=1\r\n");
    // The live receipt number differs from the stored one. After the finish, the stored value wins
    // in both the file and the live settings.
    settings.ePor = 3;

    FinishFirstRun(settings, mail, dir.path(), Bakery(), kPrinters);

    const ProfileFile f(cfg());
    EXPECT_EQ(f.readString("Global", "ePor", "?"), "17");
    EXPECT_EQ(f.readString("Global", "VlastniKlic", "?"), "ano");
    EXPECT_EQ(f.readString("Jine", "A", "?"), "1");
    EXPECT_EQ(settings.ePor, 17);
}

TEST_F(FirstRunTest, AFailedSaveLeavesTheSettingsAsTheyWere) {
    // A directory at the file's path makes the save fail with WriteError.
    fs::create_directory(cfg());  // a folder where the file should be: it cannot be replaced
    const Settings before = settings;
    EXPECT_THROW(FinishFirstRun(settings, mail, dir.path(), Bakery(), kPrinters), WriteError);
    // The live settings still hold their old values, so the answers are applied to them only after
    // the save succeeds.
    EXPECT_EQ(settings.UcetHlavickaRadek1, before.UcetHlavickaRadek1);
    EXPECT_EQ(settings.BezDPH, before.BezDPH);
}

TEST_F(FirstRunTest, ProposalsForANewShopAndForOneSetUpBefore) {
    // A new shop: nothing of the defaults' made-up header, the Czech rates, no EET, the default
    // printer, receipts printed.
    const FirstRunAnswers fresh = ProposedAnswers(loaded(), dir.path(), kChoice);
    EXPECT_EQ(fresh.shopName, "");
    EXPECT_EQ(fresh.street, "");
    EXPECT_EQ(fresh.rates, (std::array<std::string, 3>{"21", "12", "0"}));
    EXPECT_FALSE(fresh.useEet) << "EET is not required; the defaults' EET on is not proposed";
    EXPECT_FALSE(fresh.vatPayer);
    EXPECT_EQ(fresh.printer, 1);
    EXPECT_TRUE(fresh.printReceipts);
    EXPECT_TRUE(fresh.confirmCancel) << "a new shop is proposed the question before Zrušit";
    EXPECT_EQ(fresh.smtpServer, "");

    // A header written by hand with the older "IČ:" gives its number.
    WriteAll(cfg(), "[Global]\r\nUcetHlavickaRadek1=Trafika\r\nUcetHlavickaRadek4=IČ: 25698711\r\n");
    // The number is taken from the older "IČ:" prefix as well as from "IČO:".
    EXPECT_EQ(ProposedAnswers(loaded(), dir.path(), kChoice).ico, "25698711");
    // Removing the file lets the next part start from an empty folder.
    fs::remove(cfg());

    // Asked again later: the answers given before come back.
    FirstRunAnswers given = Bakery();
    given.useEet = true;
    given.printer = 0;
    given.smtpServer = "smtp.pekarna.cz";
    given.smtpPort = "465";
    given.confirmCancel = false;
    // The finish saves answers that differ from the proposals, so the proposals read back below
    // must come from the file.
    FinishFirstRun(settings, mail, dir.path(), given, kPrinters);
    const FirstRunAnswers again = ProposedAnswers(loaded(), dir.path(), kChoice);
    EXPECT_EQ(again.shopName, given.shopName);
    EXPECT_EQ(again.street, given.street);
    EXPECT_EQ(again.town, given.town);
    EXPECT_EQ(again.ico, given.ico);
    EXPECT_EQ(again.dic, given.dic);
    EXPECT_TRUE(again.vatPayer);
    EXPECT_EQ(again.rates, given.rates);
    EXPECT_EQ(again.rateUsed, given.rateUsed);
    EXPECT_TRUE(again.useEet);
    EXPECT_EQ(again.printer, 0);
    EXPECT_EQ(again.smtpServer, "smtp.pekarna.cz");
    EXPECT_EQ(again.smtpPort, "465");
    EXPECT_FALSE(again.confirmCancel);
}

TEST_F(FirstRunTest, OnlyAFolderWithoutTheFileNeedsTheSetUp) {
    EXPECT_TRUE(FirstRunNeeded(dir.path()));
    // A dangling link still counts as the file being present.
    fs::create_symlink(dir / "nowhere", cfg());
    EXPECT_FALSE(FirstRunNeeded(dir.path())) << "a link left under the name is not a new shop";
    fs::remove(cfg());
    // An empty file counts too. Only the absence of the name asks for the set-up.
    WriteAll(cfg(), "");
    EXPECT_FALSE(FirstRunNeeded(dir.path()));
}

TEST_F(FirstRunTest, TheTestPrintShowsTheHeaderTheAnswersGive) {
    const std::vector<std::string> expected = {"Pekárna U Lípy", "Nádražní 12", "602 00 Brno",
                                               "IČO: 25698711, DIČ: CZ25698711",
                                               "Zkušební tisk pokladny Vendaro"};
    // The test print is the four header lines that the answers give, followed by a fixed closing
    // line.
    EXPECT_EQ(FirstRunTestPrint(Bakery()), expected);
}

}  // namespace
}  // namespace vendaro
