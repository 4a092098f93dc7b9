#include "core/base/csv_cell.h"

namespace vendaro {

namespace {

bool StartsFormula(char c) {
    return c == '=' || c == '+' || c == '-' || c == '@' || c == '\t' || c == '\r';
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// A signed decimal number with a comma or a full stop: a spreadsheet reads it as a value.
bool IsPlainNumber(std::string_view s) {
    if (!s.empty() && (s.front() == '-' || s.front() == '+')) {
        s.remove_prefix(1);
    }
    bool digits = false;
    bool separator = false;
    for (const char c : s) {
        if (IsDigit(c)) {
            digits = true;
        } else if ((c == ',' || c == '.') && digits && !separator) {
            separator = true;
            digits = false;
        } else {
            return false;
        }
    }
    return digits;
}

// A sign alone (the card export's "-" for no category) is no formula either.
bool IsLoneSign(std::string_view s) {
    return s == "-" || s == "+";
}

}  // namespace

std::string NeutralisedCsvCell(std::string_view cell) {
    if (cell.empty() || !StartsFormula(cell.front()) || IsPlainNumber(cell) || IsLoneSign(cell)) {
        return std::string(cell);
    }
    return "'" + std::string(cell);
}

std::string_view WithoutCsvNeutraliser(std::string_view cell) {
    if (cell.size() >= 2 && cell.front() == '\'' && StartsFormula(cell[1]) &&
        !IsPlainNumber(cell.substr(1)) && !IsLoneSign(cell.substr(1))) {
        cell.remove_prefix(1);
    }
    return cell;
}

std::string QuotedCsvCell(std::string_view cell, char separator) {
    if (cell.find_first_of(std::string{separator, '"', '\r', '\n'}) == std::string_view::npos) {
        return std::string(cell);
    }
    std::string out = "\"";
    for (const char c : cell) {
        out += c;
        if (c == '"') {
            out += '"';
        }
    }
    out += '"';
    return out;
}

}  // namespace vendaro
