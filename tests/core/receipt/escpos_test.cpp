// ESC/POS receipts: the worked example as exact bytes read back to the text receipt's lines,
// the cut and the drawer exactly when configured, the logo, the QR code and the test print.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/config/settings.h"
#include "core/receipt/escpos.h"
#include "core/receipt/line_wrap.h"
#include "core/receipt/receipt_logo.h"
#include "core/receipt/receipt_output.h"
#include "core/receipt/receipt_text.h"
#include "support/escpos_reader.h"
#include "support/recording_printer.h"
#include "support/test_support.h"
#include "support/worked_example.h"

namespace vendaro {
namespace {

using testing::ReadAll;
using testing::ReadEscPos;
using testing::RecordingPrinter;
using testing::ScriptedOperator;
using testing::TempDir;
using testing::WriteAll;

// The fixtures folder comes from the VENDARO_TEST_FIXTURES definition given at build time; these
// tests read only its receipt subfolder.
const std::filesystem::path kFixtures = std::filesystem::path(VENDARO_TEST_FIXTURES) / "receipt";

// ESC/POS with the drawer switched on and every other setting at its default. The first test shows
// what those defaults give: page 0 read as CP852, code table 18, a full cut and 45 characters a
// line.
Settings EscPosSettings() {
    Settings s;
    s.TypTiskarny = static_cast<int>(PrinterType::EscPos);
    s.EscPosZasuvka = true;
    return s;
}

// Keeps only the text of each read-back line and drops its double-height flag, so results compare
// directly with what WrapLines returns.
std::vector<std::string> TextsOf(const std::vector<testing::EscPosPrintedLine>& lines) {
    std::vector<std::string> texts;
    for (const auto& line : lines) {
        texts.push_back(line.text);
    }
    return texts;
}

TEST(EscPosReceipt, TheWorkedExampleIsTheGoldenBytesAndReadsBackAsTheTextReceipt) {
    const Receipt receipt = testing::WorkedExampleReceipt();
    // Checking the text receipt against its fixture first tells a change in the worked example
    // apart from a change in its ESC/POS bytes.
    ASSERT_EQ(ReceiptText(receipt.lines), ReadAll(kFixtures / "worked_example.txt"));
    ASSERT_TRUE(receipt.totalLine.has_value());
    PrintExtras extras;
    extras.doubleHeightLine = receipt.totalLine;
    extras.settlement = Settlement::Cash;

    const std::string bytes = EscPosReceipt(EscPosSettings(), receipt.lines, extras);

    const auto golden = kFixtures / "worked_example_cp852.escpos";
    // With VENDARO_UPDATE_GOLDEN set, the current bytes overwrite the golden file before the
    // comparison. That run passes whatever the bytes are, so the file's diff is what must be
    // checked.
    if (std::getenv("VENDARO_UPDATE_GOLDEN") != nullptr) {
        WriteAll(golden, bytes);
    }
    EXPECT_EQ(bytes, ReadAll(golden));
    const testing::EscPosReading read = ReadEscPos(bytes, "CP852");
    ASSERT_EQ(read.problem, "");
    EXPECT_EQ(TextsOf(read.lines), WrapLines(receipt.lines, 45));
    // The order is fixed: initialisation and code-page selection, one mode change and its reset
    // around the double-height line, the cut, then the pulse that cash with a switched-on drawer
    // adds.
    EXPECT_EQ(read.commands, (std::vector<std::string>{"init", "kanji off", "code table 18", "mode 16",
                                                       "mode 0", "cut full", "drawer pin 2 50/500 ms"}));
    for (std::size_t i = 0; i < read.lines.size(); ++i) {
        // Only the total line is double height. Comparing read-back indexes with the receipt's own
        // index holds only while no line above the total wraps.
        EXPECT_EQ(read.lines[i].doubleHeight, i == *receipt.totalLine) << read.lines[i].text;
    }
}

TEST(EscPosReceipt, EachPageSelectsItselfAndPrintsTheSameLines) {
    // page is the EscPosKodovani setting, number the code table sent to the printer, iconvName how
    // the test decodes the bytes, and selection the commands that must open the job.
    struct Case {
        int page;
        int number;
        const char* iconvName;
        std::vector<std::string> selection;
    };
    // Pages 0 and 1 send the configured number as it stands, so 72 still carries CP1250 text. Page
    // 2 selects UTF-8 by its own command, sends no table and leaves 18 unused.
    const Case cases[] = {
        {0, 18, "CP852", {"init", "kanji off", "code table 18"}},
        {1, 45, "CP1250", {"init", "kanji off", "code table 45"}},
        {1, 72, "CP1250", {"init", "kanji off", "code table 72"}},  // a printer numbering its own way
        {2, 18, "UTF-8", {"init", "encoding utf-8"}},
    };
    // Accented Czech letters and the Kč sign exercise each page, and the empty middle line must
    // come back as one empty printed line.
    const std::vector<std::string> lines = {"Příliš žluťoučký kůň úpěl ďábelské ódy", "",
                                            "CELKEM K ÚHRADĚ:  28,9Kč"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.iconvName + std::string(" ") + std::to_string(c.number));
        Settings s = EscPosSettings();
        s.EscPosKodovani = c.page;
        s.EscPosCisloStranky = c.number;
        const testing::EscPosReading read = ReadEscPos(EscPosReceipt(s, lines, {}), c.iconvName);
        ASSERT_EQ(read.problem, "");
        EXPECT_EQ(TextsOf(read.lines), lines);
        // Only as many leading commands as the case lists are compared, which leaves the ending to
        // the next test; the cast gives the iterator a signed offset.
        EXPECT_EQ(std::vector<std::string>(read.commands.begin(),
                                           read.commands.begin() + static_cast<long>(c.selection.size())),
                  c.selection);
    }
}

// The cut and the drawer pulse: present exactly when configured, the pulse for cash only.
TEST(EscPosReceipt, CutAndDrawerAreThereExactlyWhenConfigured) {
    struct Case {
        int cut;
        bool drawer;
        Settlement settlement;
        std::vector<std::string> ending;
    };
    // Cut 0 only feeds, 1 cuts fully and 2 partly. The pulse comes after the cut or feed, and the
    // last case, with the drawer on but no cash, leaves it out.
    const Case cases[] = {
        {0, false, Settlement::Cash, {"feed 4"}},
        {1, false, Settlement::Cash, {"cut full"}},
        {2, false, Settlement::Cash, {"cut partial"}},
        {1, true, Settlement::Cash, {"cut full", "drawer pin 2 50/500 ms"}},
        {0, true, Settlement::Cash, {"feed 4", "drawer pin 2 50/500 ms"}},
        {2, true, Settlement::NotCash, {"cut partial"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("cut " + std::to_string(c.cut) + (c.drawer ? " drawer" : "") +
                     (c.settlement == Settlement::Cash ? " cash" : " not cash"));
        Settings s = EscPosSettings();
        s.EscPosOrez = c.cut;
        s.EscPosZasuvka = c.drawer;
        PrintExtras extras;
        extras.settlement = c.settlement;
        const testing::EscPosReading read = ReadEscPos(EscPosReceipt(s, {"Účtenka"}, extras), "CP852");
        ASSERT_EQ(read.problem, "");
        // The three selection commands are followed directly by the case's ending; a single
        // ordinary line puts no mode command between them.
        const std::vector<std::string> expected = [&] {
            std::vector<std::string> all = {"init", "kanji off", "code table 18"};
            all.insert(all.end(), c.ending.begin(), c.ending.end());
            return all;
        }();
        EXPECT_EQ(read.commands, expected);
        EXPECT_EQ(DrawerOpens(s, c.settlement), c.drawer && c.settlement == Settlement::Cash);
    }
    // Switched to a text printer, these settings still have EscPosZasuvka true, yet DrawerOpens
    // answers false.
    Settings text = EscPosSettings();
    text.TypTiskarny = static_cast<int>(PrinterType::Text);
    EXPECT_FALSE(DrawerOpens(text, Settlement::Cash)) << "a text printer drives no drawer";
}

TEST(EscPosReceipt, LinesAreWrappedAtTheWidthAsPrintedInThePage) {
    Settings s = EscPosSettings();
    s.CharsPerLine = 12;
    // "€" prints as "EUR" in CP852: the wrap counts what is printed.
    const testing::EscPosReading read =
        ReadEscPos(EscPosReceipt(s, {"Káva 45€ s sebou", "123456789012345"}, {}), "CP852");
    ASSERT_EQ(read.problem, "");
    // Traced: "Káva 45EUR s " counts 13 with its trailing space, which stays past the width, so
    // "sebou" moves down. The 15-digit word is wider than 12, so an empty line comes first and the
    // word stays whole.
    EXPECT_EQ(TextsOf(read.lines),
              (std::vector<std::string>{"Káva 45EUR s ", "sebou", "", "123456789012345"}));
}

TEST(EscPosReceipt, TheQrPaymentIsPrintedOnlyWhenSwitchedOnAndGiven) {
    const std::string spayd = "SPD*1.0*ACC:CZ6508000000192000145399*AM:28.90*CC:CZK*MSG:Vendaro";
    struct Case {
        bool on;
        std::string payment;
        bool printed;
    };
    // The QR needs both the EscPosQRPlatba switch and a non-empty payment string; either one alone
    // prints nothing.
    const Case cases[] = {{true, spayd, true}, {false, spayd, false}, {true, "", false}};
    for (const Case& c : cases) {
        Settings s = EscPosSettings();
        s.EscPosQRPlatba = c.on;
        PrintExtras extras;
        extras.qrPayment = c.payment;
        const testing::EscPosReading read = ReadEscPos(EscPosReceipt(s, {"Účtenka"}, extras), "CP852");
        ASSERT_EQ(read.problem, "");
        EXPECT_EQ(read.qrData, c.printed ? spayd : "");
        const bool hasPrint =
            std::find(read.commands.begin(), read.commands.end(), "qr print") != read.commands.end();
        EXPECT_EQ(hasPrint, c.printed);
        if (c.printed) {
            // The QR adds one empty read-back line and no text of its own.
            EXPECT_EQ(TextsOf(read.lines), (std::vector<std::string>{"Účtenka", ""}));
        }
    }
}

TEST(EscPosDrawer, TheButtonSendsOnlyThePulseAndTellsWhyWithoutADrawer) {
    RecordingPrinter printer;
    ScriptedOperator op;
    Settings s = EscPosSettings();
    // Tiskarna picks index 0 of the tiskarny list, so the job must go to the printer named Bon.
    s.Tiskarna = 0;
    s.tiskarny = {"Bon"};
    ASSERT_TRUE(OpenCashDrawer(printer, op, s));
    ASSERT_EQ(printer.rawJobs.size(), 1u);
    EXPECT_EQ(printer.rawJobs[0].printer, "Bon");
    const testing::EscPosReading read = ReadEscPos(printer.rawJobs[0].bytes, "CP852");
    // The drawer button sends only initialisation and the pulse: no code-page selection, no text
    // and no cut.
    EXPECT_EQ(read.commands, (std::vector<std::string>{"init", "drawer pin 2 50/500 ms"}));
    EXPECT_TRUE(read.lines.empty());

    // Each change alone leaves no drawer. The unary + turns each captureless lambda into a
    // function pointer, so both share one type in the initializer list.
    for (const auto& change : {+[](Settings& t) { t.EscPosZasuvka = false; },
                               +[](Settings& t) { t.TypTiskarny = static_cast<int>(PrinterType::Text); }}) {
        Settings without = s;
        change(without);
        ScriptedOperator told;
        EXPECT_FALSE(OpenCashDrawer(printer, told, without));
        EXPECT_EQ(told.log, std::vector<std::string>{std::string("error: ") + kNoDrawer});
    }
    // This is still the one earlier job: neither refusal reached the printer.
    EXPECT_EQ(printer.rawJobs.size(), 1u);

    // openFailure makes the printer refuse to open the job. The operator gets a fixed sentence and
    // the printer's reason, joined by a carriage return.
    printer.openFailure = "Tiskárna „Bon“ je zastavená.";
    EXPECT_FALSE(OpenCashDrawer(printer, op, s));
    // op's log holds only this error, so the first, successful call logged nothing.
    EXPECT_EQ(op.log,
              std::vector<std::string>{"error: Zásuvku nelze otevřít.\rTiskárna „Bon“ je zastavená."});
}

TEST(EscPosOutput, TheTextPrinterGetsTheSameTextJobAsBefore) {
    RecordingPrinter printer;
    ScriptedOperator op;
    Settings s = EscPosSettings();
    s.TypTiskarny = static_cast<int>(PrinterType::Text);
    PrintExtras extras;
    extras.doubleHeightLine = 0;
    extras.settlement = Settlement::Cash;
    ASSERT_TRUE(PrintOnReceiptPrinter(printer, op, s, {"CELKEM K ÚHRADĚ: 28,9Kč"}, extras));
    // A text printer takes the line-job path: no raw bytes go out, and the one job's lines are the
    // receipt's lines unchanged.
    EXPECT_TRUE(printer.rawJobs.empty());
    ASSERT_EQ(printer.jobs.size(), 1u);
    EXPECT_EQ(printer.jobs[0].lines, std::vector<std::string>{"CELKEM K ÚHRADĚ: 28,9Kč"});
}

TEST(EscPosOutput, AFailedJobIsToldAndAnUnusableLogoIsToldAfterTheReceipt) {
    TempDir dir;
    Settings s = EscPosSettings();
    PrintExtras extras;
    // The logo is found by EscPosLogo's file name inside extras.logoFolder; the file here starts
    // like a GIF, not a PNG.
    extras.logoFolder = dir.path();
    s.EscPosLogo = "logo.png";
    WriteAll(dir / "logo.png", "GIF89a not a png");
    RecordingPrinter printer;
    ScriptedOperator op;
    // An unusable logo does not stop the receipt: the call returns true and the one raw job
    // carries no raster.
    ASSERT_TRUE(PrintOnReceiptPrinter(printer, op, s, {"Účtenka"}, extras));
    ASSERT_EQ(printer.rawJobs.size(), 1u);
    EXPECT_EQ(ReadEscPos(printer.rawJobs[0].bytes, "CP852").raster.size(), 0u);
    EXPECT_EQ(op.log, std::vector<std::string>{"error: Logo „logo.png“ nelze vytisknout: soubor není obrázek "
                                               "PNG.\rÚčtenka byla vytištěna bez loga."});

    // closeFailure fails the job when it is closed. The call returns false and tells a fixed
    // sentence followed by the printer's own reason; empty extras leave the logo out, so nothing
    // else is logged.
    printer.closeFailure = "Tiskárna „Bon“ úlohu nepřijala: not accepting jobs";
    ScriptedOperator failed;
    EXPECT_FALSE(PrintOnReceiptPrinter(printer, failed, s, {"Účtenka"}, {}));
    EXPECT_EQ(failed.log, std::vector<std::string>{"error: Tisk se nezdařil.\r" + printer.closeFailure});
}

TEST(EscPosTestPrint, PrintsTheAlphabetThePageAndACut) {
    for (int page : {0, 1, 2}) {
        Settings s;  // a text printer: the test prints ESC/POS all the same
        s.EscPosKodovani = page;
        // Page 1 pairs with table 45 and the others with 18, the same pairs the code-page cases
        // use.
        s.EscPosCisloStranky = page == 1 ? 45 : 18;
        RecordingPrinter printer;
        ScriptedOperator op;
        TempDir dir;
        ASSERT_TRUE(PrintEscPosTest(printer, op, s, dir.path()));
        ASSERT_EQ(printer.rawJobs.size(), 1u);
        const char* iconvName = page == 0 ? "CP852" : page == 1 ? "CP1250" : "UTF-8";
        const testing::EscPosReading read = ReadEscPos(printer.rawJobs[0].bytes, iconvName);
        ASSERT_EQ(read.problem, "");
        const TestPrint expected = EscPosTestPrint(s);
        EXPECT_EQ(TextsOf(read.lines), WrapLines(expected.lines, s.CharsPerLine));
        EXPECT_TRUE(read.lines[expected.doubleHeightLine].doubleHeight);
        // Indexes 3 and 4 hold the alphabet in small and capital letters. They are valid only
        // while the lines above them print unwrapped.
        EXPECT_EQ(read.lines[3].text, "aábcčdďeéěfghiíjklmnňoópqrřsštťuúůvwxyýzž");
        EXPECT_EQ(read.lines[4].text, "AÁBCČDĎEÉĚFGHIÍJKLMNŇOÓPQRŘSŠTŤUÚŮVWXYÝZŽ");
        EXPECT_NE(read.lines[1].text.find(CodePageName(static_cast<CodePage>(page))), std::string::npos);
        EXPECT_EQ(read.commands.back(), "cut full");
        EXPECT_TRUE(op.log.empty());
    }
}

// PNG files for the logo, made here: zlib's stored blocks need no compressor.
std::string Png(int width, int height, int colour, int depth, const std::vector<std::string>& rows,
                const std::string& palette = {}, const std::string& transparency = {}) {
    // Writes 32 bits with the most significant byte first, as PNG stores lengths and sizes.
    const auto be32 = [](std::uint32_t v) {
        return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                           static_cast<char>(v)};
    };
    const auto chunk = [&](const std::string& type, const std::string& body) {
        return be32(static_cast<std::uint32_t>(body.size())) + type + body + be32(0);  // CRC not checked
    };
    // Rows go in as given, so each must already be packed at the stated depth: one byte a sample
    // at 8 bits, one bit a pixel at 1 bit.
    std::string raw;
    for (const std::string& row : rows) {
        raw += '\0' + row;  // filter "none"
    }
    // This is the Adler-32 sum of the uncompressed data that closes a zlib stream: a starts at 1,
    // b at 0, and both stay below 65521.
    std::uint32_t a = 1, b = 0;
    for (unsigned char ch : raw) {
        a = (a + ch) % 65521;
        b = (b + a) % 65521;
    }
    std::string z = "\x78\x01";
    z += '\x01';  // one final stored block
    // A stored block's 16-bit length is followed by its ones' complement, so every picture built
    // here must stay under 65536 bytes; the widest, 5000 dots plus the filter byte, is 5001.
    const auto len = static_cast<std::uint16_t>(raw.size());
    z += std::string{static_cast<char>(len & 0xFF), static_cast<char>(len >> 8),
                     static_cast<char>(~len & 0xFF), static_cast<char>((~len >> 8) & 0xFF)};
    z += raw + be32((b << 16) | a);
    // IHDR holds width and height, then bit depth before colour type, then compression, filter and
    // interlace all zero, so a picture is interlaced only when a test patches that byte.
    std::string header = be32(static_cast<std::uint32_t>(width)) + be32(static_cast<std::uint32_t>(height));
    header += std::string{static_cast<char>(depth), static_cast<char>(colour), 0, 0, 0};
    // The eight-byte PNG signature comes first, then IHDR; PLTE and tRNS, when given, must precede
    // the image data.
    std::string png = std::string("\x89PNG\r\n\x1A\n", 8) + chunk("IHDR", header);
    if (!palette.empty()) {
        png += chunk("PLTE", palette);
    }
    if (!transparency.empty()) {
        png += chunk("tRNS", transparency);
    }
    return png + chunk("IDAT", z) + chunk("IEND", "");
}

// Draws the bitmap one string per row, '#' for black and '.' otherwise, so a picture compares as a
// vector of strings.
std::vector<std::string> Dots(const MonoBitmap& picture) {
    std::vector<std::string> rows;
    for (int y = 0; y < picture.height; ++y) {
        std::string row;
        for (int x = 0; x < picture.width; ++x) {
            row += picture.black(x, y) ? '#' : '.';
        }
        rows.push_back(row);
    }
    return rows;
}

TEST(ReceiptLogo, BlackWhiteAndTransparentPixelsOfEachColourType) {
    const std::string k("\x00", 1), w("\xFF", 1);
    struct Case {
        const char* name;
        std::string png;
    };
    // Each picture is 3 × 2: black, white, transparent (or white) / white, black, black.
    const std::string t("\x00", 1);  // no opacity
    // Traced for grey 1: 0x60 is bits 011, black then two whites, and 0x80 is bits 100, white then
    // two blacks. In the palette, index 2 is black but its tRNS alpha is zero, so it prints white
    // like the alpha cases' transparent pixels.
    const Case cases[] = {
        {"grey 8", Png(3, 2, 0, 8, {k + w + w, w + k + k})},
        {"grey 1", Png(3, 2, 0, 1, {"\x60", "\x80"})},
        {"grey and alpha", Png(3, 2, 4, 8, {k + w + w + w + k + t, w + w + k + w + k + w})},
        {"rgba",
         Png(3, 2, 6, 8,
             {k + k + k + w + w + w + w + w + k + k + k + t, w + w + w + w + k + k + k + w + k + k + k + w})},
        {"palette",
         Png(3, 2, 3, 8, {std::string("\x00\x01\x02", 3), std::string("\x01\x00\x00", 3)},
             std::string("\x00\x00\x00\xFF\xFF\xFF\x00\x00\x00", 9), std::string("\xFF\xFF\x00", 3))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // 576 dots exceeds the 3-dot width, so the picture keeps its size, one dot per pixel.
        const Outcome<MonoBitmap> logo = DecodeReceiptLogo(c.png, "logo.png", 576);
        ASSERT_TRUE(logo.ok()) << logo.message();
        EXPECT_EQ(Dots(*logo), (std::vector<std::string>{"#..", ".##"}));
    }
}

TEST(ReceiptLogo, AWidePictureIsNarrowedToThePrinterAndGreyIsDithered) {
    const int width = 1000;
    const std::string grey(width, '\x80');
    const Outcome<MonoBitmap> logo =
        DecodeReceiptLogo(Png(width, 4, 0, 8, {grey, grey, grey, grey}), "logo.png", 384);
    ASSERT_TRUE(logo.ok()) << logo.message();
    EXPECT_EQ(logo->width, 384);
    // 4 × 384 / 1000 is 1,536, which comes out as 1.
    EXPECT_EQ(logo->height, 1);  // 4 rows × 384 / 1000, at least one
    int black = 0;
    for (int x = 0; x < 384; ++x) {
        black += logo->black(x, 0) ? 1 : 0;
    }
    // A fixed threshold would turn a uniform grey all black or all white; about half proves the
    // grey is dithered.
    EXPECT_NEAR(black, 192, 8) << "half grey prints about every other dot";

    // The same 3 × 2 picture goes through a receipt: the logo's two commands directly follow the
    // three code-page commands.
    Settings s = EscPosSettings();
    TempDir dir;
    WriteAll(dir / "logo.png",
             Png(3, 2, 0, 8, {std::string("\x00\xFF\xFF", 3), std::string("\xFF\x00\x00", 3)}));
    s.EscPosLogo = "logo.png";
    PrintExtras extras;
    extras.logoFolder = dir.path();
    const testing::EscPosReading read = ReadEscPos(EscPosReceipt(s, {"Účtenka"}, extras), "CP852");
    ASSERT_EQ(read.problem, "");
    EXPECT_EQ(read.commands[3], "align 1");
    EXPECT_EQ(read.commands[4], "raster 1x2");
    // There is one raster row per picture row, and the first row's first three bits read black,
    // white, white as decoded.
    ASSERT_EQ(read.raster.size(), 2u);
    EXPECT_EQ(std::vector<bool>(read.raster[0].begin(), read.raster[0].begin() + 3),
              (std::vector<bool>{true, false, false}));
}

TEST(ReceiptLogo, ADamagedOrUnsupportedFileIsRefusedWithAReason) {
    const std::string ok = Png(2, 1, 0, 8, {std::string("\x00\xFF", 2)});
    std::string interlaced = ok;
    // The offset 28 is 8 signature bytes, 8 for IHDR's length and type, and 12 into its body past
    // width, height, depth, colour, compression and filter.
    interlaced[8 + 8 + 12] = 1;  // the interlace byte of IHDR
    // The file is 71 bytes; dropping 30 removes IEND and all of IDAT except its length and type,
    // leaving 41.
    std::string truncated = ok.substr(0, ok.size() - 30);
    struct Case {
        std::string bytes;
        std::string problem;
    };
    // Empty and GIF input read as not a PNG at all, while the truncated file and RGB at 4 bits
    // read as damaged. A width of 5000 passes the 4000-dot limit.
    const Case cases[] = {
        {"", "soubor není obrázek PNG."},
        {"GIF89a", "soubor není obrázek PNG."},
        {truncated, "obrázek PNG je poškozený."},
        {interlaced, "prokládaný PNG tiskárna nevytiskne; uložte obrázek bez prokládání."},
        {Png(5000, 1, 0, 8, {std::string(5000, '\0')}), "obrázek je větší než 4000 bodů."},
        {Png(2, 1, 2, 4, {std::string("\x00", 1)}), "obrázek PNG je poškozený."},  // RGB at 4 bits
    };
    for (const Case& c : cases) {
        const Outcome<MonoBitmap> logo = DecodeReceiptLogo(c.bytes, "logo.png", 576);
        ASSERT_FALSE(logo.ok());
        EXPECT_EQ(logo.message(), "Logo „logo.png“ nelze vytisknout: " + c.problem);
    }
    TempDir dir;
    // LoadReceiptLogo names only the file, not its folder, and has its own reason for a file that
    // cannot be opened.
    EXPECT_EQ(LoadReceiptLogo(dir / "missing.png", 576).message(),
              "Logo „missing.png“ nelze vytisknout: soubor nelze otevřít.");
}

}  // namespace
}  // namespace vendaro
