/*
 * Tests ProfileFile, a reader and writer for files of [section] and key=value lines, with its
 * one-shot helpers. The tests cover name lookup that folds ASCII case, trimming and the removal of
 * one pair of quotes, the three kinds of line end and byte-order marks, integers with $ hex,
 * booleans and the long-value cut. They also check that writes keep the file's layout, that the
 * dirty flag tracks changes, that nothing reaches disk before save(), and that a profile read with
 * its bytes keeps them. Each fixture test writes exact bytes into Karta.dat in a fresh temporary
 * folder and loads that file.
 */
#include "core/base/profile_file.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "core/base/errors.h"
#include "support/test_support.h"

namespace vendaro {
namespace {

using testing::ReadAll;
using testing::TempDir;
using testing::WriteAll;

class ProfileFileTest : public ::testing::Test {
  protected:
    TempDir dir;
    std::filesystem::path file = dir / "Karta.dat";

    // Writes the bytes verbatim, then reads them back through a new ProfileFile that is returned
    // by value.
    ProfileFile load(const std::string& bytes) {
        WriteAll(file, bytes);
        return ProfileFile(file);
    }
};

struct ReadCase {
    const char* name;
    std::string file;
    const char* section;
    const char* key;
    const char* expected;  // nullptr: the key is absent
};

class ProfileReadTest : public ProfileFileTest, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(ProfileReadTest, Value) {
    const ReadCase& c = GetParam();
    const ProfileFile p = load(c.file);
    // value() gives the stored text after trimming and quote removal, and nothing when the key is
    // absent.
    const auto v = p.value(c.section, c.key);
    if (c.expected == nullptr) {
        EXPECT_FALSE(v.has_value()) << *v;
    } else {
        ASSERT_TRUE(v.has_value());
        EXPECT_EQ(*v, c.expected);
    }
}

// Worked rules: after trimming, one matching pair of quotes is removed. The first of two keys that
// match in any case wins. A later section whose name matches an earlier one in any case is never
// searched, so B in [g] is not found. Lines without '=', lines starting with ';' and keys before
// any section are not keys.
INSTANTIATE_TEST_SUITE_P(
    Rules, ProfileReadTest,
    ::testing::Values(
        ReadCase{"Plain", "[Global]\r\nJmeno=Rohlík\r\n", "Global", "Jmeno", "Rohlík"},
        ReadCase{"SectionCaseFolds", "[Global]\r\nJmeno=A\r\n", "GLOBAL", "Jmeno", "A"},
        ReadCase{"KeyCaseFolds", "[Global]\r\nJmeno=A\r\n", "global", "jMENO", "A"},
        ReadCase{"BlanksTrimmed", "[Global]\r\n  Jmeno \t=  a b \t\r\n", "Global", "Jmeno", "a b"},
        ReadCase{"SectionBlanksTrimmed", "  [ Global ]  \r\nA=1\r\n", "Global", "A", "1"},
        ReadCase{"DoubleQuotesRemoved", "[G]\r\nA=\" x \"\r\n", "G", "A", " x "},
        ReadCase{"SingleQuotesRemoved", "[G]\r\nA='x'\r\n", "G", "A", "x"},
        ReadCase{"OnlyOnePairRemoved", "[G]\r\nA=\"\"x\"\"\r\n", "G", "A", "\"x\""},
        ReadCase{"MismatchedQuotesKept", "[G]\r\nA=\"x'\r\n", "G", "A", "\"x'"},
        ReadCase{"LoneQuoteKept", "[G]\r\nA=\"\r\n", "G", "A", "\""},
        ReadCase{"FirstDuplicateWins", "[G]\r\nA=1\r\na=2\r\n", "G", "A", "1"},
        ReadCase{"FirstDuplicateSectionWins", "[G]\r\nA=1\r\n[g]\r\nA=2\r\nB=3\r\n", "G", "B", nullptr},
        ReadCase{"EmptyValue", "[G]\r\nA=\r\n", "G", "A", ""},
        ReadCase{"EqualsInValue", "[G]\r\nA=b=c\r\n", "G", "A", "b=c"},
        ReadCase{"LineWithoutEquals", "[G]\r\nA\r\n", "G", "A", nullptr},
        ReadCase{"CommentLine", "[G]\r\n;A=1\r\n", "G", ";A", nullptr},
        ReadCase{"KeyBeforeAnySection", "A=1\r\n[G]\r\n", "G", "A", nullptr},
        ReadCase{"OtherSection", "[G]\r\nA=1\r\n[H]\r\nB=2\r\n", "G", "B", nullptr},
        ReadCase{"LfLineEnds", "[G]\nA=1\nB=2\n", "G", "B", "2"},
        ReadCase{"CrLineEnds", "[G]\rA=1\rB=2", "G", "B", "2"},
        ReadCase{"NoFinalLineBreak", "[G]\r\nA=1", "G", "A", "1"},
        ReadCase{"Windows1250File", "[G]\r\nJmeno=\x8Elu\x9Dou\xE8k\xFD k\xF9\xF2\r\n", "G", "Jmeno",
                 "Žluťoučký kůň"},
        ReadCase{"Utf8Bom", "\xEF\xBB\xBF[G]\r\nA=č\r\n", "G", "A", "č"},
        // an editor that adds a mark to a marked file leaves two: the first section must stay
        ReadCase{"TwoUtf8Boms", "\xEF\xBB\xBF\xEF\xBB\xBF[G]\r\nA=č\r\n", "G", "A", "č"},
        ReadCase{"ThreeUtf8Boms", "\xEF\xBB\xBF\xEF\xBB\xBF\xEF\xBB\xBF[G]\r\nA=1\r\n", "G", "A", "1"},
        ReadCase{"Utf16LeBom", std::string("\xFF\xFE[\0G\0]\0\r\0\n\0A\0=\0\x0D\x01", 18), "G", "A", "č"}),
    [](const ::testing::TestParamInfo<ReadCase>& p) { return std::string(p.param.name); });

struct IntegerCase {
    const char* text;
    std::int64_t expected;  // read with the default 77
};

class ProfileIntegerTest : public ProfileFileTest, public ::testing::WithParamInterface<IntegerCase> {};

// Every case is read with the default 77, so 77 in a row means the text did not convert.
TEST_P(ProfileIntegerTest, ReadInteger) {
    const ProfileFile p = load(std::string("[G]\r\nN=") + GetParam().text + "\r\n");
    EXPECT_EQ(p.readInteger("G", "N", 77), GetParam().expected) << GetParam().text;
}

// Decimal text must fit int64. "$" takes up to 16 hex digits as a 64-bit pattern, so
// $FFFFFFFFFFFFFFFF is −1. A sign before "$" negates that pattern: −(−1) gives 1. Negating the
// smallest pattern does not exist and gives the default.
INSTANTIATE_TEST_SUITE_P(
    Rules, ProfileIntegerTest,
    ::testing::Values(
        IntegerCase{"12", 12}, IntegerCase{"-12", -12}, IntegerCase{"+12", 12}, IntegerCase{"0", 0},
        IntegerCase{"  42  ", 42},  // the value's blanks are gone before conversion
        IntegerCase{"\"5\"", 5}, IntegerCase{"$1F", 31}, IntegerCase{"$ff", 255}, IntegerCase{"-$10", -16},
        IntegerCase{"$FFFFFFFFFFFFFFFF", -1}, IntegerCase{"9223372036854775807", 9223372036854775807},
        IntegerCase{"-9223372036854775808", std::numeric_limits<std::int64_t>::min()},
        // everything else gives the default
        IntegerCase{"", 77}, IntegerCase{"-", 77}, IntegerCase{"$", 77}, IntegerCase{"12abc", 77},
        IntegerCase{"1,5", 77}, IntegerCase{"1.5", 77}, IntegerCase{"0x1F", 77}, IntegerCase{"1 2", 77},
        IntegerCase{"$1G", 77}, IntegerCase{"9223372036854775808", 77}, IntegerCase{"$1FFFFFFFFFFFFFFFF", 77},
        IntegerCase{"--1", 77},
        // the smallest integer as a bit pattern, and negations that do or do not exist
        IntegerCase{"$8000000000000000", std::numeric_limits<std::int64_t>::min()},
        IntegerCase{"-$7FFFFFFFFFFFFFFF", -std::numeric_limits<std::int64_t>::max()},
        IntegerCase{"-$FFFFFFFFFFFFFFFF", 1}, IntegerCase{"-$8000000000000000", 77},
        IntegerCase{"+$8000000000000000", std::numeric_limits<std::int64_t>::min()}));

// Booleans come from the integer reader: non-zero is true, zero is false, and empty or non-numeric
// text gives the default.
TEST_F(ProfileFileTest, BooleansAreNonZeroIntegers) {
    const ProfileFile p = load("[G]\r\nA=1\r\nB=0\r\nC=-3\r\nD=ano\r\nE=\r\n");
    EXPECT_TRUE(p.readBool("G", "A", false));
    EXPECT_FALSE(p.readBool("G", "B", true));
    EXPECT_TRUE(p.readBool("G", "C", false));
    EXPECT_TRUE(p.readBool("G", "D", true));  // does not convert: default
    EXPECT_FALSE(p.readBool("G", "D", false));
    EXPECT_TRUE(p.readBool("G", "E", true));
    EXPECT_FALSE(p.readBool("G", "Missing", false));
    EXPECT_TRUE(p.readBool("Missing", "A", true));
}

TEST_F(ProfileFileTest, MissingKeyGivesTheReadersDefault) {
    const ProfileFile p = load("[G]\r\nA=1\r\n");
    EXPECT_EQ(p.readString("G", "B", "def"), "def");
    EXPECT_EQ(p.readString("H", "A", "x"), "x");
    EXPECT_EQ(p.readInteger("G", "B", -5), -5);
}

// Reading stops at 2047 bytes. In B the two-byte "č" would occupy bytes 2047 and 2048, so the cut
// falls back to 2046.
TEST_F(ProfileFileTest, LongValueIsCutAt2047BytesOnAWholeCharacter) {
    const std::string ascii(3000, 'a');
    // 2046 ASCII bytes and then "č" (2 bytes): the cut may not split it.
    const std::string czech = std::string(2046, 'b') + "čččč";
    const ProfileFile p = load("[G]\r\nA=" + ascii + "\r\nB=" + czech + "\r\n");
    EXPECT_EQ(p.readString("G", "A", ""), std::string(2047, 'a'));
    EXPECT_EQ(p.readString("G", "B", ""), std::string(2046, 'b'));
    // The stored value stays whole: saving does not truncate what was never changed.
    EXPECT_NE(p.serialize().find(ascii), std::string::npos);
}

struct WriteCase {
    const char* name;
    std::string before;
    const char* section;
    const char* key;
    const char* value;
    std::string after;
};

class ProfileWriteTest : public ProfileFileTest, public ::testing::WithParamInterface<WriteCase> {};

// An empty before leaves no file at all, so the write must create one.
TEST_P(ProfileWriteTest, FileAfterWrite) {
    const WriteCase& c = GetParam();
    if (!c.before.empty()) {
        WriteAll(file, c.before);
    }
    WriteProfileString(file, c.section, c.key, c.value);
    EXPECT_EQ(ReadAll(file), c.after);
}

// Rewritten lines lose the blanks around '=' but keep the key's spelling. A new key goes after the
// section's last key line, ahead of blank and comment lines. Each CR or LF in a value becomes a
// blank, and in a name it is dropped. Output is always CRLF and UTF-8. Values with outer blanks or
// outer quotes are wrapped in double quotes.
INSTANTIATE_TEST_SUITE_P(
    Rules, ProfileWriteTest,
    ::testing::Values(
        WriteCase{"MissingFileIsCreated", "", "Global", "Jmeno", "Rohlík", "[Global]\r\nJmeno=Rohlík\r\n"},
        WriteCase{"ReplacedInPlace", "[G]\r\nA=1\r\nB=2\r\nC=3\r\n", "G", "B", "x",
                  "[G]\r\nA=1\r\nB=x\r\nC=3\r\n"},
        WriteCase{"KeyKeepsItsSpelling", "[G]\r\n  kEy = 1\r\n", "g", "KEY", "2", "[G]\r\nkEy=2\r\n"},
        WriteCase{"NewKeyAfterLastKey", "[G]\r\nA=1\r\n\r\n;note\r\n[H]\r\nB=2\r\n", "G", "N", "5",
                  "[G]\r\nA=1\r\nN=5\r\n\r\n;note\r\n[H]\r\nB=2\r\n"},
        WriteCase{"NewKeyInSectionWithoutKeys", "[G]\r\n\r\n[H]\r\n", "G", "N", "5",
                  "[G]\r\nN=5\r\n\r\n[H]\r\n"},
        WriteCase{"NewSectionAtEnd", "[G]\r\nA=1\r\n", "H", "B", "2", "[G]\r\nA=1\r\n[H]\r\nB=2\r\n"},
        WriteCase{"CommentsAndPreambleKept", "; shop\r\n[G]\r\n;c\r\nA=1\r\n", "G", "A", "2",
                  "; shop\r\n[G]\r\n;c\r\nA=2\r\n"},
        WriteCase{"LfFileWrittenWithCrLf", "[G]\nA=1\nB=2\n", "G", "A", "3", "[G]\r\nA=3\r\nB=2\r\n"},
        WriteCase{"Windows1250FileWrittenAsUtf8", "[G]\r\nJmeno=\x8Elu\x9Dou\xE8k\xFD\r\n", "G", "Cena",
                  "1,5", "[G]\r\nJmeno=Žluťoučký\r\nCena=1,5\r\n"},
        WriteCase{"ValueWithLineBreaksStaysOneLine", "[G]\r\nA=1\r\n", "G", "A", "x\r\n[G]\r\nA=evil",
                  "[G]\r\nA=x  [G]  A=evil\r\n"},
        WriteCase{"NamesWithLineBreaks", "", "G\r\n", "\nA\r", "1", "[G]\r\nA=1\r\n"},
        WriteCase{"SecondDuplicateUntouched", "[G]\r\nA=1\r\nA=2\r\n", "G", "A", "3",
                  "[G]\r\nA=3\r\nA=2\r\n"},
        // values the reader would change are written inside one more pair of double quotes
        WriteCase{"TrailingBlankQuoted", "", "Global", "EAN", "A ", "[Global]\r\nEAN=\"A \"\r\n"},
        WriteCase{"QuotedValueQuotedAgain", "", "G", "A", "'x'", "[G]\r\nA=\"'x'\"\r\n"},
        WriteCase{"InnerBlanksAndQuotesAsTheyAre", "", "G", "A", "a \"b\" c", "[G]\r\nA=a \"b\" c\r\n"},
        WriteCase{"DoubleBomFileKeepsOneSection", "\xEF\xBB\xBF\xEF\xBB\xBF[Global]\r\nA=1\r\n", "Global",
                  "A", "2", "[Global]\r\nA=2\r\n"}),
    [](const ::testing::TestParamInfo<WriteCase>& p) { return std::string(p.param.name); });

class ProfileRoundTripTest : public ProfileFileTest, public ::testing::WithParamInterface<const char*> {};

// Whatever is written reads back exactly, after a save and a fresh load, and saving it again
// changes nothing.
TEST_P(ProfileRoundTripTest, ValueReadsBackAsWritten) {
    // Two keys are written so that the one under test is not the file's last line.
    ProfileFile p(file);
    p.writeString("Global", "Hodnota", GetParam());
    p.writeString("Global", "Dalsi", "x");
    p.save();
    const std::string saved = ReadAll(file);
    ProfileFile back(file);
    EXPECT_EQ(back.readString("Global", "Hodnota", "<missing>"), GetParam()) << saved;
    EXPECT_EQ(back.readString("Global", "Dalsi", "<missing>"), "x");
    // Writing back what was read must leave the profile unchanged, proving that reading and
    // writing invert each other.
    back.writeString("Global", "Hodnota", back.readString("Global", "Hodnota", ""));
    EXPECT_FALSE(back.dirty()) << saved;
}

// The values test outer blanks, every quote combination, and text that looks like '=', ';' or a
// section header.
INSTANTIATE_TEST_SUITE_P(Values, ProfileRoundTripTest,
                         ::testing::Values("", "A", "A ", " A", " ", "   ", "\t", "a\t", "Pečivo ", " heslo ",
                                           "\"", "'", "\"\"", "''", "\"\"\"", "\"heslo\"", "'heslo'", "\"x'",
                                           "'x\"", "\"a", "a\"", "' ", " '", "\" \"", " \"x\" ",
                                           "\"a\" \"b\"", "a=b", ";x", "[x]", "x ;y"));

// Booleans are written as 1 and 0, in the order of the writes, under one new section.
TEST_F(ProfileFileTest, SeveralWritesCommitTogetherAndReadBack) {
    ProfileFile p(file);
    EXPECT_FALSE(p.dirty());
    p.writeString("Global", "Jmeno", "Chléb");
    p.writeInteger("Global", "Skladem", -3);
    p.writeBool("Global", "ZadatKusy", true);
    p.writeBool("Global", "Vazit", false);
    EXPECT_TRUE(p.dirty());
    EXPECT_FALSE(std::filesystem::exists(file));  // nothing is on disk before save
    p.save();
    EXPECT_FALSE(p.dirty());
    EXPECT_EQ(ReadAll(file), "[Global]\r\nJmeno=Chléb\r\nSkladem=-3\r\nZadatKusy=1\r\nVazit=0\r\n");

    const ProfileFile again(file);
    EXPECT_EQ(again.readString("global", "jmeno", ""), "Chléb");
    EXPECT_EQ(again.readInteger("Global", "Skladem", 0), -3);
    EXPECT_TRUE(again.readBool("Global", "ZadatKusy", false));
    EXPECT_FALSE(again.readBool("Global", "Vazit", true));
}

// Names compare without ASCII case, while the value compares exactly.
TEST_F(ProfileFileTest, WritingTheSameValueChangesNothing) {
    ProfileFile p = load("[G]\r\nA=1\r\n");
    p.writeString("g", "a", "1");
    EXPECT_FALSE(p.dirty());
    p.writeString("G", "A", "2");
    EXPECT_TRUE(p.dirty());
}

// Lines never written keep their bytes on save, including blanks, quotes and the line without '=';
// a second load and save gives the same file again.
TEST_F(ProfileFileTest, SavingAnUnchangedFileTwiceGivesTheSameBytes) {
    const std::string original =
        "; head\r\n[Global]\r\nJmeno = \"Rohlík\" \r\n\r\nCena=3,5\r\n[Jine]\r\nX\r\nY=1\r\n";
    ProfileFile p = load(original);
    p.save();
    const std::string first = ReadAll(file);
    EXPECT_EQ(first, original);  // untouched lines are kept byte for byte
    ProfileFile(file).save();
    EXPECT_EQ(ReadAll(file), first);
}

// sections() and keys() list each name once in its first spelling and in file order, so x, Y, X
// gives x and Y. Erasing a section also removes the comment line inside it, and a new section is
// appended at the end.
TEST_F(ProfileFileTest, SectionsKeysAndErasing) {
    ProfileFile p = load("[A]\r\nx=1\r\nY=2\r\nX=3\r\n;c\r\n[B]\r\nz=1\r\n[a]\r\nq=1\r\n");
    EXPECT_EQ(p.sections(), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(p.keys("a"), (std::vector<std::string>{"x", "Y"}));
    EXPECT_TRUE(p.hasSection("b"));
    EXPECT_FALSE(p.hasSection("C"));
    EXPECT_TRUE(p.keys("C").empty());

    p.eraseKey("A", "X");  // every line of that key goes
    EXPECT_FALSE(p.value("A", "x").has_value());
    EXPECT_EQ(p.keys("A"), (std::vector<std::string>{"Y"}));
    p.eraseSection("a");  // and every section of that name
    EXPECT_EQ(p.sections(), (std::vector<std::string>{"B"}));
    EXPECT_EQ(p.serialize(), "[B]\r\nz=1\r\n");
    p.writeString("A", "n", "1");
    EXPECT_EQ(p.serialize(), "[B]\r\nz=1\r\n[A]\r\nn=1\r\n");
    p.clear();
    EXPECT_EQ(p.serialize(), "");
    EXPECT_TRUE(p.sections().empty());
}

TEST_F(ProfileFileTest, EraseSectionsIfTakesEveryMatchInOnePass) {
    ProfileFile p =
        load("[Polozka1]\r\nA=1\r\n[Hlavicka]\r\nN=2\r\n[Polozka2]\r\nA=2\r\n[polozka1]\r\nA=3\r\n");
    // The predicate sees names as written, so "polozka1" does not match "Polozka" and stays.
    p.eraseSectionsIf([](std::string_view name) { return name.starts_with("Polozka"); });
    EXPECT_EQ(p.sections(), (std::vector<std::string>{"Hlavicka", "polozka1"}));
    EXPECT_EQ(p.readInteger("POLOZKA1", "A", 0), 3);  // the lookup finds the remaining one
    EXPECT_TRUE(p.dirty());
    ProfileFile untouched = load("[A]\r\n");
    // A pass that removes nothing leaves the profile clean.
    untouched.eraseSectionsIf([](std::string_view) { return false; });
    EXPECT_FALSE(untouched.dirty());
}

// Only A–Z fold. Accented letters must match byte for byte, so "úČET" misses "Účet".
TEST_F(ProfileFileTest, OnlyAsciiLettersFoldInNames) {
    const ProfileFile p = load("[Účet]\r\nČíslo=1\r\n");
    EXPECT_EQ(p.readString("úČET", "ČÍSLO", "-"), "-");  // non-ASCII letters compare as they are
    EXPECT_EQ(p.readString("ÚčET", "Číslo", "-"), "1");
    EXPECT_EQ(p.readString("Účet", "ČíSLO", "-"), "1");
}

// A copy shares nothing with its source; after the move the target has the copy's contents.
TEST_F(ProfileFileTest, CopiesAreIndependent) {
    ProfileFile original = load("[G]\r\nA=1\r\n");
    ProfileFile copy = original;
    copy.writeString("G", "A", "2");
    copy.writeString("H", "B", "3");
    EXPECT_EQ(original.readString("G", "A", ""), "1");
    EXPECT_FALSE(original.hasSection("H"));
    original = std::move(copy);
    EXPECT_EQ(original.readString("g", "a", ""), "2");
    EXPECT_EQ(original.readString("h", "b", ""), "3");
}

// Reading a missing file gives defaults and never creates it.
TEST_F(ProfileFileTest, MissingFileReadsEmpty) {
    const ProfileFile p(dir / "nothing.dat");
    EXPECT_TRUE(p.sections().empty());
    EXPECT_EQ(ReadProfileString(dir / "nothing.dat", "G", "A", "d"), "d");
    EXPECT_EQ(ReadProfileInteger(dir / "nothing.dat", "G", "A", 9), 9);
    EXPECT_FALSE(std::filesystem::exists(dir / "nothing.dat"));
}

// A path below a regular file cannot be written. The message names the full path, and the file in
// the way is left as it was.
TEST_F(ProfileFileTest, UnwritableFolderRaisesWriteError) {
    WriteAll(dir / "file.txt", "plain file");
    const auto bad = dir / "file.txt" / "x.ini";
    try {
        WriteProfileString(bad, "G", "A", "1");
        FAIL() << "no WriteError";
    } catch (const WriteError& e) {
        EXPECT_EQ(std::string(e.what()), "Unable to write to " + bad.string());
    }
    EXPECT_EQ(ReadAll(dir / "file.txt"), "plain file");
}

TEST_F(ProfileFileTest, UnreadableFileIsNeverReplaced) {
    // A folder where a profile is expected cannot be read; a write must fail, not replace it.
    std::filesystem::create_directory(file);
    WriteAll(file / "inner.dat", "keep");
    EXPECT_THROW(WriteProfileString(file, "G", "A", "1"), WriteError);
    EXPECT_EQ(ReadAll(file / "inner.dat"), "keep");
}

// A profile read with its bytes knows what its file holds: the bytes as read (not as it would
// write them), the bytes of its last save, nothing for a file it could not read.
TEST_F(ProfileFileTest, KeptBytesFollowTheFile) {
    const std::string cp1250 = "[G]\r\nA=Rohl\xedk\r\n";
    WriteAll(file, cp1250);
    // ReadKeepingBytes keeps the file's bytes as read, here Windows-1250 bytes, which a save would
    // write as UTF-8.
    ProfileFile kept = ProfileFile::ReadKeepingBytes(file);
    EXPECT_TRUE(kept.keepsBytes());
    EXPECT_EQ(kept.diskBytes(), cp1250);
    kept.writeString("G", "B", "1");
    EXPECT_EQ(kept.diskBytes(), cp1250) << "a change in memory is not on disk yet";
    kept.save();
    EXPECT_EQ(kept.diskBytes(), ReadAll(file));
    // The plain constructor does not keep bytes.
    EXPECT_FALSE(ProfileFile(file).keepsBytes());

    // A missing file has no kept bytes, and a folder is marked unreadable with none either.
    EXPECT_EQ(ProfileFile::ReadKeepingBytes(dir / "nothing.dat").diskBytes(), std::nullopt);
    std::filesystem::create_directory(dir / "folder.dat");
    const ProfileFile folder = ProfileFile::ReadKeepingBytes(dir / "folder.dat");
    EXPECT_TRUE(folder.unreadable());
    EXPECT_EQ(folder.diskBytes(), std::nullopt);
}

// Each one-shot write loads, changes and saves, so the second key lands after the first.
TEST_F(ProfileFileTest, OneShotHelpers) {
    WriteProfileString(file, "Global", "Skladem", "10");
    WriteProfileString(file, "Global", "Cena", "3,5");
    EXPECT_EQ(ReadProfileString(file, "GLOBAL", "cena", ""), "3,5");
    EXPECT_EQ(ReadProfileInteger(file, "Global", "Skladem", 0), 10);
    EXPECT_EQ(ReadAll(file), "[Global]\r\nSkladem=10\r\nCena=3,5\r\n");
}

// There are 300 sections of four keys each, and both the section order and the key order must
// survive save and reload.
TEST_F(ProfileFileTest, ManySectionsAndKeysStayInOrder) {
    ProfileFile p(file);
    for (int line = 1; line <= 300; ++line) {
        for (const char* key : {"EAN", "Jmeno", "Cena", "Kusu"}) {
            p.writeString(std::to_string(line), key, std::to_string(line));
        }
    }
    p.save();
    const ProfileFile back(file);
    EXPECT_EQ(back.sections().size(), 300U);
    EXPECT_EQ(back.keys("150"), (std::vector<std::string>{"EAN", "Jmeno", "Cena", "Kusu"}));
    EXPECT_EQ(back.readInteger("299", "Kusu", 0), 299);
}

}  // namespace
}  // namespace vendaro
