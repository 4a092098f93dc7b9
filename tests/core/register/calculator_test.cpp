#include "core/register/calculator.h"

#include <gtest/gtest.h>

#include <string>

namespace vendaro::till {
namespace {

struct Pressed {
    std::string display;
    std::string lastMessage;
};

Pressed Press(const std::string& keys) {
    Calculator calc;
    Pressed run;
    for (const char k : keys) {
        const std::string message = calc.press(k);
        if (!message.empty())
            run.lastMessage = message;
    }
    run.display = calc.display();
    return run;
}

TEST(Calculator, KeySequencesShowExactCzechResults) {
    struct Case {
        const char* keys;
        const char* display;
    };
    const Case cases[] = {
        {"", "0"},
        {"12,5", "12,5"},
        {"0,10", "0,10"},     // typed text stays as typed until a result
        {"0,1+0,2=", "0,3"},  // no binary rounding error
        {"1,1*1,1=", "1,21"},
        {"2/3=", "0,6667"},  // ten-thousandths, nearest
        {"1/8=", "0,125"},
        {"0,0001/2=", "0"},         // 0,00005 halves to even: 0
        {"0,0003/2=", "0,0002"},    // 0,00015 halves to even: 0,0002
        {"0,0005*0,5=", "0,0002"},  // 0,00025 halves to even: 0,0002
        {"3-5=", "-2"},
        {"3-5=*4=", "-8"},
        {"2+3*4=", "20"},  // each operator applies the pending one
        {"2+3*", "5"},     // the running result shows at the next operator
        {"2+*3=", "6"},    // an operator right after another replaces it
        {"9=", "9"},
        {"5+2=7", "7"},    // a digit after a result starts a new number
        {"5+2=+1=", "8"},  // an operator after a result goes on with it
        {"123<", "12"},
        {"1<<", "0"},
        {"12,5<<", "12"},
        {"5+2=<", "7"},         // a result is not edited
        {"1,23456", "1,2345"},  // no digit beyond ten-thousandths
        {"1,,5", "1,5"},
        {",5", "0,5"},
        {"007", "7"},
        {"12+3C", "0"},
        {"12+3C4=", "4"},
        {"1.5*2=", "3"},  // a point from a keyboard is the decimal comma
    };
    for (const Case& c : cases) {
        const Pressed run = Press(c.keys);
        EXPECT_EQ(run.display, c.display) << c.keys;
        EXPECT_EQ(run.lastMessage, "") << c.keys;
    }
}

TEST(Calculator, RefusedOperationsSayWhyAndChangeNothing) {
    struct Case {
        const char* keys;
        const char* message;
        const char* display;
        char pending;
    };
    const Case cases[] = {
        {"5/0=", kCalcDivisionByZero, "0", '/'},
        {"5/0+", kCalcDivisionByZero, "0", '/'},
        {"5/0,0000=", kCalcDivisionByZero, "0,0000", '/'},
        {"999999999999999", kCalcOutOfRange, "99999999999999", 0},  // the 15th nine is too much
        {"1234567890123456", kCalcOutOfRange, "123456789012345", 0},
        {"922337203685477,5808", kCalcOutOfRange, "922337203685477,580", 0},
        {"922337203685477*2=", kCalcOutOfRange, "2", '*'},
        {"922337203685477+1=", kCalcOutOfRange, "1", '+'},
        {"0-922337203685477-1=", kCalcOutOfRange, "1", '-'},
        {"100000000000000/0,0001=", kCalcOutOfRange, "0,0001", '/'},
    };
    for (const Case& c : cases) {
        Calculator calc;
        std::string message;
        for (const char* k = c.keys; *k != '\0'; ++k) {
            const std::string m = calc.press(*k);
            if (!m.empty())
                message = m;
        }
        EXPECT_EQ(message, c.message) << c.keys;
        EXPECT_EQ(calc.display(), c.display) << c.keys;
        EXPECT_EQ(calc.pending(), c.pending) << c.keys;
        // After the refusal the cashier corrects the number and goes on.
        calc.press('C');
        EXPECT_EQ(calc.display(), "0");
    }
}

TEST(Calculator, CorrectedDivisorFinishesTheRefusedOperation) {
    Calculator calc;
    for (const char k : std::string("7/0")) calc.press(k);
    EXPECT_EQ(calc.press('='), kCalcDivisionByZero);
    calc.press('<');
    calc.press('2');
    EXPECT_EQ(calc.press('='), "");
    EXPECT_EQ(calc.display(), "3,5");
    EXPECT_EQ(calc.value(), Money::fromRaw(35000));
}

TEST(Calculator, ValueIsTheShownNumber) {
    struct Case {
        const char* keys;
        std::int64_t raw;
    };
    const Case cases[] = {
        {"", 0}, {"2,", 20000}, {"2,5", 25000}, {"3-5=", -20000}, {"922337203685477,5807", INT64_MAX},
    };
    for (const Case& c : cases) {
        Calculator calc;
        for (const char* k = c.keys; *k != '\0'; ++k) calc.press(*k);
        EXPECT_EQ(calc.value().raw(), c.raw) << c.keys;
    }
}

TEST(Calculator, MoneyRangeEndsAreReachedExactly) {
    std::string message;
    const Money max = Money::fromRaw(INT64_MAX);
    const Money min = Money::fromRaw(INT64_MIN);
    EXPECT_EQ(Calculate(max, '-', max, message), Money());
    EXPECT_EQ(Calculate(min, '+', Money::fromRaw(1), message), Money::fromRaw(INT64_MIN + 1));
    EXPECT_EQ(Calculate(min, '/', Money::fromUnits(1), message), min);
    EXPECT_EQ(message, "");
    EXPECT_EQ(Calculate(min, '/', Money::fromUnits(-1), message), std::nullopt);
    EXPECT_EQ(message, kCalcOutOfRange);
}

}  // namespace
}  // namespace vendaro::till
