#pragma once
// The clock seam: the system clock in the program, a fixed clock in tests. Local time follows TZ
// (tests pin TZ=Europe/Prague).
#include <chrono>
#include <cstdint>

#include "core/base/common_routines.h"

namespace vendaro {

// Days from 1970-01-01 to the civil date (proleptic Gregorian); negative before it.
std::int64_t DaysFromCivil(std::int64_t year, unsigned month, unsigned day);

struct LocalTime {
    int year = 1970, month = 1, day = 1, hour = 0, minute = 0, second = 0, millisecond = 0;
    int dayOfWeek = 4;          // 0 = Sunday
    long utcOffsetSeconds = 0;  // east of UTC positive

    bool operator==(const LocalTime&) const = default;
};

class Clock {
  public:
    using TimePoint = std::chrono::system_clock::time_point;
    virtual ~Clock() = default;
    virtual TimePoint now() const = 0;

    LocalTime localNow() const { return ToLocal(now()); }
    // The local date-time as a day count since 1899-12-30.
    DateTime nowDateTime() const;

    static LocalTime ToLocal(TimePoint t);
    static DateTime ToDateTime(const LocalTime& t);
    static LocalTime FromDateTime(DateTime d);
};

class SystemClock final : public Clock {
  public:
    TimePoint now() const override { return std::chrono::system_clock::now(); }
};

class FixedClock final : public Clock {
  public:
    explicit FixedClock(TimePoint t) : t_(t) {}
    TimePoint now() const override { return t_; }
    void set(TimePoint t) { t_ = t; }
    void advance(std::chrono::milliseconds d) { t_ += d; }

  private:
    TimePoint t_;
};

}  // namespace vendaro
