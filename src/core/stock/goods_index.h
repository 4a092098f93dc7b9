#pragma once
// Finding goods by name: an index of the stock cards kept in memory, so that each key typed into
// the search field looks at names already folded instead of opening ten thousand files.
//
// A name matches when every word of the query begins a word of the name; a code matches when it
// begins with the whole query. Letter case and diacritics are ignored on both sides ("rohlik"
// finds "Rohlík tukový"). refresh() follows the card folder: a card whose file changed (written,
// replaced, imported, deleted, added by hand) is read again, the others are kept.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vendaro {

// The text as the search compares it: Latin letters without their diacritics, in lower case
// (Č → c, Ů → u, ß → s); other characters as they are. Bytes that are not UTF-8 are kept.
std::string FoldForSearch(std::string_view text);

struct GoodsMatch {
    std::string code;
    std::string name;   // Jmeno as the sale reads it ("beze jména" when missing)
    std::string price;  // Cena as stored, shown unformatted like on a goods button
};

class GoodsIndex {
  public:
    explicit GoodsIndex(std::filesystem::path dataDir);

    // Reads the cards that changed since the last refresh and drops those that are gone.
    void refresh();
    // Adds or replaces one card as the caller knows it, without reading the folder (tests, and
    // the benchmark's large shops).
    void put(std::string code, std::string name, std::string price = "0");

    // The matches of the query in Czech order of their names, names that begin with the query's
    // first word first; at most limit of them. An empty query (or blanks only) matches nothing.
    std::vector<GoodsMatch> find(std::string_view query, std::size_t limit) const;
    // The number of matches find() would give without a limit.
    std::size_t count(std::string_view query) const;

    std::size_t size() const { return entries_.size(); }

  private:
    struct Entry {
        std::string code;
        std::string name;
        std::string price;
        std::string foldedCode;
        std::string foldedName;  // words separated by single blanks, leading blank added
        std::int64_t stamp = 0;  // modification time of the file when read
        std::uintmax_t bytes = 0;
    };
    // Position of each entry by name order; rebuilt when the set of names changes.
    void order() const;
    // 0: no match, 1: match, 2: the name begins with the first word (shown first).
    static int rank(const Entry& e, std::string_view foldedQuery, const std::vector<std::string>& words);
    struct Match {
        std::size_t entry;
        int rank;
    };
    // Every match of the query in name order. The last answer is kept: asked again it is given
    // as it is, and a query that extends it (the next key typed) looks only at its matches.
    const std::vector<Match>& matches(std::string_view query) const;

    std::filesystem::path dataDir_;
    std::vector<Entry> entries_;
    std::unordered_map<std::string, std::size_t> byCode_;
    // Built on the first search after a change.
    mutable std::vector<std::size_t> byName_;
    mutable bool ordered_ = true;
    mutable std::string lastQuery_;
    mutable std::vector<Match> lastMatches_;
    mutable bool cached_ = false;
};

}  // namespace vendaro
