// Code pages of receipt printers: Czech text round-trips, stand-ins for what a page lacks.
#include <gtest/gtest.h>

#include <string>

#include "core/base/utf8.h"
#include "core/receipt/code_page.h"
#include "support/escpos_reader.h"

namespace vendaro {
namespace {

using testing::DecodeWithIconv;

struct Page {
    CodePage page;
    const char* iconvName;
};
const Page kSingleBytePages[] = {{CodePage::Cp852, "CP852"}, {CodePage::Windows1250, "CP1250"}};

TEST(CodePage, CzechTextRoundTripsThroughEachSingleBytePage) {
    const std::string texts[] = {
        "Příliš žluťoučký kůň úpěl ďábelské ódy",
        "PŘÍLIŠ ŽLUŤOUČKÝ KŮŇ ÚPĚL ĎÁBELSKÉ ÓDY",
        "aábcčdďeéěfghiíjklmnňoópqrřsštťuúůvwxyýzž AÁBCČDĎEÉĚFGHIÍJKLMNŇOÓPQRŘSŠTŤUÚŮVWXYÝZŽ",
        "Slovensky: ľúbostná pieseň, Ĺ ĺ ô Ô ä Ä ŕ Ŕ; polsky: zażółć gęślą jaźń",
    };
    for (const Page& p : kSingleBytePages) {
        for (const std::string& text : texts) {
            SCOPED_TRACE(std::string(p.iconvName) + ": " + text);
            const std::string bytes = EncodeForPage(text, p.page);
            EXPECT_EQ(bytes.size(), CodePointCount(text)) << "one byte per letter";
            EXPECT_EQ(DecodeWithIconv(bytes, p.iconvName), text);
        }
    }
}

// Every character of each page's upper half, as iconv knows the page, is encoded as its own byte:
// the tables and the system's converter agree.
TEST(CodePage, EveryCharacterOfThePageIsItsOwnByte) {
    for (const Page& p : kSingleBytePages) {
        for (int byte = 0x80; byte <= 0xFF; ++byte) {
            const std::string one(1, static_cast<char>(byte));
            const std::string text = DecodeWithIconv(one, p.iconvName);
            if (text == "<undecodable>") {
                continue;  // a hole of the page
            }
            SCOPED_TRACE(std::string(p.iconvName) + " byte " + std::to_string(byte) + " " + text);
            EXPECT_EQ(EncodeForPage(text, p.page), one);
        }
    }
}

TEST(CodePage, AMissingCharacterBecomesItsNearestLetterWithoutTheMark) {
    struct Case {
        CodePage page;
        const char* text;
        const char* printed;
    };
    const Case cases[] = {
        {CodePage::Cp852, "Crème brûlée à la carte", "Creme brulée a la carte"},
        {CodePage::Windows1250, "Crème brûlée à la carte", "Creme brulée a la carte"},
        {CodePage::Cp852, "Señor Ñoño, São Paulo", "Senor Nono, Sao Paulo"},
        {CodePage::Cp852, "ǘ ǚ", "ü ü"},  // the nearer letter the page has: one mark less
        {CodePage::Cp852, "Ørsted, Æblegrød, œuvre", "Orsted, AEblegrod, oeuvre"},
        {CodePage::Cp852, "c\u030Caj, S\u030Ckoda", "čaj, Škoda"},  // marks typed apart
        {CodePage::Cp852, "q\u030C", "q"},                          // a mark without a composed form
        {CodePage::Cp852, "„Dobrý“ – 5 € … ﬁx", "\"Dobrý\" - 5 EUR ... fix"},
        {CodePage::Windows1250, "„Dobrý“ – 5 € … ﬁx", "„Dobrý“ – 5 € … fix"},  // all on the page but ﬁ
        {CodePage::Cp852, "Ｗｉｄｅ ½", "Wide 1/2"},
        {CodePage::Cp852, "Čaj 🍵 茶", "Čaj _ _"},
        {CodePage::Cp852, "a\x1B@b\tc", "a_@b c"},  // a control byte never reaches the printer
        {CodePage::Utf8, "Čaj 🍵 ǘ", "Čaj 🍵 ǘ"},
        {CodePage::Utf8,
         "a\x1B"
         "b\xFF",
         "a_b_"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(CodePageName(c.page)) + ": " + c.text);
        EXPECT_EQ(FoldToPage(c.text, c.page), c.printed);
    }
}

// Whatever a goods name holds, a page never prints a question mark in its place, and a letter or
// sign of the Latin blocks never vanishes.
TEST(CodePage, NoCharacterBecomesAQuestionMark) {
    struct Block {
        std::uint32_t first;
        std::uint32_t last;
        bool printsSomething;
    };
    const Block blocks[] = {
        {0x00A0, 0x024F, true},   // Latin-1, Latin Extended-A and -B
        {0x1E00, 0x1EFF, true},   // Latin Extended Additional
        {0x2010, 0x2046, true},   // dashes, quotation marks, bullets
        {0x20A0, 0x20C0, true},   // currency signs
        {0xFB00, 0xFB06, true},   // Latin ligatures
        {0x0250, 0x2009, false},  // everything between: combining marks may go, nothing is "?"
        {0x204A, 0x2FFF, false},
    };
    for (const Page& p : kSingleBytePages) {
        for (const Block& block : blocks) {
            for (std::uint32_t c = block.first; c <= block.last; ++c) {
                std::string text;
                AppendUtf8(text, c);
                const std::string bytes = EncodeForPage(text, p.page);
                ASSERT_EQ(bytes.find('?'), std::string::npos) << p.iconvName << " U+" << std::hex << c;
                ASSERT_NE(DecodeWithIconv(bytes, p.iconvName), "<undecodable>") << std::hex << c;
                if (block.printsSomething) {
                    ASSERT_FALSE(bytes.empty()) << p.iconvName << " U+" << std::hex << c << " vanished";
                }
            }
        }
    }
}

}  // namespace
}  // namespace vendaro
