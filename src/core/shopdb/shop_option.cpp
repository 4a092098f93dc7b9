/*
 * Parses a command-line value of the form USER@HOST[:PORT]/DATABASE into connection settings
 * without a password. The user ends at the first '@' and the database starts after the last '/'. A
 * colon in the user part is refused with its own message, because it would be a password. A host
 * in square brackets keeps its colons and may be followed by ":PORT". Otherwise the last colon
 * splits off the port. For example, "pokladna@[::1]:5433/obchod" gives host "::1", port 5433 and
 * database "obchod".
 */
#include "core/shopdb/shop_option.h"

#include <charconv>
#include <string>

namespace vendaro::shopdb {

namespace {
const char* kForm = "volba --shop-db potřebuje UŽIVATEL@SERVER[:PORT]/DATABÁZE";
}

Outcome<ConnectionSettings> ParseShopDbOption(std::string_view text) {
    ConnectionSettings c;
    const std::size_t at = text.find('@');
    const std::size_t slash = text.rfind('/');
    // A '/' before the '@', as in "a/b@c", leaves no host between them, so the value is refused.
    if (at == std::string_view::npos || slash == std::string_view::npos || slash < at) {
        return Refusal{kForm};
    }
    const std::string_view user = text.substr(0, at);
    if (user.find(':') != std::string_view::npos) {
        return Refusal{
            "heslo databáze obchodu na příkazový řádek nepatří (vidí jej každý uživatel počítače); "
            "uložte je v Nastavení"};
    }
    std::string_view host = text.substr(at + 1, slash - at - 1);
    const std::string_view database = text.substr(slash + 1);
    std::string_view port;
    bool hasPort = false;
    // Brackets let a host contain colons; the port can only follow the closing bracket.
    if (host.starts_with('[')) {
        const std::size_t close = host.find(']');
        if (close == std::string_view::npos) {
            return Refusal{kForm};
        }
        const std::string_view rest = host.substr(close + 1);
        if (!rest.empty() && !rest.starts_with(':')) {
            return Refusal{kForm};
        }
        hasPort = !rest.empty();
        // An empty rest means "[host]" with no port; a rest of ":" gives an empty port, which is
        // refused below.
        port = hasPort ? rest.substr(1) : rest;
        host = host.substr(1, close - 1);
    } else if (const std::size_t colon = host.rfind(':'); colon != std::string_view::npos) {
        hasPort = true;
        port = host.substr(colon + 1);
        host = host.substr(0, colon);
    }
    if (user.empty() || host.empty() || database.empty()) {
        return Refusal{kForm};
    }
    // Without a port the settings keep their default port.
    if (hasPort) {
        int p = 0;
        const auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), p);
        // "5432x" stops from_chars at the 'x', so the end check refuses it; "srv:/db" gives an
        // empty port and is refused too.
        if (port.empty() || ec != std::errc() || end != port.data() + port.size() || p < 1 || p > 65535) {
            return Refusal{"volba --shop-db: port musí být číslo 1 až 65535"};
        }
        c.port = p;
    }
    c.user = std::string(user);
    c.host = std::string(host);
    c.database = std::string(database);
    return c;
}

}  // namespace vendaro::shopdb
