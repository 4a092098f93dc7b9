/*
 * Reads, edits and writes an INI-style profile while keeping each line's text as it was read. load
 * decodes the file, and parse splits it into a preamble (the lines before any section header) and
 * sections. Each line is a span of text_ with key and value spans found by ClassifyKeyLine, while
 * lines built by writeString own their text. Sections and keys are looked up through
 * open-addressing hash indexes of positions, keyed on names with ASCII letters folded, and the
 * first of equal names wins; any change that moves sections or key lines must rebuild the affected
 * index. serialize writes all lines back in order with CRLF, and save writes them atomically and
 * clears dirty_.
 */
#include "core/base/profile_file.h"

#include <algorithm>
#include <limits>
#include <system_error>

#include "core/base/atomic_file.h"
#include "core/base/errors.h"
#include "core/base/text_file.h"
#include "core/base/trim.h"
#include "core/base/utf8.h"

namespace vendaro {

namespace {

constexpr std::string_view kEol = "\r\n";

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// Only ASCII letters fold; that keeps UTF-8 sequences intact.
char FoldChar(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Drops surrounding blanks, then one pair of matching outer quotes. A value written as "a b" with
// blanks around it reads as a b, while "a' and a lone " stay as they are.
std::string_view ValueOf(std::string_view afterEquals) {
    std::string_view v = Trim(afterEquals, kSpaceAndTab);
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) {
        v = v.substr(1, v.size() - 2);
    }
    return v;
}

// A line break would split the entry into separate lines on the next read, so each one becomes a
// space.
std::string OneLine(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        if (c == '\r' || c == '\n') {
            c = ' ';
        }
    }
    return out;
}

// The text written after "=" so that ValueOf gives the value back: a value the reader would trim
// or unquote goes inside one more pair of double quotes, which the reader removes again. Quotes
// inside need no escape: only the outermost pair is ever removed.
std::string StoredValue(std::string_view value) {
    // A value with a leading blank is stored inside double quotes, and "q" is stored as ""q"";
    // ValueOf strips one pair and gives each back unchanged.
    std::string line = OneLine(value);
    const bool trimmed = !line.empty() && (IsBlank(line.front()) || IsBlank(line.back()));
    const bool quoted =
        line.size() >= 2 && (line.front() == '"' || line.front() == '\'') && line.back() == line.front();
    if (trimmed || quoted) {
        line = '"' + line + '"';
    }
    return line;
}

}  // namespace

// Takes an optional sign, then an optional $ for hexadecimal, then digits only, with no blanks. So
// -$10 is −16 and +7 is 7, while an empty text, a lone - or a lone $ gives nothing.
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
        // Sixteen hex digits fill 64 bits exactly; more cannot fit.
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
        // Hexadecimal spells the bit pattern: $FFFFFFFFFFFFFFFF is -1. "-$8000000000000000" would
        // negate the smallest integer, which has no positive counterpart: it does not convert.
        const auto bits = static_cast<std::int64_t>(magnitude);
        if (negative && bits == std::numeric_limits<std::int64_t>::min()) {
            return std::nullopt;
        }
        return negative ? -bits : bits;
    }
    constexpr std::uint64_t kMax = std::numeric_limits<std::int64_t>::max();
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        const auto d = static_cast<unsigned>(c - '0');
        // Stops before magnitude × 10 + d can pass 2^63, the magnitude of INT64_MIN, which the
        // unsigned count can hold. 9223372036854775808 passes here and is refused below unless it
        // is negative.
        if (magnitude > (kMax + 1 - d) / 10) {
            return std::nullopt;
        }
        magnitude = magnitude * 10 + d;
    }
    if (magnitude > kMax + (negative ? 1 : 0)) {
        return std::nullopt;
    }
    // Negating in unsigned arithmetic and then converting gives INT64_MIN for 2^63 without signed
    // overflow.
    return negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
}

namespace {

// 32-bit FNV-1a over the folded bytes, so names that SameName calls equal also hash alike.
std::uint32_t FoldedHash(std::string_view s) {
    std::uint32_t h = 2166136261u;
    for (const char c : s) {
        h = (h ^ static_cast<unsigned char>(FoldChar(c))) * 16777619u;
    }
    return h;
}

bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (FoldChar(a[i]) != FoldChar(b[i])) {
            return false;
        }
    }
    return true;
}

// Probes linearly from the hash's low bits up to the first empty slot; insertion keeps at least
// half the slots empty, so the loop always ends. Each slot holds the 32-bit hash above item + 1,
// with zero marking empty, and the stored hash spares most name comparisons.
template <typename Index, typename NameOf>
std::optional<std::size_t> IndexFind(const Index& index, std::string_view name, NameOf nameOf) {
    if (index.buckets.empty()) {
        return std::nullopt;
    }
    const std::uint64_t h = FoldedHash(name);
    const std::size_t mask = index.buckets.size() - 1;
    for (std::size_t i = h & mask;; i = (i + 1) & mask) {
        const std::uint64_t slot = index.buckets[i];
        if (slot == 0) {
            return std::nullopt;
        }
        const std::size_t item = (slot & 0xFFFFFFFFu) - 1;
        if ((slot >> 32u) == h && SameName(nameOf(item), name)) {
            return item;
        }
    }
}

// Adds item under name unless an earlier item holds that name already.
template <typename Index, typename NameOf>
void IndexInsert(Index& index, std::size_t item, std::string_view name, NameOf nameOf) {
    // A later duplicate is not indexed, so lookups and the name listings find the first of equal
    // names.
    if (IndexFind(index, name, nameOf)) {
        return;
    }
    // Grows before the table would pass half full: 16 slots first, then doubling, so the size
    // stays a power of two and mask works. For example, a ninth item in 16 slots gives 18 > 16 and
    // a resize to 32 slots. Slots move by their stored hash, without rereading names.
    if ((index.count + 1) * 2 > index.buckets.size()) {
        std::vector<std::uint64_t> old = std::move(index.buckets);
        index.buckets.assign(std::max<std::size_t>(16, old.size() * 2), 0);
        const std::size_t mask = index.buckets.size() - 1;
        for (const std::uint64_t slot : old) {
            if (slot != 0) {
                std::size_t i = (slot >> 32u) & mask;
                while (index.buckets[i] != 0) {
                    i = (i + 1) & mask;
                }
                index.buckets[i] = slot;
            }
        }
    }
    const std::uint64_t h = FoldedHash(name);
    const std::size_t mask = index.buckets.size() - 1;
    std::size_t i = h & mask;
    while (index.buckets[i] != 0) {
        i = (i + 1) & mask;
    }
    index.buckets[i] = (h << 32u) | (static_cast<std::uint64_t>(item) + 1);
    ++index.count;
}

// With no buckets, IndexFind returns nothing at once, and the next insert allocates 16 slots.
template <typename Index>
void IndexClear(Index& index) {
    index.buckets.clear();
    index.count = 0;
}

// inner must be a view into outer, such as a trimmed part of it.
std::size_t Offset(std::string_view inner, std::string_view outer) {
    return static_cast<std::size_t>(inner.data() - outer.data());
}

}  // namespace

// Lines that are not owned are spans of text_, so text_ must stay unchanged while they exist;
// clear drops all lines before emptying it.
std::string_view ProfileFile::text(const Line& line) const {
    return line.owned ? std::string_view(line.own)
                      : std::string_view(text_).substr(line.raw.pos, line.raw.len);
}

// Key and value spans count from the start of the line's own text, not from the start of the file.
std::string_view ProfileFile::keyOf(const Line& line) const {
    return text(line).substr(line.key.pos, line.key.len);
}

std::string_view ProfileFile::valueOf(const Line& line) const {
    return text(line).substr(line.value.pos, line.value.len);
}

std::string_view ProfileFile::nameOf(const Section& section) const {
    return keyOf(section.header);
}

namespace {

// Finds the key and the value of a "key = value" line; a line without them keeps empty spans.
template <typename LineT>
void ClassifyKeyLine(std::string_view line, LineT& out) {
    // The first '=' splits the line, so a=b=c has key a and value b=c. A line starting with ';',
    // one without '=' and one with an empty key get no key. Offsets are relative to line, from
    // which body, key and value are all cut.
    const std::string_view body = Trim(line, kSpaceAndTab);
    const std::size_t eq = body.find('=');
    if (body.empty() || body.front() == ';' || eq == std::string_view::npos) {
        return;
    }
    const std::string_view key = Trim(body.substr(0, eq), kSpaceAndTab);
    if (key.empty()) {
        return;
    }
    const std::string_view value = ValueOf(body.substr(eq + 1));
    out.key = {Offset(key, line), key.size()};
    out.value = {Offset(value, line), value.size()};
}

}  // namespace

ProfileFile::ProfileFile(std::filesystem::path path) : path_(std::move(path)) {
    load(false);
}

// Works like the constructor, but also keeps the bytes read, and after each save the bytes
// written.
ProfileFile ProfileFile::ReadKeepingBytes(std::filesystem::path path) {
    ProfileFile profile;
    profile.path_ = std::move(path);
    profile.load(true);
    return profile;
}

// When the file cannot be read, unreadable_ records whether it exists. A missing file becomes an
// empty profile that save may create, while an existing file that could not be read makes save
// throw instead of overwriting it with nothing.
void ProfileFile::load(bool keepBytes) {
    keepsBytes_ = keepBytes;
    std::string bytes;
    if (ReadFileBytes(path_, bytes)) {
        text_ = DecodeText(bytes);
        parse();
        if (keepBytes) {
            diskBytes_ = std::move(bytes);
        }
        return;
    }
    std::error_code ec;
    const auto status = std::filesystem::status(path_, ec);
    unreadable_ = std::filesystem::exists(status);
}

ProfileFile ProfileFile::FromBytes(std::filesystem::path path, std::string_view bytes) {
    ProfileFile profile;
    profile.path_ = std::move(path);
    profile.text_ = DecodeText(bytes);
    profile.parse();
    return profile;
}

// CR, LF and CRLF each end a line, and CRLF counts once: a\r\n\nb gives the lines a, an empty one
// and b. A final break adds no empty line.
void ProfileFile::parse() {
    const std::string_view all = text_;
    Section* current = nullptr;
    std::size_t start = 0;
    while (start < all.size()) {
        std::size_t stop = start;
        while (stop < all.size() && all[stop] != '\r' && all[stop] != '\n') {
            ++stop;
        }
        const std::size_t end = stop < all.size() ? stop : std::string_view::npos;
        const std::string_view line = all.substr(start, stop - start);
        Line entry;
        entry.raw = {start, line.size()};
        start = stop + 1;
        if (end != std::string_view::npos && all[end] == '\r' && start < all.size() && all[start] == '\n') {
            ++start;
        }

        const std::string_view body = Trim(line, kSpaceAndTab);
        // A header is '[' after blanks; its name is the trimmed text up to the first ']', or to
        // the end when there is none. So [ Main ] x and [Main both name Main, and the rest of the
        // line is kept only as text.
        if (!body.empty() && body.front() == '[') {
            const std::size_t close = body.find(']');
            const std::string_view name =
                Trim(body.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1),
                     kSpaceAndTab);
            entry.key = {Offset(name, line), name.size()};
            sections_.emplace_back();
            current = &sections_.back();
            current->header = std::move(entry);
            IndexInsert(sectionIndex_, sections_.size() - 1, name,
                        [this](std::size_t i) { return nameOf(sections_[i]); });
            continue;
        }
        // Lines before any header go to the preamble, where no key is indexed or read.
        if (current == nullptr) {
            preamble_.push_back(std::move(entry));
            continue;
        }
        ClassifyKeyLine(line, entry);
        current->lines.push_back(std::move(entry));
        const Line& added = current->lines.back();
        if (added.key.len != 0) {
            IndexInsert(current->keys, current->lines.size() - 1, keyOf(added),
                        [this, current](std::size_t i) { return keyOf(current->lines[i]); });
        }
    }
}

// Erasing shifts positions, so the key index is built again from every key line, with the first of
// equal keys winning again.
void ProfileFile::indexSection(Section& section) const {
    IndexClear(section.keys);
    for (std::size_t i = 0; i < section.lines.size(); ++i) {
        if (section.lines[i].key.len != 0) {
            IndexInsert(section.keys, i, keyOf(section.lines[i]),
                        [this, &section](std::size_t j) { return keyOf(section.lines[j]); });
        }
    }
}

void ProfileFile::indexSections() {
    IndexClear(sectionIndex_);
    for (std::size_t i = 0; i < sections_.size(); ++i) {
        IndexInsert(sectionIndex_, i, nameOf(sections_[i]),
                    [this](std::size_t j) { return nameOf(sections_[j]); });
    }
}

ProfileFile::Section* ProfileFile::findSection(std::string_view name) {
    const auto i = IndexFind(sectionIndex_, name, [this](std::size_t j) { return nameOf(sections_[j]); });
    return i ? &sections_[*i] : nullptr;
}

const ProfileFile::Section* ProfileFile::findSection(std::string_view name) const {
    const auto i = IndexFind(sectionIndex_, name, [this](std::size_t j) { return nameOf(sections_[j]); });
    return i ? &sections_[*i] : nullptr;
}

const ProfileFile::Line* ProfileFile::findLine(std::string_view section, std::string_view key) const {
    const Section* s = findSection(section);
    if (s == nullptr) {
        return nullptr;
    }
    const auto i = IndexFind(s->keys, key, [this, s](std::size_t j) { return keyOf(s->lines[j]); });
    return i ? &s->lines[*i] : nullptr;
}

// Gives nothing only for a missing section or key; an empty value gives an empty string. The value
// is cut by Utf8Prefix to kProfileValueMax.
std::optional<std::string> ProfileFile::value(std::string_view section, std::string_view key) const {
    const Line* line = findLine(section, key);
    if (line == nullptr) {
        return std::nullopt;
    }
    return std::string(Utf8Prefix(valueOf(*line), kProfileValueMax));
}

std::string ProfileFile::readString(std::string_view section, std::string_view key,
                                    std::string_view def) const {
    auto v = value(section, key);
    return v ? std::move(*v) : std::string(def);
}

// A missing key and a value that ParseProfileInteger refuses both give def.
std::int64_t ProfileFile::readInteger(std::string_view section, std::string_view key,
                                      std::int64_t def) const {
    const Line* line = findLine(section, key);
    if (line == nullptr) {
        return def;
    }
    return ParseProfileInteger(Utf8Prefix(valueOf(*line), kProfileValueMax)).value_or(def);
}

// Any non-zero integer is true; text that is no integer gives def.
bool ProfileFile::readBool(std::string_view section, std::string_view key, bool def) const {
    return readInteger(section, key, def ? 1 : 0) != 0;
}

void ProfileFile::writeString(std::string_view sectionName, std::string_view keyName,
                              std::string_view valueText) {
    // Names are cleaned the way parse would read them back, so a section name given as " Main "
    // finds the section [Main].
    const std::string sectionClean(Trim(OneLine(sectionName), kSpaceAndTab));
    const std::string keyClean(Trim(OneLine(keyName), kSpaceAndTab));
    if (keyClean.empty()) {
        return;  // a line "=value" is not a key and could never be read back
    }

    Section* section = findSection(sectionClean);
    // A new section goes to the end with its own header text, and its name span starts just after
    // the '['.
    if (section == nullptr) {
        sections_.emplace_back();
        section = &sections_.back();
        section->header.owned = true;
        section->header.own = "[" + sectionClean + "]";
        section->header.key = {1, sectionClean.size()};
        IndexInsert(sectionIndex_, sections_.size() - 1, sectionClean,
                    [this](std::size_t i) { return nameOf(sections_[i]); });
    }

    const auto found = IndexFind(section->keys, keyClean,
                                 [this, section](std::size_t i) { return keyOf(section->lines[i]); });
    Line fresh;
    fresh.owned = true;
    // An existing key keeps its spelling.
    fresh.own = std::string(found ? keyOf(section->lines[*found]) : std::string_view(keyClean)) + "=" +
                StoredValue(valueText);
    // The spans are found again on the new text, so a later read returns the value through ValueOf
    // exactly as stored.
    ClassifyKeyLine(fresh.own, fresh);
    if (found) {
        Line& line = section->lines[*found];
        // Only the text is compared. An unchanged line leaves dirty_ alone, but a line Price = 5
        // written with the value 5 becomes Price=5 and marks the profile dirty.
        if (text(line) != fresh.own) {
            line = std::move(fresh);
            dirty_ = true;
        }
        return;
    }

    // After the last key of the section, ahead of any trailing blank or comment lines; only
    // key-less lines follow that point, so the index stays valid.
    std::size_t at = 0;
    // When the section has no key line, the new key goes first, ahead of any blank or comment
    // lines.
    for (std::size_t i = section->lines.size(); i > 0; --i) {
        if (section->lines[i - 1].key.len != 0) {
            at = i;
            break;
        }
    }
    section->lines.insert(section->lines.begin() + static_cast<std::ptrdiff_t>(at), std::move(fresh));
    IndexInsert(section->keys, at, keyClean,
                [this, section](std::size_t i) { return keyOf(section->lines[i]); });
    dirty_ = true;
}

// Decimal text, which ParseProfileInteger reads back for every int64, INT64_MIN included.
void ProfileFile::writeInteger(std::string_view section, std::string_view key, std::int64_t value) {
    writeString(section, key, std::to_string(value));
}

void ProfileFile::writeBool(std::string_view section, std::string_view key, bool value) {
    writeString(section, key, value ? "1" : "0");
}

bool ProfileFile::hasSection(std::string_view section) const {
    return findSection(section) != nullptr;
}

// A section is listed only when the index maps its name to its own position, so equal names appear
// once, as first spelt: [A] followed by [a] lists A.
std::vector<std::string> ProfileFile::sections() const {
    std::vector<std::string> names;
    for (std::size_t i = 0; i < sections_.size(); ++i) {
        const std::string_view name = nameOf(sections_[i]);
        if (IndexFind(sectionIndex_, name, [this](std::size_t j) { return nameOf(sections_[j]); }) == i) {
            names.emplace_back(name);
        }
    }
    return names;
}

// Works the same way for keys and skips key-less lines; only the first section of that name is
// searched.
std::vector<std::string> ProfileFile::keys(std::string_view section) const {
    std::vector<std::string> names;
    const Section* s = findSection(section);
    if (s == nullptr) {
        return names;
    }
    for (std::size_t i = 0; i < s->lines.size(); ++i) {
        const std::string_view key = keyOf(s->lines[i]);
        if (!key.empty() &&
            IndexFind(s->keys, key, [this, s](std::size_t j) { return keyOf(s->lines[j]); }) == i) {
            names.emplace_back(key);
        }
    }
    return names;
}

// Removes every section of that name, duplicates included, comparing with ASCII case folded.
void ProfileFile::eraseSection(std::string_view section) {
    eraseSectionsIf([section](std::string_view name) { return SameName(name, section); });
}

// Erasing moves later sections, so the index is rebuilt, and a duplicate behind an erased first
// one becomes the one found. When nothing is erased, dirty_ is left alone.
void ProfileFile::eraseSectionsIf(const std::function<bool(std::string_view name)>& erase) {
    const auto before = sections_.size();
    std::erase_if(sections_, [&](const Section& s) { return erase(nameOf(s)); });
    if (sections_.size() != before) {
        indexSections();
        dirty_ = true;
    }
}

// Removes every line with that key, but only in the first section of that name.
void ProfileFile::eraseKey(std::string_view section, std::string_view key) {
    Section* s = findSection(section);
    if (s == nullptr) {
        return;
    }
    const auto before = s->lines.size();
    std::erase_if(s->lines,
                  [&](const Line& line) { return line.key.len != 0 && SameName(keyOf(line), key); });
    if (s->lines.size() != before) {
        indexSection(*s);
        dirty_ = true;
    }
}

// An already empty profile does not become dirty.
void ProfileFile::clear() {
    if (!preamble_.empty() || !sections_.empty()) {
        dirty_ = true;
    }
    preamble_.clear();
    sections_.clear();
    IndexClear(sectionIndex_);
    text_.clear();
}

// Measures first so that out is allocated once. The preamble comes first, and every line, the last
// included, ends with CRLF.
std::string ProfileFile::serialize() const {
    std::size_t size = 0;
    const auto measure = [&](const Line& line) { size += text(line).size() + kEol.size(); };
    for (const auto& line : preamble_) {
        measure(line);
    }
    for (const auto& s : sections_) {
        measure(s.header);
        for (const auto& line : s.lines) {
            measure(line);
        }
    }
    std::string out;
    out.reserve(size);
    const auto put = [&](const Line& line) {
        out += text(line);
        out += kEol;
    };
    for (const auto& line : preamble_) {
        put(line);
    }
    for (const auto& s : sections_) {
        put(s.header);
        for (const auto& line : s.lines) {
            put(line);
        }
    }
    return out;
}

// An existing file that could not be read is never overwritten; the WriteError names its path.
void ProfileFile::save() {
    if (unreadable_) {
        throw WriteError(path_.string());
    }
    std::string bytes = serialize();
    WriteFileAtomic(path_, bytes);
    dirty_ = false;
    if (keepsBytes_) {
        diskBytes_ = std::move(bytes);
    }
}

// Each call loads and parses the whole file.
std::string ReadProfileString(const std::filesystem::path& file, std::string_view section,
                              std::string_view key, std::string_view def) {
    return ProfileFile(file).readString(section, key, def);
}

std::int64_t ReadProfileInteger(const std::filesystem::path& file, std::string_view section,
                                std::string_view key, std::int64_t def) {
    return ProfileFile(file).readInteger(section, key, def);
}

void WriteProfileString(const std::filesystem::path& file, std::string_view section, std::string_view key,
                        std::string_view value) {
    ProfileFile profile(file);
    profile.writeString(section, key, value);
    // Saves only when something changed, so writing the value already there leaves the file
    // untouched.
    if (profile.dirty()) {
        profile.save();
    }
}

}  // namespace vendaro
