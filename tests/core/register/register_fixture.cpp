/*
 * Reads a stock card's quantity and a key of an account line from the data folder's profile files,
 * giving a default when absent.
 */
#include "register_fixture.h"

#include "core/base/profile_file.h"

namespace vendaro::testing {

std::string RegisterTest::stock(const std::string& code) const {
    return ProfileFile(card(code)).readString("Global", "Skladem", "(none)");
}

std::string RegisterTest::lineKey(int n, int line, const std::string& key) const {
    return ProfileFile(account(n)).readString("Data" + std::to_string(line), key, "");
}

}  // namespace vendaro::testing
