// The clock behind now(): the local wall clock, or a replacement set by tests.
#include "datetime.h"

#include <algorithm>
#include <chrono>
#include <ctime>

namespace davudor {

namespace {

std::function<TDateTime()> clock_override; // empty: the wall clock

TDateTime local_wall_clock()
{
    using namespace std::chrono;
    const auto stamp = system_clock::now();
    const std::time_t seconds = system_clock::to_time_t(stamp);
    // The part below the second needs no zone conversion, so it is taken from the time since the
    // epoch.
    const auto msec = duration_cast<milliseconds>(stamp.time_since_epoch()).count() % 1000;
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &seconds);
#else
    localtime_r(&seconds, &local);
#endif
    // tm counts years from 1900 and months from 0. During a leap second tm_sec may be 60, which
    // encode_time rejects with an exception, so it is held at 59.
    return encode_date(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday)
        + encode_time(static_cast<unsigned>(local.tm_hour), static_cast<unsigned>(local.tm_min),
                      static_cast<unsigned>(std::min(local.tm_sec, 59)), static_cast<unsigned>(msec));
}

} // namespace

TDateTime now()
{
    return clock_override ? clock_override() : local_wall_clock();
}

void set_clock(std::function<TDateTime()> clock)
{
    // An empty function has the same effect as reset_clock: now() tests for it and reads the wall
    // clock.
    clock_override = std::move(clock);
}

void reset_clock()
{
    clock_override = nullptr;
}

} // namespace davudor
