// vendaro --import-cards FILE --data-dir DIR: the real program, without a window or a display.
// A file with bad lines writes nothing and names every bad line; a good file is written whole.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/base/profile_file.h"
#include "core/stock/category_file.h"
#include "core/stock/file_names.h"
#include "support/test_support.h"

// The child's environment is built from the test's own variables, so the program sees the same
// settings apart from those removed below.
extern char** environ;

namespace {

using namespace std::string_literals;
using vendaro::ProfileFile;
using vendaro::testing::ReadAll;
using vendaro::testing::TempDir;
using vendaro::testing::WriteAll;

// exitCode keeps -1 when the program could not be started; out and err hold what the program wrote
// to its standard output and standard error.
struct Outcome {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// The program with args; no display, so that a window it tried to open would fail the run.
Outcome Program(const std::vector<std::string>& args, const std::filesystem::path& outDir) {
    // Both streams go to files in outDir, truncated on each run, so runs sharing a folder each
    // leave only their own output when it is read right after the call.
    const auto outFile = outDir / "stdout.txt";
    const auto errFile = outDir / "stderr.txt";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // The program path is both argv[0] and the file posix_spawn starts, with no PATH search.
    std::vector<std::string> argv = {VENDARO_PROGRAM};
    argv.insert(argv.end(), args.begin(), args.end());
    // These pointers point into the strings of argv, which must stay alive and unchanged until
    // posix_spawn has returned; the same holds for cenv and env.
    std::vector<char*> cargv;
    for (std::string& a : argv) cargv.push_back(a.data());
    cargv.push_back(nullptr);
    std::vector<std::string> env;
    // Dropping DISPLAY, WAYLAND_DISPLAY and QT_QPA_PLATFORM leaves the program no display to open.
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry(*e);
        if (!entry.starts_with("DISPLAY=") && !entry.starts_with("WAYLAND_DISPLAY=") &&
            !entry.starts_with("QT_QPA_PLATFORM="))
            env.push_back(entry);
    }
    std::vector<char*> cenv;
    for (std::string& e : env) cenv.push_back(e.data());
    cenv.push_back(nullptr);
    pid_t pid = 0;
    Outcome run;
    if (posix_spawn(&pid, cargv[0], &actions, nullptr, cargv.data(), cenv.data()) == 0) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        // A run ended by a signal is reported as 128 plus the signal number, as a shell reports
        // it, so a kill by SIGKILL (9) gives 137.
        run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    posix_spawn_file_actions_destroy(&actions);
    run.out = ReadAll(outFile);
    run.err = ReadAll(errFile);
    return run;
}

const std::string kHeader = "Kód;Název;Cena;Sazba DPH\r\n";

class ImportCards : public ::testing::Test {
  protected:
    TempDir dir;
    std::filesystem::path data() const { return dir / "obchod"; }
    // Every call rewrites the same karty.csv in the test's folder and imports it into data(), so
    // successive calls in one test work on the same data folder.
    Outcome import(const std::string& csvBytes) {
        WriteAll(dir / "karty.csv", csvBytes);
        return Program({"--import-cards", (dir / "karty.csv").string(), "--data-dir", data().string()},
                       dir.path());
    }
};

// The file starts with a UTF-8 byte order mark. From the checks below, the first row's sixth
// column becomes the card's stock (Skladem 40) and its eighth a category file listing the code,
// while the price "3,50" is stored as "3,5".
TEST_F(ImportCards, AGoodFileIsWrittenAndSummedUpInOneLine) {
    const Outcome run = import("\xEF\xBB\xBF" + kHeader +
                               "8594001;Rohlík;3,50;1;1;40;ks;Pečivo\r\n"
                               "8594002;Chléb;32;1\r\n");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "Nové karty: 2, změněné: 0, beze změny: 0, odmítnuté řádky: 0. Zapsáno karet: 2.\n");
    EXPECT_EQ(run.err, "");
    const ProfileFile rohlik(data() / "SkladoveKarty/8594001.dat");
    EXPECT_EQ(rohlik.readString("Global", "Jmeno", ""), "Rohlík");
    EXPECT_EQ(rohlik.readString("Global", "Cena", ""), "3,5");
    EXPECT_EQ(rohlik.readString("Global", "Skladem", ""), "40");
    EXPECT_EQ(vendaro::ReadCategory(data() / "Kategorie/Pečivo.dat"), std::vector<std::string>{"8594001"});
    EXPECT_TRUE(std::filesystem::exists(data() / "SkladoveKarty/8594002.dat"));

    // The same file again changes nothing and says so.
    const Outcome again = import("\xEF\xBB\xBF" + kHeader + "8594001;Rohlík;3,50;1;1;40;ks;Pečivo\r\n");
    EXPECT_EQ(again.exitCode, 0) << again.err;
    EXPECT_EQ(again.out, "Nové karty: 0, změněné: 0, beze změny: 1, odmítnuté řádky: 0. Zapsáno karet: 0.\n");
}

TEST_F(ImportCards, AFileWithBadLinesWritesNothingAndListsEveryOne) {
    const Outcome run = import(kHeader +
                               "1001;Mléko;24,90;2\r\n"
                               "../x;Zlý kód;10;1\r\n"
                               "1003;Bez ceny;Kč;1\r\n"
                               "1004;Sazba;10;9\r\n"
                               "1005;Máslo;59,90;1\r\n");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, "Nové karty: 2, změněné: 0, beze změny: 0, odmítnuté řádky: 3. Nic nebylo zapsáno.\n");
    for (const char* line : {"Řádek 3", "Řádek 4", "Řádek 5"})
        EXPECT_NE(run.err.find(line), std::string::npos) << line << " missing from:\n" << run.err;
    EXPECT_EQ(run.err.find("Řádek 2"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("Řádek 6"), std::string::npos) << run.err;
    EXPECT_FALSE(std::filesystem::exists(data() / "SkladoveKarty/1001.dat"));
    EXPECT_FALSE(std::filesystem::exists(data() / "SkladoveKarty/1005.dat"));
}

TEST_F(ImportCards, AnUnreadableFileAndAMissingNameAreRefused) {
    const Outcome missing =
        Program({"--import-cards", (dir / "neni.csv").string(), "--data-dir", data().string()}, dir.path());
    EXPECT_NE(missing.exitCode, 0);
    EXPECT_NE(missing.err.find("Soubor"), std::string::npos) << missing.err;
    EXPECT_FALSE(std::filesystem::exists(data() / "SkladoveKarty"));

    // Given as the last argument, --import-cards has no file name, which gives exit code 2 and an
    // error naming the option.
    const Outcome noFile = Program({"--data-dir", data().string(), "--import-cards"}, dir.path());
    EXPECT_EQ(noFile.exitCode, 2);
    EXPECT_NE(noFile.err.find("--import-cards"), std::string::npos) << noFile.err;
}

// Each kind of file a shop's other programs leave, through the command a person types.
TEST_F(ImportCards, FilesFromOtherProgramsAreReadOrRefusedAsAWhole) {
    // err is compared whole, so every character of the program's message counts, including a NUL
    // byte shown escaped as \x00.
    struct Row {
        const char* name;
        std::string csv;
        int exitCode;
        std::string err;   // the whole of standard error
        const char* card;  // a card the import writes ("" none)
    };
    // These files have no header, and the PLU row shows a first line of data read as a card. The
    // comma rows show that "45,50" with commas as separators is refused while "45.50" is read. The
    // NUL row needs the s suffix, which keeps the bytes after the embedded NUL in the string.
    const Row rows[] = {
        {"UTF-8 with one line in another encoding",
         "8594001;Čaj zelený;45\r\n8594002;Káva;20\r\n8594003;\xC8"
         "aj;10\r\n",
         1,
         "Soubor: Soubor není celý v jednom kódování: je v UTF-8, ale řádek 3 ne. Uložte celý soubor v UTF-8 "
         "a "
         "načtěte ho znovu.\n",
         ""},
        {"a card called PLU on the first line", "PLU;Rohlík;3,50\r\n8594002;Chléb;32\r\n", 0, "", "PLU"},
        {"separated by commas, not certainly", "8594001,Čaj,45,50,1\r\n8594002,Káva,20,1\r\n", 1,
         "Soubor: Sloupce souboru jsou odděleny čárkou; oddělovačem je středník „;“. Uložte soubor jako CSV "
         "oddělený středníkem a načtěte ho znovu.\n",
         ""},
        {"separated by commas throughout", "8594001,Čaj,45.50,1\r\n8594002,Káva,20,1\r\n", 0, "", "8594001"},
        {"a NUL byte and a hidden name",
         "8594001;Čaj;45\r\nab\0c;Nula;1\r\n.x.~tmp-abcd;Skrytá;1\r\n8594004;Konec;x\r\n"s, 1,
         "Řádek 2 (kód „ab\\x00c“): Kód zboží „ab\\x00c“ nelze použít jako název souboru skladové karty. "
         "Název souboru nesmí být prázdný, „.“, „..“ ani delší než 200 bajtů a nesmí obsahovat znaky / \\ : "
         "* ? "
         "\" < > | ani řídicí znaky.\n"
         "Řádek 3 (kód „.x.~tmp-abcd“): Kód zboží „.x.~tmp-abcd“ začíná tečkou. Název nesmí začínat tečkou "
         "(takové soubory jsou skryté).\n"
         "Řádek 4 (kód „8594004“): Cena „x“ neobsahuje žádnou číslici.\n",
         ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Removing the data folder before each row keeps cards from an earlier row out of the
        // check that no card was written.
        std::filesystem::remove_all(data());
        const Outcome run = import(row.csv);
        EXPECT_EQ(run.exitCode, row.exitCode) << run.err;
        EXPECT_EQ(run.err, row.err);
        // An empty card name means the row must leave the card folder with no .dat files.
        if (row.card[0] != '\0') {
            EXPECT_TRUE(std::filesystem::exists(data() / "SkladoveKarty" / (std::string(row.card) + ".dat")));
        } else {
            EXPECT_TRUE(vendaro::ListDatStems(data() / "SkladoveKarty").empty());
        }
    }
}

// An export read back after a day of sales keeps the stock levels sold since; --overwrite-stock
// replaces them.
TEST_F(ImportCards, AnOldExportKeepsTheStockUnlessOverwriteStockIsGiven) {
    // The first import sets stock 40, the second with --overwrite-stock lowers it to 31 as sales
    // would, and the third brings back 40 with a new price. The price becomes 3,9 while stock
    // stays 31, and the summary counts that one card's differing stock.
    ASSERT_EQ(import("8594001;Rohlík;3,50;1;1;40\r\n").exitCode, 0);
    WriteAll(dir / "prodano.csv", "8594001;Rohlík;3,50;1;1;31\r\n");
    ASSERT_EQ(Program({"--import-cards", (dir / "prodano.csv").string(), "--overwrite-stock", "--data-dir",
                       data().string()},
                      dir.path())
                  .exitCode,
              0);
    const Outcome kept = import("8594001;Rohlík;3,90;1;1;40\r\n");
    EXPECT_EQ(kept.exitCode, 0) << kept.err;
    EXPECT_EQ(kept.out,
              "Nové karty: 0, změněné: 1, beze změny: 0, odmítnuté řádky: 0. Zapsáno karet: 1. Stav skladu "
              "existujících karet zůstává (u 1 karet se v souboru liší); přepíše jej volba „Přepsat stav "
              "skladu“.\n");
    const ProfileFile card(data() / "SkladoveKarty/8594001.dat");
    EXPECT_EQ(card.readString("Global", "Skladem", ""), "31");
    EXPECT_EQ(card.readString("Global", "Cena", ""), "3,9");

    // --overwrite-stock alone, without --import-cards, is an argument error with exit code 2.
    const Outcome wrong = Program({"--overwrite-stock", "--data-dir", data().string()}, dir.path());
    EXPECT_EQ(wrong.exitCode, 2);
    EXPECT_NE(wrong.err.find("--overwrite-stock patří k volbě --import-cards"), std::string::npos)
        << wrong.err;
}

}  // namespace
