#include "core/base/profile_file.h"

#include <limits>
#include <system_error>

#include "core/base/atomic_file.h"
#include "core/base/errors.h"
#include "core/base/text_file.h"
#include "core/base/utf8.h"

namespace vendaro {

namespace {

constexpr std::string_view kEol = "\r\n";

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) {
        s.remove_prefix(1);
    }
    while (!s.empty() && IsBlank(s.back())) {
        s.remove_suffix(1);
    }
    return s;
}

// Only ASCII letters fold; that keeps UTF-8 sequences intact.
std::string Fold(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return out;
}

std::string ValueOf(std::string_view afterEquals) {
    std::string_view v = Trim(afterEquals);
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) {
        v = v.substr(1, v.size() - 2);
    }
    return std::string(v);
}

std::string OneLine(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        if (c == '\r' || c == '\n') {
            c = ' ';
        }
    }
    return out;
}

}  // namespace

std::optional<std::int64_t> ParseProfileInteger(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    const bool hex = !text.empty() && text.front() == '$';
    if (hex) {
        text.remove_prefix(1);
    }
    if (text.empty()) {
        return std::nullopt;
    }
    std::uint64_t magnitude = 0;
    if (hex) {
        if (text.size() > 16) {
            return std::nullopt;
        }
        for (const char c : text) {
            int d = -1;
            if (c >= '0' && c <= '9') {
                d = c - '0';
            } else if (c >= 'a' && c <= 'f') {
                d = c - 'a' + 10;
            } else if (c >= 'A' && c <= 'F') {
                d = c - 'A' + 10;
            }
            if (d < 0) {
                return std::nullopt;
            }
            magnitude = magnitude * 16 + static_cast<unsigned>(d);
        }
        // Hexadecimal spells the bit pattern: $FFFFFFFFFFFFFFFF is -1.
        const auto bits = static_cast<std::int64_t>(magnitude);
        return negative ? -bits : bits;
    }
    constexpr std::uint64_t kMax = std::numeric_limits<std::int64_t>::max();
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        const auto d = static_cast<unsigned>(c - '0');
        if (magnitude > (kMax + 1 - d) / 10) {
            return std::nullopt;
        }
        magnitude = magnitude * 10 + d;
    }
    if (magnitude > kMax + (negative ? 1 : 0)) {
        return std::nullopt;
    }
    return negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
}

void ProfileFile::Section::reindex() {
    index.clear();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (!entries[i].key.empty()) {
            index.try_emplace(Fold(entries[i].key), i);
        }
    }
}

ProfileFile::ProfileFile(std::filesystem::path path) : path_(std::move(path)) {
    std::string bytes;
    if (ReadFileBytes(path_, bytes)) {
        parse(DecodeText(bytes));
        return;
    }
    std::error_code ec;
    const auto status = std::filesystem::status(path_, ec);
    unreadable_ = std::filesystem::exists(status);
}

void ProfileFile::parse(std::string_view text) {
    Section* current = nullptr;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find_first_of("\r\n", start);
        const std::string_view line = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (end == std::string_view::npos) {
            start = text.size();
        } else {
            start = end + 1;
            if (text[end] == '\r' && start < text.size() && text[start] == '\n') {
                ++start;
            }
        }

        const std::string_view body = Trim(line);
        if (!body.empty() && body.front() == '[') {
            const std::size_t close = body.find(']');
            Section section;
            section.name = std::string(Trim(body.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1)));
            section.header = std::string(line);
            sections_.push_back(std::move(section));
            current = &sections_.back();
            sectionIndex_.try_emplace(Fold(current->name), sections_.size() - 1);
            continue;
        }
        if (current == nullptr) {
            preamble_.emplace_back(line);
            continue;
        }
        Entry entry;
        entry.raw = std::string(line);
        const std::size_t eq = body.find('=');
        if (eq != std::string_view::npos && body.front() != ';') {
            const std::string_view key = Trim(body.substr(0, eq));
            if (!key.empty()) {
                entry.key = std::string(key);
                entry.value = ValueOf(body.substr(eq + 1));
                current->index.try_emplace(Fold(key), current->entries.size());
            }
        }
        current->entries.push_back(std::move(entry));
    }
}

void ProfileFile::reindexSections() {
    sectionIndex_.clear();
    for (std::size_t i = 0; i < sections_.size(); ++i) {
        sectionIndex_.try_emplace(Fold(sections_[i].name), i);
    }
}

ProfileFile::Section* ProfileFile::findSection(std::string_view name) {
    const auto it = sectionIndex_.find(Fold(name));
    return it == sectionIndex_.end() ? nullptr : &sections_[it->second];
}

const ProfileFile::Section* ProfileFile::findSection(std::string_view name) const {
    const auto it = sectionIndex_.find(Fold(name));
    return it == sectionIndex_.end() ? nullptr : &sections_[it->second];
}

const ProfileFile::Entry* ProfileFile::findEntry(std::string_view section, std::string_view key) const {
    const Section* s = findSection(section);
    if (s == nullptr) {
        return nullptr;
    }
    const auto it = s->index.find(Fold(key));
    return it == s->index.end() ? nullptr : &s->entries[it->second];
}

std::optional<std::string> ProfileFile::value(std::string_view section, std::string_view key) const {
    const Entry* e = findEntry(section, key);
    if (e == nullptr) {
        return std::nullopt;
    }
    return std::string(Utf8Prefix(e->value, kProfileValueMax));
}

std::string ProfileFile::readString(std::string_view section, std::string_view key, std::string_view def) const {
    auto v = value(section, key);
    return v ? std::move(*v) : std::string(def);
}

std::int64_t ProfileFile::readInteger(std::string_view section, std::string_view key, std::int64_t def) const {
    const auto v = value(section, key);
    if (!v) {
        return def;
    }
    return ParseProfileInteger(*v).value_or(def);
}

bool ProfileFile::readBool(std::string_view section, std::string_view key, bool def) const {
    return readInteger(section, key, def ? 1 : 0) != 0;
}

void ProfileFile::writeString(std::string_view sectionName, std::string_view keyName, std::string_view valueText) {
    const std::string sectionClean = OneLine(Trim(sectionName));
    const std::string keyClean = OneLine(Trim(keyName));
    const std::string valueClean = OneLine(valueText);
    if (keyClean.empty()) {
        return;  // a line "=value" is not a key and could never be read back
    }

    Section* section = findSection(sectionClean);
    if (section == nullptr) {
        Section fresh;
        fresh.name = sectionClean;
        fresh.header = "[" + sectionClean + "]";
        sections_.push_back(std::move(fresh));
        section = &sections_.back();
        sectionIndex_.try_emplace(Fold(sectionClean), sections_.size() - 1);
    }

    const std::string folded = Fold(keyClean);
    const auto it = section->index.find(folded);
    if (it != section->index.end()) {
        Entry& e = section->entries[it->second];
        std::string raw = e.key + "=" + valueClean;
        if (raw != e.raw) {
            e.raw = std::move(raw);
            e.value = ValueOf(valueClean);
            dirty_ = true;
        }
        return;
    }

    // After the last key of the section, ahead of any trailing blank or comment lines; only
    // key-less lines follow that point, so the index stays valid.
    std::size_t at = 0;
    for (std::size_t i = section->entries.size(); i > 0; --i) {
        if (!section->entries[i - 1].key.empty()) {
            at = i;
            break;
        }
    }
    Entry e;
    e.key = keyClean;
    e.value = ValueOf(valueClean);
    e.raw = keyClean + "=" + valueClean;
    section->entries.insert(section->entries.begin() + static_cast<std::ptrdiff_t>(at), std::move(e));
    section->index.emplace(folded, at);
    dirty_ = true;
}

void ProfileFile::writeInteger(std::string_view section, std::string_view key, std::int64_t value) {
    writeString(section, key, std::to_string(value));
}

void ProfileFile::writeBool(std::string_view section, std::string_view key, bool value) {
    writeString(section, key, value ? "1" : "0");
}

bool ProfileFile::hasSection(std::string_view section) const { return findSection(section) != nullptr; }

std::vector<std::string> ProfileFile::sections() const {
    std::vector<std::string> names;
    for (std::size_t i = 0; i < sections_.size(); ++i) {
        const auto it = sectionIndex_.find(Fold(sections_[i].name));
        if (it != sectionIndex_.end() && it->second == i) {
            names.push_back(sections_[i].name);
        }
    }
    return names;
}

std::vector<std::string> ProfileFile::keys(std::string_view section) const {
    std::vector<std::string> names;
    const Section* s = findSection(section);
    if (s == nullptr) {
        return names;
    }
    for (std::size_t i = 0; i < s->entries.size(); ++i) {
        const Entry& e = s->entries[i];
        if (!e.key.empty()) {
            const auto it = s->index.find(Fold(e.key));
            if (it != s->index.end() && it->second == i) {
                names.push_back(e.key);
            }
        }
    }
    return names;
}

void ProfileFile::eraseSection(std::string_view section) {
    const std::string folded = Fold(section);
    const auto before = sections_.size();
    std::erase_if(sections_, [&](const Section& s) { return Fold(s.name) == folded; });
    if (sections_.size() != before) {
        reindexSections();
        dirty_ = true;
    }
}

void ProfileFile::eraseKey(std::string_view section, std::string_view key) {
    Section* s = findSection(section);
    if (s == nullptr) {
        return;
    }
    const std::string folded = Fold(key);
    const auto before = s->entries.size();
    std::erase_if(s->entries, [&](const Entry& e) { return !e.key.empty() && Fold(e.key) == folded; });
    if (s->entries.size() != before) {
        s->reindex();
        dirty_ = true;
    }
}

void ProfileFile::clear() {
    if (!preamble_.empty() || !sections_.empty()) {
        dirty_ = true;
    }
    preamble_.clear();
    sections_.clear();
    sectionIndex_.clear();
}

std::string ProfileFile::serialize() const {
    std::size_t size = 0;
    for (const auto& line : preamble_) {
        size += line.size() + kEol.size();
    }
    for (const auto& s : sections_) {
        size += s.header.size() + kEol.size();
        for (const auto& e : s.entries) {
            size += e.raw.size() + kEol.size();
        }
    }
    std::string out;
    out.reserve(size);
    const auto put = [&](const std::string& line) {
        out += line;
        out += kEol;
    };
    for (const auto& line : preamble_) {
        put(line);
    }
    for (const auto& s : sections_) {
        put(s.header);
        for (const auto& e : s.entries) {
            put(e.raw);
        }
    }
    return out;
}

void ProfileFile::save() {
    if (unreadable_) {
        throw WriteError(path_.string());
    }
    WriteFileAtomic(path_, serialize());
    dirty_ = false;
}

std::string ReadProfileString(const std::filesystem::path& file, std::string_view section, std::string_view key,
                              std::string_view def) {
    return ProfileFile(file).readString(section, key, def);
}

std::int64_t ReadProfileInteger(const std::filesystem::path& file, std::string_view section, std::string_view key,
                                std::int64_t def) {
    return ProfileFile(file).readInteger(section, key, def);
}

void WriteProfileString(const std::filesystem::path& file, std::string_view section, std::string_view key,
                        std::string_view value) {
    ProfileFile profile(file);
    profile.writeString(section, key, value);
    if (profile.dirty()) {
        profile.save();
    }
}

}  // namespace vendaro
