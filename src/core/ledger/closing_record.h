#pragma once
// The closing's own record: the time of the last closing (Uzaverky.dat, key Predchozi), written
// together with the emptying of the sales journal.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/base/clock.h"

namespace vendaro {

inline constexpr const char* kClosingRecordFile = "Uzaverky.dat";

// The short date and long time of a Czech system: 05.03.2024 9:07:03.
std::string CzechDateTime(const LocalTime& t);
// Reads that text back (leading zeros optional); nothing for a text that is not a valid one.
std::optional<LocalTime> ParseCzechDateTime(std::string_view text);

// Predchozi of Uzaverky.dat; the current time when it is missing or unreadable.
LocalTime ReadPredchozi(const std::filesystem::path& dataDir, const Clock& clock);

// The closing at moment: Predchozi takes its time (and the keys given join it in section Global,
// in their order) and the journal is emptied, both under the transaction record. A step that
// fails is given back (Czech, for the operator) and the other still runs, as the closing always
// did.
using ClosingKeys = std::vector<std::pair<std::string, std::string>>;
std::vector<std::string> RecordClosing(const std::filesystem::path& dataDir, const LocalTime& moment,
                                       const ClosingKeys& keys = {});

}  // namespace vendaro
