#pragma once
// The text form the ledger's records share (the transaction record and the shop outbox's entries):
// "key value" lines, and pieces of any bytes: the piece's length on its key's line, then the bytes
// and a line end, so that any text (a name with a line end, a whole card) travels unchanged.
#include <charconv>
#include <cstddef>
#include <string>
#include <string_view>

#include "core/base/clock.h"

namespace vendaro {

void RecordField(std::string& out, std::string_view key, std::string_view value);
void RecordBlob(std::string& out, std::string_view key, std::string_view bytes);
// "year month day hour minute second"
std::string RecordMoment(const LocalTime& t);
bool ParseRecordMoment(std::string_view text, LocalTime& t);

class RecordReader {
  public:
    explicit RecordReader(std::string_view bytes) : all_(bytes), rest_(bytes) {}
    bool atEnd() const { return rest_.empty(); }
    // How many bytes have been read.
    std::size_t consumed() const { return all_.size() - rest_.size(); }
    // The next line, split at its first blank into key and value.
    bool line(std::string_view& key, std::string_view& value);
    // The piece whose length `lengthText` gave.
    bool blob(std::string_view lengthText, std::string& out);
    // A key's line with a length and its piece.
    bool piece(std::string& key, std::string& value);

    template <typename T>
    static bool Number(std::string_view text, T& value) {
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
        return ec == std::errc() && end == text.data() + text.size() && !text.empty();
    }

  private:
    std::string_view all_;
    std::string_view rest_;
};

}  // namespace vendaro
