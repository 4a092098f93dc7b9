/*
 * Writes and reads the ledger's record text. A field is a key, a blank and a value on one line. A
 * blob is a field whose value is a byte count, followed by exactly that many bytes and a newline.
 * RecordReader walks a view from its front. Its piece combines line and blob and rewinds on
 * failure, so a caller can test for a piece without losing its place.
 */
#include "core/ledger/record_text.h"

namespace vendaro {

void RecordField(std::string& out, std::string_view key, std::string_view value) {
    out += key;
    out += ' ';
    out += value;
    out += '\n';
}

// Example: key Jmeno with bytes "a\nb" gives "Jmeno 3\na\nb\n", so the newline inside travels as
// data.
void RecordBlob(std::string& out, std::string_view key, std::string_view bytes) {
    RecordField(out, key, std::to_string(bytes.size()));
    out += bytes;
    out += '\n';
}

std::string RecordMoment(const LocalTime& t) {
    return std::to_string(t.year) + ' ' + std::to_string(t.month) + ' ' + std::to_string(t.day) + ' ' +
           std::to_string(t.hour) + ' ' + std::to_string(t.minute) + ' ' + std::to_string(t.second);
}

// Each of the six parts must pass Number, so an empty or non-numeric part fails. Any text after
// the sixth number is not looked at.
bool ParseRecordMoment(std::string_view text, LocalTime& t) {
    int v[6] = {};
    for (int& part : v) {
        const std::size_t blank = text.find(' ');
        // When there is no blank left, substr with npos takes the whole remaining text as this
        // part.
        if (!RecordReader::Number(text.substr(0, blank), part)) {
            return false;
        }
        text = blank == std::string_view::npos ? std::string_view() : text.substr(blank + 1);
    }
    t = LocalTime{};
    t.year = v[0];
    t.month = v[1];
    t.day = v[2];
    t.hour = v[3];
    t.minute = v[4];
    t.second = v[5];
    return true;
}

bool RecordReader::line(std::string_view& key, std::string_view& value) {
    const std::size_t end = rest_.find('\n');
    if (end == std::string_view::npos) {
        return false;
    }
    const std::string_view l = rest_.substr(0, end);
    // The line end is consumed with the line. A final line without a newline is not returned.
    rest_.remove_prefix(end + 1);
    const std::size_t blank = l.find(' ');
    key = l.substr(0, blank);
    value = blank == std::string_view::npos ? std::string_view() : l.substr(blank + 1);
    return true;
}

bool RecordReader::blob(std::string_view lengthText, std::string& out) {
    std::size_t length = 0;
    // The byte right after the piece must be its newline. This also refuses a length that reaches
    // or passes the end of the text.
    if (!Number(lengthText, length) || length >= rest_.size() || rest_[length] != '\n') {
        return false;
    }
    out.assign(rest_.substr(0, length));
    rest_.remove_prefix(length + 1);
    return true;
}

bool RecordReader::piece(std::string& key, std::string& value) {
    const std::string_view before = rest_;
    std::string_view k, length;
    // A piece's line always has its blank and a length.
    if (rest_.substr(0, rest_.find('\n')).find(' ') == std::string_view::npos || !line(k, length) ||
        !blob(length, value)) {
        // Restoring the view means a failed piece consumes nothing.
        rest_ = before;
        return false;
    }
    key.assign(k);
    return true;
}

}  // namespace vendaro
