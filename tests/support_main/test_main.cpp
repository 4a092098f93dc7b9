// Entry of the core test programs: pins the time zone and the locale, so that a test run gives
// the same local times and number texts whether it starts from CTest, a shell or a debugger.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <ctime>

int main(int argc, char** argv) {
    setenv("TZ", "Europe/Prague", 1);
    setenv("LC_ALL", "C.UTF-8", 1);
    tzset();
    std::setlocale(LC_ALL, "C.UTF-8");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
