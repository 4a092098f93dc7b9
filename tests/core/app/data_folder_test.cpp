/*
 * Tests how the program finds its data folder and prepares it. ResolveDataFolder picks a folder
 * from the inputs by a fixed precedence, DataDirArgument reads the option from the command line,
 * and PrepareDataFolder creates the folder that was picked. CreateDataFolders and
 * DataFolderProblem make the start-up subfolders and report, as InOutError or as an Outcome
 * message, a folder that cannot be made or written to. CopyManualInto puts a bundled manual into
 * the data folder. Every test works inside its own TempDir.
 */
#include "core/app/data_folder.h"

#include <sys/mount.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace vendaro {
namespace {

using testing::TempDir;
namespace fs = std::filesystem;

// The precedence checked: an explicit folder, then a portable marker or a configuration beside the
// program, then XDG_DATA_HOME/Vendaro, then home/.local/share/Vendaro, and finally an empty path.
TEST(DataFolder, ResolvesByTheRuleOfPrecedence) {
    TempDir dir;
    // A writable folder with nothing beside the program: an installed copy (as /usr/bin is for root).
    const fs::path installed = dir / "installed";
    // This folder holds only the program file, with no marker and no configuration.
    fs::create_directories(installed);
    testing::WriteAll(installed / "vendaro", "program");
    const fs::path portable = dir / "portable";
    fs::create_directories(portable);
    // An empty file named portable is enough as the marker.
    testing::WriteAll(portable / "portable", "");
    const fs::path shop = dir / "shop";  // a shop kept beside the program already
    fs::create_directories(shop);
    // Only the presence of the configuration file counts here; its content is a bare section
    // header.
    testing::WriteAll(shop / "Kasomat.cfg", "[Global]\r\n");
    const fs::path markerFolders = dir / "marker-folders";  // markers that are not files
    // Folders named like the two markers must not be taken as markers, so only regular files
    // count.
    fs::create_directories(markerFolders / "portable");
    fs::create_directories(markerFolders / "Kasomat.cfg");
    const fs::path missing = dir / "no/such/program/dir";
    struct Case {
        const char* what;
        DataFolderInputs in;
        fs::path expected;
    };
    // The inputs are given as explicit folder, program folder, XDG_DATA_HOME and home, in that
    // order.
    const Case cases[] = {
        {"explicit folder wins over a portable copy",
         {fs::path("/srv/shop"), portable, "/xdg", "/home/u"},
         "/srv/shop"},
        {"portable marker beside the program", {std::nullopt, portable, "/xdg", "/home/u"}, portable},
        {"configuration beside the program", {std::nullopt, shop, "/xdg", "/home/u"}, shop},
        {"writable program folder without a marker is an installed copy",
         {std::nullopt, installed, "/xdg", "/home/u"},
         "/xdg/Vendaro"},
        {"installed copy without XDG_DATA_HOME",
         {std::nullopt, installed, std::nullopt, "/root"},
         "/root/.local/share/Vendaro"},
        {"folders named like the markers do not count",
         {std::nullopt, markerFolders, "/xdg", "/home/u"},
         "/xdg/Vendaro"},
        {"XDG_DATA_HOME when the program folder is missing",
         {std::nullopt, missing, "/xdg", "/home/u"},
         "/xdg/Vendaro"},
        {"no program folder known", {std::nullopt, fs::path(), "/xdg", "/home/u"}, "/xdg/Vendaro"},
        {"relative XDG_DATA_HOME is ignored",
         {std::nullopt, missing, "rel/data", "/home/u"},
         "/home/u/.local/share/Vendaro"},
        {"empty XDG_DATA_HOME is ignored",
         {std::nullopt, missing, "", "/home/u"},
         "/home/u/.local/share/Vendaro"},
        {"no XDG_DATA_HOME",
         {std::nullopt, missing, std::nullopt, "/home/u"},
         "/home/u/.local/share/Vendaro"},
        {"empty explicit folder does not count",
         {fs::path(), missing, std::nullopt, "/home/u"},
         "/home/u/.local/share/Vendaro"},
        {"nothing to go by", {std::nullopt, installed, std::nullopt, std::nullopt}, fs::path()},
    };
    for (const Case& c : cases) EXPECT_EQ(ResolveDataFolder(c.in), c.expected) << c.what;
}

// A portable copy on a medium the user cannot write to (root writes anywhere, so only for others).
TEST(DataFolder, AReadOnlyPortableCopyKeepsItsDataInTheHome) {
    // A root user can write anyway, so the folder would still count as writable.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root may write to any folder";
    TempDir dir;
    const fs::path portable = dir / "portable";
    fs::create_directories(portable);
    testing::WriteAll(portable / "portable", "");
    // The marker stays in place while every write bit on the folder is removed, so the portable
    // copy is refused and XDG_DATA_HOME is used.
    fs::permissions(portable, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    const fs::path resolved = ResolveDataFolder({std::nullopt, portable, "/xdg", "/home/u"});
    // Write access comes back before the expectation, so TempDir can remove the folder even if the
    // check fails.
    fs::permissions(portable, fs::perms::owner_write, fs::perm_options::add);
    EXPECT_EQ(resolved, "/xdg/Vendaro");
}

TEST(DataFolder, ReadsTheDataDirOption) {
    struct Case {
        std::vector<const char*> args;
        std::optional<fs::path> expected;
    };
    // Both the spaced and the = form are read and the last option wins; a trailing option with no
    // value gives nothing; a longer option name and unrelated arguments are ignored; non-ASCII
    // text is kept unchanged.
    const Case cases[] = {
        {{"vendaro"}, std::nullopt},
        {{"vendaro", "--data-dir", "/srv/shop"}, fs::path("/srv/shop")},
        {{"vendaro", "--data-dir=/srv/Obchod Č"}, fs::path("/srv/Obchod Č")},
        {{"vendaro", "--data-dir"}, std::nullopt},
        {{"vendaro", "--data-dir", "/a", "--data-dir=/b"}, fs::path("/b")},
        {{"vendaro", "--data-directory=/x", "-platform", "offscreen"}, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DataDirArgument(static_cast<int>(c.args.size()), c.args.data()), c.expected)
            << c.args.size();
}

TEST(DataFolder, PrepareCreatesTheFolderWithItsParents) {
    TempDir dir;
    DataFolderInputs in;
    in.programDir = dir / "missing";
    in.home = (dir / "home").string();
    // With no usable program folder the home fallback is taken, and its missing parents are
    // created along the way.
    const fs::path made = PrepareDataFolder(in);
    EXPECT_EQ(made, dir / "home/.local/share/Vendaro");
    EXPECT_TRUE(fs::is_directory(made));

    // Without a home the resolution gives an empty path, and preparing that fails with InOutError.
    in.home.reset();
    EXPECT_THROW(PrepareDataFolder(in), InOutError);
}

TEST(DataFolder, PrepareFailsWhenAFileStandsInTheWay) {
    TempDir dir;
    // A regular file named shop stands where a parent folder of shop/data would have to be
    // created.
    testing::WriteAll(dir / "shop", "x");
    DataFolderInputs in;
    in.explicitDir = dir / "shop/data";
    EXPECT_THROW(PrepareDataFolder(in), InOutError);
}

TEST(DataFolder, CreatesTheStartUpFoldersOnly) {
    TempDir dir;
    testing::WriteAll(dir / "Kategorie/Nápoje.dat", "keep");
    CreateDataFolders(dir.path());
    // Running it a second time must not fail when the folders already exist, and existing content
    // is kept.
    CreateDataFolders(dir.path());  // a second start finds them in place
    for (const char* name : {"SkladoveKarty", "Kategorie", "Archiv", "SlideShow"})
        EXPECT_TRUE(fs::is_directory(dir / name)) << name;
    EXPECT_EQ(testing::ReadAll(dir / "Kategorie/Nápoje.dat"), "keep");
    // Logs and Reports are not among the folders made at start.
    EXPECT_FALSE(fs::exists(dir / "Logs"));
    EXPECT_FALSE(fs::exists(dir / "Reports"));
}

TEST(DataFolder, AStartUpFolderThatCannotBeMadeIsAnInOutError) {
    TempDir dir;
    // A file named Archiv blocks that folder, so the error must name it and carry the EInOutError
    // class name.
    testing::WriteAll(dir / "Archiv", "a file named like the folder");
    try {
        CreateDataFolders(dir.path());
        FAIL() << "no error";
    } catch (const InOutError& e) {
        EXPECT_STREQ(e.className(), "EInOutError");
        EXPECT_NE(std::string(e.what()).find("Archiv"), std::string::npos);
    }
    // LogsFolder still gives dir/Logs even after the start-up folders failed.
    EXPECT_EQ(LogsFolder(dir.path()), dir / "Logs");
}

// What keeps the register from its data folder at start: a start-up folder that cannot be made, a
// folder it cannot write to. Each says what failed and what to do.
// The refusal's message, empty when the folder can be used.
std::string ProblemText(const fs::path& dataDir, bool makeFolders = true) {
    // The Outcome converts to true when the folder is usable; only then is there no message to
    // return.
    const Outcome<> usable = DataFolderProblem(dataDir, makeFolders);
    return usable ? std::string() : usable.message();
}

TEST(DataFolder, AFolderThatCannotBeUsedIsToldWithWhatToDo) {
    TempDir dir;
    // A usable folder gives no message and gets the start-up folders created as a side effect.
    EXPECT_EQ(ProblemText(dir.path()), "");
    EXPECT_TRUE(fs::is_directory(dir / "SlideShow"));

    TempDir blocked;
    testing::WriteAll(blocked / "Archiv", "a file where the folder belongs");
    // The message names the folder that could not be made and ends with kDataFolderAdvice.
    EXPECT_EQ(ProblemText(blocked.path()),
              "Nelze vytvořit složku " + (blocked / "Archiv").string() + "." + kDataFolderAdvice);
    TempDir untouched;
    // With makeFolders false nothing is created, so an empty folder passes and stays empty.
    EXPECT_EQ(ProblemText(untouched.path(), false), "");
    EXPECT_FALSE(fs::exists(untouched / "SkladoveKarty"));

    // Read-only: a read-only mount (root writes through any permission), else the permissions.
    TempDir readOnly;
    const fs::path folder = readOnly / "obchod";
    fs::create_directories(folder);
    bool mounted = false;
    // Root writes through permission bits, so only a read-only tmpfs mount keeps it out; other
    // users get a read-and-enter-only folder instead.
    if (::geteuid() == 0) {
        mounted = ::mount("tmpfs", folder.c_str(), "tmpfs", MS_RDONLY, "size=64k") == 0;
        if (!mounted)
            GTEST_SKIP() << "no read-only mount here";
    } else {
        fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
    }
    // Both messages are taken while the folder is still read-only, before the mount or the
    // permissions are undone.
    const std::string withFolders = ProblemText(folder);
    const std::string withoutFolders = ProblemText(folder, false);
    // The folder is made writable again before the expectations, so a failed check does not leave
    // TempDir unable to clean up.
    if (mounted)
        ::umount(folder.c_str());
    else
        fs::permissions(folder, fs::perms::owner_all);
    // With folders to make, the first one attempted, SkladoveKarty, is reported; without, the
    // report is that the folder itself cannot be written to.
    EXPECT_EQ(withFolders,
              "Nelze vytvořit složku " + (folder / "SkladoveKarty").string() + "." + kDataFolderAdvice);
    EXPECT_EQ(withoutFolders, "Do složky " + folder.string() + " nelze zapisovat." + kDataFolderAdvice);
}

}  // namespace
}  // namespace vendaro

namespace vendaro {
namespace {

TEST(DataFolder, TheSetUpCopiesTheManualTheProgramComesWith) {
    struct Case {
        const char* what;
        const char* manualAt;  // below the installation, or nullptr for none
        bool alreadyInFolder;
        const char* expected;  // the folder's manual afterwards, or nullptr for none
    };
    const Case cases[] = {
        {"beside the program", "bin/Manual.pdf", false, "bin"},
        {"installed in share", "share/vendaro/Manual.pdf", false, "share"},
        {"none bundled", nullptr, false, nullptr},
        {"the folder's own stays", "bin/Manual.pdf", true, "own"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testing::TempDir install, data;
        std::filesystem::create_directories(install / "bin");
        // The file's content is "bin" or "share", taken from the start of its path, so the copy
        // shows which location it came from.
        if (c.manualAt != nullptr)
            testing::WriteAll(install / c.manualAt,
                              std::string(c.manualAt).substr(0, c.manualAt[0] == 'b' ? 3 : 5));
        if (c.alreadyInFolder)
            testing::WriteAll(data / "Manual.pdf", "own");
        // The program folder passed is install/bin; the manual is found beside it or under
        // share/vendaro of the installation.
        const bool copied = CopyManualInto(data.path(), install / "bin");
        // True only when a manual was bundled and the data folder had none of its own; an existing
        // manual is kept as it is.
        EXPECT_EQ(copied, c.expected != nullptr && !c.alreadyInFolder);
        if (c.expected != nullptr)
            EXPECT_EQ(testing::ReadAll(data / "Manual.pdf"), c.expected);
        else
            EXPECT_FALSE(std::filesystem::exists(data / "Manual.pdf"));
    }
}

}  // namespace
}  // namespace vendaro
