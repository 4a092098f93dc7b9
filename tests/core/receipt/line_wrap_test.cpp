/*
 * Checks how WrapLine splits one receipt line at a width counted in characters, not UTF-8 bytes.
 * The break falls before the word that would pass the width, the space before that word stays on
 * the printed line, and a word wider than the whole width is kept whole on a line of its own.
 * WrapLines applies this to each line in turn.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/receipt/line_wrap.h"

namespace vendaro {
namespace {

using Lines = std::vector<std::string>;

TEST(WrapLine, BreaksBeforeTheWordThatWouldPassTheWidth) {
    const std::string words45 = "Rohlík tukový 2x3,5Kč = 7Kč sazba DPH patnáct";  // 45 characters
    // 45 characters take 50 bytes because five of the letters are two bytes each in UTF-8.
    ASSERT_EQ(words45.size(), 50u);                                               // bytes
    struct Case {
        const char* name;
        std::string line;
        int width;
        Lines printed;
    };
    const Case cases[] = {
        {"empty line", "", 45, {""}},
        {"exactly the width, counted in characters", words45, 45, {words45}},
        {"one character more breaks before the last word",
         words45 + "!",
         45,
         {"Rohlík tukový 2x3,5Kč = 7Kč sazba DPH ", "patnáct!"}},
        {"a long word alone is kept whole after an empty line",
         std::string(60, '7'),
         45,
         {"", std::string(60, '7')}},
        {"a word of exactly the width is not broken", std::string(45, 'x'), 45, {std::string(45, 'x')}},
        {"the trailing space of a printed line stays, even past the width",
         "aaaa bbbb cccc",
         10,
         {"aaaa bbbb ", "cccc"}},
        {"a long word in the middle takes its own line with its space",
         "ab cdefghijklmnop qr",
         10,
         {"ab ", "cdefghijklmnop ", "qr"}},
        {"spaces in a row are empty words", "a  b", 2, {"a  ", "b"}},
        {"a leading space stays on the first printed line", " abc", 3, {" ", "abc"}},
        {"continuation lines have no indent",
         "jedna dva tři čtyři pět",
         9,
         {"jedna dva ", "tři čtyři ", "pět"}},
        {"a line ending in a space keeps it", "konec ", 45, {"konec "}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(WrapLine(c.line, c.width), c.printed);
    }
}

TEST(WrapLine, LinesAreWrappedOneByOneInOrder) {
    // An empty input line stays one empty printed line between the others.
    EXPECT_EQ(WrapLines({"ab cd", "", "ef"}, 3), (Lines{"ab ", "cd", "", "ef"}));
}

}  // namespace
}  // namespace vendaro
