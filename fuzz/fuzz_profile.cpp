// The profile (INI) parser and writer. Input: the bytes of a file; after the last NUL byte, if
// any, a value to write into it.
//
// Properties: every reader answers on every key without crashing; a value never exceeds the read
// limit and is valid UTF-8; saving and loading again gives the same bytes; a written value reads
// back exactly after a save and a load and leaves the other keys as they were.
#include <cstdint>
#include <iterator>
#include <map>
#include <string>
#include <string_view>
#include <utility>

#include "core/base/profile_file.h"
#include "core/base/utf8.h"
#include "fuzz_check.h"

namespace {

using vendaro::ProfileFile;

std::map<std::pair<std::string, std::string>, std::string> AllValues(const ProfileFile& p) {
    std::map<std::pair<std::string, std::string>, std::string> all;
    for (const std::string& section : p.sections()) {
        for (const std::string& key : p.keys(section)) {
            const auto value = p.value(section, key);
            FUZZ_CHECK(value.has_value());
            FUZZ_CHECK(value->size() <= vendaro::kProfileValueMax);
            FUZZ_CHECK(vendaro::IsValidUtf8(*value));
            all.emplace(std::make_pair(section, key), *value);
            const std::int64_t n = p.readInteger(section, key, 7);
            const auto parsed = vendaro::ParseProfileInteger(*value);
            FUZZ_CHECK(n == parsed.value_or(7));
            FUZZ_CHECK(p.readBool(section, key, false) == (parsed.value_or(0) != 0));
        }
    }
    return all;
}

bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (fold(a[i]) != fold(b[i])) {
            return false;
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t nul = input.rfind('\0');
    const std::string_view fileBytes = nul == std::string_view::npos ? input : input.substr(0, nul);
    const std::string_view value = nul == std::string_view::npos ? std::string_view() : input.substr(nul + 1);

    ProfileFile profile = ProfileFile::FromBytes("fuzz.ini", fileBytes);
    const auto before = AllValues(profile);

    const std::string once = profile.serialize();
    const ProfileFile again = ProfileFile::FromBytes("fuzz.ini", once);
    FUZZ_CHECK(again.serialize() == once);
    FUZZ_CHECK(AllValues(again) == before);

    // Line breaks become blanks and a value is read to the limit: those do not come back as given.
    const bool exact = value.find_first_of("\r\n") == std::string_view::npos &&
                       value.size() <= vendaro::kProfileValueMax && vendaro::IsValidUtf8(value);
    if (nul == std::string_view::npos || !exact) {
        return 0;
    }
    profile.writeString("Global", "Hodnota", value);
    const ProfileFile back = ProfileFile::FromBytes("fuzz.ini", profile.serialize());
    FUZZ_CHECK(back.value("Global", "Hodnota") == std::string(value));
    auto after = AllValues(back);
    for (auto it = after.begin(); it != after.end();) {
        it = SameName(it->first.first, "Global") && SameName(it->first.second, "Hodnota") ? after.erase(it)
                                                                                          : std::next(it);
    }
    auto expected = before;
    for (auto it = expected.begin(); it != expected.end();) {
        it = SameName(it->first.first, "Global") && SameName(it->first.second, "Hodnota") ? expected.erase(it)
                                                                                          : std::next(it);
    }
    FUZZ_CHECK(after == expected);
    return 0;
}
