#pragma once
// INI ("private profile") files with the semantics the register's data files rely on:
// sections and keys compare without case, the first of duplicate keys wins, keys keep their
// place, a new key is appended after the last key of its section, a new section is appended at
// the end, a missing file reads as empty, values are read to at most 2047 characters with
// surrounding blanks and one pair of enclosing quotes removed. Files are read as UTF-8, UTF-16 or
// Windows-1250 (see DecodeText) and written as UTF-8 with CR LF line ends.
//
// A ProfileFile parses its file once when constructed and writes it back whole, atomically and
// durably, on save(): an operation that changes several keys commits them as one replace.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vendaro {

// A value is read to at most this many bytes (never cutting a UTF-8 sequence).
inline constexpr std::size_t kProfileValueMax = 2047;

// The integer readers' conversion: optional sign and decimal digits, or optional sign, "$" and
// up to 16 hexadecimal digits; nothing else (no blanks, no trailing text, no overflow).
std::optional<std::int64_t> ParseProfileInteger(std::string_view text);

class ProfileFile {
public:
    // Reads and parses the file; a missing or unreadable file is empty (an unreadable one is
    // never overwritten: save() throws WriteError).
    explicit ProfileFile(std::filesystem::path path);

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
    void eraseKey(std::string_view section, std::string_view key);
    // Drops every section and key (the next save writes an empty file).
    void clear();

    // True when a write changed something since the last load or save.
    bool dirty() const { return dirty_; }
    // Writes the whole file atomically and durably (temporary file, fsync, rename, fsync of the
    // folder). Throws WriteError("Unable to write to <path>") when that fails; the old file stays.
    void save();

    // The exact bytes save() would write.
    std::string serialize() const;

private:
    struct Entry {
        std::string key;    // empty for a line that is not key=value (kept verbatim in raw)
        std::string value;  // blanks and one pair of enclosing quotes removed, not yet cut
        std::string raw;
    };
    struct Section {
        std::string name;
        std::string header;  // the "[name]" line as it stands in the file
        std::vector<Entry> entries;
        std::unordered_map<std::string, std::size_t> index;  // folded key -> first entry
        void reindex();
    };
    Section* findSection(std::string_view name);
    const Section* findSection(std::string_view name) const;
    const Entry* findEntry(std::string_view section, std::string_view key) const;
    void parse(std::string_view text);
    void reindexSections();

    std::filesystem::path path_;
    std::vector<std::string> preamble_;  // lines before the first section, kept as they are
    std::vector<Section> sections_;
    std::unordered_map<std::string, std::size_t> sectionIndex_;  // folded name -> first section
    bool dirty_ = false;
    bool unreadable_ = false;  // the file exists but could not be read: save() must not replace it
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
