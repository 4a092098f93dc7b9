#include "core/app/data_folder.h"

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace vendaro {
namespace {

using testing::TempDir;
namespace fs = std::filesystem;

TEST(DataFolder, ResolvesByTheRuleOfPrecedence) {
    TempDir dir;
    const fs::path writable = dir.path();
    const fs::path missing = dir / "no/such/program/dir";  // not writable: it does not exist
    struct Case {
        const char* what;
        DataFolderInputs in;
        fs::path expected;
    };
    const Case cases[] = {
        {"explicit folder wins over a writable program folder",
         {fs::path("/srv/shop"), writable, "/xdg", "/home/u"},
         "/srv/shop"},
        {"writable program folder", {std::nullopt, writable, "/xdg", "/home/u"}, writable},
        {"XDG_DATA_HOME when the program folder is not writable",
         {std::nullopt, missing, "/xdg", "/home/u"},
         "/xdg/Vendaro"},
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
        {"nothing to go by", {std::nullopt, missing, std::nullopt, std::nullopt}, fs::path()},
    };
    for (const Case& c : cases) EXPECT_EQ(ResolveDataFolder(c.in), c.expected) << c.what;
}

TEST(DataFolder, ReadsTheDataDirOption) {
    struct Case {
        std::vector<const char*> args;
        std::optional<fs::path> expected;
    };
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
    const fs::path made = PrepareDataFolder(in);
    EXPECT_EQ(made, dir / "home/.local/share/Vendaro");
    EXPECT_TRUE(fs::is_directory(made));

    in.home.reset();
    EXPECT_THROW(PrepareDataFolder(in), InOutError);
}

TEST(DataFolder, PrepareFailsWhenAFileStandsInTheWay) {
    TempDir dir;
    testing::WriteAll(dir / "shop", "x");
    DataFolderInputs in;
    in.explicitDir = dir / "shop/data";
    EXPECT_THROW(PrepareDataFolder(in), InOutError);
}

TEST(DataFolder, CreatesTheStartUpFoldersOnly) {
    TempDir dir;
    testing::WriteAll(dir / "Kategorie/Nápoje.dat", "keep");
    CreateDataFolders(dir.path());
    CreateDataFolders(dir.path());  // a second start finds them in place
    for (const char* name : {"SkladoveKarty", "Kategorie", "Archiv", "SlideShow"})
        EXPECT_TRUE(fs::is_directory(dir / name)) << name;
    EXPECT_EQ(testing::ReadAll(dir / "Kategorie/Nápoje.dat"), "keep");
    EXPECT_FALSE(fs::exists(dir / "Logs"));
    EXPECT_FALSE(fs::exists(dir / "Reports"));
}

TEST(DataFolder, AStartUpFolderThatCannotBeMadeIsAnInOutError) {
    TempDir dir;
    testing::WriteAll(dir / "Archiv", "a file named like the folder");
    try {
        CreateDataFolders(dir.path());
        FAIL() << "no error";
    } catch (const InOutError& e) {
        EXPECT_STREQ(e.className(), "EInOutError");
        EXPECT_NE(std::string(e.what()).find("Archiv"), std::string::npos);
    }
    EXPECT_EQ(LogsFolder(dir.path()), dir / "Logs");
}

}  // namespace
}  // namespace vendaro
