#pragma once
// Instants given as Prague local time, for the fixed clocks of the log tests.
#include <chrono>
#include <cstdlib>
#include <ctime>

#include "core/base/clock.h"

namespace vendaro::testing {

inline Clock::TimePoint LocalInstant(int year, int month, int day, int hour, int minute, int second,
                                     int millisecond = 0) {
    // ctest pins TZ; pin it here too so the binary can be run on its own.
    static const bool pinned = [] {
        ::setenv("TZ", "Europe/Prague", 1);
        ::tzset();
        return true;
    }();
    (void)pinned;
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    tm.tm_isdst = -1;
    const std::time_t t = std::mktime(&tm);
    return std::chrono::system_clock::from_time_t(t) + std::chrono::milliseconds(millisecond);
}

}  // namespace vendaro::testing
