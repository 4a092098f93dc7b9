/*
 * Builds the worked example receipt: ComposeReceipt gets fixed items, a fixed clock, no EET step
 * and a scripted operator whose queues are empty. The function throws when no receipt comes back.
 */
#include "support/worked_example.h"

#include <chrono>
#include <stdexcept>

#include "core/base/clock.h"
#include "core/config/settings.h"
#include "support/test_support.h"

namespace vendaro::testing {

Receipt WorkedExampleReceipt() {
    using namespace std::chrono;
    Settings settings;
    settings.BezDPH = false;
    settings.UseD2 = false;
    settings.PouzivatEET = false;
    ReceiptInput input;
    input.items = {{2, "Rohlík", 1, "3,5"}, {1, "Mléko", 1, "21,9"}};
    input.CelkovaCena = "28,9Kč";
    NoEetStep eet;
    // The time is given in UTC: 08:07:03 on 5 March 2024 is 9:07:03 in Prague, which is still on
    // winter time (UTC+1).
    FixedClock clock(sys_days{year{2024} / 3 / 5} + hours{8} + minutes{7} + seconds{3});
    ScriptedOperator op;
    std::optional<Receipt> receipt = ComposeReceipt(input, {}, settings, eet, clock, op);
    if (!receipt) {
        throw std::runtime_error("the worked example did not compose");
    }
    return *receipt;
}

}  // namespace vendaro::testing
