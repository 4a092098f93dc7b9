#pragma once
// A data folder, live settings, a scripted operator and a fixed clock around one sales session.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "core/base/clock.h"
#include "core/base/profile_file.h"
#include "core/config/settings.h"
#include "core/register/sales_session.h"
#include "core/stock/stock_test_files.h"
#include "support/test_support.h"

namespace vendaro::testing {

// 2024-03-15 10:30:00 in Prague (CET); its local seconds are 1710498600.
inline Clock::TimePoint SaleTime() {
    using namespace std::chrono;
    return sys_days{year{2024} / March / 15} + hours{9} + minutes{30};
}
inline constexpr std::int64_t kSaleSeconds = 1710498600;

class RegisterTest : public ::testing::Test {
  protected:
    TempDir dir;
    Settings settings;
    ScriptedOperator op;
    FixedClock clock{SaleTime()};
    till::SalesSession session{dir.path(), settings, op, clock};
    // The sales screen's code and quantity fields, handed to the session as the screen does.
    std::string codeField;
    std::string quantityField = "1,00";

    // Enter in the code field, and "Přidat do účtu": the fields show what the session gives back.
    bool enterCode() { return take(session.sellCode(codeField, quantityField)); }
    bool addCode() { return take(session.addCode(codeField, quantityField)); }

    std::filesystem::path account(int n) const { return dir / ("Ucet" + std::to_string(n) + ".dat"); }
    std::filesystem::path card(const std::string& code) const {
        return dir / ("SkladoveKarty/" + code + ".dat");
    }
    std::string stock(const std::string& code) const {
        return ProfileFile(card(code)).readString("Global", "Skladem", "(none)");
    }
    // The value of a key of an account line, "" when missing.
    std::string lineKey(int n, int line, const std::string& key) const {
        return ProfileFile(account(n)).readString("Data" + std::to_string(line), key, "");
    }

  private:
    bool take(const till::CodeSale& sale) {
        codeField = sale.code;
        quantityField = sale.quantity;
        return sale.sold;
    }
};

}  // namespace vendaro::testing
