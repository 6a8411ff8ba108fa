// The host's time.

#pragma once

#include <cstdint>

namespace mge::platform {

struct LocalTime {
    int year;     // in full
    int month;    // 1-12
    int day;      // 1-31
    int weekday;  // 0 is Sunday
    int hour;
    int minute;
    int second;
};

// A monotonic count of milliseconds that wraps.
std::uint32_t tick_ms();
void sleep_ms(std::uint32_t milliseconds);
LocalTime local_time();

}  // namespace mge::platform
