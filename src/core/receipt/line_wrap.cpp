/*
 * Word-wraps one line by scanning code points, gathering a word until a space. The word plus its
 * space is appended to the current printed line, or opens a new printed line when it would pass
 * the width. The last word is placed the same way after the loop, and WrapLines concatenates the
 * results.
 */
#include "core/receipt/line_wrap.h"

#include <cstddef>

#include "core/base/utf8.h"

namespace vendaro {

std::vector<std::string> WrapLine(std::string_view line, int width) {
    // A negative width is treated as 0.
    const auto limit = static_cast<std::size_t>(width < 0 ? 0 : width);
    std::vector<std::string> printed;
    std::string output;
    std::string word;
    std::size_t outputLength = 0;
    std::size_t wordLength = 0;

    std::size_t pos = 0;
    while (pos < line.size()) {
        const std::size_t start = pos;
        NextCodePoint(line, pos);
        const std::string_view ch = line.substr(start, pos - start);
        if (ch != " ") {
            word += ch;
            ++wordLength;
            continue;
        }
        // The test leaves out the word's space. At width 10, "abc defgh ij" gives "abc defgh " (4
        // + 5 ≤ 10), and "ij" then fails 10 + 2 > 10 and goes to a line of its own.
        if (outputLength + wordLength > limit) {
            printed.push_back(std::move(output));
            output = word + ' ';
            outputLength = wordLength + 1;
        } else {
            output += word;
            output += ' ';
            outputLength += wordLength + 1;
        }
        word.clear();
        wordLength = 0;
    }

    if (outputLength + wordLength > limit) {
        printed.push_back(std::move(output));
        printed.push_back(std::move(word));
    } else {
        printed.push_back(output + word);
    }
    return printed;
}

std::vector<std::string> WrapLines(const std::vector<std::string>& lines, int width) {
    std::vector<std::string> printed;
    for (const auto& line : lines) {
        auto wrapped = WrapLine(line, width);
        printed.insert(printed.end(), std::make_move_iterator(wrapped.begin()),
                       std::make_move_iterator(wrapped.end()));
    }
    return printed;
}

}  // namespace vendaro
