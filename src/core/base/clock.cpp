/*
 * Converts between system time points, broken-down local time and DateTime day counts since
 * 1899-12-30. Both directions use civil-date arithmetic with 400-year eras of 146097 days, and
 * ToLocal relies on localtime_r and the TZ setting.
 */
#include "core/base/clock.h"

#include <cmath>
#include <ctime>

namespace vendaro {

std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    // January and February count as the last months of the previous year, so a leap day ends its
    // counting year; 2024-02-10 is counted in year 2023.
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    // Days before month m counted from March 1: for May, (153 * 2 + 2) / 5 = 61.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

DateTime Clock::nowDateTime() const {
    return ToDateTime(localNow());
}

LocalTime Clock::ToLocal(TimePoint t) {
    using namespace std::chrono;
    const auto ms = duration_cast<milliseconds>(t.time_since_epoch()).count();
    // Floors negative milliseconds, so -1 ms becomes second -1 with millisecond 999 rather than
    // second 0.
    std::time_t secs = static_cast<std::time_t>(ms >= 0 ? ms / 1000 : (ms - 999) / 1000);
    std::tm tm{};
    localtime_r(&secs, &tm);
    LocalTime lt;
    lt.year = tm.tm_year + 1900;
    lt.month = tm.tm_mon + 1;
    lt.day = tm.tm_mday;
    lt.hour = tm.tm_hour;
    lt.minute = tm.tm_min;
    lt.second = tm.tm_sec;
    lt.millisecond = static_cast<int>(ms - static_cast<std::int64_t>(secs) * 1000);
    lt.dayOfWeek = tm.tm_wday;
    lt.utcOffsetSeconds = tm.tm_gmtoff;
    return lt;
}

DateTime Clock::ToDateTime(const LocalTime& t) {
    // Days from 1899-12-30: 1970-01-01 is day 25569.
    const auto days =
        DaysFromCivil(t.year, static_cast<unsigned>(t.month), static_cast<unsigned>(t.day)) + 25569;
    const double frac = (t.hour * 3600.0 + t.minute * 60.0 + t.second + t.millisecond / 1000.0) / 86400.0;
    return static_cast<double>(days) + frac;
}

LocalTime Clock::FromDateTime(DateTime d) {
    // Round to the millisecond so that 0.5 s fractions survive the double.
    const auto totalMs = static_cast<std::int64_t>(std::llround(d * 86400000.0));
    std::int64_t days = totalMs / 86400000;
    // The remainder keeps the dividend's sign, so a negative fraction is moved into the previous
    // day to keep msOfDay within 0..86399999.
    std::int64_t msOfDay = totalMs % 86400000;
    if (msOfDay < 0) {
        msOfDay += 86400000;
        --days;
    }
    // Civil from days (days since 1970-01-01).
    std::int64_t z = days - 25569 + 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    LocalTime lt;
    lt.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    lt.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    lt.year = static_cast<int>(static_cast<std::int64_t>(yoe) + era * 400 + (lt.month <= 2));
    lt.hour = static_cast<int>(msOfDay / 3600000);
    lt.minute = static_cast<int>(msOfDay / 60000 % 60);
    lt.second = static_cast<int>(msOfDay / 1000 % 60);
    lt.millisecond = static_cast<int>(msOfDay % 1000);
    // 1970-01-01 was a Thursday (4); adding 7 before the last modulo keeps days before 1970 within
    // 0..6.
    lt.dayOfWeek = static_cast<int>(((days - 25569) % 7 + 7 + 4) % 7);
    // A DateTime holds no zone, so the offset stays zero.
    lt.utcOffsetSeconds = 0;
    return lt;
}

}  // namespace vendaro
