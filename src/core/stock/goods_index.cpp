/*
 * Keeps every stock card's code, name and price in memory with folded copies for searching, and
 * answers search queries from them. FoldForSearch lowers ASCII letters and maps Latin letters to
 * base letters through the two tables; Words turns folded names into blank-led words. refresh
 * rereads only cards whose file time or size changed, then rebuilds the code map and the name
 * order. matches ranks entries in name order and caches the last answer, which find and count
 * share. When a query extends the previous one, matches filters only the previous matches.
 */
#include "core/stock/goods_index.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "core/base/profile_file.h"
#include "core/stock/czech_order.h"
#include "core/stock/file_names.h"
#include "core/stock/stock_card.h"

namespace vendaro {

namespace {

// Base letters of U+00C0..U+017F; '*' keeps the character (× and ÷).
constexpr std::string_view kLatin1 =
    "aaaaaaaceeeeiiii"
    "dnooooo*ouuuuyts"
    "aaaaaaaceeeeiiii"
    "dnooooo*ouuuuyty";
constexpr std::string_view kLatinExtendedA =
    "aaaaaaccccccccdd"
    "ddeeeeeeeeeegggg"
    "gggghhhhiiiiiiii"
    "iijjjjkkklllllll"
    "lllnnnnnnnnnoooo"
    "oooorrrrrrssssss"
    "ssttttttuuuuuuuu"
    "uuuuwwyyyzzzzzzs";

// The length of the UTF-8 sequence at the start of text and its code point; 0 when it is none.
std::size_t DecodeUtf8(std::string_view text, char32_t& cp) {
    const auto b0 = static_cast<unsigned char>(text[0]);
    if (b0 < 0x80) {
        cp = b0;
        return 1;
    }
    std::size_t n = 0;
    if ((b0 & 0xE0) == 0xC0) {
        n = 2;
        cp = b0 & 0x1F;
    } else if ((b0 & 0xF0) == 0xE0) {
        n = 3;
        cp = b0 & 0x0F;
    } else if ((b0 & 0xF8) == 0xF0) {
        n = 4;
        cp = b0 & 0x07;
    } else {
        return 0;
    }
    if (text.size() < n) {
        return 0;
    }
    for (std::size_t i = 1; i < n; ++i) {
        const auto b = static_cast<unsigned char>(text[i]);
        if ((b & 0xC0) != 0x80) {
            return 0;
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    return n;
}

// Applied to folded text, so only lowercase letters and digits count among ASCII. Every byte at or
// above 0x80 is kept inside a word, so characters left unfolded stay part of it.
bool IsWordCharacter(char c) {
    const auto u = static_cast<unsigned char>(c);
    return u >= 0x80 || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// The folded text as blank-separated words with a blank in front: " rohlik tukovy".
std::string Words(std::string_view folded) {
    std::string out;
    out.reserve(folded.size() + 1);
    bool inWord = false;
    for (const char c : folded) {
        if (IsWordCharacter(c)) {
            if (!inWord) {
                out += ' ';
                inWord = true;
            }
            out += c;
        } else {
            inWord = false;
        }
    }
    return out;
}

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    return text;
}

std::int64_t Stamp(const std::filesystem::file_time_type& t) {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
}

}  // namespace

// Malformed bytes are copied one at a time and decoding resumes at the next byte. Code points with
// no table entry, a table '*', or a value past the Latin Extended-A block keep their original
// bytes.
std::string FoldForSearch(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    while (!text.empty()) {
        char32_t cp = 0;
        const std::size_t n = DecodeUtf8(text, cp);
        if (n == 0) {
            out += text[0];
            text.remove_prefix(1);
            continue;
        }
        char base = 0;
        if (cp < 0x80) {
            base = (cp >= 'A' && cp <= 'Z') ? static_cast<char>(cp - 'A' + 'a') : static_cast<char>(cp);
        } else if (cp >= 0xC0 && cp < 0x100) {
            base = kLatin1[cp - 0xC0];
        } else if (cp >= 0x100 && cp < 0x180) {
            base = kLatinExtendedA[cp - 0x100];
        }
        if (base != 0 && base != '*') {
            out += base;
        } else {
            out.append(text.substr(0, n));
        }
        text.remove_prefix(n);
    }
    return out;
}

GoodsIndex::GoodsIndex(std::filesystem::path dataDir) : dataDir_(std::move(dataDir)) {}

// A code already present is replaced in its old slot, so byCode_ stays valid. Name order and the
// cached answer are marked stale. The entry's stamp stays 0, so a later refresh rereads that card
// from its file.
void GoodsIndex::put(std::string code, std::string name, std::string price) {
    Entry e;
    e.foldedCode = FoldForSearch(code);
    e.foldedName = Words(FoldForSearch(name));
    e.code = std::move(code);
    e.name = std::move(name);
    e.price = std::move(price);
    if (const auto same = byCode_.find(e.code); same != byCode_.end()) {
        entries_[same->second] = std::move(e);
    } else {
        byCode_.emplace(e.code, entries_.size());
        entries_.push_back(std::move(e));
    }
    ordered_ = false;
    cached_ = false;
}

void GoodsIndex::refresh() {
    std::vector<Entry> fresh;
    const std::vector<std::string> codes = ListStockCards(dataDir_);
    fresh.reserve(codes.size());
    // changed decides whether the name order and cache must be rebuilt. It starts true when the
    // number of cards differs.
    bool changed = codes.size() != entries_.size();
    for (const std::string& code : codes) {
        const auto path = StockCardPath(dataDir_, code);
        std::error_code ec;
        const auto time = std::filesystem::last_write_time(path, ec);
        // A failed time read gives stamp 0, which the reuse test below never trusts. That card is
        // then read again on every refresh.
        const std::int64_t stamp = ec ? 0 : Stamp(time);
        // ec is overwritten here, so the later e.bytes check reflects the size query only.
        const std::uintmax_t bytes = std::filesystem::file_size(path, ec);
        if (const auto it = byCode_.find(code); it != byCode_.end()) {
            Entry& old = entries_[it->second];
            if (old.stamp == stamp && old.bytes == bytes && stamp != 0) {
                // The name order holds positions: a card listed at another place reorders.
                changed = changed || it->second != fresh.size();
                fresh.push_back(std::move(old));
                continue;
            }
        }
        changed = true;
        const ProfileFile card(path);
        Entry e;
        e.code = code;
        e.name = ReadCardForSale(card).Jmeno;
        e.price = card.readString(kCardSection, "Cena", "0");
        e.foldedCode = FoldForSearch(e.code);
        e.foldedName = Words(FoldForSearch(e.name));
        e.stamp = stamp;
        e.bytes = ec ? 0 : bytes;
        fresh.push_back(std::move(e));
    }
    // Cards no longer listed are dropped simply by not being in fresh; byCode_ is rebuilt to the
    // new positions.
    entries_ = std::move(fresh);
    byCode_.clear();
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        byCode_.emplace(entries_[i].code, i);
    }
    // When nothing changed and the order was valid, byName_ and the cached answer stay usable
    // because every entry kept its index.
    if (changed || !ordered_) {
        order();
        cached_ = false;
    }
}

void GoodsIndex::order() const {
    byName_.resize(entries_.size());
    for (std::size_t i = 0; i < byName_.size(); ++i) {
        byName_[i] = i;
    }
    // The sort is stable, so equal names keep the folder listing's order.
    std::stable_sort(byName_.begin(), byName_.end(), [this](std::size_t a, std::size_t b) {
        return CzechLess(entries_[a].name, entries_[b].name);
    });
    ordered_ = true;
}

// Each word carries its leading blank and foldedName has one too, so find only hits word
// beginnings. With words " rohl" and " tuk" and name " rohlik tukovy", every word is found and the
// name starts with " rohl", giving 2. Failing the name test, a code starting with the whole folded
// query gives 1.
int GoodsIndex::rank(const Entry& e, std::string_view foldedQuery, const std::vector<std::string>& words) {
    bool all = !words.empty();
    for (const std::string& w : words) {
        if (e.foldedName.find(w) == std::string::npos) {
            all = false;
            break;
        }
    }
    if (all) {
        return e.foldedName.starts_with(words.front()) ? 2 : 1;
    }
    return e.foldedCode.starts_with(foldedQuery) ? 1 : 0;
}

const std::vector<GoodsIndex::Match>& GoodsIndex::matches(std::string_view query) const {
    const std::string folded = FoldForSearch(Trimmed(query));
    if (folded == lastQuery_ && cached_) {
        return lastMatches_;
    }
    if (!ordered_) {
        order();
    }
    // Each word with its blank in front: it must begin a word of the name.
    std::vector<std::string> words;
    const std::string spaced = Words(folded);
    for (std::size_t at = 0; at < spaced.size();) {
        const std::size_t next = spaced.find(' ', at + 1);
        words.push_back(spaced.substr(at, next == std::string::npos ? std::string::npos : next - at));
        at = next == std::string::npos ? spaced.size() : next;
    }
    // A key typed at the end only narrows: the goods that matched before are all there is to look at.
    const bool narrows = cached_ && !lastQuery_.empty() && folded.starts_with(lastQuery_);
    std::vector<Match> found;
    const auto consider = [&](std::size_t i) {
        if (const int r = rank(entries_[i], folded, words); r > 0) {
            found.push_back({i, r});
        }
    };
    if (folded.empty()) {
        // Nothing typed matches nothing.
    } else if (narrows) {
        for (const Match& m : lastMatches_) {
            consider(m.entry);
        }
    } else {
        for (const std::size_t i : byName_) {
            consider(i);
        }
    }
    lastQuery_ = folded;
    lastMatches_ = std::move(found);
    cached_ = true;
    // The returned reference is replaced by the next call to matches, find or count.
    return lastMatches_;
}

std::vector<GoodsMatch> GoodsIndex::find(std::string_view query, std::size_t limit) const {
    std::vector<GoodsMatch> out;
    // Names that begin with the first word, then the others, each in name order.
    for (const int wanted : {2, 1}) {
        for (const Match& m : matches(query)) {
            if (out.size() == limit) {
                return out;
            }
            if (m.rank == wanted) {
                const Entry& e = entries_[m.entry];
                out.push_back({e.code, e.name, e.price});
            }
        }
    }
    return out;
}

std::size_t GoodsIndex::count(std::string_view query) const {
    return matches(query).size();
}

}  // namespace vendaro
