// The open account file (Ucet1.dat .. Ucet3.dat) as the register reads and rewrites it. Input: the
// bytes of an account file.
//
// Properties: every reader visits the same number of lines and nothing crashes or loops on a
// damaged count; removing line r takes exactly that line (none when r is outside the account)
// and leaves the others in order; emptying leaves no line; an account saved and loaded again
// shows the same receipt list. The same bytes as an archived account that goods are refunded
// from: every line the refund offers holds a quantity above zero and a refunded quantity within
// it; any other line says why it cannot be refunded.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/account/account_file.h"
#include "core/base/money.h"
#include "core/base/profile_file.h"
#include "core/config/settings.h"
#include "core/register/refund.h"
#include "fuzz_check.h"

using namespace vendaro;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const ProfileFile account = ProfileFile::FromBytes("Ucet1.dat", bytes);
    const Settings settings;

    const std::int64_t n = till::AccountLineCount(account);
    FUZZ_CHECK(n >= 0);
    const till::AccountView view = till::ReadAccountView(account, true, settings);
    FUZZ_CHECK(static_cast<std::int64_t>(view.items.size()) == n);
    const std::vector<till::RestockLine> lines = till::ReadRestockLines(account);
    FUZZ_CHECK(static_cast<std::int64_t>(lines.size()) == n);

    const ProfileFile reloaded = ProfileFile::FromBytes("Ucet1.dat", account.serialize());
    FUZZ_CHECK(till::ReadAccountView(reloaded, true, settings).items == view.items);

    // Line r: one of the lines, or just outside them (the input's size picks which).
    const std::int64_t r = static_cast<std::int64_t>(size % static_cast<std::size_t>(n + 2));
    ProfileFile removal = account;
    const auto removed = till::RemoveAccountLine(removal, r);
    FUZZ_CHECK(removed.has_value() == (r >= 1 && r <= n));
    const std::int64_t left = removed ? n - 1 : n;
    FUZZ_CHECK(till::AccountLineCount(removal) == left);
    const std::vector<till::RestockLine> after = till::ReadRestockLines(removal);
    FUZZ_CHECK(static_cast<std::int64_t>(after.size()) == left);
    for (std::int64_t i = 0, j = 0; i < n; ++i) {
        if (i + 1 == r) {
            FUZZ_CHECK(removed->EAN == lines[static_cast<std::size_t>(i)].EAN);
            continue;
        }
        FUZZ_CHECK(after[static_cast<std::size_t>(j)].EAN == lines[static_cast<std::size_t>(i)].EAN);
        ++j;
    }

    ProfileFile appended = removal;
    till::AppendAccountLine(appended, {"859", "Rohlík", Money::fromUnits(3), Money::fromUnits(2), 1, 0});
    FUZZ_CHECK(till::AccountLineCount(appended) == left + 1);
    FUZZ_CHECK(till::ReadRestockLines(appended).back().EAN == "859");

    ProfileFile emptied = account;
    till::EmptyAccount(emptied);
    FUZZ_CHECK(till::AccountLineCount(emptied) == 0);

    for (const till::RefundableLine& line : till::RefundableLines(account)) {
        FUZZ_CHECK(line.line >= 1 && line.line <= n);
        FUZZ_CHECK(!line.damage.empty() ||
                   (line.sold > Money{} && line.refunded >= Money{} && line.refunded <= line.sold));
    }
    return 0;
}
