#pragma once
// INI ("private profile") files with the semantics the register's data files rely on:
// sections and keys compare without case, the first of duplicate keys wins, keys keep their
// place, a new key is appended after the last key of its section, a new section is appended at
// the end, a missing file reads as empty, values are read to at most 2047 characters with
// surrounding blanks and one pair of enclosing quotes removed. Files are read as UTF-8, UTF-16 or
// Windows-1250 (see DecodeText) and written as UTF-8 with CR LF line ends. A value that reading
// would change (outer blanks, or one enclosing pair of quotes) is written inside one more pair of
// double quotes, so every value written reads back as it was (line breaks excepted, see below).
//
// A ProfileFile parses its file once when constructed and writes it back whole, atomically and
// durably, on save(): an operation that changes several keys commits them as one replace.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vendaro {

// A value is read to at most this many bytes (never cutting a UTF-8 sequence).
inline constexpr std::size_t kProfileValueMax = 2047;

// The integer readers' conversion: optional sign and decimal digits, or optional sign, "$" and
// up to 16 hexadecimal digits; nothing else (no blanks, no trailing text, no overflow, and not
// "-$8000000000000000", whose negation does not exist).
std::optional<std::int64_t> ParseProfileInteger(std::string_view text);

class ProfileFile {
  public:
    // Reads and parses the file; a missing or unreadable file is empty (an unreadable one is
    // never overwritten: save() throws WriteError).
    explicit ProfileFile(std::filesystem::path path);

    // The profile the file would give if it held these bytes; nothing is read, save() writes to
    // path. For bytes that come from elsewhere than the disk (a parser fed by a fuzzer).
    static ProfileFile FromBytes(std::filesystem::path path, std::string_view bytes);

    // Reads like the constructor and also keeps the bytes the file held, for an operation that
    // must be able to put the file back exactly as it was without reading it again (see
    // TransactionScope).
    static ProfileFile ReadKeepingBytes(std::filesystem::path path);
    // Made by ReadKeepingBytes (copies keep it too).
    bool keepsBytes() const { return keepsBytes_; }
    // For a profile that keepsBytes(): the bytes its file held when this profile last read or
    // saved it; nothing when there was no file it could read (missing, or unreadable()).
    const std::optional<std::string>& diskBytes() const { return diskBytes_; }

    const std::filesystem::path& path() const { return path_; }

    std::optional<std::string> value(std::string_view section, std::string_view key) const;
    std::string readString(std::string_view section, std::string_view key, std::string_view def) const;
    // Optional sign and decimal digits, or "$" and hexadecimal digits; anything else gives def.
    std::int64_t readInteger(std::string_view section, std::string_view key, std::int64_t def) const;
    // Written as 1/0; any non-zero integer reads as true; a value that does not convert gives def.
    bool readBool(std::string_view section, std::string_view key, bool def) const;

    // Line breaks in a section, key or value are written as spaces: they would split the line
    // and could plant keys of their own.
    void writeString(std::string_view section, std::string_view key, std::string_view value);
    void writeInteger(std::string_view section, std::string_view key, std::int64_t value);
    void writeBool(std::string_view section, std::string_view key, bool value);

    bool hasSection(std::string_view section) const;
    std::vector<std::string> sections() const;
    std::vector<std::string> keys(std::string_view section) const;
    void eraseSection(std::string_view section);
    // Erases every section whose name the predicate accepts, in one pass: erasing many sections
    // one by one would rebuild the index each time.
    void eraseSectionsIf(const std::function<bool(std::string_view name)>& erase);
    void eraseKey(std::string_view section, std::string_view key);
    // Drops every section and key (the next save writes an empty file).
    void clear();

    // True when a write changed something since the last load or save.
    bool dirty() const { return dirty_; }
    // True when something exists under the name but could not be read (a folder, a pipe, no
    // permission): it reads as empty, but save() throws rather than replace it.
    bool unreadable() const { return unreadable_; }
    // Writes the whole file atomically and durably (temporary file, fsync, rename, fsync of the
    // folder). Throws WriteError("Unable to write to <path>") when that fails; the old file stays.
    void save();

    // The exact bytes save() would write.
    std::string serialize() const;

  private:
    // Where a piece of text lies: in the file text read at construction, or in a line's own text.
    struct Span {
        std::size_t pos = 0, len = 0;
    };
    struct Line {
        Span raw;  // the line within text_, unless owned
        bool owned = false;
        std::string own;  // a line this object wrote
        Span key;         // within the line; empty: not a key line (blank, comment, no "=")
        Span value;       // within the line: blanks and one pair of enclosing quotes removed
    };
    // Open-addressing table of item numbers by name without ASCII case; the first item under a
    // name wins. A bucket holds (hash << 32) | (item + 1); 0 is free.
    struct NameIndex {
        std::vector<std::uint64_t> buckets;  // not "slots": that is a Qt macro in files that include Qt first
        std::size_t count = 0;
    };
    struct Section {
        Line header;  // "[name]"; its key span holds the name
        std::vector<Line> lines;
        NameIndex keys;
    };

    ProfileFile() = default;
    void load(bool keepBytes);
    std::string_view text(const Line& line) const;
    std::string_view keyOf(const Line& line) const;
    std::string_view valueOf(const Line& line) const;
    std::string_view nameOf(const Section& section) const;
    Section* findSection(std::string_view name);
    const Section* findSection(std::string_view name) const;
    const Line* findLine(std::string_view section, std::string_view key) const;
    void parse();
    void indexSection(Section& section) const;
    void indexSections();

    std::filesystem::path path_;
    std::string text_;            // the file as read, decoded to UTF-8
    std::vector<Line> preamble_;  // lines before the first section, kept as they are
    std::vector<Section> sections_;
    NameIndex sectionIndex_;
    bool dirty_ = false;
    bool unreadable_ = false;  // the file exists but could not be read: save() must not replace it
    bool keepsBytes_ = false;
    std::optional<std::string> diskBytes_;  // kept only when keepsBytes_
};

// One-shot helpers in the manner of the private-profile functions: each opens the file, reads or
// writes one key and (for writes) saves it durably before returning.
std::string ReadProfileString(const std::filesystem::path& file, std::string_view section,
                              std::string_view key, std::string_view def);
std::int64_t ReadProfileInteger(const std::filesystem::path& file, std::string_view section,
                                std::string_view key, std::int64_t def);
void WriteProfileString(const std::filesystem::path& file, std::string_view section, std::string_view key,
                        std::string_view value);

}  // namespace vendaro
