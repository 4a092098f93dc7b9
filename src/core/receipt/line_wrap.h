#pragma once
// Word wrap of printed receipt lines. Lengths count characters (UTF-8 code points), and only the
// space character separates words.
#include <string>
#include <string_view>
#include <vector>

namespace vendaro {

// The printed lines of one text line at width characters per line: a line of at most width
// characters comes back unchanged (an empty line as one empty line); a longer one is broken
// before the word that would pass width. Words are never split, continuation lines are not
// indented, a printed line keeps the trailing space of its last word, and a first word that is
// already too long is preceded by an empty printed line.
std::vector<std::string> WrapLine(std::string_view line, int width);

// WrapLine of every line, in order.
std::vector<std::string> WrapLines(const std::vector<std::string>& lines, int width);

}  // namespace vendaro
