#pragma once
// INI ("private profile") files with the semantics the register's data files rely on:
// sections and keys compare without case, the first of duplicate keys wins, keys keep their
// place, a new key is appended after the last key of its section, a new section is appended at
// the end, a missing file reads as empty, values are read to at most 2047 characters with
// surrounding blanks and one pair of enclosing quotes removed.
//
// A ProfileFile parses its file once when constructed and writes it back whole, atomically and
// durably, on save(): an operation that changes several keys commits them as one replace.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vendaro {

class ProfileFile {
public:
    // Reads and parses the file; a missing or unreadable file is empty.
    explicit ProfileFile(std::filesystem::path path);

    const std::filesystem::path& path() const { return path_; }

    std::optional<std::string> value(std::string_view section, std::string_view key) const;
    std::string readString(std::string_view section, std::string_view key, std::string_view def) const;
    // Optional sign and decimal digits, or "$" and hexadecimal digits; anything else gives def.
    std::int64_t readInteger(std::string_view section, std::string_view key, std::int64_t def) const;
    // Written as 1/0; any non-zero integer reads as true; a value that does not convert gives def.
    bool readBool(std::string_view section, std::string_view key, bool def) const;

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
        std::string value;
        std::string raw;
    };
    struct Section {
        std::string name;
        std::vector<Entry> entries;
    };
    Section* findSection(std::string_view name);
    const Section* findSection(std::string_view name) const;
    void parse(std::string_view text);

    std::filesystem::path path_;
    std::vector<std::string> preamble_;  // lines before the first section, kept as they are
    std::vector<Section> sections_;
    bool dirty_ = false;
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
