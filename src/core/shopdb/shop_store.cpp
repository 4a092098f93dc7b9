/*
 * Converts Money to and from the database's four-decimal text. It stores one outbox entry as an
 * operation row with its lines, receipt money, movements, cards and categories, in one
 * transaction. It reads back the newest card and category versions after a given id, and the stock
 * sum per code. A resent entry hits the operace_jednou constraint, so nothing of it is stored
 * twice.
 */
#include "core/shopdb/shop_store.h"

#include <charconv>
#include <cstdio>

namespace vendaro::shopdb {

std::string MoneyToDb(Money m) {
    const std::int64_t raw = m.raw();
    const bool negative = raw < 0;
    // The magnitude as unsigned: the smallest value has none as a signed number.
    const std::uint64_t a = negative ? 0 - static_cast<std::uint64_t>(raw) : static_cast<std::uint64_t>(raw);
    char digits[8];
    std::snprintf(digits, sizeof digits, "%04u", static_cast<unsigned>(a % 10000));
    // For example, raw -12345 gives a magnitude of 12345 and the text "-1.2345"; raw 50000 gives
    // "5.0000".
    return (negative ? "-" : "") + std::to_string(a / 10000) + "." + digits;
}

Money MoneyFromDb(const std::string& text) {
    std::string_view t = text;
    const bool negative = t.starts_with('-');
    if (negative) {
        t.remove_prefix(1);
    }
    const std::size_t dot = t.find('.');
    std::string_view whole = t.substr(0, dot);
    // The fraction is padded to four digits, so "12.5" reads as 12 and 5000, giving raw 125000.
    // "12" with no dot gives a fraction of "0000".
    std::string fraction(dot == std::string_view::npos ? std::string_view() : t.substr(dot + 1));
    if (fraction.size() > 4) {
        throw DatabaseError("číslo z databáze obchodu má víc než čtyři desetinná místa: " + text);
    }
    fraction.resize(4, '0');
    std::int64_t units = 0, parts = 0;
    const auto read = [](std::string_view s, std::int64_t& v) {
        const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
        return ec == std::errc() && end == s.data() + s.size() && !s.empty();
    };
    std::int64_t raw = 0;
    // An empty whole part (".5"), a second sign ("--1"), stray characters or a value beyond int64
    // all refuse the text.
    if (!read(whole, units) || !read(fraction, parts) || units < 0 || parts < 0 ||
        __builtin_mul_overflow(units, std::int64_t{10000}, &raw) ||
        __builtin_add_overflow(raw, parts, &raw)) {
        throw DatabaseError("nečíselná hodnota z databáze obchodu: " + text);
    }
    return Money::fromRaw(negative ? -raw : raw);
}

namespace {
// The local moment as "YYYY-MM-DD HH:MM:SS" for the okamzik column.
std::string Moment(const LocalTime& t) {
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour,
                  t.minute, t.second);
    return text;
}
}  // namespace

// beforeCommit runs only when the entry was newly inserted. If InsertEntry throws, the commit is
// never reached.
bool StoreEntry(PgConnection& c, const ShopEntry& e, const std::function<void()>& beforeCommit) {
    DbTransaction t(c);
    const bool stored = InsertEntry(c, e);
    if (stored && beforeCommit) {
        beforeCommit();
    }
    t.commit();
    return stored;
}

bool InsertEntry(PgConnection& c, const ShopEntry& e) {
    const Rows inserted = c.exec(
        "INSERT INTO operace (pokladna, cislo, druh, uctenka, okamzik) VALUES ($1, $2, $3, $4, $5) "
        "ON CONFLICT ON CONSTRAINT operace_jednou DO NOTHING RETURNING id",
        {e.till, std::to_string(e.number), e.operation, std::to_string(e.receipt), Moment(e.moment)});
    // On a duplicate, DO NOTHING returns no row. The entry is already stored, so none of its parts
    // are inserted again.
    if (inserted.size() == 0) {
        return false;
    }
    const std::string& id = inserted.at(0, 0);
    // Lines are numbered 1, 2, … in the entry's order.
    int order = 0;
    for (const ShopLine& l : e.lines) {
        c.exec(
            "INSERT INTO polozky (operace_id, poradi, kod, nazev, mnozstvi, cena, sazba, procent, castka) "
            "VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9)",
            {id, std::to_string(++order), l.code, l.name, MoneyToDb(l.quantity), MoneyToDb(l.price),
             std::to_string(l.rate), l.percent, MoneyToDb(l.amount)});
    }
    if (e.money) {
        c.exec(
            "INSERT INTO uctenky (operace_id, celkem, bez_sazby, platba, zaokrouhleni) VALUES ($1, $2, $3, "
            "$4, $5)",
            {id, MoneyToDb(e.money->total), MoneyToDb(e.money->withoutRate), e.money->payment,
             MoneyToDb(e.money->rounding)});
        for (const ShopRateMoney& r : e.money->rates) {
            c.exec(
                "INSERT INTO uctenky_dph (operace_id, sazba, procent, obrat, zaklad, dph) "
                "VALUES ($1, $2, $3, $4, $5, $6)",
                {id, std::to_string(r.rate), r.percent, MoneyToDb(r.gross), MoneyToDb(r.base),
                 MoneyToDb(r.vat)});
        }
    }
    for (const ShopMovement& m : e.movements) {
        c.exec("INSERT INTO pohyby (operace_id, kod, mnozstvi, druh) VALUES ($1, $2, $3, $4)",
               {id, m.code, MoneyToDb(m.quantity), m.kind});
    }
    for (const auto& [code, bytes] : e.cards) {
        c.exec("INSERT INTO karty (operace_id, kod, obsah) VALUES ($1, $2, $3)", {id, code, bytes});
    }
    for (const std::string& code : e.removedCards) {
        // A deletion is stored as a card row with empty content marked deleted, so reads of a
        // code's newest row see it.
        c.exec("INSERT INTO karty (operace_id, kod, obsah, smazana) VALUES ($1, $2, '', true)", {id, code});
    }
    for (const auto& [name, bytes] : e.categories) {
        c.exec("INSERT INTO kategorie (operace_id, nazev, obsah) VALUES ($1, $2, $3)", {id, name, bytes});
    }
    return true;
}

std::vector<CardVersion> CardsSince(PgConnection& c, std::int64_t after) {
    const Rows rows = c.exec(
        "SELECT k.id, k.kod, k.obsah, k.smazana FROM karty k "
        "WHERE k.id > $1 AND k.id = (SELECT max(n.id) FROM karty n WHERE n.kod = k.kod) ORDER BY k.id",
        {std::to_string(after)});
    std::vector<CardVersion> cards;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // "t" is PostgreSQL's text form of a true boolean.
        cards.push_back({std::stoll(rows.at(i, 0)), rows.at(i, 1), rows.at(i, 2), rows.at(i, 3) == "t"});
    }
    return cards;
}

std::vector<CategoryVersion> CategoriesSince(PgConnection& c, std::int64_t after) {
    const Rows rows = c.exec(
        "SELECT k.id, k.nazev, k.obsah FROM kategorie k "
        "WHERE k.id > $1 AND k.id = (SELECT max(n.id) FROM kategorie n WHERE n.nazev = k.nazev) "
        "ORDER BY k.id",
        {std::to_string(after)});
    std::vector<CategoryVersion> categories;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        categories.push_back({std::stoll(rows.at(i, 0)), rows.at(i, 1), rows.rows[i][2]});
    }
    return categories;
}

std::map<std::string, Money> StockSums(PgConnection& c) {
    // Every movement ever stored is summed per code, with no date limit, so each sum is the shop's
    // current level.
    const Rows rows = c.exec("SELECT kod, sum(mnozstvi)::numeric(24, 4) FROM pohyby GROUP BY kod");
    std::map<std::string, Money> sums;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        sums[rows.at(i, 0)] = MoneyFromDb(rows.at(i, 1));
    }
    return sums;
}

}  // namespace vendaro::shopdb
